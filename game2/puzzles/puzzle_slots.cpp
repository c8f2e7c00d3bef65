/*
 * Owns the eight puzzles and connects them to the rest of the game. Puzzles_FillHooks installs the
 * calls by which the game creates, enters, runs, saves and leaves a puzzle by slot number, and
 * each of them looks the slot up again through Puzzles_Get. In the other direction, a puzzle
 * reaches the screen, sounds, inventory and variables through the one GamePuzzleHost given to it
 * at creation. The puzzles are handed that host as a plain pointer, so it has to outlive them.
 */
#include "game2/puzzles/puzzle_slots.h"

#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/game_time.h"
#include "game2/core/text_table.h"
#include "game2/puzzles/picture_puzzles.h"
#include "game2/puzzles/puzl_bclr.h"
#include "game2/puzzles/puzl_pato.h"
#include "game2/puzzles/puzl_poem.h"
#include "game2/puzzles/puzl_trib.h"
#include "game2/puzzles/puzl_tzmp.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"

#include <algorithm>
#include <cstring>

MbString PuzzleFolder(const char* name) {
    return FolderSpecial.JoinPath(name);
}

namespace {

// These numbers have to agree with the order of kPuzzleSlots in the header: slot 3, for example,
// is PuzlTzmp with its 100-byte block.
constexpr std::int32_t kTributeSlot = 0;
constexpr std::int32_t kShieldsSlot = 1;
constexpr std::int32_t kDistrictMapSlot = 4;
constexpr std::int32_t kBloodSlot = 5;
constexpr std::int32_t kTzompantSlot = 6;
constexpr std::int32_t kPatolliSlot = 2;
constexpr std::int32_t kSkullRackSlot = 3;
constexpr std::int32_t kPoemSlot = 7;

std::array<std::unique_ptr<PuzlBase>, 8>& Slots() {
    // Built at the first call with eight null pointers, so a lookup before Puzzles_Create finds an
    // empty slot and not an unbuilt array.
    static std::array<std::unique_ptr<PuzlBase>, 8> slots;
    return slots;
}

std::unique_ptr<GamePuzzleHost>& GameHost() {
    static std::unique_ptr<GamePuzzleHost> host;
    return host;
}

std::unique_ptr<PuzlBase> MakePuzzle(std::int32_t slot) {
    switch (slot) {
    case kTributeSlot:
        return std::make_unique<PuzlTrib>();
    case kShieldsSlot:
        return std::make_unique<PuzlBclr>();
    case kDistrictMapSlot:
        return std::make_unique<DistrictMap>();
    case kBloodSlot:
        return std::make_unique<BloodPicture>();
    case kTzompantSlot:
        return std::make_unique<TzompantPuzzle>();
    case kPatolliSlot:
        return std::make_unique<PuzlPato>();
    case kSkullRackSlot:
        return std::make_unique<PuzlTzmp>();
    case kPoemSlot:
        return std::make_unique<PuzlPoem>();
    default:
        // Puzzles_Create calls Init on the result without a test, so each slot below
        // Game::kPuzzles needs a case above.
        return nullptr;
    }
}

} // namespace

// ---- the slots

void Puzzles_Create(PuzzleHost* host, Velkgen::CSurface* display) {
    // Game::kPuzzles may not exceed 8, the size of the slot array. Calling this again replaces
    // each puzzle, and the assignment destroys the old one.
    for (std::int32_t slot = 0; slot < Game::kPuzzles; ++slot) {
        auto& puzzle = Slots()[static_cast<std::size_t>(slot)];
        puzzle = MakePuzzle(slot);
        puzzle->Init(host, display, 640, 480);
    }
}

void Puzzles_Destroy() {
    for (auto& puzzle : Slots())
        puzzle.reset();
}

PuzlBase* Puzzles_Get(std::int32_t slot) {
    return slot >= 0 && slot < Game::kPuzzles ? Slots()[static_cast<std::size_t>(slot)].get() : nullptr;
}

void Puzzles_Set(std::int32_t slot, std::unique_ptr<PuzlBase> puzzle) {
    // The new puzzle is not initialised here, so the caller has to Init it. For a slot out of
    // range the puzzle passed in is destroyed on return.
    if (slot >= 0 && slot < Game::kPuzzles)
        Slots()[static_cast<std::size_t>(slot)] = std::move(puzzle);
}

// ---- the game's host

Velkgen::CSurface* GamePuzzleHost::Screen() {
    // The display is tested first because Surface() returns a reference and could not express a
    // missing one.
    return game_.display != nullptr ? &game_.Surface() : nullptr;
}

void GamePuzzleHost::SetCursor(std::int32_t kind, std::int32_t n) {
    game_.cursor.Set(kind, n);
}

const char* GamePuzzleHost::SelectedObject() {
    const Inventory& inventory = GameInventory();
    return inventory.GetName(inventory.GetSelected());
}

std::int32_t GamePuzzleHost::SelectedObjectId() {
    const Inventory& inventory = GameInventory();
    return inventory.GetObjectId(inventory.GetSelected());
}

void GamePuzzleHost::RemoveSelectedObject() {
    Inventory& inventory = GameInventory();
    if (inventory.GetSelected() >= 0)
        inventory.RemoveObject(inventory.GetSelected(), true);
}

std::int32_t GamePuzzleHost::GetVariable(const char* name) {
    const std::int32_t index = UserIntVars().Find(name);
    // All unknown names share one spare value: after 5 is written to one of them, reading a
    // different unknown name also gives 5.
    return index >= 0 ? UserIntVars().GetValue(index) : spare_;
}

