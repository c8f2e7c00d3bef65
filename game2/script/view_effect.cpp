/*
 * Draws four timed effects over the game's view: a ghost image, a swing, a shake and a fade to
 * black. The hooks filled at the end reach one shared array of effects, built on first use and
 * attached to the screen and the view by the create hook. Start copies the parameters and notes
 * the game clock, and what is drawn afterwards follows from the time elapsed. BeforeDraw changes
 * the view's angles, zoom or face pixels ahead of the view's drawing, and AfterDraw puts back
 * borrowed values or draws on top. The state is saved as a little-endian block, with the base's
 * fields first and an effect's own from byte 52.
 */
#include "game2/script/view_effect.h"

#include "engine/framework/direct_draw_window.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/game_time.h"
#include "game2/scenes/game_view.h"
#include "game2/script/le_bytes.h"
#include "game2/sound/pausable_clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::uint32_t Now() {
    return GameClock.GetElapsedTime();
}

} // namespace

// The floor keeps a zoom multiplied by this factor from reaching 0 or changing sign. A NaN fails
// the comparison and gives 0.1 too.
double EffectZoomFactor(double factor) {
    return factor >= 0.1 ? factor : 0.1;
}

// ---- the base

void ViewEffect::Attach(Velkgen::CSurface* screen, WarpView* warpView) {
    display = screen;
    view = warpView;
}

void ViewEffect::Release() {
    if (active)
        Stop();
}

void ViewEffect::Start(const float* given) {
    active = true;
    // A null list sets each parameter to 1.0.
    for (std::int32_t i = 0; i < kParameters; ++i)
        parameters[static_cast<std::size_t>(i)] = given != nullptr ? given[i] : 1.0f;
    startTime = Now();
}

bool ViewEffect::BeforeDraw(Velkgen::CSurface&) {
    return active;
}

bool ViewEffect::AfterDraw(Velkgen::CSurface&) {
    return active;
}

void ViewEffect::Stop() {
    active = false;
}

// The unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFF0 and a clock of
// 0x10 give 32.
std::uint32_t ViewEffect::Elapsed() const {
    return active ? Now() - startTime : 0;
}

void ViewEffect::SaveState(std::uint8_t* block) const {
    // This clears all GetSaveSize() bytes, so a derived SaveState must call the base first and
    // write its own fields afterwards.
    std::memset(block, 0, static_cast<std::size_t>(GetSaveSize()));
    // The elapsed time is stored, not the start time, because the clock may read differently when
    // the state is loaded.
    PutLe32(block, static_cast<std::int32_t>(Elapsed()));
    block[4] = active ? 1 : 0;
    for (std::int32_t i = 0; i < kParameters; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &parameters[static_cast<std::size_t>(i)], 4);
        PutLe32(block + 5 + 4 * i, static_cast<std::int32_t>(bits));
    }
}

// Length and contents are checked before anything is assigned, so a refused block leaves the
// effect as it was. LoadOwnState runs last, with the base fields already restored.
bool ViewEffect::LoadState(const std::uint8_t* block, std::size_t length) {
    if (block == nullptr || length != static_cast<std::size_t>(GetSaveSize()) || !CheckState(block))
        return false;
    // Moves the start back by the saved time. With 5000 saved and a clock of 2000 the subtraction
    // wraps, and Elapsed still gives 5000.
    startTime = Now() - static_cast<std::uint32_t>(GetLe32(block));
    active = block[4] != 0;
    for (std::int32_t i = 0; i < kParameters; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(GetLe32(block + 5 + 4 * i));
        std::memcpy(&parameters[static_cast<std::size_t>(i)], &bits, 4);
    }
    LoadOwnState(block);
    return true;
}

// ---- fade

FadeEffect::~FadeEffect() {
    table_.Release();
}

std::int32_t FadeEffect::Percent(float n) {
    // N of 0 gives an infinite percent and N below 1 one above 100, which would blend past black.
    const double p = std::floor(100.0 / static_cast<double>(n) + 0.5);
    // Written as a negation so that NaN lands here as well, along with negative n and n above 200
    // (300 gives 0.33, rounded to 0). Both limits come before the cast, since converting an
    // infinity to an integer is undefined. In between, 100 / n is rounded: 3 gives 33, 8 gives 13.
    if (!(p >= 1.0))
        return 1;
    if (p > 100.0)
        return 100;
    return static_cast<std::int32_t>(p);
}

void FadeEffect::Release() {
    // The table is freed even when the fade is not active, a case in which the base's Release does
    // nothing.
    table_.Release();
    if (active)
        Stop();
}

