/*
 * Exercises the legend file of the game through its global object, and the hover legend drawn from
 * it. Each test writes a small legend file into a temporary folder, opens it by a relative name
 * and asks for texts and numbers by section name and group. The hover tests add a font and a
 * message table, feed a fake view to DrawHoverLegend, and check the box it darkens or the picture
 * it leaves. The open file, the remembered names, the hooks and the first game font are global
 * state, so the fixtures put them back after each test.
 */
#include "game2/core/legend_file.h"

#include "game2/core/bitmap_font.h"
#include "game2/core/text_table.h"
#include "game2/script/color_table.h"
#include "platform/debug_sink.h"
#include "platform/font.h"
#include "tests/game2/core/font_fixtures.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/system_fonts.h"
#include "tests/platform/temp_folder.h"
#include "tools/vkf/vkf_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testing_files::TempFolder;
using testing_files::WorkingFolder;
using testing_fonts::GuardedSurface;

class LegendFileTest : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the file is closed while its folder still
    // exists. Some tests have closed it already; a second Close does no harm.
    ~LegendFileTest() override {
        GameLegendFile.Close();
        ForgetLegendNames();
    }
    // Opens the lines, CR-LF ended unless told otherwise, as the game's legend file.
    bool OpenLegends(const std::vector<std::string>& lines, const char* lineEnd = "\r\n") {
        // The file is written as Nelom.Leg and opened as nelom.leg, so the lookup must ignore
        // case. Close comes first because Open refuses while a file is open. Remembered names are
        // kept: a test that opens a second file and asks a name again must forget them itself.
        std::string content;
        for (const std::string& line : lines)
            content += line + lineEnd;
        testing_files::WriteFile(folder_.Path() / "Nelom.Leg", content);
        GameLegendFile.Close();
        return GameLegendFile.Open("nelom.leg");
    }
    // The marker tells a section that was not found from one whose text is empty.
    static std::string Text(const char* name, std::int32_t group) {
        MbString text;
        return GameLegendFile.GetText(text, name, group) ? text.GetText() : "<none>";
    }

    // The order matters: working_ is built from the path of folder_, and goes before it on
    // destruction.
    TempFolder folder_;
    WorkingFolder working_{folder_.Path()};
};

TEST_F(LegendFileTest, SectionsGroupsAndNumbers) {
    ASSERT_TRUE(OpenLegends({"{Z", "[gate]", "; the old gate", "an old gate", "12", "{S", "{X"}));
    EXPECT_FALSE(GameLegendFile.Open("nelom.leg")); // one open at a time
    EXPECT_EQ(Text("GATE", LegendFile::ZoneGroup), "an old gate");
    EXPECT_EQ(Text("gate", LegendFile::AllGroups), "an old gate");
    EXPECT_EQ(Text("gate", LegendFile::AnimationGroup), "<none>");
    std::int32_t number = 0;
    EXPECT_TRUE(GameLegendFile.GetFirstNumber(number, "gate", LegendFile::ZoneGroup));
    EXPECT_EQ(number, 12);
    // A section runs to the next header: the group line after it is its line 2, and holds no digits.
    EXPECT_TRUE(GameLegendFile.GetSecondNumber(number, "gate", LegendFile::ZoneGroup));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(Text("gate", LegendFile::ObjectGroup), "<none>");

    // Blanks around a header and its letter case do not matter, and blank lines and lines starting
    // with a slash are skipped. The five sections are gate, lamp, Door, key and late; the last
    // group has no header after it to close it.
    ASSERT_TRUE(OpenLegends(
        {"  {s  ", "[ gate ]", "x",      "[lamp]",       "   ", "/ comment", "// comment", "lit lamp", "-4",
         "7",      "{z",       "[Door]", "***",          "0",   "{o",        "[key]",      "a key",    "3",
         "9",      "{Z",       "[late]", "never closed", "5"}));
    EXPECT_EQ(GameLegendFile.SectionCount(), 5);
    EXPECT_EQ(Text("gate", LegendFile::AnimationGroup), "<none>"); // the inner blanks stay
    EXPECT_EQ(Text(" gate ", LegendFile::AnimationGroup), "x");
    EXPECT_EQ(Text("LAMP", LegendFile::AnimationGroup), "lit lamp");
    // The first number of lamp is -4: a negative number is refused and -1 is stored, while the 7
    // on the next line can still be read.
    EXPECT_FALSE(GameLegendFile.GetFirstNumber(number, "lamp", LegendFile::AnimationGroup));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(GameLegendFile.GetSecondNumber(number, "lamp", LegendFile::AnimationGroup));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(Text("key", LegendFile::ObjectGroup), "a key");
    EXPECT_EQ(Text("key", LegendFile::ZoneGroup), "<none>");
    EXPECT_EQ(Text("late", LegendFile::ZoneGroup), "<none>"); // a group never closed has no sections
    EXPECT_EQ(Text("late", LegendFile::AllGroups), "never closed");
    MbString line;
    EXPECT_FALSE(GameLegendFile.ReadLine(line, 3, "door", LegendFile::ZoneGroup));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(GameLegendFile.FindSection("lamp", 7));
}

