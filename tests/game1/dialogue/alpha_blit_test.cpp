// The body video's blend: the tables in both pixel formats against a double-precision blend, the runs
// over a row end with a wide pitch, damaged runs against guard pixels, and the writer's runs and
// premultiplied pictures composed back.
#include "game1/dialogue/hnm_stream.h"
#include "tools/hnm/hnm_alpha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

namespace HnmTool = Velkgen::HnmTool;

struct Format {
    bool rgb555;
    int redShift, greenBits;
};
constexpr Format kFormats[] = {{true, 10, 5}, {false, 11, 6}};

int Red(std::uint16_t p, const Format& f) {
    return p >> f.redShift & 31;
}
int Green(std::uint16_t p, const Format& f) {
    return p >> 5 & ((1 << f.greenBits) - 1);
}
int Blue(std::uint16_t p) {
    return p & 31;
}

// One pixel laid over a background at a level, through the runs of a one-pixel frame.
std::uint16_t Blend(std::uint16_t frame, std::uint16_t background, int level) {
    const std::uint8_t runs[2] = {0, static_cast<std::uint8_t>(level)};
    HnmStream::AlphaBlit(&frame, 1, &background, 1, runs, 2, 1, 1);
    return background;
}

TEST(DialogueAlpha, BlendTableSpotValues) {
    HnmStream::BuildBlendTables(false);
    const HnmBlendTables& t = HnmStream_BlendTables();
    // r5g6b5 white keeps 31 / 32: red 30, green 60 (54 from the high byte, 6 from the low), blue 30.
    EXPECT_EQ(t.hi[0][0xff], ((30 << 6) + 54) << 5);
    EXPECT_EQ(t.lo[0][0xff], (6 << 5) + 30);
    EXPECT_EQ(t.hi[16][0xff], ((14 << 6) + 26) << 5);
    EXPECT_EQ(t.hi[31][0xff], 0);
    EXPECT_EQ(t.lo[31][0xff], 0);
    HnmStream::BuildBlendTables(true);
    // r5g5b5: the high byte 0RRRRRGG.
    EXPECT_EQ(t.hi[0][0x7f], ((30 << 5) + 23) << 5);
    EXPECT_EQ(t.lo[0][0xff], (6 << 5) + 30);
    EXPECT_EQ(t.hi[0][0x03], 23 << 5);
    EXPECT_EQ(t.hi[30][0x7f], 1 << 5); // a half rounded up
}

TEST(DialogueAlpha, EveryLevelAgainstADoublePrecisionBlend) {
    std::mt19937 random(7);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.rgb555 ? "r5g5b5" : "r5g6b5");
        HnmStream::BuildBlendTables(f.rgb555);
        const std::uint16_t mask = f.rgb555 ? 0x7fff : 0xffff;
        for (int sample = 0; sample < 300; ++sample) {
            const auto background = static_cast<std::uint16_t>(random() & mask);
            const auto frame = static_cast<std::uint16_t>(random() & mask);
            EXPECT_EQ(Blend(frame, background, 31), frame);
            EXPECT_EQ(Blend(frame, background, 0), background);
            for (int level = 1; level < 31; ++level) {
                const std::uint16_t kept = Blend(0, background, level);
                const double share = (31 - level) / 32.0;
                EXPECT_LE(std::abs(Red(kept, f) - std::lround(Red(background, f) * share)), 1) << level;
                EXPECT_LE(std::abs(Green(kept, f) - std::lround(Green(background, f) * share)), 1) << level;
                EXPECT_LE(std::abs(Blue(kept) - std::lround(Blue(background) * share)), 1) << level;
                // The frame pixel is added unchanged to what the background keeps.
                const auto small = static_cast<std::uint16_t>(frame & (f.rgb555 ? 0x0421 : 0x0821));
                EXPECT_EQ(Blend(small, background, level), static_cast<std::uint16_t>(small + kept));
            }
        }
    }
}

TEST(DialogueAlpha, ARunOverTheRowEndWithAWidePitch) {
    HnmStream::BuildBlendTables(false);
    constexpr int kWidth = 640, kPitch = 700, kHeight = 2;
    for (const int level : {31, 16}) {
        SCOPED_TRACE(level);
        std::vector<std::uint16_t> source(kWidth * kHeight);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<std::uint16_t>(i % 2048);
        std::vector<std::uint16_t> target(kPitch * kHeight, 0xffff);
        const std::vector<std::uint16_t> before = target;
        // 600 pixels kept, then 100 pixels from column 600: 40 to the row's end and 60 on the next row.
        std::vector<std::uint8_t> runs = {255, 0, 255, 0, 87, 0, 99, static_cast<std::uint8_t>(level)};
        for (int left = kWidth - 60; left > 0; left -= 256)
            runs.insert(runs.end(), {static_cast<std::uint8_t>(std::min(left, 256) - 1), 0});
        HnmStream::AlphaBlit(source.data(), kWidth, target.data(), kPitch, runs.data(),
                             static_cast<std::uint32_t>(runs.size()), kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kPitch; ++x) {
                const bool laid = (y == 0 && x >= 600 && x < kWidth) || (y == 1 && x < 60);
                const std::uint16_t expected =
                    laid ? Blend(source[y * kWidth + x], before[y * kPitch + x], level)
                         : before[y * kPitch + x];
                ASSERT_EQ(target[y * kPitch + x], expected) << x << "," << y;
            }
    }
}

