// The base of the second game's eight puzzles: a full-screen picture that the game opens as mode 18, runs
// every frame with the cursor and the held buttons (bit 0 left, 1 middle, 2 right) until Run answers
// false, then closes. Between two visits the game keeps the puzzle's state block, and every save holds
// the eight blocks; the puzzle says how large its block is and writes and reads it field by field.
#pragma once

#include "game2/puzzles/puzzle_host.h"
#include "game2/scenes/picture.h"

#include <cstddef>
#include <cstdint>

// The cursors the puzzles show (SetCursor): the arrow, the hand over what can be taken, the way out at the
// picture's edge, and none (the game cursor's shape 18 shows nothing).
inline constexpr std::int32_t kCursorArrow = 0;
inline constexpr std::int32_t kCursorHand = 10;
inline constexpr std::int32_t kCursorLeave = 15;
inline constexpr std::int32_t kCursorNone = 18;
// A finished puzzle stays open while its end sound plays and this long after it ended.
inline constexpr std::uint32_t kCloseDelayMs = 2000;

class PuzlBase : public Picture {
public:
    PuzlBase() = default;
    ~PuzlBase() override = default;

    // Keeps the host and the display, then an empty picture of the size in the display's pixel layout
    // (5:6:5 for the named format 138, else 5:5:5).
    bool Init(PuzzleHost* host, Velkgen::CSurface* display, std::int32_t width, std::int32_t height);

    // Opens the puzzle with its kept block, or null on a first visit; the game does not use the result.
    virtual bool Enter(const std::uint8_t* block);
    // One frame; false closes the puzzle. The base stays open while it has a display.
    virtual bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons);
    virtual void Leave() {}
    // Whether the game keeps the block between visits.
    virtual bool KeepsState() const { return true; }
    virtual std::int32_t GetStateSize() const = 0;
    // GetStateSize bytes into the destination.
    virtual void SaveState(std::uint8_t* destination) const = 0;
    virtual void LoadState(const std::uint8_t* source) = 0;
    // Whether a block from a save file may be loaded: a pure check, nothing changes. The base takes
    // blocks of the state size only, so a stateless puzzle takes none but the empty one.
    virtual bool CheckState(const std::uint8_t* block, std::size_t length) const;

    // Drawing, nothing without a display: the picture with its overlays; sprite n of a bank locking the
    // surface around it, or on a surface the caller holds locked.
    void DrawBackground();
    void DrawSprite(SprBank& bank, std::int32_t x, std::int32_t y, std::int32_t n);
    void DrawSpriteNoLock(SprBank& bank, std::int32_t x, std::int32_t y, std::int32_t n);
    // Cursor n, or object n (kind 1); nothing without a host.
    void SetCursor(std::int32_t n);
    void SetObjectCursor(std::int32_t kind, std::int32_t n);
    // A user variable by name; a name the table lacks reaches the spare record.
    std::int32_t GetVariable(const char* name) const;
    void SetVariable(const char* name, std::int32_t value);
    // The first line of message n in game font 1, white, on a darkened box w + 10 wide and a line high,
    // whose left edge is centreX less half the text's width and 5, and whose top is y (above: y less the
    // line height); nothing when the message is missing.
    void DrawLabel(std::int32_t message, std::int32_t centreX, std::int32_t y, bool above);
    // The label's line height and text width, 0 when the message is missing.
    bool MeasureLabel(std::int32_t message, MbString& text, std::int32_t& width, std::int32_t& height) const;

    PuzzleHost* GetHost() const { return host_; }
    Velkgen::CSurface* GetDisplay() const { return display_; }

private:
    Velkgen::CSurface* display_ = nullptr;
    PuzzleHost* host_ = nullptr;
};

// A puzzle that keeps no state: 0 bytes, nothing saved or loaded.
class StatelessPuzzle : public PuzlBase {
public:
    bool KeepsState() const override { return false; }
    std::int32_t GetStateSize() const override { return 0; }
    void SaveState(std::uint8_t*) const override {}
    void LoadState(const std::uint8_t*) override {}
};
