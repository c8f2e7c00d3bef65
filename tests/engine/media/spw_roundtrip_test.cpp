// Animation banks from the writer read by both readers of the one layout: the first game's animation
// layer and the built-in blitter's AFF_SPW (the path the second game's animations take), on both screen
// formats; and pictures with alpha made by ImageMagick, written by the velk_spw command, drawn by the
// layer and compared with ImageMagick's own composite.
#include "engine/media/tol_spw.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/engine/media/spw_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Velkgen {
namespace spw_roundtrip {

using namespace spw_testing;

// Writes animation banks, draws them and checks the pixels. One test loads each bank with both
// readers, compares the loaded bytes, and draws the same faces through TolSpw_BlitFrame and
// Spw_Aff over one pattern. Another checks the writer's file name, record sharing and trailer. The
// last compares a bank made by the velk_spw command with ImageMagick's composite. Start has to run
// before both readers are used together; the last test sets up only the TolSpw side.
constexpr const char* kConvert = "/usr/bin/convert";

int Quantize(int value, int levels) {
    return (value * levels + 127) / 255;
}
int Expand5(int value) {
    return (value * 255 + 15) / 31;
}

class SpwRoundTripTest : public base_testing::BaseTest {
protected:
    // Spr_SetProcessorSource hands back the source it replaces. It is kept so that TearDown can
    // restore it; otherwise PentiumII would stay in force for later tests in the same process.
    void SetUp() override {
        BaseTest::SetUp();
        Spr_Unload();
        Blitter_RegisterBuiltIn();
        previousSource_ = Spr_SetProcessorSource(&spr_testing::PentiumII);
    }
    void TearDown() override {
        Spr_Unload();
        Spr_SetProcessorSource(previousSource_);
        Blitter_RegisterBuiltIn();
        BaseTest::TearDown();
    }
    // Both readers set up for the screen format.
    void Start(bool rgb565) {
        Spr_Unload();
        ASSERT_EQ(
            Spr_InitForProgram(Program::Nelom, kSprVersionNelom, rgb565 ? kSprRgb565 : kSprRgb555, nullptr),
            0);
        // The TolSpw layer is told its screen format apart from Spr_InitForProgram. Both must get
        // the same one, or the two images could not be compared.
        TolSpw_SetDisplayFormat(rgb565);
        TolSpw_BuildScaleDownTables();
    }
    std::string Path(const std::string& name) const { return folder_ / name; }

