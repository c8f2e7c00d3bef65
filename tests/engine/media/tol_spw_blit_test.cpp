// The view animations' blitter: the nine drawn layouts in every kind of clip window against a plain
// reference decoder, the blend against integer arithmetic, the layouts that draw nothing, damaged data,
// and the conversion of stored RGB555 colours for an RGB565 display.
#include "engine/media/spw_directory.h"
#include "engine/media/tol_spw.h"
#include "tests/engine/media/spw_fixtures.h"

#include <gtest/gtest.h>

#include <climits>

namespace Velkgen {
namespace {

using namespace spw_testing;

// Builds small animation banks in memory, draws them with the blitter onto faces of 16-bit pixels
// and compares the result pixel by pixel with the reference decoder or with a fresh face. The
// parameterised tests run once for each display format, and SetUp puts that format into the
// blitter's global state before a test draws. Most of them draw one speckled picture at a fixed
// place, so the windows and rectangles expected here are tied to these constants. The conversion
// tests set the format themselves and rewrite the bank's stored colours in place, reading them
// before and after.
constexpr int kFaceW = 96, kFaceH = 80, kLeft = 30, kTop = 20, kPicW = 40, kPicH = 30;

// Right and bottom are exclusive: the window 0 to 30 ends at column 29, just short of a record
// that begins at column 30.
struct Window {
    const char* name;
    int left, right, top, bottom;
};
// The record covers columns 30..69 and rows 20..49.
constexpr Window kWindows[] = {
    {"inside", 0, kFaceW, 0, kFaceH},
    {"half left", 50, kFaceW, 0, kFaceH},
    {"half right", 0, 51, 0, kFaceH},
    {"cut above and below", 0, kFaceW, 27, 41},
    {"cut on all sides", 33, 66, 21, 48},
    {"outside", 0, 30, 0, kFaceH},
    {"beyond the face", -1000, 5000, -1000, 5000},
};

// The image borrows the face's pixels, so the face has to outlive the drawing call. The pitch
// counts 16-bit pixels, not bytes.
TolSpwFaceImage ImageOf(Face& face, const Window& w) {
    TolSpwFaceImage image;
    image.pixels = face.pixels.data();
    image.pitch = image.width = face.width;
    image.height = face.height;
    image.left = w.left;
    image.right = w.right;
    image.top = w.top;
    image.bottom = w.bottom;
    return image;
}

class TolSpwBlitTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The scale-down lookups take no format argument but must give different results for each
        // display, so both calls are repeated for every test, with the format set first.
        TolSpw_SetDisplayFormat(GetParam());
        TolSpw_BuildScaleDownTables();
    }
    bool Rgb565() const { return GetParam(); }
};

TEST_P(TolSpwBlitTest, NineLayoutsMatchTheReferenceInEveryWindow) {
    const SprTool::RgbaPicture picture = Speckled(kPicW, kPicH, 7);
    for (int variant : SpwTool::kSpwVariants)
        for (bool both : {false, true}) {
            const std::vector<std::uint8_t> bank = OneFaceBank(picture, variant, 2, kLeft, kTop, both);
            // The flags word lies 8 bytes into the in-memory bank. Decoding it back to the variant
            // makes sure the layout under test is the one asked for.
            ASSERT_EQ(TolSpw_Variant(static_cast<std::uint32_t>(Le32(bank.data() + 8))), variant);
            for (const Window& w : kWindows) {
                Face drawn(kFaceW, kFaceH), expected(kFaceW, kFaceH);
                // The result is true even for the window that misses the picture: it tells that
                // the face has a drawn record, not that a pixel changed.
                EXPECT_TRUE(TolSpw_BlitFrame(SprBank_From(bank.data()), ImageOf(drawn, w), 0, 2));
                RefDraw(bank, 0, 2, expected, w.left, w.right, w.top, w.bottom, Rgb565());
                EXPECT_EQ(drawn.pixels, expected.pixels) << "variant " << variant << ", " << w.name;
                // Only the "outside" window may leave the face as it was. Without this check, a
                // blitter and a reference that both drew nothing would agree.
                EXPECT_EQ(drawn.pixels == Face(kFaceW, kFaceH).pixels, w.left == 0 && w.right == 30)
                    << "variant " << variant << ", " << w.name;
                // Nothing on the other faces.
                Face untouched(kFaceW, kFaceH);
                EXPECT_FALSE(TolSpw_BlitFrame(SprBank_From(bank.data()), ImageOf(drawn, w), 0, 1));
                EXPECT_FALSE(TolSpw_BlitFrame(SprBank_From(bank.data()), ImageOf(untouched, w), 0, 1));
                EXPECT_EQ(untouched.pixels, Face(kFaceW, kFaceH).pixels);
            }
        }
}

