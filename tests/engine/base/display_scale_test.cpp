/*
 * Checks the enlargement of 640x480 pictures to 800x600 in both 16-bit pixel formats. Reference
 * computes the result slowly, one channel and one pixel at a time, and the engine's scalers must
 * match it bit for bit at each vector level the processor runs. Fixed patterns with hand-worked
 * results come first, then random pictures with padded rows and with rows stored bottom-up. Tests
 * that force a vector level put the previous one back at the end.
 */
#include "engine/base/display_scale.h"
#include "platform/simd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Scaler = void (*)(const std::uint16_t*, std::int32_t, std::uint16_t*, std::int32_t);

struct Format {
    const char* name;
    Scaler scale;
    unsigned greenBits; // red is what lies above green
};
// The tests pick formats by position: 0 is r5g5b5 and 1 is r5g6b5.
const Format kFormats[] = {{"r5g5b5", TolDisplay_ScaleTo800x600_555, 5},
                           {"r5g6b5", TolDisplay_ScaleTo800x600_565, 6}};

// The enlargement written out the long way: channels taken apart, weighted sums shifted right by 2,
// horizontally into 800-pixel rows, then vertically.
std::uint16_t Weighted(unsigned greenBits, std::uint16_t a, unsigned wa, std::uint16_t b, unsigned wb) {
    // In r5g5b5 red starts at bit 10 and has no mask, so bit 15 stays part of it as a sixth bit.
    const unsigned redShift = 5 + greenBits, greenMask = (1u << greenBits) - 1;
    // The weights add up to 4, so the shift brings a channel back to its own range and it cannot
    // spill into the next one: (4 * 31) >> 2 = 31. Fractions are dropped.
    const unsigned blue = (wa * (a & 31) + wb * (b & 31)) >> 2;
    const unsigned green = (wa * ((a >> 5) & greenMask) + wb * ((b >> 5) & greenMask)) >> 2;
    const unsigned red = (wa * (a >> redShift) + wb * (b >> redShift)) >> 2;
    return static_cast<std::uint16_t>(blue | green << 5 | red << redShift);
}

std::vector<std::uint16_t> Reference(unsigned greenBits, const std::vector<std::uint16_t>& source,
                                     int pitch) {
    // Four source pixels make five: the first and last are copied, and the three between are
    // blended 1:3, 2:2 and 3:1 from neighbouring pairs. kFirst gives the left pixel of each pair
    // within its group.
    static const unsigned kWeights[5][2] = {{4, 0}, {1, 3}, {2, 2}, {3, 1}, {4, 0}};
    static const int kFirst[5] = {0, 0, 1, 2, 3};
    std::vector<std::uint16_t> wide(800 * 480), out(800 * 600);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) {
            // For x = 7 the group is 1 and k is 2, so pixels 5 and 6 are blended in equal parts.
            const int group = x / 5, k = x % 5, first = 4 * group + kFirst[k];
            // A copied pixel gives its second neighbour no weight. Naming the first one again
            // keeps the last column, x = 799, from reaching for pixel 640, past the end of the
            // row.
            const int second = k == 0 || k == 4 ? first : first + 1;
            wide[y * 800 + x] = Weighted(greenBits, source[y * pitch + first], kWeights[k][0],
                                         source[y * pitch + second], kWeights[k][1]);
        }
    // This pass works on values already cut down by the first, so the order of the two passes can
    // change the low bits and has to stay as it is.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const int band = y / 5, k = y % 5, first = 4 * band + kFirst[k];
            const int second = k == 0 || k == 4 ? first : first + 1;
            out[y * 800 + x] = Weighted(greenBits, wide[first * 800 + x], kWeights[k][0],
                                        wide[second * 800 + x], kWeights[k][1]);
        }
    return out;
}

// A 640x480 picture of one pixel value, rows the pitch apart, the padding filled with another.
std::vector<std::uint16_t> Uniform(std::uint16_t pixel, int pitch = 640, std::uint16_t padding = 0xDEAD) {
    // Fills everything with the padding value first, then only the 640 visible pixels of each row.
    std::vector<std::uint16_t> picture(std::size_t(pitch) * 480, padding);
    for (int y = 0; y < 480; ++y)
        std::fill_n(picture.begin() + y * pitch, 640, pixel);
    return picture;
}

std::vector<std::uint16_t> Scaled(const Format& f, const std::vector<std::uint16_t>& source,
                                  int pitch = 640) {
    // The filler differs from the pixels the tests expect, so a pixel that was not written shows
    // up.
    std::vector<std::uint16_t> out(800 * 600, 0x5555);
    f.scale(source.data(), pitch, out.data(), 800);
    return out;
}

// Blending a colour with itself must give it back in each position of a group. For 0x8000 in
// r5g5b5 the red channel is 32, and (1 * 32 + 3 * 32) >> 2 is 32 again.
TEST(DisplayScaleTest, PixelsThatMustStayAsTheyAre) {
    const struct {
        const char* name;
        const Format& format;
        std::uint16_t pixel;
    } cases[] = {{"white in r5g5b5", kFormats[0], 0x7fff},
                 {"bit 15 in the red of r5g5b5", kFormats[0], 0x8000},
                 {"every bit in r5g5b5", kFormats[0], 0xffff},
                 {"white in r5g6b5", kFormats[1], 0xffff},
                 {"black", kFormats[1], 0x0000}};
    for (const auto& c : cases) {
        const auto out = Scaled(c.format, Uniform(c.pixel));
        EXPECT_EQ(std::count(out.begin(), out.end(), c.pixel), 800 * 600) << c.name;
    }
}

