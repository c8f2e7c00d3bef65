// Transform blocks: the coefficient code, the colour conversion, and the coder of the writer tools
// read back by the decoder.
#include "engine/media/hnm6_tables.h"
#include "engine/media/hnm6_transform.h"
#include "tools/hnm/hnm6_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace Velkgen {
namespace {

// Packs 4-bit values, the low half of each byte first.
std::vector<std::uint8_t> Pack(const std::vector<int>& nibbles) {
    std::vector<std::uint8_t> bytes((nibbles.size() + 1) / 2);
    for (std::size_t i = 0; i < nibbles.size(); ++i)
        bytes[i / 2] |= static_cast<std::uint8_t>((nibbles[i] & 15) << (i % 2 ? 4 : 0));
    return bytes;
}

const std::int32_t* Ones() {
    static const std::array<std::int32_t, 64> ones = [] {
        std::array<std::int32_t, 64> a{};
        a.fill(1);
        return a;
    }();
    return ones.data();
}

// The coded values by scan position, read with unit dequantisers.
std::array<int, 64> ScanOrder(const Hnm6CoefficientBlock& b) {
    std::array<int, 64> scan{};
    for (int i = 0; i < 64; ++i)
        scan[i] = b.values[kHnm6ZigZag[i]];
    return scan;
}

TEST(Hnm6Coefficients, CodesStoreTheirValuesAtTheirScanPositions) {
    struct Case {
        const char* name;
        std::vector<int> nibbles;
        std::vector<std::pair<int, int>> expected; // scan position, value; all others zero
        std::size_t used;                          // values read
    } cases[] = {
        {"first value F F", {15, 15, 0}, {{0, -1}}, 3},
        {"first value 7 F", {7, 15, 0}, {{0, 127}}, 3},
        {"first value 8 0", {8, 0, 0}, {{0, -128}}, 3},
        {"code 8: a = 5, b = 6, c = 12", {0, 1, 8, 5, 6, 12, 0}, {{0, 1}, {3, 2}, {4, -2}, {5, -1}}, 7},
        {"code 9: a = 11, four long values",
         {0, 0, 9, 11, 0, 7, 8, 15, 0},
         {{4, 1}, {5, 8}, {6, -8}, {7, -1}},
         9},
        {"codes 2 to 7",
         {0, 0, 2, 3, 4, 5, 6, 7, 0},
         {{2, 1}, {4, -1}, {7, 1}, {10, -1}, {14, 1}, {18, -1}},
         9},
        {"codes 1 and 14 are zero runs", {0, 0, 1, 14, 11, 3, 0}, {{7, 4}}, 7},
        {"codes 10 to 13",
         {0, 0, 10, 9, 11, 8, 12, 0, 15, 13, 1, 2, 3, 0},
         {{1, -2}, {2, 2}, {3, -8}, {4, 1}, {5, -1}, {6, 2}, {7, 3}, {8, 4}},
         14},
        {"code 15: a signed byte", {0, 0, 15, 9, 12, 0}, {{1, -100}}, 6},
    };
    for (const Case& c : cases) {
        const auto bytes = Pack(c.nibbles);
        Hnm6NibbleReader stream(bytes.data(), bytes.size());
        Hnm6CoefficientBlock block;
        Hnm6ReadCoefficients(stream, Ones(), block);
        std::array<int, 64> expected{};
        for (const auto& [position, value] : c.expected)
            expected[position] = value;
        EXPECT_EQ(ScanOrder(block), expected) << c.name;
        EXPECT_EQ(stream.Position(), c.used) << c.name;
        EXPECT_FALSE(stream.Overrun()) << c.name;
    }
}

TEST(Hnm6Coefficients, ValuesAreDequantisedAndMarkTheirRowsAndColumns) {
    std::array<std::int32_t, 64> dq{};
    for (int i = 0; i < 64; ++i)
        dq[i] = 100 + i;
    // First value 3; then scan position 2 (natural 8: row 1, column 0) takes -1.
    const auto bytes = Pack({0, 3, 3, 0});
    Hnm6NibbleReader stream(bytes.data(), bytes.size());
    Hnm6CoefficientBlock block;
    Hnm6ReadCoefficients(stream, dq.data(), block);
    EXPECT_EQ(block.values[0], 300);
    EXPECT_EQ(block.values[8], -102);
    EXPECT_EQ(block.mask, 0x301u);
}

TEST(Hnm6Coefficients, BlocksEndAtPosition63) {
    // Zero runs up to position 61, then code 13 fills 61, 62 and 63: the block ends without an
    // end-of-block code, and the next value starts the next block.
    std::vector<int> filled = {0, 0};
    for (int i = 0; i < 12; ++i)
        filled.push_back(1); // 60 zeros: position 61
    filled.insert(filled.end(), {13, 0, 1, 2, /* next block */ 0, 5, 0});
    const auto bytes = Pack(filled);
    Hnm6NibbleReader stream(bytes.data(), bytes.size());
    Hnm6CoefficientBlock first, second;
    Hnm6ReadCoefficients(stream, Ones(), first);
    EXPECT_EQ(ScanOrder(first)[61], 1);
    EXPECT_EQ(ScanOrder(first)[63], 3);
    Hnm6ReadCoefficients(stream, Ones(), second);
    EXPECT_EQ(second.values[0], 5);
    EXPECT_EQ(second.mask, 0x101u);

    // A code that would go past 63 stores what fits, uses all its values and ends the block there.
    std::vector<int> over = {0, 0};
    for (int i = 0; i < 12; ++i)
        over.push_back(1);
    over.push_back(14); // position 62
    over.insert(over.end(), {13, 0, 1, 2, /* next block */ 0, 6, 0});
    const auto overBytes = Pack(over);
    Hnm6NibbleReader overStream(overBytes.data(), overBytes.size());
    Hnm6ReadCoefficients(overStream, Ones(), first);
    EXPECT_EQ(ScanOrder(first)[62], 1);
    EXPECT_EQ(ScanOrder(first)[63], 2);
    Hnm6ReadCoefficients(overStream, Ones(), second);
    EXPECT_EQ(second.values[0], 6);

    // A zero run that reaches 64 is followed by the end-of-block code.
    std::vector<int> run = {0, 0};
    for (int i = 0; i < 13; ++i)
        run.push_back(1);
    run.insert(run.end(), {0, /* next block */ 0, 7, 0});
    const auto runBytes = Pack(run);
    Hnm6NibbleReader runStream(runBytes.data(), runBytes.size());
    Hnm6ReadCoefficients(runStream, Ones(), first);
    EXPECT_EQ(first.mask, 0x101u);
    Hnm6ReadCoefficients(runStream, Ones(), second);
    EXPECT_EQ(second.values[0], 7);
}

TEST(Hnm6Coefficients, AStreamThatEndsInsideABlockEndsIt) {
    const auto bytes = Pack({0, 1, 13, 2});
    Hnm6NibbleReader stream(bytes.data(), bytes.size());
    Hnm6CoefficientBlock block;
    Hnm6ReadCoefficients(stream, Ones(), block);
    EXPECT_TRUE(stream.Overrun());
    EXPECT_EQ(ScanOrder(block)[1], 3);
}

// Whatever the writer codes, the decoder reads back: blocks one after another in one stream, so that
// they start at odd and even places, are read both where plenty of the stream is left and near its end.
TEST(Hnm6Coefficients, TheWritersCodeReadsBack) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::array<int, 64>> blocks;
        std::vector<int> values;
        for (int n = 0; n < 12; ++n) {
            std::array<int, 64> scan{};
            const int style = (trial + n) % 4;
            const int count = std::uniform_int_distribution<int>(0, style == 3 ? 64 : 20)(random);
            for (int c = 0; c < count; ++c) {
                const int position = std::uniform_int_distribution<int>(0, 63)(random);
                const int largest = style == 0 ? 2 : style == 1 ? 8 : 128;
                scan[position] = std::uniform_int_distribution<int>(-largest, std::min(largest, 127))(random);
            }
            const auto nibbles = HnmTool::CodeCoefficients(scan);
            values.insert(values.end(), nibbles.begin(), nibbles.end());
            blocks.push_back(scan);
        }
        const auto bytes = Pack(values);
        Hnm6NibbleReader stream(bytes.data(), bytes.size());
        for (std::size_t n = 0; n < blocks.size(); ++n) {
            Hnm6CoefficientBlock block;
            Hnm6ReadCoefficients(stream, Ones(), block);
            ASSERT_EQ(ScanOrder(block), blocks[n]) << "trial " << trial << " block " << n;
        }
        EXPECT_EQ(stream.Position(), values.size()) << "trial " << trial;
        EXPECT_FALSE(stream.Overrun());
    }
}

