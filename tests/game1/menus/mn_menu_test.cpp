// The menu page: its builders and by-name operations, the click query, the dimmed background in both
// 16-bit layouts, TGAs written by ImageMagick, and the credits show on the virtual clock with its
// cross-fade against ImageMagick's blend of the same pages.
#include "game1/menus/mn_menu.h"

#include "engine/3d/pixel_format.h"
#include "engine/framework/key_tables.h"
#include "platform/clock.h"
#include "platform/simd.h"
#include "tests/game1/menus/menu_fixture.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// A 24-bit picture, top row first, red green blue.
struct Rgb {
    int width = 0;
    int height = 0;
    // Three bytes per pixel with no padding between rows; its size must be width * height * 3
    // before At is used.
    std::vector<std::uint8_t> rgb;
    // Gives the pixel's red byte, with green and blue after it, and checks no range. In a picture
    // 13 wide, (2, 1) starts at byte (13 + 2) * 3 = 45.
    const std::uint8_t* At(int x, int y) const { return &rgb[static_cast<std::size_t>((y * width + x) * 3)]; }
};

// Binary PPM: a text header, then the bytes as Rgb holds them. A greatest value of 255 means one
// byte per channel.
void WritePpm(const fs::path& path, const Rgb& picture) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.rgb.data()),
              static_cast<std::streamsize>(picture.rgb.size()));
}

Rgb ReadPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Rgb picture;
    in >> magic >> picture.width >> picture.height >> maxValue;
    // Exactly one white-space byte stands between the header and the pixels. Skipping more would
    // lose pixels that happen to have the value of a space or line feed.
    in.get();
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height * 3));
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    return picture;
}

// True only for exit status 0, so a tool that is not installed counts as a failure as well.
bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// A picture of gradients and stripes, different for each seed.
Rgb Pattern(int width, int height, int seed) {
    Rgb p{width, height, {}};
    p.rgb.resize(static_cast<std::size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* q = &p.rgb[static_cast<std::size_t>((y * width + x) * 3)];
            // A ramp over the width, scrambled by the seed: with seed 3 the last column is 255 ^
            // 111 = 144. The max keeps a picture one pixel wide from dividing by zero.
            q[0] = static_cast<std::uint8_t>((x * 255) / std::max(1, width - 1) ^ (seed * 37));
            // The sum may pass 255 and then wraps in the cast: with seed 3 the bottom row is 255 +
            // 33 = 288, stored as 32.
            q[1] = static_cast<std::uint8_t>((y * 255) / std::max(1, height - 1) + seed * 11);
            // Diagonal stripes that repeat every seven pixels, so a picture shifted by a pixel or
            // two does not pass for the right one.
            q[2] = static_cast<std::uint8_t>(((x + y) % 7) * 36 + seed * 5);
        }
    return p;
}

// The picture in a 24-bit surface (blue, green, red in memory).
void Fill24(Velkgen::CSystemMemorySurface& surface, const Rgb& picture) {
    surface.Create(static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height),
                   Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR8G8B8));
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* q = surface.Row(static_cast<std::uint32_t>(y)) + x * 3;
            // Rgb holds red first and the surface blue first, so the outer two channels change
            // places.
            q[0] = picture.At(x, y)[2];
            q[1] = picture.At(x, y)[1];
            q[2] = picture.At(x, y)[0];
        }
}

std::uint16_t Pixel16(Velkgen::CSurface& surface, int x, int y) {
    // Takes the lock conditionally, since this reads both the draw surface, which may be held for
    // a frame, and backgrounds that nobody has locked.
    Velkgen::SurfaceLock lock = Velkgen::SurfaceLock::IfUnlocked(surface, Velkgen::kSurfaceLockRead);
    return reinterpret_cast<const std::uint16_t*>(surface.Row(static_cast<std::uint32_t>(y)))[x];
}

// Writes the banks that the builders and lists below load, and gives access to the two folders the
// tests use. The sizes matter: the expected rectangles follow from sprites of 40 x 20.
class MenuPageTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        WriteMenuBank("a.spr", 2, 40, 20);
        WriteMenuBank("b.spr", 2, 40, 20);
        WriteMenuBank("save.spr", 4, 50, 50);
        WriteMenuBank("m_load.spr", 1, 20, 200);
        WriteMenuBank("g_load.spr", 1, 20, 12);
        WriteMenuBank("m_son.spr", 1, 130, 15);
        WriteMenuBank("g_son.spr", 1, 10, 10);
        // Drops whatever was reported during the preparation, so that a test counts only its own
        // reports.
        TakeReports();
    }
    // LoadTga and the banks look up bare names here, so pictures meant for the game must be
    // written to this folder.
    fs::path MenuFolder() const { return fs::path(folder_.Path()) / "spr" / "menu"; }
    // For scratch pictures that only ImageMagick and the tests read.
    fs::path Work() const { return fs::path(folder_.Path()); }
};

