// One sprite bank (".spr" file), drawn on an engine surface through the sprite library. The cursor, the
// icon bar, the view's overlay and every picture draw their banks through SprBank::Draw.
#pragma once

#include "engine/media/spr.h"
#include "game2/core/mb_string.h"

#include <cstdint>
#include <memory>

namespace Velkgen {
class CSurface;
}

class SprBank {
public:
    SprBank() = default;
    virtual ~SprBank();
    SprBank(const SprBank&) = delete;
    SprBank& operator=(const SprBank&) = delete;

    // Unloads, keeps the name, reads the bank through the file object into a buffer of the file's size
    // and loads it with Spr_Load; false for a null name, a file that does not open or a bank the library
    // refuses (the bank then stays empty).
    bool Load(const char* name);
    bool Load(const MbString& name) { return Load(name.GetText()); }
    virtual void Unload();
    bool IsLoaded() const { return data_ != nullptr; }
    // The sprite count, 0 when empty.
    std::int32_t GetCount() const;
    // Draws a sprite at x, y clipped to the surface, locking it for writing when asked: 0 when empty;
    // else the library's answer (0, or 5 when it cannot draw), or 0 after the unlock when it locked.
    // The sprite, drawn at (x, y) of the surface as the game's arrow, reaching past its edges: handed to the
    // display for the bars beside the picture.
    void KeepBeyondEdges(const Velkgen::CSurface& surface, std::int32_t x, std::int32_t y,
                         std::int32_t sprite) const;
    std::int32_t Draw(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y, std::int32_t sprite,
                      bool lock);
    // The sprite's width and height; 0 and 0 when empty.
    void GetSize(std::int32_t& width, std::int32_t& height, std::int32_t sprite) const;
    const MbString& GetName() const { return name_; }
    const Velkgen::SprBankData* GetData() const { return data_; }

private:
    // Warns when a sprite of the table lies outside the bank or its rows are damaged.
    void WarnSpriteOutside() const;

    std::unique_ptr<std::uint8_t[]> buffer_;
    Velkgen::SprBankData* data_ = nullptr;
    MbString name_;
    bool toldMissingSprite_ = false;
};

// The sprite library's destination record for a whole surface: its pixels, its pitch in bytes and the
// inclusive clip edges 0..width - 1 and 0..height - 1, in the surface's 16-bit layout.
Velkgen::SprDest SprDestOf(const Velkgen::CSurface& surface);