TEST(Hnm6Colour, PixelsOfBothDepths) {
    Hnm6ColourConverter c16, c15;
    ASSERT_TRUE(c16.Prepare(16));
    ASSERT_TRUE(c15.Prepare(15));
    EXPECT_TRUE(Hnm6ColourConverter().Prepare(24));
    EXPECT_FALSE(Hnm6ColourConverter().Prepare(32));
    struct {
        std::int32_t y, cb, cr;
        std::uint16_t p16, p15;
        std::uint32_t p24; // each 6-bit index i as i << 2 | i >> 4
    } cases[] = {
        // All zero: R = G = B = 32: red 16, green 32 (16 at depth 15), blue 16.
        {0, 0, 0, 16 << 11 | 32 << 5 | 16, 16 << 10 | 16 << 5 | 16, 0x828282},
        // Far above the range: red and blue stop at 31, green at 62 (30 at depth 15); 63 at depth 24.
        {1 << 20, 0, 0, 0xFFDF, 0x7FDF, 0xFFFFFF},
        {1 << 28, 1 << 27, 1 << 27, 0xFFDF, 0x7FDF, 0xFFFFFF},
        // Far below: black.
        {-(1 << 20), 0, 0, 0, 0, 0},
        {-(1 << 28), -(1 << 27), -(1 << 27), 0, 0, 0},
        // Y = 16 x 40: y = 40; Cr = 16 x 10: T1 = 16, red (184 >> 2) = 46, green (168 - 8) >> 2 = 40.
        {640, 0, 160, 23 << 11 | 40 << 5 | 21, 23 << 10 | 20 << 5 | 21, 0xBAA2AA},
        // Cb = 16 x 30: blue (168 + 60) >> 2 = 57; T2 = 10: green (168 - 10) >> 2 = 39.
        {640, 480, 0, 21 << 11 | 39 << 5 | 28, 21 << 10 | 19 << 5 | 28, 0xAA9EE7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c16.Pixel(c.y, c.cb, c.cr), c.p16) << c.y << " " << c.cb << " " << c.cr;
        EXPECT_EQ(c15.Pixel(c.y, c.cb, c.cr), c.p15) << c.y << " " << c.cb << " " << c.cr;
        EXPECT_EQ(Hnm6ColourConverter::Pixel24(c.y, c.cb, c.cr), c.p24) << c.y << " " << c.cb << " " << c.cr;
    }
    // The 24-bit block conversion gives the pixels one by one, three bytes each, blue first.
    std::int32_t y[64], cb[64], cr[64];
    std::mt19937 random(5);
    for (int i = 0; i < 64; ++i) {
        y[i] = std::uniform_int_distribution<int>(-3000, 5000)(random);
        cb[i] = std::uniform_int_distribution<int>(-5000, 9000)(random);
        cr[i] = std::uniform_int_distribution<int>(-5000, 9000)(random);
    }
    std::uint8_t block[8 * 9 * 3] = {};
    Hnm6ColourConverter::Convert24(y, cb, cr, block, 9);
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t* p = block + ((i / 8) * 9 + i % 8) * 3;
        EXPECT_EQ(static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]),
                  Hnm6ColourConverter::Pixel24(y[i], cb[i], cr[i]));
    }
    for (int row = 0; row < 8; ++row)
        for (int k = 24; k < 27; ++k)
            EXPECT_EQ(block[row * 27 + k], 0) << "past the row";
}