    SprProcessorSource previousSource_ = nullptr;
};

// Three frames: a speckled picture crossing face 0's right edge, one on face 2, and frame 2 sharing frame
// 0's records.
std::vector<SpwTool::SpwFrame> ThreeFrames() {
    // The positions make the readers clip at three edges of a 512 by 512 face. On face 0, columns
    // 490 to 529 lose the last 18; on face 5, a picture 20 wide at -18 shows only columns 0 and 1;
    // on face 2, rows 500 to 516 lose the last five.
    std::vector<SpwTool::SpwFrame> frames(3);
    frames[0].faces[0] = {true, Speckled(40, 30, 11), 490, 100};
    frames[0].faces[5] = {true, Speckled(20, 30, 12), -18, 100};
    frames[1].faces[2] = {true, Speckled(33, 17, 13), 7, 500};
    frames[2] = frames[0];
    return frames;
}

// Returns the largest difference in any one component, since packed words can't be compared as
// numbers: in RGB565, 0x0800 and 0x0000 are 2048 apart but differ by one step of red. Green is
// measured in its full six bits there.
int Step(std::uint16_t a, std::uint16_t b, bool rgb565) {
    int worst = 0;
    const int shifts[3] = {rgb565 ? 11 : 10, 5, 0};
    for (int c = 0; c < 3; ++c) {
        const int mask = rgb565 && c == 1 ? 63 : 31;
        worst = std::max(worst, std::abs(((a >> shifts[c]) & mask) - ((b >> shifts[c]) & mask)));
    }
    return worst;
}

TEST_F(SpwRoundTripTest, OneLayoutTwoReaders) {
    const std::vector<SpwTool::SpwFrame> frames = ThreeFrames();
    const Face pattern(512, 512);
    std::vector<std::uint16_t> a(pattern.pixels.size());
    spr_testing::Screen screen(512, 512);
    for (bool rgb565 : {false, true}) {
        Start(rgb565);
        for (int variant : SpwTool::kSpwVariants)
            for (bool both : {false, true}) {
                SpwTool::SpwOptions options;
                options.variant = variant;
                options.bothPalettes = both;
                options.trailer = both; // the second game's trailer, which the first ignores
                const std::vector<std::uint8_t> file = SpwTool::BuildSpw(frames, options);
                spr_testing::WriteFile(Path("T.SPW"), file);
                SpwBankData* ours = nullptr;
                const std::size_t size = TolSpw_LoadFile("T.SPW", &ours);
                ASSERT_EQ(size, file.size());
                // The second reader fills a buffer of the test's own, while the first hands back a
                // pointer that must go to TolSpw_FreeFile.
                std::vector<std::uint8_t> theirs(file.size());
                ASSERT_EQ(Spw_Load("T.SPW", SprBank_From(theirs.data()), theirs.size()), 0);
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(ours);
                EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + size), theirs)
                    << "variant " << variant << (rgb565 ? " on RGB565" : " on RGB555");

                int blended = 0;
                for (int frame = 0; frame < 3; ++frame)
                    for (int face = 0; face < 6; ++face) {
                        // Both images start again from the pattern for each face, so a difference
                        // is reported at the face that caused it. The sizes are in bytes, two to a
                        // pixel.
                        std::memcpy(a.data(), pattern.pixels.data(), 2 * a.size());
                        std::memcpy(screen.pixels.data(), pattern.pixels.data(), 2 * a.size());
                        TolSpwFaceImage image;
                        image.pixels = a.data();
                        TolSpw_BlitFrame(ours, image, frame, face);
                        SprDest dest = screen.Dest();
                        Spw_Aff(SprBank_From(theirs.data()), &dest, frame, face);
                        // Blended pixels one step apart at most; every other pixel the same.
                        for (const RefPixel& p : RefDecode(theirs, frame, face)) {
                            // The bounds test must come before the index is worked out, because
                            // the pictures reach past the face. At x = -18, y = 100 the index
                            // would fall in the row above.
                            if (p.level == 32 || p.x < 0 || p.y < 0 || p.x >= 512 || p.y >= 512)
                                continue;
                            const std::size_t i = static_cast<std::size_t>(p.y * 512 + p.x);
                            ASSERT_LE(Step(a[i], screen.pixels[i], rgb565), 1) << variant << " blended";
                            // Clearing the pixel in both images takes it out of the exact
                            // comparison after the loop, which then covers opaque pixels and
                            // untouched pattern alone.
                            a[i] = screen.pixels[i] = 0;
                            ++blended;
                        }
                        ASSERT_TRUE(a == screen.pixels)
                            << "variant " << variant << " frame " << frame << " face " << face;
                    }
                // Checked both ways over all frames and faces: these variants must give blended
                // pixels, and the others must give none.
                const bool translucent = variant == 14 || variant == 15 || variant >= 38;
                EXPECT_EQ(blended > 0, translucent) << variant;
                TolSpw_FreeFile(ours);
            }
    }
}

