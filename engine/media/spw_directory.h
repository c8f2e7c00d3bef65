// The zone directory of an animation bank ("SPWVELK "): the frame count, one face table per frame and
// one zone record per face, read through the bank's in-memory header so that every offset is checked
// against the bank's real size. The first game's animation layer, the built-in blitter and the second
// game's animations all read banks through it (docs/animation-format.md).
#pragma once

#include "engine/media/spr_format.h"

#include <cstddef>
#include <cstdint>

namespace Velkgen {

inline constexpr int kSpwFaceCount = 6;
inline constexpr std::size_t kSpwZoneHeadSize = 8;

// One face's zone record: {width, height: uint16; x, y: int16}, top-left at (-x, -y), and the pixel
// data that follows it.
struct SpwZoneRecord {
    const std::uint8_t* head = nullptr;
    const std::uint8_t* data = nullptr;
    int width = 0, height = 0, x = 0, y = 0;
};

enum class SpwLookup {
    Found,   // the record
    None,    // the frame has nothing on that face (offset 0)
    Outside, // the frame is not one of the bank's
    Bad,     // an offset leads outside the bank
};

class SpwDirectory {
public:
    // False when the bank is not an animation bank or is too short for its flags, palettes and frame
    // table; badOffset (when given) then gets the file offset the reading stopped at.
    bool Open(const SpwBankData* bank, std::size_t* badOffset = nullptr);

    std::uint32_t Flags() const { return flags_; }
    int FrameCount() const { return count_; }
    // The frame table, which the frame count's word and two more bytes precede.
    const std::uint8_t* Table() const { return table_; }
    const std::uint8_t* Begin() const { return begin_; }
    const std::uint8_t* End() const { return end_; }
    // The 512-byte block of 256 int16 entries, or null.
    const std::uint8_t* Palette512() const;
    // The 1024-byte block of 256 int32 entries (the colour in the low 16 bits), or null.
    const std::uint8_t* Palette1024() const;

    bool Holds(const std::uint8_t* p, std::size_t count) const {
        return p >= begin_ && p <= end_ && count <= static_cast<std::size_t>(end_ - p);
    }

    // The frame's record on the face. With Bad, badOffset (when given) gets the file offset of the field
    // whose value leads outside the bank.
    SpwLookup Face(int frame, int face, SpwZoneRecord& out, std::size_t* badOffset = nullptr) const;

    // The byte offset in the file (magic included) of a pointer into the bank.
    std::size_t FileOffset(const std::uint8_t* p) const {
        return static_cast<std::size_t>(p - begin_) + kSprBankHeaderSize;
    }

private:
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    const std::uint8_t* table_ = nullptr;
    std::uint32_t flags_ = 0;
    int count_ = 0;
};

} // namespace Velkgen
