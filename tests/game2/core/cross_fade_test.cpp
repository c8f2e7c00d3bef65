// The picture cross-fade: its blend table against python3, the order of its phases, every step against a
// per-pixel computation in both 16-bit formats, and its timing by calls and on the virtual clock.
#include "game2/core/cross_fade.h"

#include "engine/3d/surface.h"
#include "platform/clock.h"
#include "platform/simd.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Velkgen::CPixelFormat;
using Velkgen::CSystemMemorySurface;

std::vector<int> PythonTable() {
    const char* script =
        "python3 -c \"import sys\n"
        "out=[]\n"
        "for k in range(20):\n"
        "  w=(20-k)*0.05\n"
        "  for a in range(32):\n"
        "    for b in range(32):\n"
        "      out.append((k,a,b,int(a*w+b*(1.0-w))))\n"
        "print(' '.join('%d'%v[3] for v in sorted(out,key=lambda v:((v[1]*32+v[2])*20+v[0]))))\"";
    std::vector<int> values;
    FILE* pipe = popen(script, "r");
    if (pipe == nullptr)
        return values;
    int v;
    while (std::fscanf(pipe, "%d", &v) == 1)
        values.push_back(v);
    pclose(pipe);
    return values;
}

TEST(CrossFade, TableAgainstPython) {
    const CrossFade fade;
    const std::vector<int> expected = PythonTable();
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(CrossFade::kTableSize));
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(fade.Table()[i], expected[i]) << "entry " << i;
    EXPECT_EQ(fade.Blend(10, 0, 31), 15);
    EXPECT_EQ(fade.Blend(19, 31, 0), 1);
    EXPECT_EQ(fade.Blend(1, 31, 31), 31);
    EXPECT_EQ(fade.Blend(19, 3, 3), 2);
    // Fifteen entries with a = b come out one below a, all at k = 13 or 19.
    int below = 0;
    for (int k = 0; k < 20; ++k)
        for (int a = 0; a < 32; ++a)
            if (fade.Blend(k, a, a) != a) {
                EXPECT_EQ(fade.Blend(k, a, a), a - 1);
                EXPECT_TRUE(k == 13 || k == 19) << k;
                ++below;
            }
    EXPECT_EQ(below, 15);
}

struct Pictures {
    CSystemMemorySurface from, to;
};

void Make(Pictures& p, std::uint32_t id, std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    const CPixelFormat format = CPixelFormat().SetNamed(id);
    p.from.Create(w, h, format, 0, 1);
    p.to.Create(w, h, format, 0, 1);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            seed = seed * 214013u + 2531011u;
            reinterpret_cast<std::uint16_t*>(p.from.Row(y))[x] = static_cast<std::uint16_t>(seed >> 8);
            seed = seed * 214013u + 2531011u;
            reinterpret_cast<std::uint16_t*>(p.to.Row(y))[x] = static_cast<std::uint16_t>(seed >> 8);
        }
}

std::uint16_t Pixel(const CSystemMemorySurface& s, std::uint32_t x, std::uint32_t y) {
    return reinterpret_cast<const std::uint16_t*>(s.Row(y))[x];
}

const int kPhases[4] = {0, 1, 3, 2};
const int kStepNumbers[20] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// The five-bit shifts of red, green and blue.
std::array<int, 3> ShiftsOf(std::uint32_t id) {
    const bool rgb565 = id == Velkgen::kFormatR5G6B5;
    return {rgb565 ? 11 : 10, rgb565 ? 6 : 5, 0};
}

// The call-th step of a fade by calls, checked on every pixel: those it draws against the double blend of
// their channels (columns from lastBlended on take only the final copy), the others kept.
void StepAndCheck(CrossFade& fade, Pictures& p, int call, const std::array<int, 3>& shifts,
                  std::uint32_t lastBlended) {
    const std::uint32_t width = p.from.width, height = p.from.height;
    CSystemMemorySurface before;
    before.Create(width, height, p.from.format, 0, 1);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            reinterpret_cast<std::uint16_t*>(before.Row(y))[x] = Pixel(p.from, x, y);
    ASSERT_TRUE(fade.Step(p.from)) << call;
    const int u = kPhases[call % 4];
    const double w = (20 - kStepNumbers[call]) * 0.05;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint16_t a = Pixel(before, x, y);
            std::uint16_t want = a;
            if (static_cast<int>(y % 2) == u % 2 && static_cast<int>(x % 2) == u / 2 &&
                x - static_cast<std::uint32_t>(u / 2) < lastBlended) {
                want = 0;
                for (int s : shifts) {
                    const int ca = (a >> s) & 31, cb = (Pixel(p.to, x, y) >> s) & 31;
                    want = static_cast<std::uint16_t>(want | static_cast<int>(ca * w + cb * (1.0 - w)) << s);
                }
            }
            ASSERT_EQ(Pixel(p.from, x, y), want) << "call " << call << " at " << x << "," << y;
        }
}