TEST(DisplayScaleTest, WeightsAcrossAGroupAndDownABand) {
    // Columns alternate 0x0000 and 0xffff in pairs: the r5g6b5 group 0x0000 0xffff 0x0000 0xffff.
    std::vector<std::uint16_t> source(640 * 480);
    // The width is even, so i % 2 is also the column's parity and all rows are alike.
    for (int i = 0; i < 640 * 480; ++i)
        source[i] = (i % 2) ? 0xffff : 0x0000;
    // The middle pixel has 62 >> 2 = 15 for blue and red and 126 >> 2 = 31 for green, packed as
    // 0x7BEF; the fourth has 31 >> 2 = 7 and 63 >> 2 = 15, packed as 0x39E7.
    auto out = Scaled(kFormats[1], source);
    // q1 = (0 + 3 x 31) / 4 = 23 for blue and red, (0 + 3 x 63) / 4 = 47 for green; q2 and q3 likewise.
    EXPECT_THAT(std::vector<std::uint16_t>(out.begin(), out.begin() + 5),
                testing::ElementsAre(0x0000, 0xBDF7, 0x7BEF, 0x39E7, 0xffff));

    // Rows 0 to 3 of each band are blue 0, 4, 8, 12: five rows of 0, 3, 6, 9, 12.
    for (int y = 0; y < 480; ++y)
        std::fill_n(source.begin() + y * 640, 640, std::uint16_t(4 * (y % 4)));
    // Blue is the low five bits in both formats, so one expectation serves both: (0 + 3 * 4) / 4 =
    // 3, (2 * 4 + 2 * 8) / 4 = 6 and (3 * 8 + 12) / 4 = 9. The bands checked are the first two and
    // the last.
    for (const Format& f : kFormats) {
        out = Scaled(f, source);
        for (int y : {0, 5, 595})
            for (int x : {0, 1, 799})
                EXPECT_THAT((std::vector<std::uint16_t>{out[y * 800 + x], out[(y + 1) * 800 + x],
                                                        out[(y + 2) * 800 + x], out[(y + 3) * 800 + x],
                                                        out[(y + 4) * 800 + x]}),
                            testing::ElementsAre(0, 3, 6, 9, 12))
                    << f.name << " band at " << y << ", column " << x;
    }
}

// The vector levels this processor runs, the portable code first.
std::vector<platform::VectorLevel> Levels() {
    // The comparison relies on the levels being declared in rising order, each one including those
    // below it.
    std::vector<platform::VectorLevel> levels;
    for (const auto level :
         {platform::VectorLevel::None, platform::VectorLevel::Sse2, platform::VectorLevel::Avx2})
        if (level <= platform::HighestVectorLevel())
            levels.push_back(level);
    return levels;
}

// Every vector level gives the long way's pixels.
TEST(DisplayScaleTest, RandomPicturesMatchTheLongWayWithPaddedRows) {
    // The fixed seed gives the same pictures on each run.
    std::mt19937 random(7);
    const platform::VectorLevel previous = platform::ActiveVectorLevel();
    for (const platform::VectorLevel level : Levels())
        for (const Format& f : kFormats)
            for (int pitch : {640, 704}) {
                platform::ForceVectorLevel(level);
                SCOPED_TRACE(testing::Message() << f.name << ", source pitch " << pitch << " at "
                                                << platform::VectorLevelName(level));
                // The padding is random as well, so a scaler that blends it into the picture gives
                // wrong pixels.
                std::vector<std::uint16_t> source(std::size_t(pitch) * 480);
                for (auto& p : source)
                    p = static_cast<std::uint16_t>(random());
                const auto expected = Reference(f.greenBits, source, pitch);

                // The destination's rows are padded too; the padding stays as it was.
                constexpr int kOutPitch = 832;
                std::vector<std::uint16_t> out(kOutPitch * 600, 0x1234);
                f.scale(source.data(), pitch, out.data(), kOutPitch);
                // Mismatches are counted and checked once per picture, which keeps a failure to
                // one message instead of up to 480,000.
                int wrong = 0, padding = 0;
                for (int y = 0; y < 600; ++y) {
                    for (int x = 0; x < 800; ++x)
                        wrong += out[y * kOutPitch + x] != expected[y * 800 + x];
                    for (int x = 800; x < kOutPitch; ++x)
                        padding += out[y * kOutPitch + x] != 0x1234;
                }
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(padding, 0);
            }
    platform::ForceVectorLevel(previous);
}

TEST(DisplayScaleTest, BottomUpRows) {
    std::mt19937 random(3);
    std::vector<std::uint16_t> source(640 * 480);
    for (auto& p : source)
        p = static_cast<std::uint16_t>(random());
    // The same picture stored bottom-up, and written bottom-up.
    std::vector<std::uint16_t> flipped(640 * 480), out(800 * 600);
    // Row y moves to row 479 - y.
    for (int y = 0; y < 480; ++y)
        std::copy_n(source.begin() + y * 640, 640, flipped.begin() + (479 - y) * 640);
    const auto expected = Reference(6, source, 640);
    const platform::VectorLevel previous = platform::ActiveVectorLevel();
    for (const platform::VectorLevel level : Levels()) {
        platform::ForceVectorLevel(level);
        // Both pointers start at the last stored row and the negative pitches step back through
        // memory, so the scaler meets the picture's rows in their usual order.
        TolDisplay_ScaleTo800x600_565(flipped.data() + 479 * 640, -640, out.data() + 599 * 800, -800);
        // Row y of the result therefore lies at stored row 599 - y.
        for (int y = 0; y < 600; ++y)
            ASSERT_TRUE(std::equal(expected.begin() + y * 800, expected.begin() + (y + 1) * 800,
                                   out.begin() + (599 - y) * 800))
                << "row " << y << " at " << platform::VectorLevelName(level);
    }
    platform::ForceVectorLevel(previous);
}

} // namespace