TEST_F(LegendFileTest, FiveHundredSectionsAndNoMore) {
    std::vector<std::string> lines{"{Z"};
    for (int i = 0; i < 500; ++i) {
        lines.push_back("[zone" + std::to_string(i) + "]");
        lines.push_back("text " + std::to_string(i));
    }
    ASSERT_TRUE(OpenLegends(lines));
    // No header closes the group here, so the text is found through AllGroups and not through
    // ZoneGroup.
    EXPECT_EQ(Text("zone499", LegendFile::AllGroups), "text 499");
    lines.push_back("[zone500]");
    // One section too many fails the whole file instead of dropping the extra one, and nothing
    // stays open.
    EXPECT_FALSE(OpenLegends(lines));
    EXPECT_FALSE(GameLegendFile.IsOpen());
    EXPECT_FALSE(GameLegendFile.Open("missing.leg"));
}

TEST_F(LegendFileTest, HasLegendAndTheLastNameRemembered) {
    // The text \*\*\* stands for no text: with number 0 the section counts as no legend, with 12
    // it does. A real text is enough without a number.
    ASSERT_TRUE(OpenLegends({"{Z", "[none]", "***", "0", "[msg]", "***", "12", "[text]", "the text", "{S",
                             "[anim]", "moving", "{O"}));
    EXPECT_FALSE(HasZoneLegend("none"));
    EXPECT_TRUE(HasZoneLegend("MSG"));
    EXPECT_TRUE(HasZoneLegend("text"));
    EXPECT_FALSE(HasZoneLegend("anim"));
    EXPECT_TRUE(HasSpwLegend("anim"));
    EXPECT_FALSE(HasSpwLegend("text"));
    // Each function answers its last name without the file.
    GameLegendFile.Close();
    EXPECT_FALSE(HasSpwLegend("text"));
    EXPECT_FALSE(HasZoneLegend("anim"));
    // This was true while the file was open. The zone function now remembers anim, so text is
    // looked up afresh and the closed file has no answer.
    EXPECT_FALSE(HasZoneLegend("text"));
}

// A byte no text holds is named with its place, and the legends load as they are.
TEST_F(LegendFileTest, AByteNoTextHoldsIsNamed) {
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    // The offset counts line ends: 4 bytes for the group line, 8 for [Door] and 4 for the start of
    // the text put the byte at 16.
    ASSERT_TRUE(OpenLegends({"{Z", "[Door]", "La p\x02rte", "12", "{X"}));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "Warning: legend file nelom.leg cannot be read: byte 0x02 at offset 16 (line 3) is not text\n");
    EXPECT_TRUE(HasZoneLegend("Door"));
}

TEST_F(LegendFileTest, LinesEndWithCrLfAsTheFileIsReadInBinary) {
    const std::vector<std::string> lines{"; legends", "{Z", "[Door]", "La porte", "12", "[Altar]", "***",
                                         "0",         "{S", "[Fire]", "Le feu",   "13", "{X"};
    ASSERT_TRUE(OpenLegends(lines));
    EXPECT_TRUE(HasZoneLegend("Door"));
    EXPECT_FALSE(HasZoneLegend("Altar"));
    EXPECT_TRUE(HasSpwLegend("Fire"));
    EXPECT_EQ(Text("door", LegendFile::ZoneGroup), "La porte");
    // Lines that end with LF alone have no line end in binary: the file is one comment line.
    ForgetLegendNames();
    ASSERT_TRUE(OpenLegends(lines, "\n"));
    EXPECT_EQ(GameLegendFile.SectionCount(), 0);
    EXPECT_FALSE(HasZoneLegend("Door"));
    EXPECT_FALSE(HasSpwLegend("Fire"));
}

