/*
 * Set records which sprite is wanted, and Draw paints it from one of three sprite banks while
 * noting what it really drew. Just before painting, Draw hands the still clean pixels and the
 * arrow's box to the platform layer, so a picture without the arrow is kept. Load must come before
 * Draw for anything to appear.
 */
#include "game2/core/game_cursor.h"

#include "engine/media/spr_arrow.h"
#include "platform/arrow_frame.h"

bool GameCursor::Load(const MbString& folder) {
    bool all = cursors_.Load(folder.JoinPath("CURSOR.SPR"));
    // The load stands left of "&& all" so that an earlier failure does not skip it.
    all = objects_.Load(folder.JoinPath("OBJECT.SPR")) && all;
    all = darkObjects_.Load(folder.JoinPath("OBJDARK.SPR")) && all;
    return all;
}

void GameCursor::Unload() {
    cursors_.Unload();
    objects_.Unload();
    darkObjects_.Unload();
}

void GameCursor::Set(std::int32_t kind, std::int32_t n) {
    if (kind == ObjectKind || kind == DarkObjectKind) {
        kind_ = kind;
        index_ = n;
        return;
    }
    kind_ = CursorKind;
    // Shape 18 passes and shows nothing; 19 or -1 becomes shape 0.
    index_ = n >= 0 && n < kShapes ? n : 0;
}

SprBank& GameCursor::Bank(std::int32_t kind) {
    if (kind == ObjectKind)
        return objects_;
    if (kind == DarkObjectKind)
        return darkObjects_;
    return cursors_;
}

std::int32_t GameCursor::Draw(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y, bool lock) {
    drawnKind_ = kind_;
    drawnIndex_ = index_;
    if (kind_ == CursorKind && index_ == kNoShape)
        return 0;
    SprBank& bank = Bank(kind_);
    // Only the drawn index falls back to 0; the requested one stays as Set left it.
    if (drawnIndex_ >= bank.GetCount() || drawnIndex_ < 0)
        drawnIndex_ = 0;
    // A bank that did not load draws nothing, and the surface is left unlocked.
    if (!bank.IsLoaded())
        return 0;
    bank.KeepBeyondEdges(surface, x, y, drawnIndex_);
    const platform::PictureBox reach = Velkgen::Spr_ArrowReach(bank.GetData(), x, y, drawnIndex_);
    if (!lock) {
        KeepPictureUnder(surface, reach);
        return bank.Draw(surface, x, y, drawnIndex_, false);
    }
    // One lock spans both steps, since the copy reads the pixels that the sprite then overwrites.
    Velkgen::SurfaceLock hold(surface, Velkgen::kSurfaceLockWrite);
    KeepPictureUnder(surface, reach);
    bank.Draw(surface, x, y, drawnIndex_, false);
    hold.Unlock();
    return 0;
}

// The picture without the arrow, for the desktop to show while the window lacks the focus.
void GameCursor::KeepPictureUnder(const Velkgen::CSurface& surface, const platform::PictureBox& arrowBox) {
    platform::PictureRows rows;
    rows.pixels = static_cast<const std::uint8_t*>(surface.pixels);
    rows.rowBytes = surface.RowStep();
    rows.width = static_cast<int>(surface.width);
    rows.height = static_cast<int>(surface.height);
    rows.pixelBytes = static_cast<int>(surface.BytesPerPixel());
    platform::KeepPictureWithoutArrow(rows, arrowBox);
}