void StepsAgainstPerPixelBlend(std::uint32_t id, std::uint32_t width, std::uint32_t height) {
    const std::array<int, 3> shifts = ShiftsOf(id);
    Pictures p;
    Make(p, id, width, height, 42);
    CrossFade fade;
    fade.Start(&p.to, -1);
    EXPECT_EQ(fade.FiveBitShifts()[0], shifts[0]);
    EXPECT_EQ(fade.FiveBitShifts()[1], shifts[1]);
    const std::uint32_t lastBlended = width / 2 * 2; // columns from here on take only the final copy
    for (int call = 0; call < 20; ++call) {
        StepAndCheck(fade, p, call, shifts, lastBlended);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // The twenty-first call copies the target and ends.
    EXPECT_FALSE(fade.Step(p.from));
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            EXPECT_EQ(Pixel(p.from, x, y), Pixel(p.to, x, y));
}

TEST(CrossFade, PhasesCoverEveryPixelOnce) {
    Pictures p;
    Make(p, Velkgen::kFormatR5G5B5, 4, 4, 1);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            reinterpret_cast<std::uint16_t*>(p.from.Row(y))[x] = 0;
            reinterpret_cast<std::uint16_t*>(p.to.Row(y))[x] = 0x7FFF;
        }
    CrossFade fade;
    fade.Start(&p.to, -1);
    // Phases 0, 1, 3, 2: even row even column, odd row even column, odd odd, even odd.
    const std::uint32_t expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& cell : expected) {
        std::vector<std::uint16_t> before(16);
        for (std::uint32_t i = 0; i < 16; ++i)
            before[i] = Pixel(p.from, i % 4, i / 4);
        ASSERT_TRUE(fade.Step(p.from));
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t x = i % 4, y = i / 4;
            const bool mine = y % 2 == cell[0] && x % 2 == cell[1];
            EXPECT_EQ(Pixel(p.from, x, y) != before[i], mine) << x << "," << y;
        }
    }
    // Every pixel was drawn once.
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_NE(Pixel(p.from, i % 4, i / 4), 0);
}

// Each step of a fade by calls in both formats against the blend of every channel's top five bits, at
// every vector level the processor runs: an odd width whose last column only takes the final copy, and
// widths around the vector groups of sixteen pixels (whole groups, a group short of the row's end in the
// odd phases, a tail after them).
// The levels this processor runs, the portable one first.
std::vector<platform::VectorLevel> UsableLevels() {
    std::vector<platform::VectorLevel> levels = {platform::VectorLevel::None};
    for (const platform::VectorLevel level : {platform::VectorLevel::Sse2, platform::VectorLevel::Avx2})
        if (platform::HighestVectorLevel() >= level)
            levels.push_back(level);
    return levels;
}

TEST(CrossFade, StepsAgainstPerPixelBlend) {
    struct Size {
        std::uint32_t width, height;
    };
    // Widths below, at and past one and two windows of 64 pixels, with and without a remainder.
    const Size sizes[] = {{7, 5},  {16, 3}, {17, 3}, {33, 4},  {50, 2},
                          {63, 2}, {64, 3}, {65, 2}, {129, 3}, {160, 2}};
    const std::vector<platform::VectorLevel> levels = UsableLevels();
    for (const platform::VectorLevel level : levels)
        for (const Size size : sizes)
            for (std::uint32_t id : {Velkgen::kFormatR5G5B5, Velkgen::kFormatR5G6B5}) {
                platform::ForceVectorLevel(level);
                SCOPED_TRACE(testing::Message() << platform::VectorLevelName(level) << " " << size.width
                                                << "x" << size.height << " format " << id);
                StepsAgainstPerPixelBlend(id, size.width, size.height);
            }
    platform::ForceVectorLevel(platform::HighestVectorLevel());
}

