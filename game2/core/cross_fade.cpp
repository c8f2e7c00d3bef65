#include "game2/core/cross_fade.h"

#include "engine/3d/surface.h"
#include "game2/core/game.h"
#include "game2/core/game_time.h"
#include "game2/script/scene_file.h"

#include <array>
#include <cstring>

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
    for (std::int32_t y = u % 2; y < height_; y += 2) {
        // Rows are addressed with the target's pitch.
        auto* out = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(surface.pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch_ * 2) +
                    u / 2;
        const auto* in =
            reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(target_->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * pitch_ * 2) +
            u / 2;
        for (std::int32_t j = 0; j < pairs; ++j) {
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
