// The game's eight puzzle slots, in the order the "puzzle" command numbers them less one: tribute,
// shields, patolli, skull rack, district map, blood picture, skull-rack picture, poem.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/puzzles/puzl_base.h"
#include "game2/puzzles/puzzle_host.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Game;
struct PuzzleHooks;

// The state block sizes and keeping of the eight slots.
struct PuzzleSlotInfo {
    const char* name; // its folder's name in "Data\Special", empty for the picture puzzles
    std::int32_t stateSize;
    bool keepsState;
};
inline constexpr std::array<PuzzleSlotInfo, 8> kPuzzleSlots = {{
    {"PuzlTrib", 220, true},
    {"PuzlBclr", 156, true},
    {"PuzlPato", 52, false},
    {"PuzlTzmp", 100, true},
    {"", 0, false},
    {"", 0, false},
    {"", 0, false},
    {"PuzlPoem", 28, false},
}};
static_assert(kPuzzleSlots[0].stateSize == 220 && kPuzzleSlots[1].stateSize == 156 &&
              kPuzzleSlots[2].stateSize == 52 && kPuzzleSlots[3].stateSize == 100 &&
              kPuzzleSlots[7].stateSize == 28);
// "Data\Special" joined with a puzzle's name.
MbString PuzzleFolder(const char* name);

// The eight puzzles, made in slot order and each initialised with the host, the display and 640 x 480.
void Puzzles_Create(PuzzleHost* host, Velkgen::CSurface* display);
void Puzzles_Destroy();
// The slot's puzzle; null outside 0-7 or before Puzzles_Create.
PuzlBase* Puzzles_Get(std::int32_t slot);
// Puts a puzzle in a slot (tests); the slot's previous puzzle is destroyed.
void Puzzles_Set(std::int32_t slot, std::unique_ptr<PuzlBase> puzzle);

// The game's host: its surface, cursor, inventory, user variables, texts, fonts, shading table, sound
// player, game clock, random numbers and scene jumps.
class GamePuzzleHost : public PuzzleHost {
public:
    explicit GamePuzzleHost(Game& game) : game_(game) {}
    Velkgen::CSurface* Screen() override;
    void SetCursor(std::int32_t kind, std::int32_t n) override;
    const char* SelectedObject() override;
    std::int32_t SelectedObjectId() override;
    void RemoveSelectedObject() override;
    std::int32_t GetVariable(const char* name) override;
    void SetVariable(const char* name, std::int32_t value) override;
    bool MessageText(std::int32_t n, MbString& text) override;
    BitmapFont& Font(std::int32_t n) override;
    ColorTable& Shading() override;
    void PlaySound(const char* path) override;
    bool IsSoundPlaying(const char* path) override;
    void PlayMusic(const char* name, bool loop, bool crossFade, bool remember, std::int32_t volume) override;
    void PlayAmbient(const char* name, bool lookup, std::int32_t volume) override;
    void ClearMusic(bool fade) override;
    std::uint32_t GameTime() override;
    std::uint32_t NextRandom() override;
    bool GotoScene(const char* path, std::int32_t view, float alpha, float beta) override;
    void AddObject(const char* name) override;
    void SlideOutIconBar() override;
    void MarkText(std::int32_t entry) override;

private:
    Game& game_;
    std::int32_t spare_ = 0;
};

// The game's puzzle hooks over the eight slots; create makes them with a GamePuzzleHost.
void Puzzles_FillHooks(PuzzleHooks& hooks);