TEST(DialogueAlpha, DamagedRunsStayInsideTheChunkAndTheFrame) {
    HnmStream::BuildBlendTables(false);
    constexpr int kWidth = 16, kHeight = 4, kGuard = 64;
    const struct {
        const char* name;
        std::vector<std::uint8_t> runs;
        int covered; // pixels taken from the frame
    } cases[] = {
        {"runs past the frame's end", std::vector<std::uint8_t>(40, 255), kWidth * kHeight},
        {"a pair cut by the chunk's end", {9, 31, 200}, 10},
        {"no runs", {}, 0},
        {"runs short of the frame", {4, 31}, 5},
        {"a level past the last is opaque", {2, 200, 3, 0, 255, 77}, kWidth * kHeight - 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Source and chunk exactly as large as they are: the sanitizer sees a read past either.
        const std::vector<std::uint16_t> source(kWidth * kHeight, 0x1234);
        std::vector<std::uint8_t> chunk(c.runs);
        std::vector<std::uint16_t> target(kWidth * kHeight + kGuard, 0xbeef);
        HnmStream::AlphaBlit(source.data(), kWidth, target.data(), kWidth,
                             chunk.empty() ? nullptr : chunk.data(), static_cast<std::uint32_t>(chunk.size()),
                             kWidth, kHeight);
        int covered = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            covered += target[i] == 0x1234;
        EXPECT_EQ(covered, c.covered);
        for (int i = kWidth * kHeight; i < kWidth * kHeight + kGuard; ++i)
            ASSERT_EQ(target[i], 0xbeef) << "guard " << i;
    }
}

TEST(DialogueAlpha, TheWritersRunsAndPremultipliedPicturesComposeBack) {
    constexpr int kWidth = 640, kHeight = 3;
    HnmTool::RgbPicture picture(kWidth, kHeight);
    HnmTool::GreyPicture alpha(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* rgb = picture.At(x, y);
            rgb[0] = static_cast<std::uint8_t>(x * 255 / 639);
            rgb[1] = static_cast<std::uint8_t>(200 - y * 50);
            rgb[2] = 90;
            // Transparent, a ramp, opaque, a ramp down, and long runs that cross the row ends.
            const int a = x < 100   ? 0
                          : x < 164 ? (x - 100) * 4
                          : x < 500 ? 255
                          : x < 564 ? 255 - (x - 500) * 4
                                    : 0;
            alpha.value[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<std::uint8_t>(std::clamp(a, 0, 255));
        }
    const HnmTool::Bytes runs = HnmTool::EncodeAlphaRuns(alpha);
    // The runs cover the frame exactly, none longer than 256 pixels, each at the level of its pixels.
    std::size_t pixel = 0;
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
        for (int k = 0; k <= runs[i]; ++k, ++pixel)
            ASSERT_EQ(runs[i + 1], HnmTool::AlphaLevel(alpha.value[pixel])) << pixel;
    }
    EXPECT_EQ(pixel, alpha.value.size());

    // Composed over a grey background, the premultiplied picture comes near alpha x picture +
    // (1 - alpha) x background.
    const HnmTool::RgbPicture premultiplied = HnmTool::Premultiply(picture, alpha);
    HnmStream::BuildBlendTables(false);
    std::vector<std::uint16_t> frame(kWidth * kHeight), target(kWidth * kHeight);
    const int grey[3] = {16, 32, 16};
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const std::uint8_t* p = premultiplied.rgb.data() + i * 3;
        frame[i] = static_cast<std::uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
        target[i] = static_cast<std::uint16_t>(grey[0] << 11 | grey[1] << 5 | grey[2]);
    }
    HnmStream::AlphaBlit(frame.data(), kWidth, target.data(), kWidth, runs.data(),
                         static_cast<std::uint32_t>(runs.size()), kWidth, kHeight);
    const Format f = kFormats[1];
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const double a = alpha.value[i] / 255.0;
        const std::uint8_t* rgb = picture.rgb.data() + i * 3;
        const double red = a * rgb[0] / 255.0 * 31 + (1 - a) * grey[0];
        const double green = a * rgb[1] / 255.0 * 63 + (1 - a) * grey[1];
        const double blue = a * rgb[2] / 255.0 * 31 + (1 - a) * grey[2];
        ASSERT_NEAR(Red(target[i], f), red, 2.0) << i;
        ASSERT_NEAR(Green(target[i], f), green, 4.0) << i;
        ASSERT_NEAR(Blue(target[i]), blue, 2.0) << i;
    }
}

} // namespace