// Every pair of channel values at every step number and phase, in every channel and both formats: the
// pictures are filled afresh before each call so that the pixels drawn hold all 1,024 pairs (and the
// low green bit of 5-6-5 set at random), and each drawn pixel is checked against the double blend.
TEST(CrossFade, EveryPairOfChannelValuesAtEveryStep) {
    constexpr std::uint32_t kWidth = 128, kHeight = 64;
    for (const platform::VectorLevel level : UsableLevels())
        for (std::uint32_t id : {Velkgen::kFormatR5G5B5, Velkgen::kFormatR5G6B5}) {
            platform::ForceVectorLevel(level);
            SCOPED_TRACE(testing::Message() << platform::VectorLevelName(level) << " format " << id);
            const std::array<int, 3> shifts = ShiftsOf(id);
            const bool rgb565 = id == Velkgen::kFormatR5G6B5;
            Pictures p;
            Make(p, id, kWidth, kHeight, 9);
            CrossFade fade;
            fade.Start(&p.to, -1);
            for (int call = 0; call < 20; ++call) {
                const int u = kPhases[call % 4];
                // The n-th drawn pixel: red a = n / 32, b = n % 32; green the other way round; blue a
                // diagonal. Every other pixel keeps Make's random value.
                std::uint32_t n = 0;
                for (std::uint32_t y = static_cast<std::uint32_t>(u % 2); y < kHeight; y += 2)
                    for (std::uint32_t x = static_cast<std::uint32_t>(u / 2); x < kWidth; x += 2, ++n) {
                        const std::uint32_t hi = (n / 32) % 32, lo = n % 32;
                        const std::uint32_t a[3] = {hi, lo, (hi + lo) % 32}, b[3] = {lo, hi, hi};
                        std::uint32_t from = rgb565 ? (n * 7919u >> 3) & 0x20u : 0u, to = 0;
                        for (std::size_t c = 0; c < 3; ++c) {
                            from |= a[c] << shifts[c];
                            to |= b[c] << shifts[c];
                        }
                        reinterpret_cast<std::uint16_t*>(p.from.Row(y))[x] = static_cast<std::uint16_t>(from);
                        reinterpret_cast<std::uint16_t*>(p.to.Row(y))[x] = static_cast<std::uint16_t>(to);
                    }
                ASSERT_GE(n, 1024u);
                StepAndCheck(fade, p, call, shifts, kWidth);
                if (HasFatalFailure())
                    break;
            }
        }
    platform::ForceVectorLevel(platform::HighestVectorLevel());
}

// Each step's split tables give its column of the blend table for all 1,024 pairs.
TEST(CrossFade, EveryStepSplitsIntoTwoTables) {
    const CrossFade fade;
    for (int k = 0; k < CrossFade::kSteps; ++k) {
        const CrossFade::SplitBlend& split = fade.Split(k);
        ASSERT_TRUE(split.exact) << k;
        for (std::size_t a = 0; a < 32; ++a)
            for (std::size_t b = 0; b < 32; ++b) {
                EXPECT_LT(split.firstLow[a], 32);
                const int sum =
                    split.firstHigh[a] + split.secondHigh[b] + (split.firstLow[a] + split.secondLow[b]) / 32;
                ASSERT_EQ(sum, fade.Blend(k, static_cast<int>(a), static_cast<int>(b)))
                    << "k " << k << " a " << a << " b " << b;
            }
    }
}

TEST(CrossFade, TimedOnTheVirtualClock) {
    platform::VirtualClock::Activate(true);
    platform::VirtualClock::SetNanoseconds(5'000'000'000);
    Pictures p;
    Make(p, Velkgen::kFormatR5G6B5, 8, 8, 7);
    CrossFade fade;
    fade.Start(&p.to, 333);
    EXPECT_TRUE(fade.Step(p.from)); // step 0 drawn as 1
    platform::VirtualClock::AdvanceNanoseconds(332'000'000);
    EXPECT_TRUE(fade.Step(p.from)); // 332 x 20 / 333 = 19
    platform::VirtualClock::AdvanceNanoseconds(1'000'000);
    EXPECT_FALSE(fade.Step(p.from));
    EXPECT_EQ(Pixel(p.from, 3, 3), Pixel(p.to, 3, 3));

    // A duration that has already passed copies at once.
    Make(p, Velkgen::kFormatR5G6B5, 8, 8, 8);
    fade.Start(&p.to, 100);
    platform::VirtualClock::AdvanceNanoseconds(100'000'000);
    EXPECT_FALSE(fade.Step(p.from));
    // Durations of 0 and -5 have no steps: they finish at the first.
    for (int duration : {0, -5}) {
        Make(p, Velkgen::kFormatR5G6B5, 8, 8, 9);
        fade.Start(&p.to, duration);
        EXPECT_FALSE(fade.Step(p.from)) << duration;
        EXPECT_EQ(Pixel(p.from, 1, 1), Pixel(p.to, 1, 1));
    }
}

} // namespace
