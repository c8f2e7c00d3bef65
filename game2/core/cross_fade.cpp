#include "game2/core/cross_fade.h"

#include "engine/3d/surface.h"
#include "game2/core/game.h"
#include "game2/core/game_time.h"
#include "game2/script/scene_file.h"
#include "platform/simd.h"

#include <array>
#include <cstring>

#include <immintrin.h>

namespace {

// The run of set bits of a mask: its length and the zero bits below it.
void MaskRun(std::uint32_t mask, std::int32_t& count, std::int32_t& shift) {
    count = 0;
    shift = 0;
    if (mask == 0)
        return;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    while ((mask & 1u) != 0) {
        mask >>= 1;
        ++count;
    }
}

// A 32-entry byte table in two halves of sixteen, repeated in both lanes.
struct ByteHalves {
    __m256i low, high;
};

[[gnu::target("avx2")]] inline ByteHalves HalvesOf(const std::array<std::uint8_t, 32>& t) {
    return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()))),
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + 16)))};
}

// The entries for 32 byte indices 0-31: two byte shuffles, the second taken where bit 4 is set (upper
// holds that bit at bit 7 of each byte).
[[gnu::target("avx2")]] inline __m256i LookUp(const ByteHalves& t, __m256i index, __m256i upper) {
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(t.low, index), _mm256_shuffle_epi8(t.high, index), upper);
}

struct SplitHalves {
    ByteHalves firstHigh, firstLow, secondHigh, secondLow;
};

// 32 channel values of each picture (one per byte) blended: high(a) + high(b), plus one where the low
// parts reach 32.
[[gnu::target("avx2")]] inline __m256i BlendBytes(const SplitHalves& t, __m256i a, __m256i b) {
    const __m256i upperA = _mm256_slli_epi16(a, 3), upperB = _mm256_slli_epi16(b, 3);
    const __m256i high = _mm256_add_epi8(LookUp(t.firstHigh, a, upperA), LookUp(t.secondHigh, b, upperB));
    const __m256i low = _mm256_add_epi8(LookUp(t.firstLow, a, upperA), LookUp(t.secondLow, b, upperB));
    return _mm256_sub_epi8(high, _mm256_cmpgt_epi8(low, _mm256_set1_epi8(31)));
}

// The pixel drawn by the step in each 32-bit pair: the first (Odd false) or the second.
template <bool Odd> [[gnu::target("avx2")]] inline __m256i DrawnOfPairs(__m256i v) {
    return Odd ? _mm256_srli_epi32(v, 16) : _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF));
}

// Blue in the low byte of each 16-bit pixel, red in the high one.
template <int RedShift> [[gnu::target("avx2")]] inline __m256i BlueAndRed(__m256i v) {
    return _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi16(0x1F)),
                           _mm256_and_si256(_mm256_srli_epi16(v, RedShift - 8), _mm256_set1_epi16(0x1F00)));
}

// The green of the first pixels in the low bytes, of the second ones in the high bytes.
template <int GreenShift> [[gnu::target("avx2")]] inline __m256i Greens(__m256i first, __m256i second) {
    return _mm256_or_si256(
        _mm256_and_si256(_mm256_srli_epi16(first, GreenShift), _mm256_set1_epi16(0x1F)),
        _mm256_and_si256(_mm256_slli_epi16(second, 8 - GreenShift), _mm256_set1_epi16(0x1F00)));
}

// The pixels of the blended blue and red bytes and greens (taken from the low bytes, or the high ones
// when HighGreen).
template <int RedShift, int GreenShift, bool HighGreen>
[[gnu::target("avx2")]] inline __m256i PixelsOf(__m256i blueRed, __m256i green) {
    const __m256i g =
        HighGreen ? _mm256_srli_epi16(green, 8 - GreenShift) : _mm256_slli_epi16(green, GreenShift);
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(blueRed, _mm256_set1_epi16(0x1F)),
                                           _mm256_and_si256(_mm256_slli_epi16(blueRed, RedShift - 8),
                                                            _mm256_set1_epi16(0x1F << RedShift))),
                           _mm256_and_si256(g, _mm256_set1_epi16(0x1F << GreenShift)));
}

