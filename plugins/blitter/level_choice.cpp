/*
 * Times the blitter's ops at the vector levels this processor runs and settles on one level for
 * each kind of op. OpVectorLevel hands platform::KernelVectorLevel a callback whose static table
 * is filled by MeasureFastestLevels on first use. That function encodes small sprites, draws them
 * through DrawAt under a steady clock and lets FastestOf turn the times into a level. DrawAt sets
 * each op's vector member itself: the member's default calls OpVectorLevel, which would re-enter
 * the static table while it is still being initialised.
 */
#include "plugins/blitter/level_choice.h"

#include "engine/media/spr.h"
#include "plugins/blitter/bank_reader.h"
#include "plugins/blitter/draw.h"
#include "plugins/blitter/pixel_ops.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace Velkgen::Blitter {

namespace {

using platform::VectorLevel;

// A sprite bank of one picture (the 565 screen format), each pixel of the given alpha.
std::vector<std::uint8_t> MeasuredBank(int width, int height, std::uint8_t alpha) {
    std::vector<std::uint16_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint16_t>((x & 31) << 11 | (y & 63) << 5 | ((x + y) & 31));
    const std::vector<std::uint8_t> mask(image.size(), alpha);
    const SprEncodedSprite sprite =
        Spr_EncodeSprite(image.data(), mask.data(), width, height, 0, SprLayout::RunLengthAlpha, kSprRgb565);
    // The 12 bytes after the bank header are the three words below. The offset word lies at header
    // + 8 and the record at header + 12, so the stored offset of 4 is the distance from that word
    // to the record.
    std::vector<std::uint8_t> bank(kSprBankHeaderSize + 12 + sprite.record.size());
    const std::uint32_t words[3] = {Spr_LayoutFlags(SprLayout::RunLengthAlpha), 1, 4}; // flags, count, offset
    // The words are written low byte first, whatever the byte order of the host: a count of 1
    // becomes 1, 0, 0, 0.
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 4; ++b)
            bank[kSprBankHeaderSize + 4 * static_cast<std::size_t>(k) + static_cast<std::size_t>(b)] =
                static_cast<std::uint8_t>(words[k] >> (8 * b));
    std::copy(sprite.record.begin(), sprite.record.end(), bank.begin() + kSprBankHeaderSize + 12);
    SprBank_SetHeader(bank.data(), static_cast<std::uint32_t>(bank.size() - kSprBankHeaderSize),
                      kSprKindSprites);
    return bank;
}

// The op of that kind at the given level, drawn as the games draw it.
void DrawAt(OpKind kind, VectorLevel level, const PixelLanes& lanes, const SpriteRecord& sprite,
            const SprDest& dest) {
    switch (kind) {
    case OpKind::Normal: {
        NormalOp op{.lanes = lanes, .vector = level};
        DrawSprite(sprite, dest, 0, 0, op);
        break;
    }
    case OpKind::Transparent: {
        TransparentOp op{.lanes = lanes, .transparency = 16, .vector = level};
        DrawSprite(sprite, dest, 0, 0, op);
        break;
    }
    case OpKind::Light: {
        LightOp op{.lanes = lanes, .light = lanes.SpreadLevels(5, 0, 0), .vector = level};
        DrawSprite(sprite, dest, 0, 0, op);
        break;
    }
    case OpKind::Shadow: {
        ShadowOp op{.lanes = lanes, .red = 12, .green = 20, .blue = 6, .vector = level};
        DrawSprite(sprite, dest, 0, 0, op);
        break;
    }
    }
}

} // namespace

VectorLevel FastestOf(const std::vector<LevelTimes>& times) {
    if (times.empty())
        return VectorLevel::None;
    // Starting at infinity lets the first time seen for a drawing replace the entry.
    std::vector<double> best(times.front().seconds.size(), std::numeric_limits<double>::infinity());
    for (const LevelTimes& t : times)
        for (std::size_t k = 0; k < best.size() && k < t.seconds.size(); ++k)
            best[k] = std::min(best[k], t.seconds[k]);
    std::vector<double> scores;
    for (const LevelTimes& t : times) {
        double score = 0;
        // A drawing without a time, or whose best time is 0, adds 1, the same as a tie for the
        // best, and nothing is divided by zero.
        for (std::size_t k = 0; k < best.size(); ++k)
            score += k < t.seconds.size() && best[k] > 0 ? t.seconds[k] / best[k] : 1;
        scores.push_back(score);
    }
    const double least = *std::min_element(scores.begin(), scores.end());
    VectorLevel chosen = VectorLevel::None;
    bool found = false;
    // With times {1.0, 4.0} for SSE2 and {1.2, 3.4} for AVX2, the best are {1.0, 3.4} and the
    // scores about 2.176 and 2.2. The limit is 2.176 * 1.03, about 2.24, so AVX2 is taken although
    // SSE2 scores less. The order of the entries does not matter.
    for (std::size_t i = 0; i < times.size(); ++i)
        if (scores[i] <= least * (1 + kHigherLevelMargin) && (!found || times[i].level > chosen)) {
            chosen = times[i].level;
            found = true;
        }
    return chosen;
}