TEST_F(MenuPageTest, TheBuildersConfigureTheirControlsInOrder) {
    CMnMenu page;
    float volume = 0.25f;
    page.AddPicture("a.spr", 5, 6);
    page.AddButton("a.spr", "Tip", 100, 100, 3);
    page.AddHoverButton("b.spr", "Hover", 200, 100, 4);
    page.AddAnimButton("b.spr", "Anim", 6, 300, 100, 5);
    page.AddLabelToggle("a.spr", "Off", "On", 400, 100, true, 6);
    page.AddToggle("b.spr", "Toggle", 500, 100, true, 7);
    page.AddSoundSlider("Volume", "Vol", 320, 200, &volume, 8);
    // Asserted first, because the checks below index the controls without a range check.
    ASSERT_EQ(page.controls.size(), 7u);
    auto* button = dynamic_cast<CMnSpriteButton*>(page.controls[1].get());
    ASSERT_NE(button, nullptr);
    // A sprite of 40 x 20 centred on (100, 100): the left edge is 100 - 20 and the bottom edge 100
    // + 10.
    EXPECT_EQ(button->left, 80);
    EXPECT_EQ(button->bottom, 110);
    EXPECT_EQ(button->command, 3);
    // Cast to a reference, a control of the wrong type throws std::bad_cast and fails the test by
    // itself.
    EXPECT_EQ(dynamic_cast<CMnAnimButton&>(*page.controls[3]).frameCount, 6);
    EXPECT_TRUE(dynamic_cast<CMnLabelToggle&>(*page.controls[4]).state);
    EXPECT_EQ(dynamic_cast<CMnLabelToggle&>(*page.controls[4]).onText, "On");
    EXPECT_TRUE(dynamic_cast<CMnToggleButton&>(*page.controls[5]).on);
    auto& slider = dynamic_cast<CMnHSlider&>(*page.controls[6]);
    // The builder applies the offsets of the sound slider's worked example: 320 - 65 and 200 - 6.
    EXPECT_EQ(slider.trackX, 255);
    EXPECT_EQ(slider.trackY, 194);
    // The slider keeps the caller's address, not a copy of the 0.25.
    EXPECT_EQ(slider.value, &volume);
    EXPECT_NE(slider.trackBank, nullptr);
    EXPECT_NE(slider.knobBank, nullptr);
}

TEST_F(MenuPageTest, OperationsByNameReachOnlyTheFirstOfTwo) {
    CMnMenu page;
    // Controls are found by the name of their bank, so two buttons on the same bank share one
    // name.
    page.AddAnimButton("a.spr", "One", 4, 100, 100, 1);
    page.AddAnimButton("a.spr", "Two", 4, 200, 100, 2);
    auto& first = dynamic_cast<CMnAnimButton&>(*page.controls[0]);
    auto& second = dynamic_cast<CMnAnimButton&>(*page.controls[1]);
    // An offset, not a position: x goes from 100 to 105 and y from 100 to 95.
    page.MoveControl("a.spr", 5, -5);
    page.SetControlText("a.spr", "Changed");
    // For an animated button the value switches its looping on.
    page.SetControlValue("a.spr", 1);
    page.SetControlRect("a.spr", 1, 2, 3, 4);
    page.HideControl("a.spr");
    // Disabling everything and then enabling by name shows that the name reaches one control only:
    // the second stays disabled. The first also stays hidden, as visible and enabled are separate
    // states.
    page.DisableAll();
    page.EnableControl("a.spr");
    EXPECT_EQ(first.x, 105);
    EXPECT_EQ(first.y, 95);
    EXPECT_EQ(first.text, "Changed");
    EXPECT_TRUE(first.loop);
    EXPECT_EQ(first.left, 1);
    EXPECT_EQ(first.bottom, 4);
    EXPECT_FALSE(first.visible);
    EXPECT_TRUE(first.enabled);
    EXPECT_EQ(second.x, 200);
    EXPECT_EQ(second.text, "Two");
    EXPECT_FALSE(second.loop);
    // Still 200 - 20, its own rectangle, though the first one's was replaced.
    EXPECT_EQ(second.left, 180);
    EXPECT_TRUE(second.visible);
    EXPECT_FALSE(second.enabled);
    page.ShowControl("a.spr");
    page.EnableAll();
    EXPECT_TRUE(first.visible);
    EXPECT_TRUE(second.enabled);
    // No match does nothing.
    page.HideControl("none");
    EXPECT_TRUE(first.visible);
}

TEST_F(MenuPageTest, ClickGivesTheFirstAnswerOr19ForAClickNoControlTook) {
    CMnMenu page;
    page.AddButton("a.spr", "A", 100, 100, 7);
    page.AddButton("b.spr", "B", 110, 100, 8); // overlaps the first
    // Command 0 cannot be told from no answer, so a click on this button ends as the page's 19.
    page.AddButton("b.spr", "Zero", 300, 100, 0);
    struct Case {
        int x, y;
        bool click;
        int result;
    };
    // At x = 110 both buttons lie under the mouse, and the one added first answers. At x = 125
    // only the second is left, as the first ends near 120. Without a click the page answers 0.
    for (const Case& c : {Case{110, 100, true, 7}, Case{125, 100, true, 8}, Case{10, 10, true, 19},
                          Case{300, 100, true, 19}, Case{110, 100, false, 0}}) {
        Mouse(c.x, c.y);
        TolMouse_ClicFlag = c.click ? 1 : 0;
        EXPECT_EQ(page.Click(), c.result) << c.x;
        // The page uses up the click in every case, even when none of its controls answered.
        EXPECT_EQ(TolMouse_ClicFlag, 0);
    }
}

TEST_F(MenuPageTest, APressOnTheSaveListsSliderAnswers19WhileTheScrollFollows) {
    CMnMenu page;
    CMnListEntry chosen;
    EXPECT_EQ(page.AddSaveList("save.spr", "Load", 100, 50, 200, 300, &chosen, 3), 0);
    ASSERT_EQ(page.controls.size(), 2u);
    auto& list = dynamic_cast<CMnListBox&>(*page.controls[0]);
    auto& slider = dynamic_cast<CMnVSlider&>(*page.controls[1]);
    EXPECT_EQ(slider.GetName(), "Glisse");
    EXPECT_EQ(slider.trackX, 290);
    EXPECT_EQ(slider.trackY, 94);
    // One float serves both: the slider writes it and the list reads it.
    EXPECT_EQ(slider.value, list.GetScrollPointer());
    EXPECT_EQ(list.output, &chosen);
    Mouse(290, 94 + 150);
    Press();
    // The slider took the press, but its command is 0, so the page sees no answer and gives its
    // own. The value is 150 / 200 = 0.75.
    EXPECT_EQ(page.Click(), 19);
    EXPECT_FLOAT_EQ(list.scroll, 0.75f);
    // The drag goes on while held; the page answers 0 without a click.
    Mouse(290, 94 + 50);
    EXPECT_EQ(page.Click(), 0);
    EXPECT_FLOAT_EQ(list.scroll, 0.25f);
}