// Windows of 64 pixels from the start of a row, 32 of them drawn (the first or the second of each
// pair, Odd): the drawn pixels of both pictures are packed 16 to a register, their channels one to a
// byte, blended through the step's split tables and put back beside the pixels the step keeps.
template <int RedShift, int GreenShift, bool Odd>
[[gnu::target("avx2")]] void BlendWindowsAvx2(std::uint16_t* out, const std::uint16_t* in,
                                              std::int32_t windows, const SplitHalves& t) {
    constexpr int kDrawn = Odd ? 0xAA : 0x55;
    for (std::int32_t w = 0; w < windows; ++w) {
        auto* o = reinterpret_cast<__m256i*>(out + 64 * w);
        const auto* i = reinterpret_cast<const __m256i*>(in + 64 * w);
        const __m256i o0 = _mm256_loadu_si256(o), o1 = _mm256_loadu_si256(o + 1);
        const __m256i o2 = _mm256_loadu_si256(o + 2), o3 = _mm256_loadu_si256(o + 3);
        // The packing interleaves the lanes of the two registers; unpacking below undoes it.
        const __m256i a1 = _mm256_packus_epi32(DrawnOfPairs<Odd>(o0), DrawnOfPairs<Odd>(o1));
        const __m256i a2 = _mm256_packus_epi32(DrawnOfPairs<Odd>(o2), DrawnOfPairs<Odd>(o3));
        const __m256i b1 = _mm256_packus_epi32(DrawnOfPairs<Odd>(_mm256_loadu_si256(i)),
                                               DrawnOfPairs<Odd>(_mm256_loadu_si256(i + 1)));
        const __m256i b2 = _mm256_packus_epi32(DrawnOfPairs<Odd>(_mm256_loadu_si256(i + 2)),
                                               DrawnOfPairs<Odd>(_mm256_loadu_si256(i + 3)));
        const __m256i blueRed1 = BlendBytes(t, BlueAndRed<RedShift>(a1), BlueAndRed<RedShift>(b1));
        const __m256i blueRed2 = BlendBytes(t, BlueAndRed<RedShift>(a2), BlueAndRed<RedShift>(b2));
        const __m256i green = BlendBytes(t, Greens<GreenShift>(a1, a2), Greens<GreenShift>(b1, b2));
        const __m256i p1 = PixelsOf<RedShift, GreenShift, false>(blueRed1, green);
        const __m256i p2 = PixelsOf<RedShift, GreenShift, true>(blueRed2, green);
        _mm256_storeu_si256(o, _mm256_blend_epi16(o0, _mm256_unpacklo_epi16(p1, p1), kDrawn));
        _mm256_storeu_si256(o + 1, _mm256_blend_epi16(o1, _mm256_unpackhi_epi16(p1, p1), kDrawn));
        _mm256_storeu_si256(o + 2, _mm256_blend_epi16(o2, _mm256_unpacklo_epi16(p2, p2), kDrawn));
        _mm256_storeu_si256(o + 3, _mm256_blend_epi16(o3, _mm256_unpackhi_epi16(p2, p2), kDrawn));
    }
}

template <int RedShift, int GreenShift>
[[gnu::target("avx2")]] void BlendRowWindowsAvx2(std::uint16_t* out, const std::uint16_t* in,
                                                 std::int32_t windows, bool odd,
                                                 const CrossFade::SplitBlend& split) {
    const SplitHalves t{HalvesOf(split.firstHigh), HalvesOf(split.firstLow), HalvesOf(split.secondHigh),
                        HalvesOf(split.secondLow)};
    if (odd)
        BlendWindowsAvx2<RedShift, GreenShift, true>(out, in, windows, t);
    else
        BlendWindowsAvx2<RedShift, GreenShift, false>(out, in, windows, t);
}

} // namespace

CrossFade::CrossFade() {
    BuildTable();
}

void CrossFade::BuildTable() {
    for (std::int32_t k = 0; k < kSteps; ++k) {
        const double w = (kSteps - k) * 0.05;
        for (std::int32_t a = 0; a < 32; ++a)
            for (std::int32_t b = 0; b < 32; ++b) {
                const double first = a * w;
                const double second = b * (1.0 - w);
                const double sum = first + second;
                table_[static_cast<std::size_t>((a * 32 + b) * kSteps + k)] = static_cast<std::uint8_t>(sum);
            }
    }
    for (std::int32_t k = 0; k < kSteps; ++k)
        SplitStep(k);
}

