// What a puzzle reaches of the game: the screen, the cursor, the inventory's selection, the user
// variables by name, the message texts, the game fonts and shading table, sound and music, the game
// clock, the random numbers and the jump to another scene. The game's own adapter is in puzzle_slots.h;
// tests give a recording one.
#pragma once

#include "game2/core/mb_string.h"

#include <cstdint>

namespace Velkgen {
class CSurface;
}
class BitmapFont;
class ColorTable;

class PuzzleHost {
public:
    virtual ~PuzzleHost() = default;

    // The surface the puzzles draw on; null when there is none.
    virtual Velkgen::CSurface* Screen() = 0;
    // GameCursor::Set: kind 0 a cursor shape, 1 an inventory object.
    virtual void SetCursor(std::int32_t kind, std::int32_t n) = 0;
    // The name of the object in hand; null when none is selected.
    virtual const char* SelectedObject() = 0;
    // The object in hand's image in the cursor's object bank; -1 when none is selected.
    virtual std::int32_t SelectedObjectId() { return -1; }
    // Takes the object in hand out of its inventory slot and out of INVENT; nothing when none is selected.
    virtual void RemoveSelectedObject() {}
    // A user int variable by name (any case). A name the table lacks reads and writes a spare record
    // that no script variable sees.
    virtual std::int32_t GetVariable(const char* name) = 0;
    virtual void SetVariable(const char* name, std::int32_t value) = 0;
    // A message of "Nelom.msg"; false when it has none of that number.
    virtual bool MessageText(std::int32_t n, MbString& text) = 0;
    // Game font n, 1 to 6.
    virtual BitmapFont& Font(std::int32_t n) = 0;
    virtual ColorTable& Shading() = 0;
    virtual void PlaySound(const char* path) = 0;
    virtual bool IsSoundPlaying(const char* path) = 0;
    virtual void PlayMusic(const char* name, bool loop, bool crossFade, bool remember,
                           std::int32_t volume) = 0;
    virtual void PlayAmbient(const char* name, bool lookup, std::int32_t volume) = 0;
    virtual void ClearMusic(bool fade) = 0;
    // Milliseconds of the game clock.
    virtual std::uint32_t GameTime() = 0;
    virtual std::uint32_t NextRandom() = 0;
    // Game::GotoScene.
    virtual bool GotoScene(const char* path, std::int32_t view, float alpha, float beta) = 0;

    // An object added by name to the inventory and to INVENT.
    virtual void AddObject(const char*) {}
    // Slides the icon bar out when it is open.
    virtual void SlideOutIconBar() {}
    // Marks an entry of the collected texts ("Nelom.min").
    virtual void MarkText(std::int32_t) {}
};