TEST_P(TolSpwBlitTest, OtherLayoutsDrawNothing) {
    std::vector<std::uint8_t> bank = OneFaceBank(Speckled(kPicW, kPicH, 3), 40, 0, kLeft, kTop);
    // Direct-colour flags words that select no drawn layout, or are marked not to be drawn.
    for (std::uint32_t flags : {0x00u, 0x02u, 0x10u, 0x90u, 0x20u, 0x30u, 0x82u, 0x1B0u, 0x2B0u, 0x130u}) {
        // Only the flags word is replaced; the record behind it stays a valid one. 0x1B0 and 0x2B0
        // are the 0xB0 that LevelRun draws with, plus one more bit, so that bit alone has to stop
        // the drawing.
        SprWriteInt32(bank.data() + 8, static_cast<std::int32_t>(flags));
        Face face(kFaceW, kFaceH);
        EXPECT_FALSE(TolSpw_BlitFrame(SprBank_From(bank.data()), ImageOf(face, kWindows[0]), 0, 0)) << flags;
        EXPECT_EQ(face.pixels, Face(kFaceW, kFaceH).pixels) << flags;
    }
}

// A record of one translucent run, levels 1..31 in colour 0, drawn over destinations.
std::vector<std::uint8_t> LevelRun() {
    // The table's single entry is 4, counted from the table's own start, so the frame's six face
    // offsets follow it directly.
    std::vector<std::uint8_t> bytes = {0xB0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};    // flags, count 1, table
    // Six offsets of 4 bytes make 24, which is where face 0's record begins. The other five stay
    // 0, meaning no picture on those faces.
    const std::vector<std::uint8_t> faces = {24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // face 0 at +24
                                             0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), faces.begin(), faces.end());
    // A picture 31 wide and 1 high at the face's corner; the last byte opens a translucent run of
    // 31 pixels.
    const std::vector<std::uint8_t> head = {31, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80 | 31};
    bytes.insert(bytes.end(), head.begin(), head.end());
    for (int level = 1; level <= 31; ++level) {
        // Each pixel takes 3 bytes, its level and then a colour word of 0, so level n lands in
        // column n - 1.
        bytes.push_back(static_cast<std::uint8_t>(level));
        bytes.push_back(0);
        bytes.push_back(0);
    }
    // The same 16 spare bytes that the bank writer leaves after its last record.
    bytes.resize(bytes.size() + 16);
    return InMemory(bytes, kSprKindAnimations);
}

