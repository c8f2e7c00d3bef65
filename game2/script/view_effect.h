// The four timed effects a script puts over the panoramic view: a lagging, wobbling ghost of the view, a
// slow roll of the horizon, a shaking camera, and a fade of the panorama toward black. Each is timed by
// the game clock and saved with the game while it runs.
#pragma once

#include "engine/3d/surface.h"
#include "game2/script/color_table.h"

#include <array>
#include <cstddef>
#include <cstdint>

class WarpView;
struct EffectHooks;

class ViewEffect {
public:
    static constexpr std::int32_t kParameters = 8;
    static constexpr std::int32_t kBaseSaveSize = 37;

    ViewEffect() = default;
    virtual ~ViewEffect() { active = false; }
    ViewEffect(const ViewEffect&) = delete;
    ViewEffect& operator=(const ViewEffect&) = delete;

    // The screen the game draws on (its size and format) and the view the effect changes.
    virtual void Attach(Velkgen::CSurface* display, WarpView* view);
    virtual void Release();
    // The parameters, each 1.0 when null.
    virtual void Start(const float* parameters);
    virtual bool BeforeDraw(Velkgen::CSurface& screen);
    virtual bool AfterDraw(Velkgen::CSurface& screen);
    virtual void Stop();
    virtual std::int32_t GetSaveSize() const { return kBaseSaveSize; }
    // Zero-filled to the size, then the elapsed time, the active flag and the parameters.
    virtual void SaveState(std::uint8_t* block) const;
    // False, nothing changed, for a block of another size or one whose fields are out of range.
    virtual bool LoadState(const std::uint8_t* block, std::size_t length);

    // Game-clock milliseconds since the start; 0 while not active.
    std::uint32_t Elapsed() const;
    bool IsActive() const { return active; }
    const std::array<float, kParameters>& Parameters() const { return parameters; }

protected:
    // The block's own checks, before anything is restored.
    virtual bool CheckState(const std::uint8_t*) const { return true; }
    virtual void LoadOwnState(const std::uint8_t*) {}

    WarpView* view = nullptr;
    Velkgen::CSurface* display = nullptr;
    std::uint32_t startTime = 0;
    bool active = false;
    std::array<float, kParameters> parameters{1, 1, 1, 1, 1, 1, 1, 1};
};

// Parameter 0 = N: every second the six faces lose 100 / N percent of their brightness.
class FadeEffect : public ViewEffect {
public:
    // One second's pass at most this many times at a frame: every channel is 0 by then.
    static constexpr std::int32_t kMaxPasses = 32;

    ~FadeEffect() override;
    void Release() override;
    void Start(const float* parameters) override;
    bool BeforeDraw(Velkgen::CSurface& screen) override;
    void Stop() override;
    std::int32_t GetSaveSize() const override { return 56; }

    // The percent of a fade of N: 100 / N rounded, kept within 1-100.
    static std::int32_t Percent(float n);
    const ColorTable& Table() const { return table_; }
    std::int32_t StepsApplied() const { return steps_; }

private:
    ColorTable table_;
    std::int32_t steps_ = 0;
};

// Parameter 0 = the duration in milliseconds (when above 1), parameter 1 = the amplitude.
class ShakeEffect : public ViewEffect {
public:
    bool BeforeDraw(Velkgen::CSurface& screen) override;
    bool AfterDraw(Velkgen::CSurface& screen) override;
    std::int32_t GetSaveSize() const override { return 56; }
    // A shake's random factor: (k + 10) x 0.05 for k = random mod 10, negated on an odd second random.
    static double RandomFactor();

private:
    double savedAlpha_ = 0, savedBeta_ = 0, savedGamma_ = 0, savedZoom_ = 1;
};

// Parameter 0 = the amplitude of the roll.
class SwingEffect : public ViewEffect {
public:
    static constexpr std::int32_t kTable = 80;
    static constexpr std::int32_t kStepMs = 166;

    void Attach(Velkgen::CSurface* display, WarpView* view) override;
    void Start(const float* parameters) override;
    bool BeforeDraw(Velkgen::CSurface& screen) override;
    std::int32_t GetSaveSize() const override { return 56; }
    void SaveState(std::uint8_t* block) const override;
    std::int32_t Phase() const { return phase_; }
    const std::array<float, kTable>& Table() const { return table_; }

protected:
    bool CheckState(const std::uint8_t* block) const override;
    void LoadOwnState(const std::uint8_t* block) override;

private:
    std::array<float, kTable> table_{};
    std::int32_t phase_ = 0;
};

// Parameter 0 = the zoom amplitude, parameter 1 = the roll amplitude.
class GhostEffect : public ViewEffect {
public:
    static constexpr std::int32_t kTable = 60;
    static constexpr std::int32_t kRing = 4;
    struct Angles {
        double alpha = 0, beta = 0;
    };

    ~GhostEffect() override;
    void Attach(Velkgen::CSurface* display, WarpView* view) override;
    void Start(const float* parameters) override;
    bool BeforeDraw(Velkgen::CSurface& screen) override;
    bool AfterDraw(Velkgen::CSurface& screen) override;
    void Stop() override;
    std::int32_t GetSaveSize() const override { return 124; }
    void SaveState(std::uint8_t* block) const override;

    std::int32_t Head() const { return head_; }
    std::int32_t Current() const { return current_; }
    const std::array<Angles, kRing>& Ring() const { return ring_; }
    const Velkgen::CSystemMemorySurface& Picture() const { return picture_; }
    // The two waves at t milliseconds: the roll (125 ms a step) and the zoom (66 ms a step).
    double RollWave(std::uint32_t t) const { return Wave(t, 125); }
    double ZoomWave(std::uint32_t t) const { return Wave(t, 66); }

protected:
    bool CheckState(const std::uint8_t* block) const override;
    void LoadOwnState(const std::uint8_t* block) override;

private:
    double Wave(std::uint32_t t, std::uint32_t step) const;

    std::array<float, kTable> table_{};
    Velkgen::CSystemMemorySurface picture_;
    std::array<Angles, kRing> ring_{};
    std::int32_t head_ = -1;
    std::int32_t current_ = -1;
};

// A zoom factor kept at 0.1 or more, so the field of view is never divided by 0 or less.
double EffectZoomFactor(double factor);

// The game's four effects, in the order the script numbers them from 1: ghost, swing, shake, fade.
ViewEffect& GameViewEffect(std::int32_t n);
// The game's effect hooks on them, over the game's view and back surface.
void ViewEffects_FillHooks(EffectHooks& hooks);