// The block conversions compute the colour-difference terms their own way; over every value of the
// clamped ranges, and beyond them, they must give the pixels of the tables.
TEST(Hnm6Colour, BlockConversionsEqualTheTables) {
    for (int depth : {16, 15}) {
        auto red = [depth](int i) {
            return i < 0 ? 0 : std::min(std::min(i, 127) >> 1, 31) << (depth == 16 ? 11 : 10);
        };
        auto green = [depth](int i) {
            return i < 0         ? 0
                   : depth == 16 ? std::min(std::min(i, 127), 62) << 5
                                 : std::min(std::min(i, 127) >> 1, 30) << 5;
        };
        auto blue = [](int i) { return i < 0 ? 0 : std::min(std::min(i, 127) >> 1, 31); };
        auto table = [&](std::int32_t yv, std::int32_t cb, std::int32_t cr) {
            const int y = yv >> 4, u = std::clamp(cb >> 4, -256, 511), v = std::clamp(cr >> 4, -256, 511);
            const int t1 = (16 * v + 8) / 10, t2 = u / 3;
            return static_cast<std::uint16_t>(red((y + 128 + t1) >> 2) |
                                              green((y + 128 - (t1 >> 1) - t2) >> 2) |
                                              blue((y + 128 + (cb >> 3)) >> 2));
        };
        Hnm6ColourConverter c16;
        c16.Prepare(depth);
        std::mt19937 random(3);
        alignas(32) std::int32_t y[64], cb[64], cr[64];
        std::uint16_t block[8 * 10];
        auto check = [&](const char* what) {
            for (int i = 0; i < 64; ++i) {
                ASSERT_EQ(block[(i / 8) * 10 + i % 8], table(y[i], cb[i], cr[i]))
                    << what << ", depth " << depth << ": y " << y[i] << " cb " << cb[i] << " cr " << cr[i];
                ASSERT_EQ(c16.Pixel(y[i], cb[i], cr[i]), block[(i / 8) * 10 + i % 8]);
            }
        };
        // Every colour difference from below -256 x 16 to above 511 x 16, each against varied luminance.
        for (int base = -300 * 16; base < 560 * 16; base += 64) {
            for (int i = 0; i < 64; ++i) {
                y[i] = std::uniform_int_distribution<int>(-3000, 5000)(random);
                cr[i] = base + i;
                cb[i] = std::uniform_int_distribution<int>(-5000, 9000)(random);
            }
            c16.Convert(y, cb, cr, block, 10);
            check("cr sweep");
            std::swap(cb, cr);
            c16.Convert(y, cb, cr, block, 10);
            check("cb sweep");
        }
        // Far outside any valid stream.
        for (int i = 0; i < 64; ++i) {
            y[i] = std::uniform_int_distribution<int>(-(1 << 28), 1 << 28)(random);
            cb[i] = std::uniform_int_distribution<int>(-(1 << 28), 1 << 28)(random);
            cr[i] = std::uniform_int_distribution<int>(-(1 << 28), 1 << 28)(random);
        }
        c16.Convert(y, cb, cr, block, 10);
        check("huge values");
        // One colour difference for the block.
        for (int v = -300 * 16; v < 560 * 16; v += 37) {
            const int u = 500 - v / 2;
            for (int i = 0; i < 64; ++i) {
                y[i] = std::uniform_int_distribution<int>(-3000, 5000)(random);
                cb[i] = u;
                cr[i] = v;
            }
            c16.ConvertFlatColour(y, u, v, block, 10);
            check("flat colour");
        }
    }
}

} // namespace
} // namespace Velkgen
