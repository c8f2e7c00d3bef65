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

// Four five-bit values blended as the table does: the same products and sum of doubles, truncated.
[[gnu::target("avx2")]] inline __m128i BlendFourAvx2(__m128i a, __m128i b, __m256d first, __m256d second) {
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(a), first),
                                             _mm256_mul_pd(_mm256_cvtepi32_pd(b), second)));
}

[[gnu::target("avx2")]] inline __m256i BlendChannelAvx2(__m256i a, __m256i b, __m256d first, __m256d second) {
    return _mm256_set_m128i(
        BlendFourAvx2(_mm256_extracti128_si256(a, 1), _mm256_extracti128_si256(b, 1), first, second),
        BlendFourAvx2(_mm256_castsi256_si128(a), _mm256_castsi256_si128(b), first, second));
}

// Eight pairs of pixels at a time: the first of each pair blended toward the target's, the second kept.
[[gnu::noinline, gnu::target("avx2")]] void BlendPairsAvx2(std::uint16_t* out, const std::uint16_t* in,
                                                           std::int32_t groups, std::int32_t step,
                                                           const std::array<std::int32_t, 3>& shifts) {
    const double w = (CrossFade::kSteps - step) * 0.05;
    const __m256d first = _mm256_set1_pd(w);
    const __m256d second = _mm256_set1_pd(1.0 - w);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i five = _mm256_set1_epi32(31);
    for (std::int32_t g = 0; g < groups; ++g) {
        auto* o = reinterpret_cast<__m256i*>(out + 16 * g);
        const __m256i a = _mm256_loadu_si256(o);
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 16 * g));
        __m256i result = _mm256_andnot_si256(low, a);
        for (const std::int32_t t : shifts) {
            const __m128i shift = _mm_cvtsi32_si128(t);
            const __m256i ca = _mm256_and_si256(_mm256_srl_epi32(a, shift), five);
            const __m256i cb = _mm256_and_si256(_mm256_srl_epi32(b, shift), five);
            result =
                _mm256_or_si256(result, _mm256_sll_epi32(BlendChannelAvx2(ca, cb, first, second), shift));
        }
        _mm256_storeu_si256(o, result);
    }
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
    const bool vector = platform::ActiveVectorLevel() == platform::VectorLevel::Avx2;
    for (std::int32_t y = u % 2; y < height_; y += 2) {
        // Rows are addressed with the target's pitch.
        auto* out = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(surface.pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch_ * 2) +
                    u / 2;
        const auto* in =
            reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(target_->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * pitch_ * 2) +
            u / 2;
        std::int32_t j = 0;
        if (vector) {
            // Groups of eight pairs whose sixteen pixels all lie within the row.
            const std::int32_t groups = (width_ - u / 2) / 16;
            BlendPairsAvx2(out, in, groups, s, fiveBitShift_);
            j = groups * 8;
        }
        for (; j < pairs; ++j) {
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
