// The two halves of a poem, carried as the inventory objects "POEME1" and "POEME2", dragged on a black
// screen until they join in one of three placements; leaving gives back the joined poem ("POEME3_1" to
// "POEME3_3") or the halves that are present. Each visit starts afresh from the object in hand.
#pragma once

#include "game2/puzzles/puzl_base.h"
#include "game2/scenes/spr_bank.h"

#include <array>
#include <cstdint>

// An inclusive window of offsets from a half's position and the label's message.
struct PoemLabel {
    std::int32_t dxLow, dxHigh, dyLow, dyHigh;
    std::int32_t message;
};
extern const std::array<PoemLabel, 6> kPoemLabels;

class PuzlPoem : public PuzlBase {
public:
    static constexpr std::int32_t kStateSize = 28;

    struct State {
        std::array<std::int32_t, 2> x{270, 320};
        std::array<std::int32_t, 2> y{240, 240};
        std::int32_t bottom = 0; // the half drawn first
        std::int32_t join = 0;   // 0 apart, 1-3 the placement
        std::array<bool, 2> present{true, true};
    };

    ~PuzlPoem() override;

    bool Enter(const std::uint8_t* block) override;
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;
    bool KeepsState() const override { return false; }
    std::int32_t GetStateSize() const override { return kStateSize; }
    void SaveState(std::uint8_t* destination) const override;
    void LoadState(const std::uint8_t* source) override;
    // 28 bytes with a bottom half 0-1, a join 0-3 and both positions on the screen.
    bool CheckState(const std::uint8_t* block, std::size_t length) const override;

    // ---- the rules, without drawing
    // The placement (1-3) that dx and dy fall in, 0 when none; snapped receives its dy.
    static std::int32_t JoinAt(std::int32_t dx, std::int32_t dy, std::int32_t* snapped);
    // Whether half 0 or 1 at (hx, hy) covers the point.
    static bool HalfHolds(std::int32_t half, std::int32_t hx, std::int32_t hy, std::int32_t x,
                          std::int32_t y);
    // The dragged half's clamped position.
    static void Clamp(std::int32_t half, std::int32_t& x, std::int32_t& y);
    // The first label holding the offsets from a half's position; -1 when none.
    static std::int32_t LabelAt(std::int32_t dx, std::int32_t dy);
    // The half under the point, -1 when none.
    std::int32_t HalfAt(std::int32_t x, std::int32_t y) const;

    const State& GetState() const { return state_; }
    std::int32_t GetDragged() const { return dragged_; }
    std::int32_t GetCursor() const { return cursor_; }
    std::int32_t GetCursorKind() const { return cursorKind_; }

private:
    void Frame(std::int32_t x, std::int32_t y);
    void ClearScreen();
    void DrawHalf(std::int32_t half);
    void DrawLabelAt(std::int32_t half, std::int32_t label);
    void PlaySound(const char* name);
    void UnloadAll();

    State state_;
    std::uint8_t previous_ = 1;
    std::uint8_t current_ = 1;
    std::uint8_t press_ = 0;
    std::int32_t cursorX_ = 0, cursorY_ = 0;
    std::int32_t dragged_ = -1;
    std::int32_t offsetX_ = 0, offsetY_ = 0;
    std::int32_t cursor_ = 0;
    std::int32_t cursorKind_ = 0;
    std::array<SprBank, 2> halves_;
};
