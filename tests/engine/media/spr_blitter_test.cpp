// The encoder and the built-in blitter together: what the encoder writes, how each mode draws it, clipping,
// stored positions, the queries, animation banks, and banks whose offsets lie.
#include "engine/media/spr.h"
#include "tests/engine/media/spr_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Velkgen {
namespace {

using namespace spr_testing;

class SprBlitterTest : public BlitterTest {};

// An encoded one-sprite bank in memory.
std::vector<std::uint8_t> Encoded(std::size_t (*encode)(const std::uint16_t*, std::vector<std::uint8_t>&, int,
                                                        int, int),
                                  const std::vector<std::uint16_t>& image, int w, int h) {
    std::vector<std::uint8_t> bank;
    if (encode(image.data(), bank, w, h, 0) == 0)
        return {};
    return InMemory(bank);
}

TEST_F(SprBlitterTest, EncoderHeaderTrimAndNoSprite) {
    Start();
    // A 6 x 4 picture, black but for a 2 x 2 block at (3, 1).
    std::vector<std::uint16_t> image(24, 0);
    image[1 * 6 + 3] = image[1 * 6 + 4] = image[2 * 6 + 3] = image[2 * 6 + 4] = Rgb555(31, 0, 0);
    std::vector<std::uint8_t> bank;
    const std::size_t size = Spr_EncodeImage16(image.data(), bank, 6, 4, 0);
    ASSERT_EQ(size, bank.size());
    EXPECT_EQ(SprReadInt32(bank.data()), 0xB0);
    EXPECT_EQ(SprReadInt32(bank.data() + 4), 1);
    EXPECT_EQ(SprReadInt32(bank.data() + 8), 4);
    EXPECT_EQ(SprReadInt16(bank.data() + 12), 2); // trimmed width and height, offsets 0
    EXPECT_EQ(SprReadInt16(bank.data() + 14), 2);
    EXPECT_EQ(SprReadInt16(bank.data() + 16), 0);
    EXPECT_EQ(size % 2, 0u);
    const std::size_t opaqueSize = Spr_EncodeImage16Opaque(image.data(), bank, 6, 4, 0);
    EXPECT_EQ(opaqueSize, bank.size());
    EXPECT_EQ(SprReadInt32(bank.data()), 0xA0);
    EXPECT_EQ(SprReadInt16(bank.data() + 12), 6); // no trimming without alpha

    // Only one visible column (or row): no sprite.
    std::vector<std::uint16_t> column(24, 0);
    column[0 * 6 + 2] = column[3 * 6 + 2] = Rgb555(31, 31, 31);
    EXPECT_EQ(Spr_EncodeImage16(column.data(), bank, 6, 4, 0), 0u);
    std::vector<std::uint8_t> mask(24, 0);
    mask[2] = mask[3] = 255;
    EXPECT_EQ(Spr_EncodeImage16Mask(column.data(), mask.data(), bank, 6, 4, 0), 0u);
    EXPECT_EQ(Spr_EncodeImage16(std::vector<std::uint16_t>(24, 0).data(), bank, 6, 4, 0), 0u);
}

// The alpha of a picture without mask comes from its brightest component, each taken to 5 bits: a 6-bit
// green of an RGB565 picture counts by its top 5 bits.
TEST_F(SprBlitterTest, BrightnessAlphaReadsEachComponentAtItsWidth) {
    struct Case {
        SprFormatDescriptor format;
        std::uint16_t pixel;
        int level; // 32 for opaque
    } cases[] = {
        {kSprRgb555, Rgb555(16, 0, 0), 16},
        {kSprRgb555, Rgb555(0, 31, 0), 32},
        {kSprRgb565, 0x07E0, 32},                              // green 63 of 63
        {kSprRgb565, static_cast<std::uint16_t>(32 << 5), 16}, // green 32 of 63 is half
        {kSprRgb565, static_cast<std::uint16_t>(10 << 11), 10},
    };
    for (const Case& c : cases) {
        Start(c.format);
        std::vector<std::uint16_t> image(4, c.pixel);
        const auto bank = Encoded(&Spr_EncodeImage16, image, 2, 2);
        ASSERT_FALSE(bank.empty());
        // Drawn over white, the pixel keeps (32 - level)/32 of the white in every component.
        const std::uint16_t white = c.format.mode == kSprModeRgb565 ? 0xFFFF : 0x7FFF;
        Screen screen(2, 2, white);
        SprDest dest = screen.Dest();
        ASSERT_EQ(Spr_Aff(Bank(bank), &dest, 0, 0, 0), 0);
        const int blueKept = 31 * (32 - c.level) / 32;
        EXPECT_EQ(screen.At(0, 0) & 31, (c.pixel & 31) + blueKept) << std::hex << c.pixel;
        Spr_Unload();
    }
}

TEST_F(SprBlitterTest, WorkBufferComesFromTheAllocatorAndGoesBack) {
    static int taken = 0, given = 0;
    SprAllocator allocator{[](std::size_t n) {
                               ++taken;
                               return std::malloc(n);
                           },
                           [](void* p) {
                               ++given;
                               std::free(p);
                           }};
    ASSERT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb555, &allocator), 0);
    std::vector<std::uint16_t> image(64, Rgb555(10, 20, 30));
    std::vector<std::uint8_t> bank;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Spr_EncodeImage16(image.data(), bank, 8, 8, 0), 0u);
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(given, 3);
}