TEST_F(MenuPageTest, DrawCopiesTheBackgroundDrawsTheControlsAndClearsTheTickFlag) {
    CMnMenu page;
    page.AddAnimButton("a.spr", "A", 2, 100, 100, 7);
    page.AddAnimButton("b.spr", "B", 2, 200, 100, 8);
    drawn_.NameBank(dynamic_cast<CMnAnimButton&>(*page.controls[0]).bank, "a");
    drawn_.NameBank(dynamic_cast<CMnAnimButton&>(*page.controls[1]).bank, "b");
    // Looping is switched on so that a tick moves the two animations on a frame.
    page.SetControlValue("a.spr", 1);
    page.SetControlValue("b.spr", 1);
    {
        Velkgen::SurfaceLock lock(page.background, Velkgen::kSurfaceLockWrite);
        // A mark far from both sprites; finding it on the draw surface proves that the background
        // was copied.
        reinterpret_cast<std::uint16_t*>(page.background.Row(7))[9] = 0x1234;
    }
    // One tick must reach both buttons, so the page may clear the flag only after all its controls
    // are drawn. Cleared by the first, it would leave b on its old frame.
    Ticks(1);
    page.Draw();
    EXPECT_EQ(Drawn(), (Lines{"sprite a 1 100 100 0", "sprite b 1 200 100 0"}));
    EXPECT_EQ(TolClock_TickFlag, 0);
    EXPECT_EQ(Pixel16(TolDisplay_GetSurface(), 9, 7), 0x1234);
    page.Draw();
    // Without a new tick the frames stay where they are.
    EXPECT_EQ(Drawn(), (Lines{"sprite a 1 100 100 0", "sprite b 1 200 100 0"}));
}

TEST_F(MenuPageTest, DimBackgroundHalvesEveryChannelAt640AndIsBlackAt800) {
    struct Case {
        std::uint32_t format;
        std::uint16_t source;
        std::uint16_t dimmed;
    };
    // Each channel is halved by itself and rounded down. In 565, 0x8C63 holds 17, 35 and 3, which
    // become 8, 17 and 1: 0x4221. 0x0821 and 0x0421 have only the lowest bit of each channel set,
    // so they go to black; a plain shift would carry those bits into the channel next to them.
    for (const Case& c :
         {Case{Velkgen::kFormatR5G6B5, 0xFFFF, 0x7BEF}, Case{Velkgen::kFormatR5G6B5, 0xF800, 0x7800},
          Case{Velkgen::kFormatR5G6B5, 0x07E0, 0x03E0}, Case{Velkgen::kFormatR5G6B5, 0x0821, 0x0000},
          Case{Velkgen::kFormatR5G6B5, 0x8C63, 0x4221}, Case{Velkgen::kFormatR5G5B5, 0x7FFF, 0x3DEF},
          Case{Velkgen::kFormatR5G5B5, 0x7C00, 0x3C00}, Case{Velkgen::kFormatR5G5B5, 0x0421, 0x0000},
          Case{Velkgen::kFormatR5G5B5, 0x03E0, 0x01E0}}) {
        // Set before the menu is built, so that its background has the same layout as the source.
        TolDisplay_SetDisplayFormat(c.format);
        CMnMenu page;
        Velkgen::CSystemMemorySurface source;
        source.Create(640, 480, Velkgen::CPixelFormat().SetNamed(c.format));
        {
            Velkgen::SurfaceLock lock(source, Velkgen::kSurfaceLockWrite);
            for (std::uint32_t y = 0; y < 480; ++y)
                std::fill_n(reinterpret_cast<std::uint16_t*>(source.Row(y)), 640, c.source);
        }
        page.DimBackground(source);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{320, 17}})
            EXPECT_EQ(Pixel16(page.background, x, y), c.dimmed) << std::hex << c.source;
    }
    TolDisplay_SetDisplayFormat(Velkgen::kFormatR5G6B5);
    TolDisplay_SetStartScreen(800, 600, false);
    CMnMenu wide;
    // Checks that the new size reached the background, or the fills below would run past its rows.
    ASSERT_EQ(wide.background.width, 800u);
    Velkgen::CSystemMemorySurface source;
    source.Create(800, 600, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    {
        Velkgen::SurfaceLock lock(source, Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < 600; ++y)
            std::fill_n(reinterpret_cast<std::uint16_t*>(source.Row(y)), 800, std::uint16_t{0xFFFF});
        Velkgen::SurfaceLock backgroundLock(wide.background, Velkgen::kSurfaceLockWrite);
        // Neither black nor the source's white, so the zeros below can only have been written by
        // DimBackground.
        for (std::uint32_t y = 0; y < 600; ++y)
            std::fill_n(reinterpret_cast<std::uint16_t*>(wide.background.Row(y)), 800, std::uint16_t{0x5555});
    }
    wide.DimBackground(source);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{799, 599}, std::pair{700, 500}})
        EXPECT_EQ(Pixel16(wide.background, x, y), 0);
    // The display's settings outlast the test, so the usual size is put back.
    TolDisplay_SetStartScreen(640, 480, false);
}