void GamePuzzleHost::SetVariable(const char* name, std::int32_t value) {
    const std::int32_t index = UserIntVars().Find(name);
    if (index >= 0)
        UserIntVars().SetValue(index, value);
    else
        spare_ = value;
}

bool GamePuzzleHost::MessageText(std::int32_t n, MbString& text) {
    return MessageTable.GetText(n, text);
}

BitmapFont& GamePuzzleHost::Font(std::int32_t n) {
    // Font numbers start at 1 and the array at 0. A number out of range takes the nearest font, so
    // 0 gives font 1 and 9 gives font 6.
    return GameFonts[std::clamp(n, 1, 6) - 1];
}

ColorTable& GamePuzzleHost::Shading() {
    return GameColorTable();
}

void GamePuzzleHost::PlaySound(const char* path) {
    // Without a sound player the request is dropped, so puzzles need no test of their own.
    if (SoundPlayer* player = TheSoundPlayer())
        player->PlaySound(path, 0, 0, 0, 0);
}

bool GamePuzzleHost::IsSoundPlaying(const char* path) {
    SoundPlayer* player = TheSoundPlayer();
    // With no player this is false, so a puzzle that waits for a sound to end, as the skull rack
    // does with its closing sound, is not held up.
    return player != nullptr && player->IsSoundPlaying(path);
}

void GamePuzzleHost::PlayMusic(const char* name, bool loop, bool crossFade, bool remember,
                               std::int32_t volume) {
    if (SoundPlayer* player = TheSoundPlayer())
        player->PlayMusic(name, loop, crossFade, remember, volume);
}

void GamePuzzleHost::PlayAmbient(const char* name, bool lookup, std::int32_t volume) {
    if (SoundPlayer* player = TheSoundPlayer())
        player->PlayAmbient(name, lookup, volume);
}

void GamePuzzleHost::ClearMusic(bool fade) {
    if (SoundPlayer* player = TheSoundPlayer())
        player->ClearMusic(fade);
}

std::uint32_t GamePuzzleHost::GameTime() {
    // The skull rack times its falls and its closing delay by this clock, taking differences of
    // unsigned values.
    return GameClock.GetElapsedTime();
}

std::uint32_t GamePuzzleHost::NextRandom() {
    // The leading :: selects the global function; without it the method would call itself without
    // end.
    return ::NextRandom();
}

bool GamePuzzleHost::GotoScene(const char* path, std::int32_t view, float alpha, float beta) {
    return game_.GotoScene(path, view, alpha, beta);
}

void GamePuzzleHost::AddObject(const char* name) {
    GameInventory().AddObject(name, true);
}

void GamePuzzleHost::SlideOutIconBar() {
    if (GameIconBar().IsOpen())
        GameIconBar().SlideOut();
}

void GamePuzzleHost::MarkText(std::int32_t entry) {
    MinTable.Mark(entry);
}

// ---- the game's hooks

void Puzzles_FillHooks(PuzzleHooks& hooks) {
    hooks.create = [](Game& game) {
        // The host is made first because Puzzles_Create hands its address to every puzzle. With no
        // display the puzzles are given a null surface.
        GameHost() = std::make_unique<GamePuzzleHost>(game);
        Puzzles_Create(GameHost().get(), game.display != nullptr ? &game.Surface() : nullptr);
    };
    hooks.destroy = [] {
        // Puzzles go before the host, since their destructors run here and they still hold its
        // address.
        Puzzles_Destroy();
        GameHost().reset();
    };
    hooks.exists = [](std::int32_t slot) { return Puzzles_Get(slot) != nullptr; };
    hooks.enter = [](std::int32_t slot, const std::vector<std::uint8_t>* block) {
        if (PuzlBase* puzzle = Puzzles_Get(slot))
            puzzle->Enter(block != nullptr && !block->empty() ? block->data() : nullptr);
    };
    hooks.run = [](std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t buttons) {
        PuzlBase* puzzle = Puzzles_Get(slot);
        // An empty slot gives false, the same answer a puzzle gives when it is finished or left.
        return puzzle != nullptr && puzzle->Run(x, y, buttons);
    };
    hooks.keepsState = [](std::int32_t slot) {
        PuzlBase* puzzle = Puzzles_Get(slot);
        return puzzle != nullptr && puzzle->KeepsState();
    };
    hooks.stateSize = [](std::int32_t slot) {
        PuzlBase* puzzle = Puzzles_Get(slot);
        return puzzle != nullptr ? puzzle->GetStateSize() : 0;
    };
    hooks.saveState = [](std::int32_t slot, std::vector<std::uint8_t>& block) {
        PuzlBase* puzzle = Puzzles_Get(slot);
        if (puzzle == nullptr)
            return;
        // The block is sized and zeroed before the puzzle writes, because SaveState is given no
        // length. A puzzle of size 0 leaves it empty and is not asked to write; an empty slot
        // leaves the caller's block unchanged.
        block.assign(static_cast<std::size_t>(puzzle->GetStateSize()), 0);
        if (!block.empty())
            puzzle->SaveState(block.data());
    };
    hooks.leave = [](std::int32_t slot) {
        if (PuzlBase* puzzle = Puzzles_Get(slot))
            puzzle->Leave();
    };
    hooks.checkState = [](std::int32_t slot, const std::uint8_t* block, std::size_t length) {
        PuzlBase* puzzle = Puzzles_Get(slot);
        // An empty slot accepts no block, whatever its length.
        return puzzle != nullptr && puzzle->CheckState(block, length);
    };
}