void CrossFade::SplitStep(std::int32_t k) {
    // first(a) + second(b) within [32 t, 32 t + 31] for t = Blend(k, a, b) is a system of difference
    // constraints between first(a) and -second(b); its shortest paths (Bellman-Ford from a source at
    // distance 0 to every node) give a solution when there is one. Nodes 0-31 are first(a), 32-63
    // -second(b), 64 the zero that keeps both tables at 0 or more.
    constexpr std::int32_t kZero = 64;
    std::array<std::int32_t, 65> distance{};
    const auto relax = [&distance](std::int32_t from, std::int32_t to, std::int32_t weight) {
        if (distance[static_cast<std::size_t>(from)] + weight < distance[static_cast<std::size_t>(to)]) {
            distance[static_cast<std::size_t>(to)] = distance[static_cast<std::size_t>(from)] + weight;
            return true;
        }
        return false;
    };
    bool changed = true;
    for (std::size_t round = 0; changed && round <= distance.size(); ++round) {
        changed = false;
        for (std::int32_t a = 0; a < 32; ++a) {
            for (std::int32_t b = 0; b < 32; ++b) {
                const std::int32_t lowest = Blend(k, a, b) * 32;
                changed |= relax(32 + b, a, lowest + 31); // first(a) <= -second(b) + 32 t + 31
                changed |= relax(a, 32 + b, -lowest);     // -second(b) <= first(a) - 32 t
            }
            changed |= relax(a, kZero, 0);      // first(a) >= 0
            changed |= relax(kZero, 32 + a, 0); // second(a) >= 0
        }
    }
    SplitBlend& split = split_[static_cast<std::size_t>(k)];
    split.exact = false;
    if (changed)
        return; // a negative cycle: no such pair of tables
    for (std::size_t i = 0; i < 32; ++i) {
        const std::int32_t first = distance[i] - distance[kZero];
        const std::int32_t second = distance[kZero] - distance[32 + i];
        if (first < 0 || second < 0 || first > 1023 || second > 1023)
            return;
        split.firstHigh[i] = static_cast<std::uint8_t>(first >> 5);
        split.firstLow[i] = static_cast<std::uint8_t>(first & 31);
        split.secondHigh[i] = static_cast<std::uint8_t>(second >> 5);
        split.secondLow[i] = static_cast<std::uint8_t>(second & 31);
    }
    for (std::size_t a = 0; a < 32; ++a)
        for (std::size_t b = 0; b < 32; ++b) {
            const std::int32_t sum =
                split.firstHigh[a] + split.secondHigh[b] + ((split.firstLow[a] + split.secondLow[b]) >> 5);
            if (sum != Blend(k, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)))
                return;
        }
    split.exact = true;
}

void CrossFade::Start(Velkgen::CSurface* target, std::int32_t duration) {
    target_ = target;
    width_ = static_cast<std::int32_t>(target->width);
    height_ = static_cast<std::int32_t>(target->height);
    pitch_ = target->pitch;
    pixelCount_ = height_ * pitch_;
    {
        Velkgen::SurfaceLock lock(*target, Velkgen::kSurfaceLockRead);
        const std::uint32_t masks[3] = {target->format.redMask, target->format.greenMask,
                                        target->format.blueMask};
        for (std::size_t c = 0; c < 3; ++c) {
            std::int32_t n = 0;
            MaskRun(masks[c], n, shift_[c]);
            missingBits_[c] = 5 - n;
            fiveBitShift_[c] = shift_[c] - missingBits_[c];
        }
    }
    duration_ = duration;
    if (duration == -1) {
        stepCounter_ = 0;
    } else {
        startTime_ = GetTimeMs();
        stepCounter_ = -1;
    }
    phase_ = 0;
}

std::int32_t CrossFade::NextStepNumber() {
    std::int64_t s;
    if (stepCounter_ >= 0) {
        s = stepCounter_++;
    } else if (duration_ <= 0) {
        // A duration of 0 (or another below -1) has no steps: the fade finishes at once.
        s = kSteps;
    } else {
        const auto elapsed = static_cast<std::int32_t>(GetTimeMs() - startTime_);
        s = static_cast<std::int64_t>(elapsed) * kSteps / duration_;
    }
    if (s == 0)
        s = 1;
    return s >= kSteps ? kSteps : static_cast<std::int32_t>(s < 0 ? 1 : s);
}