// An unset optional means nothing is under the pointer: the getter returns false and leaves its
// outputs alone.
struct FakeView : HoverLegendView {
    std::optional<std::tuple<std::string, std::int32_t, std::int32_t>> animation;
    std::optional<std::tuple<std::int32_t, std::string, std::int32_t, std::int32_t>> zone;

    bool GetLegendAnimation(MbString& name, std::int32_t& x, std::int32_t& y) const override {
        if (!animation)
            return false;
        name = std::get<0>(*animation).c_str();
        x = std::get<1>(*animation);
        y = std::get<2>(*animation);
        return true;
    }
    bool GetLegendZone(std::int32_t& type, MbString& name, std::int32_t& x, std::int32_t& y) const override {
        if (!zone)
            return false;
        type = std::get<0>(*zone);
        name = std::get<1>(*zone).c_str();
        x = std::get<2>(*zone);
        y = std::get<3>(*zone);
        return true;
    }
};

class HoverLegendTest : public LegendFileTest {
protected:
    // Relative names resolve in the temporary folder. The legend numbers 12, 13 and 14 pick the
    // messages to draw; message 14 holds just a comment, so it has no text.
    void SetUp() override {
        testing_files::CopyFont(testing_files::kLiberationSans, folder_.Path() / "sans.ttf");
        ASSERT_GT(platform::AddFontResource("sans.ttf"), 0);
        auto face = platform::Font::Create(14, 0, "", "sans.ttf");
        ASSERT_TRUE(face);
        ASSERT_TRUE(Velkgen::Tools::WriteVkf(folder_ / "font01.vkf",
                                             Velkgen::Tools::VkfFromTrueType(*face, 0, 1), false));
        ASSERT_TRUE(GameFonts[0].Load("font01.vkf", BitmapFont::European));
        testing_files::WriteFile(folder_.Path() / "msg.txt",
                                 "[12]\r\nThe old gate\r\n[13]\r\nA lamp\r\n[14]\r\n; nothing\r\n");
        ASSERT_TRUE(MessageTable.Load("msg.txt"));
        // The two long names differ in their 61st character alone, so a comparison of shortened
        // names would mix them up.
        std::string longName(60, 'n');
        ASSERT_TRUE(OpenLegends({"{Z", "[gate]", "gate.htm", "12", "[empty]", "x", "14",
                                 "[" + longName + "a]", "long a", "12", "{S", "[lamp]", "lamp.htm", "13",
                                 "[" + longName + "b]", "long b", "13", "{O"}));
        boxes_.clear();
        SetLegendHooks(
            {[](Velkgen::CSurface&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
                boxes_.push_back({x, y, w, h});
            }});
    }
    void TearDown() override {
        SetLegendHooks({});
        GameFonts[0].Unload();
        platform::RemoveFontResource("sans.ttf");
    }

    // Static, so that the hook can reach it without a capture; SetUp clears it because the tests
    // share it.
    static inline std::vector<std::array<std::int32_t, 4>> boxes_;
};

