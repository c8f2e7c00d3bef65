/*
 * Loads a sprite bank into one buffer, checks it for damage and draws its sprites through the
 * sprite library. Load takes the size and path from the data file object, lets the library read
 * that path into the buffer, then runs WarnSpriteOutside, which reports the first fault it meets
 * but does not refuse the bank. data_ is a view into buffer_, and a null data_ is what marks the
 * bank as empty. SprDestOf turns a surface into the library's target record, which Draw builds
 * after taking its lock.
 */
#include "game2/scenes/spr_bank.h"

#include "engine/3d/surface.h"
#include "engine/media/spr_arrow.h"
#include "game2/core/data_file.h"
#include "platform/arrow_frame.h"
#include "plugins/blitter/bank_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

SprBank::~SprBank() {
    SprBank::Unload();
}

bool SprBank::Load(const char* name) {
    Unload();
    if (name == nullptr)
        return false;
    // The name has room for 255 characters, as the bank keeps it.
    name_ = MbString(name).LeftBytes(255);
    DataFile file;
    if (*name == '\0' || !DataFile_OpenNeeded(file, "sprite bank", name) ||
        !file.WithinLimit(platform::bounds::kGameSpriteBank))
        return false;
    const std::int32_t size = file.GetSize();
    MbString path;
    file.GetPath(path);
    // Closed here because Spr_Load is given the path and does its own reading.
    file.Close();
    if (size <= 0)
        return false;
    buffer_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!buffer_)
        return false;
    data_ = reinterpret_cast<Velkgen::SprBankData*>(buffer_.get());
    if (Velkgen::Spr_Load(path.GetText(), data_, static_cast<std::size_t>(size)) != Velkgen::kSprOk) {
        Unload();
        DataFile_WarnUnreadable("sprite bank", name);
        return false;
    }
    WarnSpriteOutside();
    return true;
}

void SprBank::WarnSpriteOutside() const {
    // A table that does not fit in the bank, or one of no sprite, leaves nothing to draw.
    Velkgen::Blitter::BankSpan span;
    if (Velkgen::Blitter::OpenBank(data_, Velkgen::kSprKindSprites, span)) {
        // Flags of no layout the blitter draws (a damaged header) would leave every sprite undrawn.
        if (Velkgen::Blitter::LayoutOf(span.flags) == Velkgen::Blitter::SpriteLayout::None) {
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%x", span.flags);
            DataFile_WarnDamaged("sprite bank", name_.GetText(),
                                 std::string("its flags ") + flags + " are of no sprites the game draws");
            return;
        }
        // After four bytes of flags and the palette, if there is one, comes the sprite count, then
        // one 4-byte offset per sprite.
        const std::uint8_t* table = span.begin + 4 + Velkgen::SprPaletteBytes(span.flags);
        // A negative count stands for a table that does not fit; the stored number is quoted only
        // when its own four bytes lie in the bank.
        if (Velkgen::Blitter::SpriteCount(span) < 0 && span.Holds(table, 4)) {
            DataFile_WarnDamaged("sprite bank", name_.GetText(),
                                 "its table of " + std::to_string(Velkgen::SprReadInt32(table)) +
                                     " sprites runs past its end");
            return;
        }
        const int sprites = Velkgen::Blitter::SpriteCount(span);
        if (sprites == 0) {
            DataFile_WarnDamaged("sprite bank", name_.GetText(), "its sprite count is 0");
            return;
        }
        // The sprites follow the table: the first of them begins where it ends, or a sprite is read from
        // another's bytes.
        std::int64_t first = INT64_MAX;
        // Offsets count from the end of the sprite count, so with 3 sprites the smallest must be
        // 12. The whole table is searched because the smallest need not stand first.
        for (int sprite = 0; sprite < sprites; ++sprite)
            first = std::min<std::int64_t>(first, Velkgen::SprReadInt32(table + 4 + 4 * sprite));
        if (first != 4 * std::int64_t{sprites}) {
            DataFile_WarnDamaged("sprite bank", name_.GetText(),
                                 "its first sprite begins at " + std::to_string(first) +
                                     ", where its table of " + std::to_string(sprites) + " sprites ends at " +
                                     std::to_string(4 * sprites));
            return;
        }
    }
    // A bank cut short keeps its table, and damaged control bytes still walk: the sprites past the cut
    // or the damage would draw unfinished, untold.
    const std::int32_t count = GetCount();
    for (std::int32_t sprite = 0; sprite < count; ++sprite) {
        std::int32_t size[2] = {0, 0};
        if (Velkgen::Spr_Gett(data_, sprite, size) == 0) {
            DataFile_WarnDamaged("sprite bank", name_.GetText(),
                                 "sprite " + std::to_string(sprite) + " of " + std::to_string(count) +
                                     " lies outside it");
            return;
        }
        if (!Velkgen::Blitter::SpriteIntact(data_, sprite)) {
            DataFile_WarnDamaged("sprite bank", name_.GetText(),
                                 "sprite " + std::to_string(sprite) + " of " + std::to_string(count) +
                                     " is damaged");
            return;
        }
    }
}

