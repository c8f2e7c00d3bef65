// The blitter's vector paths against its portable code: every op on runs of every length, in screen
// formats of several shapes, and whole sprites in every mode, at each vector level the processor runs.
#include "platform/simd.h"
#include "plugins/blitter/draw.h"
#include "plugins/blitter/pixel_ops.h"
#include "tests/engine/media/spr_fixtures.h"
#include "tests/support/vector_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace Velkgen::Blitter {
namespace {

using platform::VectorLevel;

using TestSupport::PinnedLevel;
using TestSupport::VectorLevels;

struct Format {
    const char* name;
    PixelLanes lanes;
};
// The two screen formats, narrow and wide components, and components at the top of the word.
const Format kFormats[] = {
    {"r5g5b5", {0x7C00, 0x03E0, 0x001F}}, {"r5g6b5", {0xF800, 0x07E0, 0x001F}},
    {"r4g4b4", {0x0F00, 0x00F0, 0x000F}}, {"r1g7b8", {0x8000, 0x7F00, 0x00FF}},
    {"r6g5b5", {0xFC00, 0x03E0, 0x001F}}, {"r3g3b2", {0x00E0, 0x001C, 0x0003}},
};

struct PixelRun {
    std::vector<std::uint16_t> dst;
    std::vector<std::uint8_t> colours, levels;
};

// Random pixels; levels mostly 0-31, some past 32 as damaged data has them.
PixelRun RandomRun(std::mt19937& random, int n) {
    PixelRun run;
    for (int i = 0; i < n; ++i) {
        run.dst.push_back(static_cast<std::uint16_t>(random()));
        run.colours.push_back(static_cast<std::uint8_t>(random()));
        run.colours.push_back(static_cast<std::uint8_t>(random()));
        run.levels.push_back(static_cast<std::uint8_t>(random() % 8 == 0 ? random() : random() % 33));
    }
    return run;
}

enum class Pixels { Opaque, Translucent, Shadow };

// The pixels the op draws over the run, at the pinned level.
template <class Op>
std::vector<std::uint16_t> Drawn(PixelRun run, Pixels pixels, std::uint8_t shadowLevel, VectorLevel level,
                                 const Op& make) {
    const PinnedLevel pinned(level);
    const auto op = make();
    const int n = static_cast<int>(run.dst.size());
    switch (pixels) {
    case Pixels::Opaque:
        op.Opaque(run.dst.data(), run.colours.data(), n);
        break;
    case Pixels::Translucent:
        op.Translucent(run.dst.data(), run.colours.data(), run.levels.data(), n);
        break;
    case Pixels::Shadow:
        op.Shadow(run.dst.data(), shadowLevel, n);
        break;
    }
    return run.dst;
}

TEST(BlitterVector, EveryOpMatchesThePortableCodeOnEveryRunLength) {
    std::mt19937 random(30);
    for (const Format& format : kFormats) {
        ASSERT_TRUE(format.lanes.Usable()) << format.name;
        const PixelLanes& lanes = format.lanes;
        // Every length up to past two AVX2 groups (each way a run's end can fall in a group), and long runs.
        std::vector<int> lengths;
        for (int n = 1; n <= 40; ++n)
            lengths.push_back(n);
        for (int n : {47, 64, 100, 640})
            lengths.push_back(n);
        for (int n : lengths) {
            const PixelRun run = RandomRun(random, n);
            for (const Pixels pixels : {Pixels::Opaque, Pixels::Translucent, Pixels::Shadow}) {
                const auto shadowLevel = static_cast<std::uint8_t>(random() % 40);
                const int transparency = static_cast<int>(random() % 32);
                const int r = static_cast<int>(random() % 32), g = static_cast<int>(random() % 32),
                          b = static_cast<int>(random() % 32);
                auto normal = [&] { return NormalOp{lanes}; };
                auto transparent = [&] { return TransparentOp{lanes, transparency}; };
                auto light = [&] { return LightOp{lanes, lanes.SpreadLevels(r, g, b)}; };
                auto shadow = [&] { return ShadowOp{lanes, r, g, b}; };
                const auto expectedNormal = Drawn(run, pixels, shadowLevel, VectorLevel::None, normal);
                const auto expectedTransparent =
                    Drawn(run, pixels, shadowLevel, VectorLevel::None, transparent);
                const auto expectedLight = Drawn(run, pixels, shadowLevel, VectorLevel::None, light);
                const auto expectedShadow = Drawn(run, pixels, shadowLevel, VectorLevel::None, shadow);
                for (const VectorLevel level : VectorLevels()) {
                    SCOPED_TRACE(std::string(format.name) + " n=" + std::to_string(n) + " pixels " +
                                 std::to_string(static_cast<int>(pixels)) + " at " +
                                 platform::VectorLevelName(level));
                    EXPECT_EQ(Drawn(run, pixels, shadowLevel, level, normal), expectedNormal);
                    EXPECT_EQ(Drawn(run, pixels, shadowLevel, level, transparent), expectedTransparent)
                        << "transparency " << transparency;
                    EXPECT_EQ(Drawn(run, pixels, shadowLevel, level, light), expectedLight)
                        << "light " << r << " " << g << " " << b;
                    EXPECT_EQ(Drawn(run, pixels, shadowLevel, level, shadow), expectedShadow)
                        << "shadow " << r << " " << g << " " << b;
                }
            }
        }
    }
}

// Every opacity, light, shadow and level of one pixel value range, long enough for whole vectors.
TEST(BlitterVector, EveryLevelAndFactorOfTheScreenFormats) {
    std::mt19937 random(31);
    for (const Format& format : kFormats) {
        const PixelLanes& lanes = format.lanes;
        PixelRun run = RandomRun(random, 33 * 16);
        for (int i = 0; i < 33 * 16; ++i)
            run.levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 16);
        for (int factor = 0; factor < 32; ++factor) {
            auto transparent = [&] { return TransparentOp{lanes, factor}; };
            auto light = [&] { return LightOp{lanes, lanes.SpreadLevels(factor, 31 - factor, factor / 2)}; };
            auto shadow = [&] { return ShadowOp{lanes, factor, 31 - factor, factor / 2}; };
            const auto expectedTransparent =
                Drawn(run, Pixels::Translucent, 0, VectorLevel::None, transparent);
            const auto expectedLight = Drawn(run, Pixels::Translucent, 0, VectorLevel::None, light);
            const auto expectedShadow = Drawn(run, Pixels::Translucent, 0, VectorLevel::None, shadow);
            for (const VectorLevel level : VectorLevels()) {
                SCOPED_TRACE(std::string(format.name) + " factor " + std::to_string(factor) + " at " +
                             platform::VectorLevelName(level));
                EXPECT_EQ(Drawn(run, Pixels::Translucent, 0, level, transparent), expectedTransparent);
                EXPECT_EQ(Drawn(run, Pixels::Translucent, 0, level, light), expectedLight);
                EXPECT_EQ(Drawn(run, Pixels::Translucent, 0, level, shadow), expectedShadow);
            }
        }
    }
}

} // namespace
} // namespace Velkgen::Blitter