void FadeEffect::Start(const float* given) {
    // The base goes first: Percent reads the parameter it stores.
    ViewEffect::Start(given);
    table_.BuildBlend(0, 0, 0, Percent(parameters[0]));
    steps_ = 0;
    if (view != nullptr)
        view->freezeAnimations = true;
}

bool FadeEffect::BeforeDraw(Velkgen::CSurface&) {
    if (!active)
        return false;
    // One blend pass is due for each whole second. The passes darken the face pixels themselves,
    // so they add up from frame to frame; a frame at 3.2 seconds with one step done applies two.
    const auto s = static_cast<std::int32_t>(Elapsed() / 1000);
    if (s > steps_) {
        // After 31 passes every channel is 0: a fade restored after an hour does no more.
        const std::int32_t passes = std::min(s - steps_, kMaxPasses);
        if (view != nullptr)
            for (std::int32_t pass = 0; pass < passes; ++pass)
                for (Velkgen::CSurface* face : view->facePointers)
                    if (face != nullptr && face->pixels != nullptr)
                        table_.ApplyRect(*face, 0, 0, static_cast<std::int32_t>(face->width),
                                         static_cast<std::int32_t>(face->height), true);
        // Takes the full count even when the passes were capped, so the remainder is not applied
        // on later frames.
        steps_ = s;
    }
    return true;
}

void FadeEffect::Stop() {
    active = false;
    table_.Release();
    if (view != nullptr)
        view->freezeAnimations = false;
}

// ---- shake

double ShakeEffect::RandomFactor() {
    // The size is one of ten steps from 0.5 to 0.95 and the sign is a second draw, so the result
    // is never near 0 and each frame visibly moves.
    const std::uint32_t k = NextRandom() % 10u;
    double r = (static_cast<double>(k) + 10.0) * 0.05;
    if ((NextRandom() & 1u) != 0)
        r = -r;
    return r;
}

bool ShakeEffect::BeforeDraw(Velkgen::CSurface&) {
    if (!active)
        return false;
    // A first parameter above 1 is the duration on the game clock. At 1 or below, which includes
    // the default from a null list, there is no time limit.
    if (parameters[0] > 1.0f && static_cast<double>(Elapsed()) >= static_cast<double>(parameters[0]))
        return false;
    if (view == nullptr)
        return true;
    // AfterDraw restores these, so each frame shakes around the view's real position and the
    // offsets do not pile up.
    savedAlpha_ = view->alpha;
    savedBeta_ = view->beta;
    savedGamma_ = view->gamma;
    savedZoom_ = view->zoom;
    const double a = parameters[1];
    // With an amplitude of 1 an angle moves by at most 0.95 * kPi / 128, about 0.023, and the zoom
    // by under 2.4 percent. With 40 and a factor of -0.95 the zoom would be multiplied by 0.05, so
    // it is held at 0.1.
    const double r1 = RandomFactor(), r2 = RandomFactor(), r3 = RandomFactor(), r4 = RandomFactor();
    view->alpha = view->alpha + r1 * a * kPi / 128;
    view->beta = view->beta + r2 * a * kPi / 128;
    view->gamma = view->gamma + r3 * a * kPi / 128;
    // A large amplitude would take the zoom to 0 or below.
    if (1.0 + r4 * a * 0.025 >= 0.1)
        view->zoom = view->zoom + r4 * a * view->zoom * 0.025;
    else
        view->zoom = view->zoom * EffectZoomFactor(1.0 + r4 * a * 0.025);
    return true;
}

bool ShakeEffect::AfterDraw(Velkgen::CSurface&) {
    if (active && view != nullptr) {
        view->alpha = savedAlpha_;
        view->beta = savedBeta_;
        view->gamma = savedGamma_;
        view->zoom = savedZoom_;
    }
    return active;
}

// ---- swing

void SwingEffect::Attach(Velkgen::CSurface* screen, WarpView* warpView) {
    ViewEffect::Attach(screen, warpView);
    // 0.0125 is 1/80, so a full sine cycle takes 80 entries: entry 20 is the peak and entry 40 is
    // back at 0.
    for (std::int32_t i = 0; i < kTable; ++i)
        table_[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2 * kPi * i * 0.0125));
}

void SwingEffect::Start(const float* given) {
    ViewEffect::Start(given);
    // 40 entries are half a cycle, which reverses the sine, so the swing sets off to either side
    // at random.
    phase_ = (NextRandom() & 1u) != 0 ? 40 : 0;
}