TEST_F(HoverLegendTest, AnchorsClampAndTargetsChoose) {
    const std::int32_t w = GameFonts[0].GetTextWidth("The old gate");
    const std::int32_t h = GameFonts[0].GetLineHeight();
    ASSERT_GT(w, 40);
    struct Case {
        std::int32_t x, y;
        std::int32_t boxX, boxY; // the darkened box's left and top
    };
    // The text is centred on x, with 5 pixels of margin on each side, and starts 20 below y. On
    // the right the text ends at 634 at the latest, so the box ends at 639; at the bottom y = 479
    // gives the top 479 - h. Far off the top left the box lands at 0, 1.
    const Case cases[] = {
        {320, 200, 320 - w / 2 - 5, 200 + 20}, {0, 0, 0, 20},
        {639, 479, 634 - w - 5, 479 - h},      {-500, -500, 0, 1},
        {630, 100, 634 - w - 5, 120},
    };
    GuardedSurface surface(640, 480, Velkgen::kFormatR5G6B5);
    for (const Case& c : cases) {
        FakeView view;
        view.zone = std::make_tuple(3, std::string("gate"), c.x, c.y);
        MbString legend;
        boxes_.clear();
        ForgetLegendNames();
        ASSERT_TRUE(DrawHoverLegend(view, surface, legend)) << c.x;
        EXPECT_EQ(legend, "gate.htm");
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], (std::array<std::int32_t, 4>{c.boxX, c.boxY, w + 10, h})) << c.x << "," << c.y;
    }
    EXPECT_TRUE(surface.GuardsIntact());

    FakeView view;
    MbString legend;
    EXPECT_FALSE(DrawHoverLegend(view, surface, legend));
    // Of the zone types 0 to 7, just 3 and 6 show a legend.
    for (const std::int32_t type : {0, 1, 2, 4, 5, 7}) {
        view.zone = std::make_tuple(type, std::string("gate"), 100, 100);
        EXPECT_FALSE(DrawHoverLegend(view, surface, legend)) << type;
    }
    view.zone = std::make_tuple(6, std::string("gate"), 100, 100);
    EXPECT_TRUE(DrawHoverLegend(view, surface, legend));
    // The animation goes before the zone, and its legend comes from the animation group.
    view.animation = std::make_tuple(std::string("LAMP"), 100, 100);
    EXPECT_TRUE(DrawHoverLegend(view, surface, legend));
    EXPECT_EQ(legend, "lamp.htm");
    // The zone of type 6 is still set, yet nothing is drawn: an animation without a legend does
    // not fall back to the zone.
    view.animation = std::make_tuple(std::string("gate"), 100, 100);
    EXPECT_FALSE(DrawHoverLegend(view, surface, legend));
    EXPECT_FALSE(DrawHoverLegend(view, surface, legend)); // remembered, still nothing
    // A message without text draws nothing.
    view.animation.reset();
    view.zone = std::make_tuple(3, std::string("empty"), 100, 100);
    EXPECT_FALSE(DrawHoverLegend(view, surface, legend));
    // Long names are remembered and compared whole.
    const std::string longName(60, 'n');
    view.zone = std::make_tuple(3, longName + "a", 100, 100);
    ASSERT_TRUE(DrawHoverLegend(view, surface, legend));
    EXPECT_EQ(legend, "long a");
    view.zone.reset();
    view.animation = std::make_tuple(longName + "b", 100, 100);
    ASSERT_TRUE(DrawHoverLegend(view, surface, legend));
    EXPECT_EQ(legend, "long b");
}

// The darkened box and the message, kept as pictures in both 16-bit formats.
TEST_F(HoverLegendTest, DrawsTheGoldenFrame) {
    // Static, so the hook can use it without a capture and it outlives the hook, which TearDown
    // removes.
    static ColorTable textBox;
    textBox.BuildBlend(16, 16, 32, 66);
    SetLegendHooks({[](Velkgen::CSurface& s, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        textBox.ApplyRect(s, x, y, w, h, false);
    }});
    for (const std::uint32_t format : {Velkgen::kFormatR5G6B5, Velkgen::kFormatR5G5B5}) {
        const bool r565 = format == Velkgen::kFormatR5G6B5;
        GuardedSurface surface(160, 60, format);
        // Red rises by one every five columns, from 0 to 31 over the 160, green changes with the
        // rows and blue stays 20, so a misplaced or wrongly blended box shows in the picture.
        for (std::int32_t y = 0; y < 60; ++y)
            for (std::int32_t x = 0; x < 160; ++x)
                surface.Base()[y * surface.Stride() + x] =
                    r565 ? static_cast<std::uint16_t>(((x / 5) << 11) | ((y + 10) << 5) | 20)
                         : static_cast<std::uint16_t>(((x / 5) << 10) | ((y / 2 + 5) << 5) | 20);
        FakeView view;
        view.zone = std::make_tuple(3, std::string("gate"), 70, 10);
        MbString legend;
        ForgetLegendNames();
        ASSERT_TRUE(DrawHoverLegend(view, surface, legend));
        EXPECT_TRUE(surface.GuardsIntact());
        testing_golden::RgbPicture picture{160, 60, {}};
        for (std::uint16_t p : surface.Pixels()) {
            // Components are widened by shifting, so a full red of 31 becomes 248 and not 255.
            // SurfaceToRgb scales instead and would not match the stored pictures.
            const int green = r565 ? ((p >> 5) & 0x3F) << 2 : ((p >> 5) & 0x1F) << 3;
            picture.rgb.push_back(static_cast<std::uint8_t>((r565 ? p >> 11 : (p >> 10) & 0x1F) << 3));
            picture.rgb.push_back(static_cast<std::uint8_t>(green));
            picture.rgb.push_back(static_cast<std::uint8_t>((p & 0x1F) << 3));
        }
        // The comparison returns an empty text on a match, so a failure prints what differs. Each
        // pixel format has its own picture.
        EXPECT_EQ(
            testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR "/hover_legend_") +
                                                           (r565 ? "565" : "555") + ".png"),
            "");
    }
}

} // namespace