bool CrossFade::Step(Velkgen::CSurface& surface) {
    const std::int16_t p = phase_;
    const std::int32_t u = p == 2 ? 3 : (p == 3 ? 2 : p);
    const std::int32_t s = NextStepNumber();
    Velkgen::SurfaceLock surfaceLock(surface, Velkgen::kSurfaceLockReadWrite);
    Velkgen::SurfaceLock targetLock(*target_, Velkgen::kSurfaceLockRead);
    if (s >= kSteps) {
        const auto rowBytes = static_cast<std::size_t>(pitch_) * 2;
        if (pitch_ > 0 && surface.pitch == pitch_) {
            // Rows that follow one another: one copy.
            std::memcpy(surface.pixels, target_->pixels, rowBytes * static_cast<std::size_t>(height_));
            return false;
        }
        for (std::int32_t y = 0; y < height_; ++y)
            std::memcpy(surface.Row(static_cast<std::uint32_t>(y)),
                        target_->Row(static_cast<std::uint32_t>(y)), rowBytes);
        return false;
    }
    // The step's column of the table, gathered once: 1 KiB read in place of lookups kSteps bytes apart.
    std::array<std::uint8_t, 32 * 32> column;
    for (std::size_t i = 0; i < column.size(); ++i)
        column[i] = table_[i * kSteps + static_cast<std::size_t>(s)];
    const std::int32_t tr = fiveBitShift_[0], tg = fiveBitShift_[1], tb = fiveBitShift_[2];
    const std::int32_t pairs = width_ / 2;
    const bool rgb565 = tr == 11 && tg == 6 && tb == 0, rgb555 = tr == 10 && tg == 5 && tb == 0;
    const SplitBlend& split = split_[static_cast<std::size_t>(s)];
    const bool vector =
        platform::ActiveVectorLevel() == platform::VectorLevel::Avx2 && split.exact && (rgb565 || rgb555);
    // Windows of 64 pixels from the start of the row, 32 pairs each.
    const std::int32_t windows = vector ? width_ / 64 : 0;
    for (std::int32_t y = u % 2; y < height_; y += 2) {
        // Rows are addressed with the target's pitch.
        auto* outRow = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(surface.pixels) +
                                                        static_cast<std::ptrdiff_t>(y) * pitch_ * 2);
        const auto* inRow = reinterpret_cast<const std::uint16_t*>(
            static_cast<const std::uint8_t*>(target_->pixels) + static_cast<std::ptrdiff_t>(y) * pitch_ * 2);
        if (windows > 0) {
            if (rgb565)
                BlendRowWindowsAvx2<11, 6>(outRow, inRow, windows, u / 2 != 0, split);
            else
                BlendRowWindowsAvx2<10, 5>(outRow, inRow, windows, u / 2 != 0, split);
        }
        std::uint16_t* out = outRow + u / 2;
        const std::uint16_t* in = inRow + u / 2;
        for (std::int32_t j = windows * 32; j < pairs; ++j) {
            const std::uint32_t a = out[2 * j];
            const std::uint32_t b = in[2 * j];
            const auto blend = [&](std::int32_t t) {
                const std::uint32_t ca = (a >> t) & 31u;
                const std::uint32_t cb = (b >> t) & 31u;
                return static_cast<std::uint32_t>(column[ca * 32 + cb]) << t;
            };
            out[2 * j] = static_cast<std::uint16_t>(blend(tr) | blend(tg) | blend(tb));
        }
    }
    phase_ = static_cast<std::int16_t>((p + 1) % 4);
    return true;
}

// ---- mode 3 on the game's two surfaces

void Game_CrossFadeStart() {
    Game& game = TheGame;
    Velkgen::CSurface& screen = game.Surface();
    for (Velkgen::CSystemMemorySurface* surface : {&game.crossFadeFrom, &game.crossFadeTo})
        surface->Create(screen.width, screen.height, screen.format, screen.pitch, 1);
    // The old view was rendered onto the screen before the new one was entered.
    CopySurface(game.crossFadeFrom, screen);
    GetGameHooks().view.updateCamera(game.crossFadeTo);
    game.crossFade.Start(&game.crossFadeTo, Game::kCrossFadeDuration);
}

bool Game_CrossFadeStep() {
    Game& game = TheGame;
    if (game.crossFadeFrom.pixels == nullptr)
        return true;
    const bool more = game.crossFade.Step(game.crossFadeFrom);
    CopySurface(game.Surface(), game.crossFadeFrom);
    return !more;
}

void Game_CrossFadeEnd() {
    TheGame.crossFadeFrom.Release();
    TheGame.crossFadeTo.Release();
}