bool SwingEffect::BeforeDraw(Velkgen::CSurface&) {
    if (!active)
        return false;
    if (view == nullptr)
        return true;
    // The phase counts twice: once in the time, once in the table's index.
    const std::uint32_t t = Elapsed() + static_cast<std::uint32_t>(phase_);
    const std::uint32_t c = static_cast<std::uint32_t>(phase_) + t / kStepMs;
    const double a = parameters[0];
    const double low = table_[c % kTable] * a * kPi / 64;
    const double high = table_[(c + 1) % kTable] * a * kPi / 64;
    // Blends linearly between neighbouring entries, so the motion is smooth between steps. The
    // result replaces the view's gamma and stays within a * kPi / 64.
    view->gamma = low + (high - low) * static_cast<double>(t % kStepMs) / kStepMs;
    return true;
}

void SwingEffect::SaveState(std::uint8_t* block) const {
    ViewEffect::SaveState(block);
    PutLe32(block + 52, phase_);
}

bool SwingEffect::CheckState(const std::uint8_t* block) const {
    // Only the two phases Start can choose are accepted.
    const auto phase = GetLe32(block + 52);
    return phase == 0 || phase == 40;
}

void SwingEffect::LoadOwnState(const std::uint8_t* block) {
    phase_ = GetLe32(block + 52);
}

// ---- ghost

GhostEffect::~GhostEffect() {
    picture_.Release();
}

void GhostEffect::Attach(Velkgen::CSurface* screen, WarpView* warpView) {
    ViewEffect::Attach(screen, warpView);
    // The table holds exactly one cycle, so wrapping the index from the last entry to the first
    // leaves no jump.
    for (std::int32_t i = 0; i < kTable; ++i)
        table_[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2 * kPi * i / kTable));
}

void GhostEffect::Start(const float* given) {
    ViewEffect::Start(given);
    // A side below 2 would halve to 0. Without a picture AfterDraw leaves the screen alone.
    if (display != nullptr && display->width >= 2 && display->height >= 2)
        picture_.Create(display->width / 2, display->height / 2, display->format, 0, 1);
    head_ = current_ = -1;
}

bool GhostEffect::BeforeDraw(Velkgen::CSurface&) {
    if (!active)
        return false;
    // -1 marks an empty ring. CheckState lets either index be -1 on its own, and the ring then
    // starts over.
    if (head_ == -1 || current_ == -1) {
        head_ = current_ = 0;
    } else {
        current_ = (current_ + 1) % kRing;
        // current_ is the newest entry and head_ the oldest. Once the ring is full the newest
        // overwrites the oldest, so head_ moves on and the ghost trails by kRing - 1 frames;
        // before that it stays at the first recorded angles.
        if (current_ == head_)
            head_ = (head_ + 1) % kRing;
    }
    if (view != nullptr)
        ring_[static_cast<std::size_t>(current_)] = {view->alpha, view->beta};
    return true;
}

double GhostEffect::Wave(std::uint32_t t, std::uint32_t step) const {
    // For t = 250 and a step of 100 the result lies halfway between entries 2 and 3. The step must
    // not be 0.
    const std::uint32_t i = t / step;
    const double first = table_[i % kTable];
    const double next = table_[(i + 1) % kTable];
    return first + (next - first) * static_cast<double>(t % step) / static_cast<double>(step);
}