TEST_F(SpwRoundTripTest, WriterDetails) {
    // The numbers are padded to different widths: 1 stays 1, 12 becomes 012 and 0 becomes 000.
    EXPECT_EQ(SpwTool::SpwFileName("AB", 'W', 1, 12, 0), "ABW1012000.SPW");
    // Identical records are stored once.
    std::vector<SpwTool::SpwFrame> frames = ThreeFrames();
    const std::size_t shared = SpwTool::BuildSpw(frames, {}).size();
    // Frame 2 is a copy, so frame 0 keeps its picture. The corner is opaque and its red moves by
    // 128 of 255, far more than rounding to 5 bits could hide.
    frames[2].faces[0].picture.At(0, 0)[0] ^= 0x80;
    // A record of its own for the changed picture must add more than 1200 bytes, one for each of
    // its 40 by 30 pixels.
    EXPECT_GT(SpwTool::BuildSpw(frames, {}).size(), shared + 40 * 30);
    // The trailer: "SPWMORE ", the rectangle table's offset, each face's {left, top, right, bottom}.
    SpwTool::SpwOptions options;
    options.trailer = true;
    const std::vector<std::uint8_t> file = SpwTool::BuildSpw(ThreeFrames(), options);
    // The last 12 bytes are the 8 characters of the mark and a 4-byte offset, counted from the
    // start of the file.
    ASSERT_EQ(std::string(file.end() - 12, file.end() - 4), "SPWMORE ");
    const std::uint8_t* table = file.data() + Le32(&file[file.size() - 4]);
    EXPECT_EQ(static_cast<std::int16_t>(Le16(table)), 490);
    EXPECT_EQ(static_cast<std::int16_t>(Le16(table + 2)), 100);
    // Right and bottom are exclusive: 490 + 40 = 530 and 100 + 30 = 130. They are not cut at the
    // face's edge of 512.
    EXPECT_EQ(static_cast<std::int16_t>(Le16(table + 4)), 530);
    EXPECT_EQ(static_cast<std::int16_t>(Le16(table + 6)), 130);
    // A rectangle is four 16-bit values, so the next face begins 8 bytes on.
    EXPECT_EQ(Le16(table + 8), 0); // face 1: nothing
    EXPECT_THROW(SpwTool::BuildSpw(frames, SpwTool::SpwOptions{5}), std::invalid_argument);
}

