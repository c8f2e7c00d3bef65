/*
 * Checks the frame table of an animation bank once, then finds the record of a frame and face on
 * demand by following two levels of offsets. Open must succeed before Face can find anything; both
 * test each range with Holds before reading it. Nothing is copied: the pointers handed out lead
 * into the bank's buffer, which must outlive them.
 */
#include "engine/media/spw_directory.h"

namespace Velkgen {

bool SpwDirectory::Open(const SpwBankData* bank, std::size_t* badOffset) {
    *this = SpwDirectory();
    // Refused before begin_ is set, so there is no position to report and badOffset keeps its
    // value.
    if (bank == nullptr || SprBank_Kind(bank) != kSprKindAnimations)
        return false;
    begin_ = SprBank_Bytes(bank);
    end_ = begin_ + SprBank_Size(bank);
    auto fail = [&](const std::uint8_t* at) {
        if (badOffset != nullptr)
            *badOffset = FileOffset(at);
        return false;
    };
    if (!Holds(begin_, 4))
        return fail(begin_);
    flags_ = static_cast<std::uint32_t>(SprReadInt32(begin_));
    const std::uint8_t* directory = begin_ + 4;
    // The four bytes beyond the palettes are the frame count's word and the two bytes after it.
    if (!Holds(directory, SprPaletteBytes(flags_) + 4))
        return fail(directory);
    directory += SprPaletteBytes(flags_);
    const int count = SprReadInt16(directory);
    table_ = directory + 4;
    if (count < 0 || !Holds(table_, 4 * static_cast<std::size_t>(count)))
        return fail(directory);
    // Set last, so after a failed Open the count is still 0 and Face answers Outside for every
    // frame.
    count_ = count;
    return true;
}

const std::uint8_t* SpwDirectory::Palette512() const {
    return (flags_ & kSprPalette512) ? begin_ + 4 : nullptr;
}

const std::uint8_t* SpwDirectory::Palette1024() const {
    // With both palettes present this block starts 516 bytes into the bank: 4 for the flags and
    // 512 for the first palette.
    return (flags_ & kSprPalette1024) ? begin_ + 4 + ((flags_ & kSprPalette512) ? kSprPalette512Bytes : 0)
                                      : nullptr;
}

SpwLookup SpwDirectory::Face(int frame, int face, SpwZoneRecord& out, std::size_t* badOffset) const {
    out = SpwZoneRecord();
    if (table_ == nullptr || frame < 0 || frame >= count_ || face < 0 || face >= kSpwFaceCount)
        return SpwLookup::Outside;
    auto bad = [&](const std::uint8_t* field) {
        if (badOffset != nullptr)
            *badOffset = FileOffset(field);
        return SpwLookup::Bad;
    };
    const std::uint8_t* entry = table_ + 4 * static_cast<std::size_t>(frame);
    // Frame offsets count from the start of the table, not of the bank. With 10 frames the
    // smallest valid one is 40, and the same test turns away negative values. The upper bound is
    // tested before the pointer is formed.
    const std::int32_t offset = SprReadInt32(entry);
    // The frames' records follow the table: an offset into the table itself is no frame's.
    if (offset < 4 * count_ || offset > end_ - table_ || !Holds(table_ + offset, 4 * kSpwFaceCount))
        return bad(entry);
    const std::uint8_t* faces = table_ + offset;
    const std::uint8_t* faceEntry = faces + 4 * face;
    const std::int32_t faceOffset = SprReadInt32(faceEntry);
    if (faceOffset == 0)
        return SpwLookup::None;
    // Face offsets count from the frame's own face table, not from the frame table.
    if (faceOffset < 0 || faceOffset > end_ - faces || !Holds(faces + faceOffset, kSpwZoneHeadSize))
        return bad(faceEntry);
    const std::uint8_t* head = faces + faceOffset;
    out.head = head;
    out.width = SprReadWord(head);
    out.height = SprReadWord(head + 2);
    out.x = SprReadInt16(head + 4);
    out.y = SprReadInt16(head + 6);
    // Only the eight-byte head has been checked. The data may start right at End(), so a reader
    // has to test its length with Holds.
    out.data = head + kSpwZoneHeadSize;
    return SpwLookup::Found;
}

} // namespace Velkgen