void SprBank::Unload() {
    // Cleared so that the next bank loaded can give its own warning about a missing sprite.
    toldMissingSprite_ = false;
    data_ = nullptr;
    buffer_.reset();
}

std::int32_t SprBank::GetCount() const {
    return data_ != nullptr ? Velkgen::Spr_GetNb(data_) : 0;
}

Velkgen::SprDest SprDestOf(const Velkgen::CSurface& surface) {
    Velkgen::SprDest dest;
    dest.pixels = surface.pixels;
    dest.pitch = static_cast<std::int32_t>(surface.RowStep());
    dest.clipTop = 0;
    dest.clipBottom = static_cast<std::int32_t>(surface.height) - 1;
    dest.clipLeft = 0;
    dest.clipRight = static_cast<std::int32_t>(surface.width) - 1;
    // 0x7E0 is a green mask of six bits, 5 to 10; a surface with any other green mask is treated
    // as RGB555.
    dest.format = surface.format.greenMask == 0x7E0 ? Velkgen::kSprRgb565 : Velkgen::kSprRgb555;
    return dest;
}

void SprBank::KeepBeyondEdges(const Velkgen::CSurface& surface, std::int32_t x, std::int32_t y,
                              std::int32_t sprite) const {
    platform::PictureRows arrow;
    int left = 0, top = 0;
    // A sprite the bank lacks is passed over silently here; Draw is the one that reports it.
    if (data_ != nullptr && sprite >= 0 && sprite < GetCount() &&
        Velkgen::Spr_DrawArrowBeyondEdges(data_, SprDestOf(surface), x, y, sprite,
                                          static_cast<int>(surface.width), static_cast<int>(surface.height),
                                          &arrow, &left, &top))
        platform::KeepArrowBeyondEdges(arrow, left, top);
}

std::int32_t SprBank::Draw(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y, std::int32_t sprite,
                           bool lock) {
    if (data_ == nullptr)
        return 0;
    // A bank of fewer sprites than its use asks for (another bank in its place) draws nothing there.
    if ((sprite < 0 || sprite >= GetCount()) && !toldMissingSprite_) {
        // One warning per loaded bank, however often the sprite is drawn. The call still goes on
        // to the library, whose answer decides what is returned when no lock was asked for.
        toldMissingSprite_ = true;
        DataFile_WarnDamaged("sprite bank", name_.GetText(),
                             "sprite " + std::to_string(sprite) + " is drawn, and it holds " +
                                 std::to_string(GetCount()));
    }
    // Without the lock flag the caller must already hold the surface, because the record copies
    // its pixel address as it stands now.
    if (!lock) {
        const Velkgen::SprDest dest = SprDestOf(surface);
        return Velkgen::Spr_Aff(data_, &dest, x, y, sprite);
    }
    Velkgen::SurfaceLock hold(surface, Velkgen::kSurfaceLockWrite);
    // Built after the lock, so that the pixel address and pitch are those of the locked surface.
    const Velkgen::SprDest dest = SprDestOf(surface);
    Velkgen::Spr_Aff(data_, &dest, x, y, sprite);
    hold.Unlock();
    return 0;
}

void SprBank::GetSize(std::int32_t& width, std::int32_t& height, std::int32_t sprite) const {
    width = height = 0;
    if (data_ == nullptr)
        return;
    // Zeroed because the library's answer is not looked at: where it writes nothing, the size
    // stays 0 x 0.
    std::int32_t size[2] = {0, 0};
    Velkgen::Spr_Gett(data_, sprite, size);
    width = size[0];
    height = size[1];
}