TEST_F(MenuPageTest, LoadTgaReadsImageMagicksTrueColourPicturesRawAndRunLength) {
    // Odd and unequal sides, so that mixed-up rows and columns or rows rounded to even lengths
    // show up.
    const Rgb picture = Pattern(13, 7, 3);
    WritePpm(Work() / "pattern.ppm", picture);
    struct Case {
        const char* options;
        bool flipped; // stored bottom-up
        int bits;     // of the channels kept
    };
    // ImageMagick stores the rows in the picture's order and marks them bottom-up unless told the
    // orientation, and reads them back in stored order: flipped first, the file is bottom-up; marked
    // top-left, it is top-down. Its own reading of each file (turned the right way up) is the oracle.
    for (const Case& c : {Case{"-flip -type TrueColor", true, 8},
                          Case{"-orient TopLeft -type TrueColor -compress RLE", false, 8},
                          Case{"-orient TopLeft -type TrueColorAlpha", false, 8},
                          Case{"-flip -type TrueColorAlpha -compress RLE", true, 8},
                          Case{"-flip -depth 5 -type TrueColor", true, 5},
                          Case{"-orient TopLeft -depth 5 -type TrueColor -compress RLE", false, 5}}) {
        const fs::path tga = MenuFolder() / "pic.tga";
        const fs::path oracle = Work() / "oracle.ppm";
        ASSERT_TRUE(RunCommand("convert " + (Work() / "pattern.ppm").string() + " " + c.options + " " +
                               tga.string()));
        ASSERT_TRUE(RunCommand("convert " + tga.string() + (c.flipped ? " -flip" : "") + " -depth 8 " +
                               oracle.string()));
        // Read back from the TGA, not taken from the pattern, so the loss of a 5-bit file is
        // already in the expected values.
        const Rgb expected = ReadPpm(oracle);
        ASSERT_EQ(expected.width, 13);
        Velkgen::CSystemMemorySurface target;
        // Larger than the picture, which has to land in the top left corner at its own size; the
        // loops below look only at that part.
        target.Create(20, 10, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR8G8B8));
        CMnMenu::LoadTga("pic.tga", target);
        Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockRead);
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t* q = target.Row(static_cast<std::uint32_t>(y)) + x * 3;
                for (int k = 0; k < 3; ++k) {
                    // The surface holds blue first and the oracle red first, hence 2 - k.
                    const int got = q[2 - k];
                    // For the 5-bit files the oracle's widened value is taken back to 31 steps
                    // with rounding: 132 * 31 / 255 is 16.05, so 16, and a loaded 132 gives 132 >>
                    // 3 = 16 as well.
                    const int want = expected.At(x, y)[k];
                    // 5 bits are kept as the top bits of the 8.
                    const bool same = c.bits == 8
                                          ? got == want
                                          : got >> 3 == static_cast<int>(std::lround(want * 31 / 255.0));
                    // Only the first wrong channel is described and the others are counted, so a
                    // wrong picture does not bury its own message.
                    if (!same) {
                        if (wrong == 0)
                            ADD_FAILURE() << c.options << " " << x << "," << y << " channel " << k << ": "
                                          << got << " for " << want;
                        ++wrong;
                    }
                }
            }
        EXPECT_EQ(wrong, 0) << c.options;
        // A header byte of the file says which kind it was.
        std::ifstream in(tga, std::ios::binary);
        std::vector<char> header(18);
        in.read(header.data(), 18);
        // Byte 2 is the picture type, 10 for run-length true colour and 2 for raw; byte 16 below
        // is the bits per pixel. This makes sure that ImageMagick wrote the six kinds the options
        // ask for.
        EXPECT_EQ(header[2], std::string(c.options).find("RLE") != std::string::npos ? 10 : 2);
        EXPECT_EQ(header[16], c.bits == 5                                                 ? 16
                              : std::string(c.options).find("Alpha") != std::string::npos ? 32
                                                                                          : 24);
    }
    EXPECT_EQ(Fatals(), 0);
}

TEST_F(MenuPageTest, AMissingOrPalettedTgaIsAFatalReport) {
    Velkgen::CSystemMemorySurface target;
    target.Create(4, 4, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    // The fatal report is only counted here and the call returns, so the test can go on to the
    // next file.
    CMnMenu::LoadTga("none.tga", target);
    EXPECT_EQ(Fatals(), 1);
    const Lines first = Reports();
    // Asserted because back() on an empty list is undefined.
    ASSERT_FALSE(first.empty());
    EXPECT_NE(
        first.back().find("void CMnMenu::LoadTga(const string&,CSystemMemorySurface&) ERROR: impossible de "
                          "trouver le fichier"),
        std::string::npos)
        << first.back();
    // A file that exists but whose pixels are palette indices: the second fatal report comes from
    // the format, not from the search for the file.
    ASSERT_TRUE(RunCommand("convert -size 4x4 xc:red -type Palette " + (MenuFolder() / "pal.tga").string()));
    CMnMenu::LoadTga("pal.tga", target);
    EXPECT_EQ(Fatals(), 2);
    const Lines second = Reports();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second.back().find("est au format palett"), std::string::npos) << second.back();
}