TEST_P(TolSpwBlitTest, BlendEqualsIntegerArithmeticForEveryLevelAndDestination) {
    for (int level = 0; level < 32; ++level)
        for (int d = 0; d < 65536; ++d) {
            // The three indexes overlap so that each holds one whole component in either format.
            // For 0x07E0, pure green in RGB565, they are 0x07, 0x3F and 0xE0: green bits show in
            // the red and blue indexes too, yet the sum must still be the one blended word.
            const std::int32_t sum = TolSpw_ScaleDown(0, level, d >> 8) +
                                     TolSpw_ScaleDown(1, level, (d >> 5) & 0xFF) +
                                     TolSpw_ScaleDown(2, level, d & 0xFF);
            const auto expected = RefBlend(0, static_cast<std::uint16_t>(d), level, Rgb565());
            if (static_cast<std::uint16_t>(sum) != expected)
                FAIL() << "level " << level << " destination " << d;
        }
    const std::vector<std::uint8_t> bank = LevelRun();
    for (int d = 0; d < 65536; ++d) {
        Face face(31, 1);
        std::fill(face.pixels.begin(), face.pixels.end(), static_cast<std::uint16_t>(d));
        // The same arithmetic is now checked through the blitter itself, with all 31 levels in one
        // row over a single destination colour.
        TolSpw_BlitFrame(SprBank_From(bank.data()), ImageOf(face, {"", 0, 31, 0, 1}), 0, 0);
        for (int level = 1; level <= 31; ++level)
            ASSERT_EQ(face.pixels[static_cast<std::size_t>(level - 1)],
                      RefBlend(0, static_cast<std::uint16_t>(d), level, Rgb565()))
                << "level " << level << " destination " << d;
    }
    // Level 31 leaves a thirty-second of each component: white keeps nothing of 5-bit fields.
    EXPECT_EQ(RefBlend(0, 0x7FFF, 31, false), 0);
    // Green has 6 bits here: 63 / 32 leaves 1, at bit 5, while the 5-bit fields give 31 / 32 = 0.
    EXPECT_EQ(RefBlend(0, 0xFFFF, 31, true), 1 << 5);
}

TEST_P(TolSpwBlitTest, FramesOutsideTheBankDrawNothing) {
    const std::vector<std::uint8_t> bank = OneFaceBank(Speckled(kPicW, kPicH, 5), 40, 0, kLeft, kTop);
    // The bank has only frame 0, so 1 is the first index past the end. 65536 has 0 in its low 16
    // bits and would pass for frame 0 if the index were cut to a word.
    for (std::int32_t frame : {1, -1, -2, 65535, 65536, INT_MIN, INT_MAX}) {
        Face face(kFaceW, kFaceH);
        EXPECT_FALSE(TolSpw_BlitFrame(SprBank_From(bank.data()), ImageOf(face, kWindows[0]), frame, 0))
            << frame;
        EXPECT_EQ(face.pixels, Face(kFaceW, kFaceH).pixels) << frame;
    }
}

