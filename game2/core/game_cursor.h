// The game's mouse cursor: a sprite drawn by the game once per frame, one of 19 cursor shapes or an
// inventory object in its normal or dark look.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/scenes/spr_bank.h"
#include "platform/arrow_frame.h"

#include <cstdint>

class GameCursor {
public:
    enum : std::int32_t { CursorKind = 0, ObjectKind = 1, DarkObjectKind = 2 };
    static constexpr std::int32_t kShapes = 19;
    static constexpr std::int32_t kNoShape = 18; // shows nothing

    // "CURSOR.SPR", "OBJECT.SPR" and "OBJDARK.SPR" from the folder; all three are tried, true when all
    // three loaded.
    bool Load(const MbString& folder);
    void Unload();
    // Kinds 1 and 2 take n unchecked; any other kind asks for cursor n, or cursor 0 outside 0-18.
    void Set(std::int32_t kind, std::int32_t n);
    // Draws what was asked at x, y (an index past the bank's count draws its sprite 0).
    std::int32_t Draw(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y, bool lock);

    std::int32_t GetKind() const { return kind_; }
    std::int32_t GetIndex() const { return index_; }
    std::int32_t GetDrawnKind() const { return drawnKind_; }
    std::int32_t GetDrawnIndex() const { return drawnIndex_; }
    SprBank& Bank(std::int32_t kind);

private:
    static void KeepPictureUnder(const Velkgen::CSurface& surface, const platform::PictureBox& arrowBox);

    SprBank cursors_;
    SprBank objects_;
    SprBank darkObjects_;
    std::int32_t kind_ = 0;
    std::int32_t index_ = 0;
    std::int32_t drawnKind_ = 0;
    std::int32_t drawnIndex_ = 0;
};