TEST_F(MenuPageTest, APictureNotOfTheMenusSizeIsNamedOnceAndDrawnAsFarAsItGoes) {
    Velkgen::CSystemMemorySurface target;
    target.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    // The field told says whether a report is expected: only the exact size of 640 x 480 passes in
    // silence, even one extra line is named.
    const struct {
        const char* size;
        bool told;
    } cases[] = {{"640x480", false}, {"512x512", true}, {"640x481", true}, {"4x4", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The size is part of the name, so each case is a file not loaded before and gets its own
        // first report.
        const std::string name = std::string("p") + c.size + ".tga";
        ASSERT_TRUE(RunCommand(std::string("convert -size ") + c.size + " xc:red -type TrueColor " +
                               (MenuFolder() / name).string()));
        CMnMenu::LoadTga(name, target);
        // Loaded a second time to show that the same name is reported once only.
        CMnMenu::LoadTga(name, target);
        const Lines reports = Reports();
        EXPECT_EQ(reports.size(), c.told ? 1u : 0u);
        if (c.told && !reports.empty()) {
            const std::string path = TolFile_GetPathSprMenu(name);
            EXPECT_NE(reports[0].find(path + ": image de "), std::string::npos) << reports[0];
            EXPECT_NE(reports[0].find("les menus sont de 640 x 480"), std::string::npos) << reports[0];
        }
        // The last pixel of the 4 x 4 picture, so it lies inside even the smallest. 0xF800 is full
        // red in 565.
        EXPECT_EQ(Pixel16(target, 3, 3), 0xF800) << "drawn";
    }
    EXPECT_EQ(Fatals(), 0);
}

// The credits ------------------------------------------------------------------------------------------

class CreditsTest : public MenuPageTest {
protected:
    void SetUp() override {
        // The base must come first: it makes the folders that the backgrounds are linked into.
        MenuPageTest::SetUp();
        // From here on time stands still until a test calls At, so a show's length does not depend
        // on the speed of the machine.
        platform::VirtualClock::Activate();
        platform::VirtualClock::SetNanoseconds(0);
        // The suite's backgrounds, linked into the test's own folder (copied where a link cannot be made).
        for (int n = 1; n <= 16; ++n) {
            std::error_code error;
            // The form with an error code does not throw, so a file system without links leads to
            // the copy below.
            fs::create_hard_link(backgrounds_->Path() / Name(n), MenuFolder() / Name(n), error);
            if (error)
                fs::copy_file(backgrounds_->Path() / Name(n), MenuFolder() / Name(n));
        }
    }
    void TearDown() override {
        // The virtual clock is shared by the whole process, so it is switched off before the next
        // fixture starts.
        platform::VirtualClock::Activate(false);
        MenuPageTest::TearDown();
    }
    // Sixteen backgrounds of one colour each, red = 10 x n, written once for the suite: the game only
    // reads them.
    static void SetUpTestSuite() {
        // Held by pointer because it has to live from the suite's first test to its last, longer
        // than any one fixture object.
        backgrounds_ = new testing_files::TempFolder;
        // The red value tells which background is on the screen. At n = 16 it is 160, still within
        // a byte, and 640 x 480 is the size that loads without a report.
        for (int n = 1; n <= 16; ++n)
            WriteTga(backgrounds_->Path() / Name(n), 640, 480, static_cast<std::uint8_t>(10 * n), 100, 200);
    }
    static void TearDownTestSuite() {
        delete backgrounds_;
        backgrounds_ = nullptr;
    }
    static inline testing_files::TempFolder* backgrounds_ = nullptr;
    static std::string Name(int n) {
        char name[32];
        // Two digits with a leading zero: f_cred01.tga up to f_cred16.tga.
        std::snprintf(name, sizeof name, "f_cred%02d.tga", n);
        return name;
    }
    static std::vector<std::string> Backgrounds(int count) {
        std::vector<std::string> names;
        for (int n = 1; n <= count; ++n)
            names.push_back(Name(n));
        return names;
    }
    // An uncompressed 24-bit TGA of one colour.
    static void WriteTga(const fs::path& path, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // The TGA header is 18 bytes, and the fields not set below stay zero: no identification
        // text and no colour map.
        std::string bytes(18, '\0');
        bytes[2] = 2;
        // Width and height are stored low byte first: 640 is 0x280, so 0x80 and then 0x02.
        bytes[12] = static_cast<char>(w & 0xFF);
        bytes[13] = static_cast<char>(w >> 8);
        bytes[14] = static_cast<char>(h & 0xFF);
        bytes[15] = static_cast<char>(h >> 8);
        bytes[16] = 24;
        // Marks the first row as the top one.
        bytes[17] = 0x20;
        std::string row;
        // TGA pixels are stored blue, green, red.
        for (int i = 0; i < w; ++i)
            row += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
        for (int y = 0; y < h; ++y)
            bytes += row;
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // return.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void WriteCredits(const std::string& text) {
        // Always the same file, so a test with several cases replaces the text before each
        // StartCredits.
        testing_files::WriteFile(folder_ / "loc/Credits.txt", text);
    }
    static void At(double seconds) {
        platform::VirtualClock::SetNanoseconds(static_cast<std::int64_t>(seconds * 1e9));
    }
    // The red channel at a spot of the draw surface, from its 5 bits.
    static int Red() { return Pixel16(TolDisplay_GetSurface(), 600, 470) >> 11; }
    // One string per line of a page, "x y text", so a failed comparison shows both place and
    // wording.
    static std::vector<std::string> Texts(const std::vector<std::unique_ptr<CMnControl>>& page) {
        std::vector<std::string> texts;
        for (const auto& line : page)
            texts.push_back(std::to_string(line->x) + " " + std::to_string(line->y) + " " + line->text);
        return texts;
    }
};

// The first page has a centred line, marked by '#', an empty line and a plain one. The text before
// the first page is a comment and a blank line, which are passed over without a report.
constexpr const char* kThreePages = "; the credits\r\n"
                                    "\r\n"
                                    "[BeginPage]\r\n"
                                    "#Tolvaren\r\n"
                                    "\r\n"
                                    "Line two\r\n"
                                    "[EndPage]\r\n"
                                    "[BeginPage]\r\n"
                                    "Page 1\r\n"
                                    "[EndPage]\r\n"
                                    "[BeginPage]\r\n"
                                    "Page 2\r\n"
                                    "[EndPage]\r\n";

TEST_F(CreditsTest, PagesAreReadPlacedAndDrawnOverTheirBackgrounds) {
    WriteCredits(kThreePages);
    CMnMenu page;
    page.StartCredits(Backgrounds(16), "Credits.txt", 100);
    ASSERT_EQ(page.pages.size(), 3u);
    // "#Tolvaren" becomes " Tolvaren", 9 x 8 pixels, centred between 100 and 640.
    EXPECT_EQ(Texts(page.pages[0]), (Lines{"334 0  Tolvaren", "100 32 Line two"}));
    // A page without '#' starts at the left edge given to StartCredits. On the first page the
    // lines are 16 pixels apart, and the empty one takes its height without making an entry: the
    // second text is at y = 32.
    EXPECT_EQ(Texts(page.pages[1]), Lines{"100 0 Page 1"});
    // Recorded by StartCredits alone, as Draw has not been called, and only the first page is
    // there. Each line is written in black one pixel right and down, then in white on top, which
    // gives it a shadow.
    EXPECT_EQ(Drawn(), (Lines{"begin TolFT_POPUP 00FFFFFF", "end", "begin TolFT_POPUP 00FFFFFF",
                              "colour 00000000", "text 335 1  Tolvaren", "colour 00FFFFFF",
                              "text 334 0  Tolvaren", "end", "begin TolFT_POPUP 00FFFFFF", "colour 00000000",
                              "text 101 33 Line two", "colour 00FFFFFF", "text 100 32 Line two", "end"}));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CreditsTest, TheShowHoldsFadesAndEndsOnTheVirtualClock) {
    WriteCredits(kThreePages);
    CMnMenu page;
    page.StartCredits(Backgrounds(16), "Credits.txt", 100);
    // One frame every fifteenth of a second: which background shows when the fades end, and the answer.
    std::vector<int> reds;
    double ended = -1;
    // 25 seconds in steps of a fifteenth, enough for three pages of 7 seconds each and some frames
    // after the end.
    for (int frame = 0; frame <= 25 * 15; ++frame) {
        const double t = frame / 15.0;
        At(t);
        page.Draw();
        // True on the frame in which a fade has finished, when the next picture stands there
        // unmixed.
        if (page.fadeDone)
            reds.push_back(Red());
        const int answer = page.Click();
        if (answer == 26 && ended < 0)
            ended = t;
        // While the show runs the page gives no other answer; 26 tells that it is over.
        EXPECT_TRUE(answer == 0 || answer == 26) << t;
    }
    // Background 1 at the end of the first fade, 2 at the end of the second, then black.
    ASSERT_GE(reds.size(), 3u);
    // Red() gives the upper 5 of 8 bits, so background 2 with red 20 reads 2, and background 3
    // with red 30 reads 3.
    EXPECT_EQ(reds[0], 20 >> 3);
    EXPECT_EQ(reds[1], 30 >> 3);
    EXPECT_EQ(reds[2], 0);
    // Three pages of 5 seconds' hold and 2 of fade make 21; the tolerance leaves a few frames for
    // noticing the end.
    EXPECT_NEAR(ended, 21.2, 0.3);
    // A click or Escape interrupts at any moment.
    Press();
    EXPECT_EQ(page.Click(), 23);
    // Unlike on an ordinary page the click is left in place, and the next line clears it so that
    // the second 23 can only come from Escape.
    EXPECT_EQ(TolMouse_ClicFlag, 1);
    TolMouse_ClicFlag = 0;
    // The key state is indexed by the low byte of the key's entry in the current keyboard table,
    // so the test follows whatever layout is active.
    Velkgen::KeyState[static_cast<std::size_t>(Velkgen::CurrentKeyTable()[kTolKeyEscape] & 0xFF)] = 1;
    EXPECT_EQ(page.Click(), 23);
    // The key state is global; left set, Escape would seem to be held in the tests that follow.
    Velkgen::KeyState.fill(0);
}

TEST_F(CreditsTest, TheFadeOfAPageRunsFromFiveToSevenSeconds) {
    WriteCredits(kThreePages);
    CMnMenu page;
    page.StartCredits(Backgrounds(16), "Credits.txt", 100);
    struct Case {
        double t;
        int red; // of the 5 bits
    };
    // Page 0 on background 1 (red 10) into page 1 on background 2 (red 20).
    for (const Case& c : {Case{0.0, 1}, Case{4.99, 1}, Case{6.0, (10 * 128 / 256 + 20 * 127 / 256) >> 3},
                          Case{7.0, 20 >> 3}}) {
        // At 6.0 s the fade is half done and its weights are 128 and 127 of 256: 10 * 128 / 256 =
        // 5 and 20 * 127 / 256 = 9, together 14, which reads 1 in 5 bits. Up to 5 s the first
        // picture stands alone, and from 7 s the second.
        At(c.t);
        page.Draw();
        EXPECT_EQ(Red(), c.red) << c.t;
    }
}

TEST_F(CreditsTest, MorePagesThanBackgroundsUseThemAgainAndNoneLieOverBlack) {
    WriteCredits(kThreePages);
    CMnMenu page;
    // Three pages over two backgrounds: the third page starts again with the first picture.
    page.StartCredits(Backgrounds(2), "Credits.txt", 0);
    std::vector<int> reds;
    for (int frame = 0; frame <= 22 * 15; ++frame) {
        At(frame / 15.0);
        page.Draw();
        if (page.fadeDone)
            reds.push_back(Red());
    }
    ASSERT_GE(reds.size(), 3u);
    EXPECT_EQ(reds[0], 20 >> 3); // page 1 on background 2
    EXPECT_EQ(reds[1], 10 >> 3); // page 2 on background 1 again
    // Black comes only after the last page, not as soon as the backgrounds run out.
    EXPECT_EQ(reds[2], 0);
    // Without backgrounds: the pages over black, and no fault.
    CMnMenu bare;
    bare.StartCredits({}, "Credits.txt", 0);
    At(100.0);
    // Each step of 7.5 s is longer than the 7 s of a page, so a few draws carry the show through
    // its three pages to the end.
    for (int i = 0; i < 8; ++i) {
        bare.Draw();
        At(100.0 + 7.5 * (i + 1));
    }
    EXPECT_EQ(Red(), 0);
    EXPECT_TRUE(bare.creditsDone);
}

TEST_F(CreditsTest, AFileWithoutPagesShowsTheFirstBackgroundAndFadesToBlack) {
    WriteCredits("; nothing\r\n\r\n");
    CMnMenu page;
    page.StartCredits(Backgrounds(16), "Credits.txt", 0);
    // A show without pages still gets one empty page, so there is something to hold and fade, and
    // the timing is that of any last page.
    ASSERT_EQ(page.pages.size(), 1u);
    EXPECT_TRUE(page.pages[0].empty());
    At(0.0);
    page.Draw();
    EXPECT_EQ(Red(), 10 >> 3);
    At(7.0);
    page.Draw();
    // The fade of the only page leads straight to black and is complete at 7 s.
    EXPECT_EQ(Red(), 0);
    At(7.5);
    page.Draw();
    // The show is not over at the moment of black but at a later draw; from then on Click answers
    // 26.
    EXPECT_TRUE(page.creditsDone);
    EXPECT_EQ(page.Click(), 26);
    EXPECT_EQ(Fatals(), 0);
}

TEST_F(CreditsTest, TheEndOfThePageMarkerMayEndTheFileWithOrWithoutALineEnd) {
    struct Case {
        const char* text;
        int fatals;
        int pages;
    };
    // A marker as the very last bytes is accepted with any line end or none. A page still open at
    // the end of the text is fatal, yet it is kept, so the last case counts two pages and one
    // fatal report.
    for (const Case& c : {Case{"[BeginPage]\nA\n[EndPage]\n", 0, 1}, Case{"[BeginPage]\nA\n[EndPage]", 0, 1},
                          Case{"[BeginPage]\nA\n[EndPage]\r\n", 0, 1}, Case{"[BeginPage]\nA\nB\n", 1, 1},
                          Case{"[BeginPage]\nA", 1, 1}, Case{"[BeginPage]", 1, 1},
                          Case{"[BeginPage]\n[EndPage]\n[BeginPage]\nA\n", 1, 2}}) {
        // The count runs on through the cases, so each one is judged by the difference.
        const int before = Fatals();
        WriteCredits(c.text);
        CMnMenu page;
        page.StartCredits(Backgrounds(1), "Credits.txt", 0);
        EXPECT_EQ(Fatals() - before, c.fatals) << c.text;
        EXPECT_EQ(static_cast<int>(page.pages.size()), c.pages) << c.text;
        const Lines reports = Reports();
        if (c.fatals != 0) {
            ASSERT_FALSE(reports.empty());
            // The report names the file with the game's own backslash, whatever separator the
            // platform uses.
            EXPECT_NE(
                reports.back().find("CREDITS SCRIPT ERROR: fin de fichier inattendue! (loc\\Credits.txt)"),
                std::string::npos);
        }
    }
}

TEST_F(CreditsTest, ALineOutsideAPageOrANulIsAWarningAndAMissingFileAFatalReport) {
    // A stray line is left out; a NUL byte ends the text; a page's damaged end marker would take the next
    // page in, which opens all the same; a file without a page shows none. Each names the file.
    const struct {
        // A std::string and not a char pointer, because one text holds a NUL. Its length of 49 is
        // given by hand: 24 bytes for the first page, the NUL at offset 24, and 24 more for the
        // second page.
        std::string text;
        std::string report;
        std::size_t pages;
    } cases[] = {
        {"stray line\n[BeginPage]\nA\n[EndPage]\n", "ligne incorrecte : stray line (loc\\Credits.txt)", 1},
        {std::string("[BeginPage]\nA\n[EndPage]\n\0[BeginPage]\nB\n[EndPage]\n", 49),
         "caractère nul à l'octet 24 (loc\\Credits.txt)", 1},
        {"; two pages\n[BeginPage]\nA\nYEndPage]\n[BeginPage]\nB\n[EndPage]\n",
         "[EndPage] manquant avant la ligne 5 (loc\\Credits.txt)", 2},
        {"; the credits of the sample world, cut", "aucune page (loc\\Credits.txt)", 1},
    };
    for (const auto& c : cases) {
        WriteCredits(c.text);
        CMnMenu page;
        page.StartCredits(Backgrounds(1), "Credits.txt", 0);
        EXPECT_EQ(Reports(), Lines{"erreur: void TolFont_MainInit(void) CREDITS SCRIPT ERROR: " + c.report});
        EXPECT_EQ(page.pages.size(), c.pages);
    }
    // All four were warnings, so the 1 below belongs to the missing file alone.
    EXPECT_EQ(Fatals(), 0);
    CMnMenu missing;
    missing.StartCredits(Backgrounds(1), "Nothing.txt", 0);
    EXPECT_EQ(Fatals(), 1);
    const Lines reports = Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.back().find("le fichier \"Nothing.txt\" est introuvalbe"), std::string::npos);
}