// Every run kind, long runs split over several control bytes, and the pitch.
TEST_F(SprBlitterTest, EncodedPicturesDrawBackExactly) {
    Start();
    const int w = 300, h = 5, pitch = 310;
    std::vector<std::uint16_t> image(static_cast<std::size_t>(pitch) * h, 0);
    std::vector<std::uint8_t> mask(image.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x);
            const int band = (x / 37 + y) % 4;
            image[i] = band == 3 ? 0 : Rgb555(x % 32, (x + y) % 32, 31 - x % 32);
            mask[i] = band == 0 ? 0 : band == 1 ? 255 : static_cast<std::uint8_t>(8 + (x * 7) % 240);
        }
    std::vector<std::uint8_t> bytes;
    ASSERT_NE(Spr_EncodeImage16Mask(image.data(), mask.data(), bytes, w, h, pitch), 0u);
    const auto bank = InMemory(bytes);
    std::int32_t size[2];
    ASSERT_EQ(Spr_Gett(Bank(bank), 0, size), 1);
    // The picture trimmed to its visible pixels, drawn on black: opaque pixels as they are, translucent
    // ones as their colour (black lets nothing through), shadows and transparent pixels black.
    Screen screen(size[0], size[1]);
    SprDest dest = screen.Dest();
    ASSERT_EQ(Spr_Aff(Bank(bank), &dest, 0, 0, 0), 0);
    int left = w, top = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)] > 7) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y + top) * pitch + static_cast<std::size_t>(x + left);
            const std::uint16_t expected = mask[i] > 7 ? image[i] : 0;
            ASSERT_EQ(screen.At(x, y), expected) << x << "," << y;
        }
}