TEST_F(SpwRoundTripTest, ImageMagickPicturesDrawAsItsComposite) {
    ASSERT_TRUE(std::filesystem::exists(kConvert));
    const std::string dir = folder_.Path().string() + "/";
    // The 40 by 30 sprite ends before column 49 and row 36, so this test involves no clipping.
    constexpr int kLeft = 9, kTop = 6, kWidth = 64, kHeight = 48;
    // A gradient whose alpha runs from opaque on the left to clear on the right, with an opaque band and a
    // clear hole; colours on the 5-bit grid.
    ASSERT_EQ(
        std::system(
            (std::string(kConvert) + " -size 40x30 gradient:'#F0C020'-'#2040F0' " +
             "\\( -size 30x40 gradient:white-black -rotate -90 -fill white -draw 'rectangle 0,0 6,29' " +
             "-fill black -draw 'rectangle 22,8 27,16' \\) " +
             "-alpha off -compose CopyOpacity -composite -depth 8 '" + dir + "raw.pam'")
                .c_str()),
        0);
    SprTool::RgbaPicture sprite = SprTool::ReadPicture(dir + "raw.pam");
    for (std::size_t i = 0; i < sprite.rgba.size(); ++i)
        if (i % 4 != 3)
            sprite.rgba[i] = static_cast<std::uint8_t>(Expand5(Quantize(sprite.rgba[i], 31)));
    {
        // The block closes the stream, and so flushes it, before ImageMagick opens the file.
        std::ofstream out(dir + "sprite.pam", std::ios::binary);
        out << "P7\nWIDTH 40\nHEIGHT 30\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        out.write(reinterpret_cast<const char*>(sprite.rgba.data()),
                  static_cast<std::streamsize>(sprite.rgba.size()));
    }
    ASSERT_EQ(std::system((std::string(kConvert) + " -size 64x48 gradient:'#10F0F0'-'#F01020' -depth 8 '" +
                           dir + "background.ppm'")
                              .c_str()),
              0);
    SprTool::RgbaPicture background = SprTool::ReadPicture(dir + "background.ppm");
    // The gradient is rounded as the sprite was, then written over its own file, so the composite
    // and the drawn face start from the same colours.
    for (std::size_t i = 0; i < background.rgba.size(); ++i)
        if (i % 4 != 3)
            background.rgba[i] = static_cast<std::uint8_t>(Expand5(Quantize(background.rgba[i], 31)));
    {
        std::ofstream out(dir + "background.ppm", std::ios::binary);
        out << "P6\n64 48\n255\n";
        // P6 holds three bytes a pixel, so each step passes over four and writes the first three,
        // leaving alpha out.
        for (std::size_t i = 0; i < background.rgba.size(); i += 4)
            out.write(reinterpret_cast<const char*>(&background.rgba[i]), 3);
    }
    ASSERT_EQ(std::system((std::string(kConvert) + " '" + dir + "background.ppm' '" + dir +
                           "sprite.pam' -geometry +" + std::to_string(kLeft) + "+" + std::to_string(kTop) +
                           " -compose Over -composite -alpha off -depth 8 '" + dir + "composite.ppm'")
                              .c_str()),
              0);
    const SprTool::RgbaPicture expected = SprTool::ReadPicture(dir + "composite.ppm");
    // The command writes the bank.
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../../tools/spw/velk_spw";
    // The path is taken from the test program's own location through /proc/self/exe, so it does
    // not depend on the working folder.
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    // The last argument reads as face, picture and position: 1=...sprite.pam@9,6 puts the sprite
    // on face 1, the face drawn below.
    const std::string command = program.string() + " --variant 40 '" + dir + "A.SPW' 1=" + dir +
                                "sprite.pam@" + std::to_string(kLeft) + "," + std::to_string(kTop) +
                                " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    for (bool rgb565 : {false, true}) {
        TolSpw_SetDisplayFormat(rgb565);
        TolSpw_BuildScaleDownTables();
        SpwBankData* bank = nullptr;
        // The loader returns the file's size, so 0 means that nothing was loaded. The bank is
        // loaded anew for each screen format.
        ASSERT_NE(TolSpw_LoadFile("A.SPW", &bank), 0u);
        std::vector<std::uint16_t> face(kWidth * kHeight), before;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            // The index is split into column and row: 70 is column 6 of row 1.
            const std::uint8_t* p = background.At(i % kWidth, i / kWidth);
            const int r = Quantize(p[0], 31), g = Quantize(p[1], 31), b = Quantize(p[2], 31);
            face[static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>(rgb565 ? r << 11 | g << 6 | b : r << 10 | g << 5 | b);
        }
        before = face;
        TolSpwFaceImage image;
        image.pixels = face.data();
        // The two-reader test sets only the pixels of its 512 by 512 image. This one is smaller,
        // so its pitch, size and limits have to be given to match the vector.
        image.pitch = image.width = image.right = kWidth;
        image.height = image.bottom = kHeight;
        ASSERT_TRUE(TolSpw_BlitFrame(bank, image, 0, 1));
        int blended = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
                const bool on = x >= kLeft && x < kLeft + 40 && y >= kTop && y < kTop + 30;
                const int alpha = on ? sprite.At(x - kLeft, y - kTop)[3] : 0;
                const std::uint16_t got = face[i];
                // Such pixels, and those off the sprite, must keep the exact background value,
                // which also catches drawing outside the sprite.
                if (alpha < 8) {
                    ASSERT_EQ(got, before[i]) << x << "," << y;
                    continue;
                }
                // Green loses its lowest bit in RGB565, so one 5-bit expected value serves both
                // formats.
                const int fields[3] = {rgb565 ? got >> 11 : (got >> 10) & 31,
                                       rgb565 ? (got >> 6) & 31 : (got >> 5) & 31, got & 31};
                for (int c = 0; c < 3; ++c) {
                    const int want = Quantize(expected.At(x, y)[c], 31);
                    if (alpha == 255) {
                        ASSERT_EQ(fields[c], want) << "opaque at " << x << "," << y;
                    } else {
                        // One step is allowed because the blitter and ImageMagick may round a
                        // blend differently; opaque pixels get no such room.
                        ASSERT_LE(std::abs(fields[c] - want), 1)
                            << "blended at " << x << "," << y << " alpha " << alpha;
                        ++blended;
                    }
                }
            }
        // Without this the test could pass with hardly any blending. Components are counted, so it
        // asks for more than 100 translucent pixels.
        EXPECT_GT(blended, 300);
        TolSpw_FreeFile(bank);
    }
}

} // namespace spw_roundtrip
} // namespace Velkgen