TEST_F(CreditsTest, TheProductTableIsTheShiftedProduct) {
    const MnBlendTable table = MnMakeBlendTable();
    ASSERT_EQ(table.size(), 65536u);
    // The row is the weight and the column the channel value. The shift divides by 256, not 255,
    // so even 255 * 255 gives 254.
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(table[static_cast<std::size_t>(a * 256 + v)], (a * v) >> 8) << a << " " << v;
}

TEST_F(CreditsTest, TheCrossFadeMatchesImageMagicksBlendWithinOneStep) {
    const Rgb a = Pattern(64, 48, 1);
    const Rgb b = Pattern(64, 48, 6);
    WritePpm(Work() / "a.ppm", a);
    WritePpm(Work() / "b.ppm", b);
    Velkgen::CSystemMemorySurface pageA;
    Velkgen::CSystemMemorySurface pageB;
    Fill24(pageA, a);
    Fill24(pageB, b);
    const MnBlendTable table = MnMakeBlendTable();
    for (int alpha : {0, 127, 255}) {
        const fs::path mixed = Work() / ("mix" + std::to_string(alpha) + ".ppm");
        char percent[32];
        // The second picture's share in percent: alpha 127 becomes 49.803922, and 255 becomes 100.
        std::snprintf(percent, sizeof percent, "%.6f", alpha * 100.0 / 255.0);
        ASSERT_TRUE(RunCommand("convert " + (Work() / "a.ppm").string() + " " + (Work() / "b.ppm").string() +
                               " -compose blend -define compose:args=" + percent + " -composite " +
                               mixed.string()));
        const Rgb magick = ReadPpm(mixed);
        for (bool rgb565 : {true, false}) {
            Velkgen::CSystemMemorySurface target;
            target.Create(
                64, 48,
                Velkgen::CPixelFormat().SetNamed(rgb565 ? Velkgen::kFormatR5G6B5 : Velkgen::kFormatR5G5B5));
            MnBlendPages(target, pageA, pageB, alpha, rgb565);
            // Two measures: far counts channels more than one step from ImageMagick's blend, the
            // other any difference at all from the product table.
            int far = 0;
            int differentFromTable = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    const std::uint16_t p = Pixel16(target, x, y);
                    // Only five bits of each channel are compared. In 565 green has six, so its
                    // lowest is shifted out by >> 6; in 555 green starts at bit 5.
                    const int got[3] = {rgb565 ? p >> 11 : p >> 10 & 31, rgb565 ? p >> 6 & 31 : p >> 5 & 31,
                                        p & 31};
                    for (int k = 0; k < 3; ++k) {
                        // The table rounds down where ImageMagick has the plain value: at alpha 0
                        // a channel of 8 gives 255 * 8 >> 8 = 7, which is step 0 against
                        // ImageMagick's step 1.
                        if (std::abs(got[k] - (magick.At(x, y)[k] >> 3)) > 1)
                            ++far;
                        // Against the product table, exactly.
                        const int c = table[static_cast<std::size_t>((255 - alpha) * 256 + a.At(x, y)[k])] +
                                      table[static_cast<std::size_t>(alpha * 256 + b.At(x, y)[k])];
                        // The two products are added before the lower three bits are dropped;
                        // dropping them from each product first would lose a step for many pairs.
                        if (got[k] != c >> 3)
                            ++differentFromTable;
                    }
                }
            EXPECT_EQ(far, 0) << alpha << (rgb565 ? " 565" : " 555");
            EXPECT_EQ(differentFromTable, 0) << alpha << (rgb565 ? " 565" : " 555");
        }
    }
}