TEST_F(SprBlitterTest, ClipAndPositions) {
    Start();
    SprTool::BankOptions hot;
    hot.hotSpots = true;
    SprTool::BankSprite sprite;
    sprite.picture = Filled(4, 4, 255, 255, 255, 255);
    sprite.x = 5;
    sprite.y = 6;
    sprite.hotX = 2;
    sprite.hotY = 1;
    const auto plain = InMemory(WithoutMagic(SprTool::BuildBank({sprite}, {})));
    const auto withHotSpot = InMemory(WithoutMagic(SprTool::BuildBank({sprite}, hot)));
    struct Case {
        const std::vector<std::uint8_t>* bank;
        std::int32_t x, y;
        int left, top; // where the 4 x 4 square lands
    } cases[] = {
        {&plain, 0, 0, 0, 0},
        {&plain, -2, -3, -2, -3},
        {&plain, 9, 9, 9, 9},
        {&plain, kSprStoredPosition, 99, 5, 6},
        {&withHotSpot, 3, 3, 1, 2},
        {&withHotSpot, kSprStoredPosition, 0, 5, 6},
        {&plain, 40, 0, 40, 0},
        {&plain, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {&plain, -2147483647, INT32_MIN, -2147483647, INT32_MIN},
    };
    for (const Case& c : cases) {
        Screen screen(12, 12, 0x1111);
        SprDest dest = screen.Dest();
        dest.clipLeft = 1;
        dest.clipTop = 1;
        dest.clipRight = 10;
        dest.clipBottom = 10;
        ASSERT_EQ(Spr_Aff(Bank(*c.bank), &dest, c.x, c.y, 0), 0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = std::int64_t{x} >= c.left && std::int64_t{x} < std::int64_t{c.left} + 4 &&
                                    std::int64_t{y} >= c.top && std::int64_t{y} < std::int64_t{c.top} + 4 &&
                                    x >= 1 && x <= 10 && y >= 1 && y <= 10;
                ASSERT_EQ(screen.At(x, y), inside ? 0x7FFF : 0x1111)
                    << c.x << " " << c.y << " at " << x << "," << y;
            }
    }
}

TEST_F(SprBlitterTest, ModesBlendByLevel) {
    Start();
    // One opaque pixel row and one translucent row (half red, premultiplied), over grey 16.
    SprTool::RgbaPicture picture(2, 2);
    for (int x = 0; x < 2; ++x) {
        std::memcpy(picture.At(x, 0), "\xFF\x00\x00\xFF", 4);
        std::memcpy(picture.At(x, 1), "\xFF\x00\x00\x80", 4);
    }
    const auto bank = OneSpriteBank(picture);
    const std::uint16_t grey = Rgb555(16, 16, 16);
    struct Case {
        const char* mode;
        std::uint16_t opaque, translucent;
    } cases[] = {
        {"aff", Rgb555(31, 0, 0), Rgb555(16 + 8, 8, 8)}, {"trs50", Rgb555(23, 8, 8), Rgb555(20, 12, 12)},
        {"trs0", Rgb555(31, 0, 0), Rgb555(24, 8, 8)},    {"ecl", Rgb555(31, 5, 5), Rgb555(24, 11, 11)},
        {"omb", Rgb555(16, 8, 16), Rgb555(16, 12, 16)},
    };
    for (const Case& c : cases) {
        Screen screen(2, 2, grey);
        SprDest dest = screen.Dest();
        const std::string mode = c.mode;
        int result = 0;
        if (mode == "aff")
            result = Spr_Aff(Bank(bank), &dest, 0, 0, 0);
        else if (mode == "trs50")
            result = Spr_AffTrs50(Bank(bank), &dest, 0, 0, 0);
        else if (mode == "trs0")
            result = Spr_AffTrs(Bank(bank), &dest, 0, 0, 0, 32); // masked to 0: fully opaque
        else if (mode == "ecl")
            result = Spr_Ecl(Bank(bank), &dest, 0, 0, 0, 0, 5, 5);
        else
            result = Spr_Omb(Bank(bank), &dest, 0, 0, 0, 0, 16, 0);
        ASSERT_EQ(result, 0) << mode;
        EXPECT_EQ(screen.At(0, 0), c.opaque) << mode << std::hex << " " << screen.At(0, 0);
        EXPECT_EQ(screen.At(0, 1), c.translucent) << mode << std::hex << " " << screen.At(0, 1);
    }
}

TEST_F(SprBlitterTest, QueriesAndPalettes) {
    StartNelom(kSprRgb565);
    SprTool::BankOptions options;
    options.palette512 = true;
    SprTool::BankSprite a, b;
    a.picture = Filled(4, 3, 255, 255, 255, 255);
    b.picture = Filled(6, 2, 0, 0, 0, 0); // nothing visible: an empty sprite keeps its number
    b.x = 7;
    auto bank = InMemory(WithoutMagic(SprTool::BuildBank({a, b}, options)));
    EXPECT_EQ(Spr_GetNb(Bank(bank)), 2);
    std::int32_t pair[2];
    ASSERT_EQ(Spr_Gett(Bank(bank), 0, pair), 1);
    EXPECT_EQ(pair[0], 4);
    EXPECT_EQ(pair[1], 3);
    EXPECT_EQ(Spr_Gett(Bank(bank), 2, pair), 0);
    EXPECT_EQ(Spr_Gett(Bank(bank), -1, pair), 0);
    ASSERT_EQ(Spr_Modoff(Bank(bank), 0, -3, 20), 1);
    ASSERT_EQ(Spr_Getoff(Bank(bank), 0, pair), 1);
    EXPECT_EQ(pair[0], -3);
    EXPECT_EQ(pair[1], 20);
    // Hit test and collision at positions.
    EXPECT_EQ(Spr_Getz(Bank(bank), 10, 10, 0, 13, 12), 1);
    EXPECT_EQ(Spr_Getz(Bank(bank), 10, 10, 0, 14, 12), 0);
    EXPECT_EQ(Spr_Getz(Bank(bank), kSprStoredPosition, 0, 0, -3, 20), 1);
    EXPECT_EQ(Spr_Collision(Bank(bank), 0, 0, 0, Bank(bank), 3, 2, 0), 1);
    EXPECT_EQ(Spr_Collision(Bank(bank), 0, 0, 0, Bank(bank), 4, 0, 0), 0);
    // Palettes: saved, darkened, tinted, restored.
    std::uint8_t saved[512], now[512];
    ASSERT_EQ(Spr_SavPal(Bank(bank), saved), 1);
    EXPECT_EQ(SprReadWord(saved + 2 * 255), SprTool::PaletteEntry(255)); // not converted: loaded by hand
    SprWriteWord(saved + 2 * 255, 0xFFFF);
    ASSERT_EQ(Spr_OmbrePal(Bank(bank), 16, saved), 1);
    Spr_SavPal(Bank(bank), now);
    EXPECT_EQ(SprReadWord(now + 2 * 255), (15 << 11) | (31 << 5) | 15);
    ASSERT_EQ(Spr_Repal(Bank(bank), saved, 256, 31, 0, 31), 1);
    Spr_SavPal(Bank(bank), now);
    EXPECT_EQ(SprReadWord(now + 2 * 255), 0xF81F);
    ASSERT_EQ(Spr_RestoPal(Bank(bank), saved), 1);
    Spr_SavPal(Bank(bank), now);
    EXPECT_EQ(std::memcmp(now, saved, 512), 0);
    // The 16-bit converter takes RGB555 to the screen format.
    ASSERT_EQ(Spr_ConvPal32(Bank(bank)), 1);
    Spr_SavPal(Bank(bank), now);
    EXPECT_EQ(SprReadWord(now + 2 * 255), 0xFFDF);
}

// A bank's sprite data converted from RGB555 to RGB565 once, even where two numbers share a sprite.
TEST_F(SprBlitterTest, ColourConversionOfSharedSprites) {
    Start(kSprRgb565);
    auto bank = OneSpriteBank(Filled(2, 2, 255, 255, 255, 255));
    std::vector<std::uint8_t> bytes(SprBank_Bytes(Bank(bank)),
                                    SprBank_Bytes(Bank(bank)) + SprBank_Size(Bank(bank)));
    ASSERT_GE(bytes.size(), 12u);
    // Two offsets to the one sprite.
    SprWriteInt32(bytes.data() + 4, 2);
    SprWriteInt32(bytes.data() + 8, 8);
    bytes.insert(bytes.begin() + 12, {8, 0, 0, 0});
    auto shared = InMemory(bytes);
    ASSERT_EQ(Spr_Conv32_64(Bank(shared)), 1);
    Screen screen(2, 2);
    SprDest dest = screen.Dest();
    ASSERT_EQ(Spr_Aff(Bank(shared), &dest, 0, 0, 1), 0);
    EXPECT_EQ(screen.At(1, 1), 0xFFDF);
}

// Banks are data: any lie in them draws nothing (or part) and reads nothing outside the bank.
TEST_F(SprBlitterTest, LyingBanksAreRefused) {
    Start();
    const auto good = OneSpriteBank(Filled(8, 8, 200, 100, 50, 160));
    const std::size_t sprite = 12; // flags, count, one offset
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
        bool int16;
    } cases[] = {
        {"count", 4, 1000, false},
        {"negative count", 4, -1, false},
        {"offset", 8, 1 << 20, false},
        {"negative offset", 8, -8, false},
        {"row table", sprite + 8 + 4, 1 << 20, false},
        {"height", sprite + 2, 3000, true},
        {"width", sprite, -5, true},
        {"flags without layout", 0, 0x80, false},
        {"shadow without level", 0, 0x2B0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(SprBank_Bytes(Bank(good)),
                                        SprBank_Bytes(Bank(good)) + SprBank_Size(Bank(good)));
        if (c.int16)
            SprWriteWord(bytes.data() + c.at, static_cast<std::uint16_t>(c.value));
        else
            SprWriteInt32(bytes.data() + c.at, c.value);
        const auto bank = InMemory(bytes);
        Screen screen(16, 16);
        SprDest dest = screen.Dest();
        EXPECT_EQ(Spr_Aff(Bank(bank), &dest, 0, 0, 0), kSprTypeNotHandled) << c.what;
    }
    // Cut short anywhere before its last control byte: refused, never a read past the end (the sanitizer
    // watches). Only the byte that makes the size even may go.
    std::vector<std::uint8_t> bytes(SprBank_Bytes(Bank(good)),
                                    SprBank_Bytes(Bank(good)) + SprBank_Size(Bank(good)));
    for (std::size_t n = 0; n + 2 < bytes.size(); ++n) {
        auto cut = InMemory(
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        Screen screen(16, 16);
        SprDest dest = screen.Dest();
        EXPECT_EQ(Spr_Aff(Bank(cut), &dest, 0, 0, 0), kSprTypeNotHandled) << n;
    }
    // Wrong kind, no pixels.
    auto spw = InMemory(bytes, kSprKindAnimations);
    Screen screen(16, 16);
    SprDest dest = screen.Dest();
    EXPECT_EQ(Spr_Aff(Bank(spw), &dest, 0, 0, 0), kSprTypeNotHandled);
    dest.pixels = nullptr;
    EXPECT_EQ(Spr_Aff(Bank(good), &dest, 0, 0, 0), kSprTypeNotHandled);
}

// An animation bank of two frames: frame 0 a 3 x 2 run-length record with an opaque and a translucent
// run on face 2, frame 1 a plain 2 x 1 record on face 2.
std::vector<std::uint8_t> SpwBank() {
    std::vector<std::uint8_t> b;
    // GCC 12 sees the vector's growth inlined here write past a buffer it sized before the growth, a false
    // positive of its optimised builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    auto i32 = [&](std::int32_t v) {
        std::uint8_t t[4];
        SprWriteInt32(t, v);
        b.insert(b.end(), t, t + 4);
    };
#pragma GCC diagnostic pop
    auto i16 = [&](int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    i32(0xB0);           // direct colour, alpha, run length
    i16(2), i16(0);      // frame count
    i32(8), i32(8 + 54); // frame offsets from the table start
    // frame 0's face table
    const std::size_t faces0 = b.size();
    for (int f = 0; f < 6; ++f)
        i32(f == 2 ? 24 : 0);
    EXPECT_EQ(b.size() - faces0, 24u);
    i16(3), i16(2), i16(-1), i16(-2); // rectangle at (1, 2)
    i32(0), i32(6);                   // row offsets from the table's end
    // row 0: 2 opaque, 1 skip
    b.push_back(0x42), i16(0x7C00), i16(0x03E0), b.push_back(1);
    // row 1: 1 skip, 2 translucent (level 16, half blue)
    b.push_back(1), b.push_back(0x82), b.push_back(16), i16(16), b.push_back(16), i16(16);
    // frame 1's face table
    for (int f = 0; f < 6; ++f)
        i32(f == 2 ? 24 : 0);
    i16(2), i16(1), i16(-3), i16(-3);
    b.push_back(31), i16(0x7FFF), b.push_back(0), i16(0x1234);
    return b;
}

TEST_F(SprBlitterTest, AnimationBanks) {
    StartNelom();
    auto bank = InMemory(SpwBank(), kSprKindAnimations);
    EXPECT_EQ(Spr_GetNb(Bank(bank)), 2);
    Screen screen(6, 6, Rgb555(0, 0, 30));
    SprDest dest = screen.Dest();
    ASSERT_EQ(Spw_Aff(Bank(bank), &dest, 0, 2), 0);
    EXPECT_EQ(screen.At(1, 2), 0x7C00);
    EXPECT_EQ(screen.At(2, 2), 0x03E0);
    EXPECT_EQ(screen.At(3, 2), Rgb555(0, 0, 30));
    EXPECT_EQ(screen.At(1, 3), Rgb555(0, 0, 30));
    EXPECT_EQ(screen.At(2, 3), Rgb555(0, 0, 16 + 15));
    EXPECT_EQ(Spw_Aff(Bank(bank), &dest, 0, 3), 0); // nothing on that face
    EXPECT_EQ(Spw_Aff(Bank(bank), &dest, 2, 2), kSprTypeNotHandled);
    EXPECT_EQ(Spw_Aff(Bank(bank), &dest, 0, 6), kSprTypeNotHandled);
    // Frames 0 and 1 overlap on face 2 (touching edges count).
    EXPECT_EQ(Spw_Collision(Bank(bank), 0, Bank(bank), 1), 1);
    // Cut short anywhere: refused or partly drawn, never a read past the end.
    const auto bytes = SpwBank();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        auto cut =
            InMemory(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)),
                     kSprKindAnimations);
        for (int frame = 0; frame < 2; ++frame)
            Spw_Aff(Bank(cut), &dest, frame, 2);
        Spr_Conv32_64(Bank(cut));
    }
    // RGB555 colour words to RGB565 on conversion.
    Spr_Unload();
    Start(kSprRgb565);
    ASSERT_EQ(Spr_Conv32_64(Bank(bank)), 1);
    Screen wide(6, 6);
    SprDest wideDest = wide.Dest();
    ASSERT_EQ(Spw_Aff(Bank(bank), &wideDest, 0, 2), 0);
    EXPECT_EQ(wide.At(1, 2), 0xF800);
    EXPECT_EQ(wide.At(2, 2), 0x07C0);
}

} // namespace
} // namespace Velkgen