bool GhostEffect::AfterDraw(Velkgen::CSurface& screen) {
    if (!active)
        return false;
    if (view == nullptr || picture_.pixels == nullptr || head_ < 0)
        return true;
    const std::uint32_t t = Elapsed();
    const double m = RollWave(t);
    const double w = ZoomWave(t);
    // The ghost is drawn with the view itself, so its angles, zoom and camera are kept here and
    // put back once the picture is done.
    const double alpha = view->alpha, beta = view->beta, gamma = view->gamma, zoom = view->zoom;
    const Velkgen::Camera camera = view->camera;
    const Angles& oldest = ring_[static_cast<std::size_t>(head_)];
    view->alpha = oldest.alpha;
    view->beta = oldest.beta;
    view->gamma = parameters[1] * kPi / 32 * m;
    view->zoom = zoom * EffectZoomFactor(1 + parameters[0] * 0.1 * w);
    // The view's own drawing has advanced its animations this frame: the ghost only looks again.
    const bool frozen = view->freezeAnimations;
    view->freezeAnimations = true;
    view->UpdateCamera(picture_);
    // Restores the earlier value instead of false, since a running fade keeps the animations
    // frozen.
    view->freezeAnimations = frozen;
    view->alpha = alpha;
    view->beta = beta;
    view->gamma = gamma;
    view->zoom = zoom;
    view->camera = camera;
    // Every other pixel of the screen, in a checkerboard, takes the ghost's.
    Velkgen::SurfaceLock source(picture_, Velkgen::kSurfaceLockRead);
    Velkgen::SurfaceLock target(screen, Velkgen::kSurfaceLockWrite);
    const std::uint32_t columns = std::min(picture_.width, screen.width / 2);
    for (std::uint32_t y = 0; y < screen.height && y / 2 < picture_.height; ++y) {
        // Odd rows shift by one pixel, and each picture row serves two screen rows: pixel 3 of row
        // 1 goes to x = 6 on row 2 and x = 7 on row 3. The copy takes both surfaces to have 16-bit
        // pixels.
        const std::uint32_t s = y % 2;
        const auto* in = reinterpret_cast<const std::uint16_t*>(picture_.Row(y / 2));
        auto* out = reinterpret_cast<std::uint16_t*>(screen.Row(y)) + s;
        for (std::uint32_t x = 0; x < columns; ++x)
            out[2 * x] = in[x];
    }
    return true;
}

void GhostEffect::Stop() {
    active = false;
    picture_.Release();
}

void GhostEffect::SaveState(std::uint8_t* block) const {
    ViewEffect::SaveState(block);
    PutLe32(block + 52, head_);
    PutLe32(block + 56, current_);
    for (std::int32_t i = 0; i < kRing; ++i) {
        PutLeDouble(block + 60 + 16 * i, ring_[static_cast<std::size_t>(i)].alpha);
        PutLeDouble(block + 68 + 16 * i, ring_[static_cast<std::size_t>(i)].beta);
    }
}

bool GhostEffect::CheckState(const std::uint8_t* block) const {
    const auto head = GetLe32(block + 52);
    const auto current = GetLe32(block + 56);
    // Both indices address ring_, so anything outside -1 to kRing - 1 is refused.
    return head >= -1 && head < kRing && current >= -1 && current < kRing;
}

void GhostEffect::LoadOwnState(const std::uint8_t* block) {
    head_ = GetLe32(block + 52);
    current_ = GetLe32(block + 56);
    for (std::int32_t i = 0; i < kRing; ++i)
        ring_[static_cast<std::size_t>(i)] = {GetLeDouble(block + 60 + 16 * i),
                                              GetLeDouble(block + 68 + 16 * i)};
}

// ---- the game's four

namespace {

std::array<std::unique_ptr<ViewEffect>, 4>& Effects() {
    static std::array<std::unique_ptr<ViewEffect>, 4> effects;
    return effects;
}

} // namespace

ViewEffect& GameViewEffect(std::int32_t n) {
    auto& effects = Effects();
    // The four are made together, so testing the first is enough. After the destroy hook the next
    // call builds new ones, not yet attached.
    if (effects[0] == nullptr) {
        effects[0] = std::make_unique<GhostEffect>();
        effects[1] = std::make_unique<SwingEffect>();
        effects[2] = std::make_unique<ShakeEffect>();
        effects[3] = std::make_unique<FadeEffect>();
    }
    // The mask wraps any n into 0 to 3: 4 gives 0 and -1 gives 3.
    return *effects[static_cast<std::size_t>(n & 3)];
}

void ViewEffects_FillHooks(EffectHooks& hooks) {
    hooks.create = [](Game& game) {
        Effects() = {};
        for (std::int32_t n = 0; n < Game::kEffects; ++n)
            GameViewEffect(n).Attach(&game.Surface(), &TheGameView());
    };
    hooks.destroy = [] {
        // Releasing before the array is emptied lets an active fade unfreeze the view, which its
        // destructor does not do.
        for (auto& effect : Effects())
            if (effect != nullptr)
                effect->Release();
        Effects() = {};
    };
    hooks.start = [](std::int32_t n, const float* parameters) { GameViewEffect(n).Start(parameters); };
    // Release, not Stop, so that an effect that is not active does not touch the view.
    hooks.stop = [](std::int32_t n) { GameViewEffect(n).Release(); };
    hooks.beforeDraw = [](std::int32_t n) {
        return GameViewEffect(n).BeforeDraw(Velkgen::CDirectDrawWindow::BackSurface());
    };
    hooks.afterDraw = [](std::int32_t n) {
        return GameViewEffect(n).AfterDraw(Velkgen::CDirectDrawWindow::BackSurface());
    };
}