// Every vector level gives the product table's result for any width: the sixteen-pixel groups, the
// pixels after the last group, and rows too short for a group.
TEST_F(CreditsTest, EveryVectorLevelGivesTheTablesCrossFade) {
    const MnBlendTable table = MnMakeBlendTable();
    // The level applies to the whole process, so it is remembered here and put back at the end.
    const platform::VectorLevel previous = platform::ActiveVectorLevel();
    // A fixed seed, so a failure comes back with the same pixels on the next run.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // Taken from the middle of the number, since the low bits of such a generator repeat after
        // a short period.
        return static_cast<std::uint8_t>(seed >> 16);
    };
    // In groups of sixteen: 1 and 15 are too short for one, 16 is exactly one, 17 leaves one pixel
    // over, 47 is two groups and fifteen, and 50 is three and two.
    for (int width : {1, 15, 16, 17, 47, 50}) {
        Rgb a{width, 3, {}};
        Rgb b{width, 3, {}};
        for (Rgb* picture : {&a, &b}) {
            picture->rgb.resize(static_cast<std::size_t>(width * 3 * 3));
            for (std::uint8_t& v : picture->rgb)
                v = next();
        }
        Velkgen::CSystemMemorySurface pageA;
        Velkgen::CSystemMemorySurface pageB;
        Fill24(pageA, a);
        Fill24(pageB, b);
        for (auto level :
             {platform::VectorLevel::None, platform::VectorLevel::Sse2, platform::VectorLevel::Avx2}) {
            // The levels are ordered, so this leaves out those the processor does not have;
            // forcing one would run instructions it cannot execute.
            if (level > platform::HighestVectorLevel())
                continue;
            platform::ForceVectorLevel(level);
            // The two ends, their neighbours and both sides of the half, where a wrong weight or a
            // rounding slip would show first.
            for (int alpha : {0, 1, 64, 127, 128, 254, 255})
                for (bool rgb565 : {true, false}) {
                    Velkgen::CSystemMemorySurface target;
                    target.Create(static_cast<std::uint32_t>(width), 3,
                                  Velkgen::CPixelFormat().SetNamed(rgb565 ? Velkgen::kFormatR5G6B5
                                                                          : Velkgen::kFormatR5G5B5));
                    MnBlendPages(target, pageA, pageB, alpha, rgb565);
                    for (int y = 0; y < 3; ++y)
                        for (int x = 0; x < width; ++x) {
                            // The weights add up to 255, so a sum is at most 254 and its upper
                            // five bits at most 31; no channel can spill into the next.
                            int c[3];
                            for (int k = 0; k < 3; ++k)
                                c[k] = (table[static_cast<std::size_t>((255 - alpha) * 256 + a.At(x, y)[k])] +
                                        table[static_cast<std::size_t>(alpha * 256 + b.At(x, y)[k])]) >>
                                       3;
                            // The whole pixel is compared, so in 565 the lowest green bit, which
                            // c[1] << 6 leaves at zero, must be zero in the blend too.
                            const int expected =
                                rgb565 ? c[0] << 11 | c[1] << 6 | c[2] : c[0] << 10 | c[1] << 5 | c[2];
                            // An ASSERT, so the first wrong pixel ends the test with its level,
                            // width, alpha, layout and place.
                            ASSERT_EQ(Pixel16(target, x, y), expected)
                                << platform::VectorLevelName(level) << " width " << width << " alpha "
                                << alpha << (rgb565 ? " 565" : " 555") << " at " << x << "," << y;
                        }
                }
        }
    }
    platform::ForceVectorLevel(previous);
}

} // namespace