namespace Velkgen {
namespace {

using namespace spr_testing;
using platform::VectorLevel;

SprProcessorProbe Pentium() {
    SprProcessorProbe probe;
    probe.family = 5;
    return probe;
}

class BlitterVectorDrawTest : public BlitterTest {};

// A picture of random colours and alphas (clear, opaque and between), drawn in every mode through the
// sprite library on both processor groups' bindings, the same at every vector level.
TEST_F(BlitterVectorDrawTest, EveryModeDrawsTheSamePixelsAtEveryLevel) {
    std::mt19937 random(32);
    SprTool::RgbaPicture picture(150, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 150; ++x) {
            std::uint8_t* p = picture.At(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(random());
            const int kind = (x / 9 + y) % 3;
            p[3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<std::uint8_t>(random());
        }
    const auto bank = OneSpriteBank(picture);
    const SprProcessorSource probes[] = {&PentiumII, &Pentium};
    for (const auto probe : probes) {
        Spr_SetProcessorSource(probe);
        for (const SprFormatDescriptor& format : {kSprRgb555, kSprRgb565}) {
            Start(format);
            auto draw = [&](VectorLevel level) {
                platform::ForceVectorLevel(level);
                std::vector<std::vector<std::uint16_t>> screens;
                for (int mode = 0; mode < 6; ++mode) {
                    Screen screen(200, 60);
                    for (std::size_t i = 0; i < screen.pixels.size(); ++i)
                        screen.pixels[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
                    SprDest dest = screen.Dest();
                    const int x = mode * 7 - 20, y = mode * 3;
                    const int result = mode == 0   ? Spr_Aff(Bank(bank), &dest, x, y, 0)
                                       : mode == 1 ? Spr_AffTrs50(Bank(bank), &dest, x, y, 0)
                                       : mode == 2 ? Spr_AffTrs(Bank(bank), &dest, x, y, 0, 9)
                                       : mode == 3 ? Spr_Ecl(Bank(bank), &dest, x, y, 0, 5, 17, 31)
                                       : mode == 4 ? Spr_Ecl(Bank(bank), &dest, x, y, 0, 0, 0, 0)
                                                   : Spr_Omb(Bank(bank), &dest, x, y, 0, 3, 30, 12);
                    EXPECT_EQ(result, 0) << mode;
                    screens.push_back(screen.pixels);
                }
                return screens;
            };
            const VectorLevel previous = platform::ActiveVectorLevel();
            const auto expected = draw(VectorLevel::None);
            for (const VectorLevel level : {VectorLevel::Sse2, VectorLevel::Avx2}) {
                if (level > platform::HighestVectorLevel())
                    continue;
                const auto drawn = draw(level);
                for (std::size_t mode = 0; mode < expected.size(); ++mode)
                    EXPECT_EQ(drawn[mode], expected[mode])
                        << "mode " << mode << " at " << platform::VectorLevelName(level);
            }
            platform::ForceVectorLevel(previous);
            Spr_Unload();
            Blitter_RegisterBuiltIn();
        }
    }
}

// The op over each pixel of each run the row reader gives, one pixel at a time (the portable code),
// inside the clip: what a draw must give however it joins runs and whatever vectors it uses.
template <class Op>
void DrawPixelByPixel(const Blitter::SpriteRecord& sprite, const SprDest& dest, std::int64_t left,
                      std::int64_t top, const Op& op) {
    for (int row = 0; row < sprite.height; ++row) {
        const std::int64_t y = top + row;
        if (y < dest.clipTop || y > dest.clipBottom)
            continue;
        auto* pixels = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(dest.pixels) +
                                                        static_cast<std::ptrdiff_t>(y) * dest.pitch);
        Blitter::RowReader reader;
        ASSERT_TRUE(reader.Open(sprite, row));
        Blitter::Run run;
        std::int64_t column = 0;
        while (reader.Next(run)) {
            for (int k = 0; k < run.length; ++k) {
                const std::int64_t x = left + column + k;
                if (x < dest.clipLeft || x > dest.clipRight)
                    continue;
                if (run.kind == kSprRunOpaque)
                    op.Opaque(pixels + x, run.colours + 2 * k, 1);
                else if (run.kind == kSprRunTranslucent)
                    op.Translucent(pixels + x, run.colours + 2 * k, run.levels + k, 1);
                else if (run.kind == kSprRunShadow)
                    op.Shadow(pixels + x, run.level, 1);
            }
            column += run.length;
        }
        ASSERT_FALSE(reader.Bad());
    }
}

// Draws the sprite clipped on every side (clipLeft 3, a right and bottom margin, clipTop 1) over random
// pixels in every op, at every vector level, against the op run pixel by pixel, in both screen formats.
void ExpectEveryOpDrawsItsPixelsAlone(const Blitter::SpriteRecord& sprite, int screenWidth, int screenHeight,
                                      std::int64_t left, std::int64_t top, std::mt19937& random) {
    const VectorLevel previous = platform::ActiveVectorLevel();
    for (const Blitter::PixelLanes lanes :
         {Blitter::PixelLanes{0x7C00, 0x03E0, 0x001F}, Blitter::PixelLanes{0xF800, 0x07E0, 0x001F}}) {
        auto clipped = [&](Screen& screen) {
            SprDest dest = screen.Dest();
            dest.clipLeft = 3;
            dest.clipRight = screenWidth - 19;
            dest.clipTop = 1;
            dest.clipBottom = screenHeight - 4;
            return dest;
        };
        auto check = [&](auto make, const char* name) {
            Screen screen(screenWidth, screenHeight);
            for (std::size_t i = 0; i < screen.pixels.size(); ++i)
                screen.pixels[i] = static_cast<std::uint16_t>(random());
            platform::ForceVectorLevel(VectorLevel::None);
            Screen expected = screen;
            DrawPixelByPixel(sprite, clipped(expected), left, top, make());
            for (const VectorLevel level : {VectorLevel::None, VectorLevel::Sse2, VectorLevel::Avx2}) {
                if (level > platform::HighestVectorLevel())
                    continue;
                platform::ForceVectorLevel(level);
                Screen drawn = screen;
                const SprDest drawnDest = clipped(drawn);
                auto op = make();
                ASSERT_TRUE(Blitter::DrawSprite(sprite, drawnDest, left, top, op));
                EXPECT_EQ(drawn.pixels, expected.pixels)
                    << name << " at " << platform::VectorLevelName(level) << " in format " << lanes.red;
            }
        };
        check([&] { return Blitter::NormalOp{lanes}; }, "normal");
        check([&] { return Blitter::TransparentOp{lanes, 9}; }, "transparent");
        check([&] { return Blitter::LightOp{lanes, lanes.SpreadLevels(5, 17, 31)}; }, "light");
        check([&] { return Blitter::ShadowOp{lanes, 3, 30, 12}; }, "shadow");
    }
    platform::ForceVectorLevel(previous);
}

// Bands wider than the 32 pixels a run holds: opaque, translucent, two shadows of different levels side
// by side, clear, translucent again. Drawn clipped on every side, in every op, at every vector level.
TEST(BlitterVectorRuns, JoinedRunsDrawWhatEachRunDrawsAlone) {
    std::mt19937 random(33);
    constexpr int kWidth = 300, kHeight = 12;
    SprTool::RgbaPicture picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = picture.At(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(40 + random() % 200);
            if (x < 40) {
                p[3] = 255;
            } else if (x < 110 || x >= 260) {
                p[3] = static_cast<std::uint8_t>(20 + random() % 230);
            } else if (x < 220) {
                p[0] = p[1] = p[2] = 0;
                p[3] = static_cast<std::uint8_t>(x < 180 ? 160 + 8 * y : 96);
            } else {
                p[3] = 0;
            }
        }
    const auto bank = OneSpriteBank(picture);
    Blitter::SpriteRecord sprite;
    ASSERT_TRUE(Blitter::FindSprite(Bank(bank), 0, sprite));
    ASSERT_EQ(sprite.width, kWidth);
    ExpectEveryOpDrawsItsPixelsAlone(sprite, kWidth, kHeight + 2, -7, -1, random);
}

// Rows of bands of random kinds and lengths (1 to 80 pixels): translucent runs that end anywhere in a
// vector, that follow one another or other kinds, of one level or of many, cut by the clip.
TEST(BlitterVectorRuns, RunsOfEveryLengthDrawWhatEachRunDrawsAlone) {
    std::mt19937 random(34);
    constexpr int kWidth = 420, kHeight = 40;
    SprTool::RgbaPicture picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        int x = 0;
        while (x < kWidth) {
            const int kind = static_cast<int>(random() % 5), length = 1 + static_cast<int>(random() % 80);
            const auto level = static_cast<std::uint8_t>(8 + random() % 240);
            for (int end = std::min(kWidth, x + length); x < end; ++x) {
                std::uint8_t* p = picture.At(x, y);
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<std::uint8_t>(random());
                switch (kind) {
                case 0: // clear
                    p[3] = 0;
                    break;
                case 1: // opaque
                    p[3] = 255;
                    break;
                case 2: // a shadow: black of one level
                    p[0] = p[1] = p[2] = 0;
                    p[3] = level;
                    break;
                case 3: // translucent of one level
                    p[3] = level;
                    break;
                default: // translucent of many levels
                    p[3] = static_cast<std::uint8_t>(1 + random() % 254);
                    break;
                }
            }
        }
    }
    const auto bank = OneSpriteBank(picture);
    Blitter::SpriteRecord sprite;
    ASSERT_TRUE(Blitter::FindSprite(Bank(bank), 0, sprite));
    ASSERT_EQ(sprite.width, kWidth);
    ExpectEveryOpDrawsItsPixelsAlone(sprite, kWidth + 10, kHeight + 2, 2, -1, random);
}

// A cursor (32 x 32, an opaque core in a blended ring, clear corners) cut by each edge of the clip in
// turn, and whole: its short rows, cut anywhere in a vector, at every level.
TEST(BlitterVectorRuns, ACursorCutByEveryEdgeDrawsWhatEachRunDrawsAlone) {
    std::mt19937 random(36);
    constexpr int kSize = 32, kScreenWidth = 60, kScreenHeight = 45;
    SprTool::RgbaPicture picture(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = picture.At(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(random());
            const int dx = 2 * x - kSize + 1, dy = 2 * y - kSize + 1, d = dx * dx + dy * dy;
            p[3] = d < 300 ? 255 : d < 1024 ? static_cast<std::uint8_t>(16 + random() % 224) : 0;
        }
    const auto bank = OneSpriteBank(picture);
    Blitter::SpriteRecord sprite;
    ASSERT_TRUE(Blitter::FindSprite(Bank(bank), 0, sprite));
    // The clip is 3..41 across and 1..41 down: left, top, right and bottom each alone, two corners, and
    // inside.
    const std::int64_t places[][2] = {{-7, 4}, {6, -9}, {20, 4}, {6, 20}, {-9, -11}, {25, 25}, {6, 4}};
    for (const auto& place : places) {
        SCOPED_TRACE("at " + std::to_string(place[0]) + "," + std::to_string(place[1]));
        ExpectEveryOpDrawsItsPixelsAlone(sprite, kScreenWidth, kScreenHeight, place[0], place[1], random);
    }
}

// The edges of a run: an op given no pixels writes nothing, at every level; a sprite whose first band lies
// wholly left of the clip and whose last band wholly right of it draws only what lies inside.
TEST(BlitterVectorRuns, RunsClippedToNothingDrawNothing) {
    std::mt19937 random(35);
    const Blitter::PixelLanes lanes{0xF800, 0x07E0, 0x001F};
    for (const VectorLevel level : TestSupport::VectorLevels()) {
        const TestSupport::PinnedLevel pinned(level);
        std::uint16_t dst[4] = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
        const std::uint8_t colours[8] = {1, 2, 3, 4, 5, 6, 7, 8}, levels[4] = {16, 16, 16, 16};
        auto empty = [&](const auto& op) {
            op.Opaque(dst, colours, 0);
            op.Translucent(dst, colours, levels, 0);
            op.Shadow(dst, 12, 0);
        };
        empty(Blitter::NormalOp{lanes});
        empty(Blitter::TransparentOp{lanes, 9});
        empty(Blitter::LightOp{lanes, lanes.SpreadLevels(5, 17, 31)});
        empty(Blitter::ShadowOp{lanes, 3, 30, 12});
        EXPECT_EQ(std::vector<std::uint16_t>(dst, dst + 4),
                  (std::vector<std::uint16_t>{0x1234, 0x5678, 0x9ABC, 0xDEF0}))
            << platform::VectorLevelName(level);
    }
    constexpr int kWidth = 60, kHeight = 6;
    SprTool::RgbaPicture picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = picture.At(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(40 + random() % 200);
            p[3] = x < 10 || x >= 50 ? 255 : static_cast<std::uint8_t>(20 + random() % 230);
        }
    const auto bank = OneSpriteBank(picture);
    Blitter::SpriteRecord sprite;
    ASSERT_TRUE(Blitter::FindSprite(Bank(bank), 0, sprite));
    // At -7 the first band ends at 2, left of the clip's 3; on a screen 61 wide the clip ends at 42,
    // left of the last band's 43.
    ExpectEveryOpDrawsItsPixelsAlone(sprite, 61, kHeight + 2, -7, 0, random);
}

} // namespace
} // namespace Velkgen