TEST_P(TolSpwBlitTest, DamagedBanksReadOnlyTheirOwnBytes) {
    const SprTool::RgbaPicture picture = Speckled(kPicW, kPicH, 9);
    for (int variant : SpwTool::kSpwVariants) {
        SpwTool::SpwFrame frame;
        frame.faces[0] = {true, picture, kLeft, kTop};
        SpwTool::SpwOptions options;
        options.variant = variant;
        const std::vector<std::uint8_t> file = SpwTool::BuildSpw({frame}, options);
        for (SpwTool::SpwDamage damage :
             {SpwTool::SpwDamage::FrameOffset, SpwTool::SpwDamage::FaceOffset, SpwTool::SpwDamage::RowOffset,
              SpwTool::SpwDamage::LongRuns, SpwTool::SpwDamage::HighLevels, SpwTool::SpwDamage::NegativeCount,
              SpwTool::SpwDamage::ShortDirectory}) {
            if (damage == SpwTool::SpwDamage::RowOffset && variant < 27)
                continue; // plain layouts have no row table
            const std::vector<std::uint8_t> bank =
                InMemory(WithoutMagic(SpwTool::Damage(file, damage)), kSprKindAnimations);
            Face face(kFaceW, kFaceH);
            // The result is not checked, since a damaged bank may still draw part of its picture.
            TolSpw_BlitFrame(SprBank_From(bank.data()), ImageOf(face, kWindows[0]), 0, 0);
            // Nothing changes outside the record's rectangle.
            const Face before(kFaceW, kFaceH);
            for (int y = 0; y < kFaceH; ++y)
                for (int x = 0; x < kFaceW; ++x)
                    if (x < kLeft || x >= kLeft + kPicW || y < kTop || y >= kTop + kPicH) {
                        ASSERT_EQ(face.At(x, y), before.pixels[static_cast<std::size_t>(y * kFaceW + x)])
                            << "variant " << variant << " damage " << static_cast<int>(damage);
                    }
            // This damage has a defined picture, so the whole face is compared; the other kinds
            // are only held to the rectangle.
            if (damage == SpwTool::SpwDamage::HighLevels) {
                // Levels above 31 draw as 31.
                Face expected(kFaceW, kFaceH);
                RefDraw(bank, 0, 0, expected, 0, kFaceW, 0, kFaceH, Rgb565());
                EXPECT_EQ(face.pixels, expected.pixels) << variant;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, TolSpwBlitTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The name becomes the test's suffix, so it must be unique and made
                             // of letters, digits or underscores.
                             return info.param ? "Rgb565" : "Rgb555";
                         });

// Conversion --------------------------------------------------------------------------------------------

TEST(TolSpwConvertTest, FramesOfDirectColourBanksTo565OnceEach) {
    TolSpw_SetDisplayFormat(true);
    SprTool::RgbaPicture picture = spr_testing::Filled(3, 2, 255, 255, 255, 255);
    picture.At(1, 1)[3] = 128; // a translucent pixel: its colour word follows its level byte
    for (int variant : {4, 28, 40}) {
        SpwTool::SpwFrame frame;
        frame.faces[1] = {true, picture, 0, 0};
        SpwTool::SpwOptions options;
        options.variant = variant;
        // Two frames share one record.
        std::vector<std::uint8_t> bank =
            InMemory(WithoutMagic(SpwTool::BuildSpw({frame, frame}, options)), kSprKindAnimations);
        // Read through frame 0 before and through frame 1 after. If the shared record were
        // converted once per frame, white would go from 0x7FFF to 0xFFDF and then on to 0xFF9F.
        const std::vector<RefPixel> before = RefDecode(bank, 0, 1);
        TolSpw_ConvFrames(SprBank_From(bank.data()));
        const std::vector<RefPixel> after = RefDecode(bank, 1, 1);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::uint16_t c = before[i].colour;
            // Red and green move up one bit, blue stays, and green's new low bit is 0: 0x7FFF
            // gives 0xFFC0 | 0x1F = 0xFFDF.
            EXPECT_EQ(after[i].colour, ((c & 0x7FE0) << 1) | (c & 0x1F)) << variant;
        }
        EXPECT_EQ(after[0].colour, 0xFFDF) << variant;
    }
}

TEST(TolSpwConvertTest, PalettesKeepTheirEntriesForm) {
    TolSpw_SetDisplayFormat(true);
    for (bool both : {false, true})
        for (int variant : {39, 38}) {
            if (both && variant == 38)
                continue;
            std::vector<std::uint8_t> bank =
                OneFaceBank(spr_testing::Filled(2, 2, 255, 255, 255, 255), variant, 0, 0, 0, both);
            SpwDirectory directory;
            ASSERT_TRUE(directory.Open(SprBank_From(bank.data())));
            // The pointers lead into the test's own writable vector, which is what allows the
            // cast. A null pointer means the bank has no palette of that size.
            auto* p512 = const_cast<std::uint8_t*>(directory.Palette512());
            auto* p1024 = const_cast<std::uint8_t*>(directory.Palette1024());
            if (p1024 != nullptr)
                SprWriteWord(p1024 + 4 * 1 + 2, 0xABCD); // the entry's high half stays
            TolSpw_ConvPal16(SprBank_From(bank.data()));
            if (p512 != nullptr) {
                // Entry 1, at 2 bytes an entry, is the picture's white.
                EXPECT_EQ(Le16(p512 + 2), 0xFFDF);
            }
            if (p1024 != nullptr) {
                // Entries here are 4 bytes with the colour in the low half, so entry 1's colour is
                // at +4 and the marker written above at +6.
                EXPECT_EQ(Le16(p1024 + 4), 0xFFDF);
                EXPECT_EQ(Le16(p1024 + 6), 0xABCD);
            }
        }
}

} // namespace
} // namespace Velkgen