std::array<VectorLevel, kOpKinds> MeasureFastestLevels() {
    std::array<VectorLevel, kOpKinds> fastest;
    const VectorLevel highest = platform::HighestVectorLevel();
    std::vector<VectorLevel> levels;
    for (const VectorLevel level : {VectorLevel::Sse2, VectorLevel::Avx2})
        if (level <= highest)
            levels.push_back(level);
    // With a single level there is nothing to compare, and with none the ops get
    // VectorLevel::None.
    if (levels.size() < 2) {
        fastest.fill(levels.empty() ? VectorLevel::None : levels.front());
        return fastest;
    }
    // The cursor blended; rows of a picture, opaque and blended.
    struct Drawing {
        int width, height;
        std::uint8_t alpha;
    };
    constexpr Drawing kDrawings[] = {{32, 32, 128}, {640, 4, 255}, {640, 4, 128}};
    constexpr int kScreenWidth = 640, kScreenHeight = 32;
    std::vector<SpriteRecord> sprites;
    // The banks live until the drawing is done, as the records are found inside them. When this
    // vector grows, the inner vectors are moved and keep their buffers, so addresses taken from
    // data() still hold.
    std::vector<std::vector<std::uint8_t>> banks;
    for (const Drawing& d : kDrawings) {
        banks.push_back(MeasuredBank(d.width, d.height, d.alpha));
        SpriteRecord record;
        if (!FindSprite(SprBank_From(banks.back().data()), 0, record)) {
            fastest.fill(highest);
            return fastest;
        }
        sprites.push_back(record);
    }
    // The screen holds the widest strip (640) and the tallest drawing (32 rows), so the clip edges
    // at 639 and 31 cut nothing off. The pitch counts bytes, two for each pixel.
    std::vector<std::uint16_t> screen(kScreenWidth * kScreenHeight, 0x4208);
    SprDest dest;
    dest.pixels = screen.data();
    dest.pitch = kScreenWidth * 2;
    dest.clipRight = kScreenWidth - 1;
    dest.clipBottom = kScreenHeight - 1;
    const PixelLanes lanes{0xF800, 0x07E0, 0x001F};
    // The best of several rounds, the levels taking turns in each, so that a pause of the machine or a
    // change of clock falls on one time of one level, not on all of its times.
    constexpr int kRounds = 12;
    for (int kind = 0; kind < kOpKinds; ++kind) {
        std::vector<LevelTimes> times;
        for (const VectorLevel level : levels)
            times.push_back(
                {level, std::vector<double>(sprites.size(), std::numeric_limits<double>::infinity())});
        // Round 0 is not recorded, so 12 of the 13 rounds count. The screen is not refilled
        // between draws, since only the times are read.
        for (int round = 0; round <= kRounds; ++round)
            for (std::size_t s = 0; s < sprites.size(); ++s)
                for (LevelTimes& t : times) {
                    const auto start = std::chrono::steady_clock::now();
                    DrawAt(static_cast<OpKind>(kind), t.level, lanes, sprites[s], dest);
                    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                    if (round > 0) // the first round brings the code and the pixels into the caches
                        t.seconds[s] = std::min(t.seconds[s], took.count());
                }
        fastest[static_cast<std::size_t>(kind)] = FastestOf(times);
    }
    return fastest;
}

VectorLevel OpVectorLevel(OpKind kind) {
    return platform::KernelVectorLevel([kind] {
        // One table serves all kinds, so the first call that gets here measures every op, and
        // later calls just index it. Initialisation of a local static is thread-safe: other
        // threads arriving meanwhile wait for it.
        static const std::array<VectorLevel, kOpKinds> measured = MeasureFastestLevels();
        return measured[static_cast<std::size_t>(kind)];
    });
}

} // namespace Velkgen::Blitter
