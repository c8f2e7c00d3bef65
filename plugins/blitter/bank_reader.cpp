/*
 * Turns the raw bytes of a sprite bank into checked records, rows and runs. FindSprite opens the
 * bank, checks the sprite's entry in the offset table and fills a SpriteRecord. The flags in that
 * record decide, through LayoutOf, whether its body is read run by run with a RowReader or as
 * fixed-size pixels with PlainRow. SpriteIntact goes the same way without drawing. A RowReader
 * yields runs only after Open has succeeded for a row.
 */
#include "plugins/blitter/bank_reader.h"

namespace Velkgen::Blitter {

bool OpenBank(const SprBankData* bank, std::uint32_t kind, BankSpan& span) {
    if (bank == nullptr || SprBank_Kind(bank) != kind)
        return false;
    // The span is filled before the checks are done, so after a false return its contents must not
    // be used.
    span.begin = SprBank_Bytes(bank);
    span.end = span.begin + SprBank_Size(bank);
    if (!span.Holds(span.begin, 4))
        return false;
    span.flags = static_cast<std::uint32_t>(SprReadInt32(span.begin));
    return span.Holds(span.begin, 4 + SprPaletteBytes(span.flags));
}

int SpriteCount(const BankSpan& bank) {
    const std::uint8_t* count = bank.begin + 4 + SprPaletteBytes(bank.flags);
    if (!bank.Holds(count, 4))
        return -1;
    // A bank lays out its flags word, the palettes, this count, then one 4-byte offset per sprite:
    // a count of 3 needs 12 more bytes after it.
    const std::int32_t n = SprReadInt32(count);
    if (n < 0 || !bank.Holds(count + 4, static_cast<std::size_t>(n) * 4))
        return -1;
    return n;
}

bool FindSprite(const SprBankData* bank, int sprite, SpriteRecord& record) {
    if (!OpenBank(bank, kSprKindSprites, record.bank))
        return false;
    // A count of -1 needs no test of its own, as no sprite number from 0 up is below it.
    const int count = SpriteCount(record.bank);
    if (sprite < 0 || sprite >= count)
        return false;
    const std::uint8_t* table = record.bank.begin + 4 + SprPaletteBytes(record.bank.flags) + 4;
    // Offsets count from the start of the table, so with 3 sprites the smallest one accepted is
    // 12.
    const std::int32_t offset = SprReadInt32(table + 4 * sprite);
    // The sprites follow the table: an offset into the table itself is no sprite's.
    if (offset < 4 * count || offset > record.bank.end - table)
        return false;
    const std::uint8_t* p = table + offset;
    const bool hotSpot = (record.bank.flags & kSprHotSpot) != 0;
    // The header is four 16-bit values, 8 bytes, with 4 bytes of hot spot in front when the flag
    // is set. Without it the record's hot spot keeps the value it came in with.
    if (!record.bank.Holds(p, hotSpot ? 12 : 8))
        return false;
    if (hotSpot) {
        record.hotX = SprReadInt16(p);
        record.hotY = SprReadInt16(p + 2);
        p += 4;
    }
    record.header = p;
    record.width = SprReadInt16(p);
    record.height = SprReadInt16(p + 2);
    record.xOffset = SprReadInt16(p + 4);
    record.yOffset = SprReadInt16(p + 6);
    record.body = p + 8;
    return true;
}

SpriteLayout LayoutOf(std::uint32_t flags) {
    if (flags & kSprShadowWithoutLevel)
        return SpriteLayout::None;
    switch (flags & (kSprAlpha | kSprRunLength)) {
    case kSprAlpha | kSprRunLength:
        return SpriteLayout::RunLengthAlpha;
    case kSprRunLength:
        return SpriteLayout::RunLengthOpaque;
    case kSprAlpha:
        return SpriteLayout::PlainAlpha;
    default:
        return SpriteLayout::None;
    }
}

bool RowReader::Open(const SpriteRecord& sprite, int row) {
    bank_ = sprite.bank;
    colours_ = controls_ = bank_.end; // nothing to read until the row is found
    bad_ = false;
    alpha_ = (sprite.bank.flags & kSprAlpha) != 0;
    previous_ = alpha_ ? kSprRunRowEdge : kSprOpaqueRowEdge;
    // Offsets are checked before any pointer is formed from them.
    const auto room = static_cast<std::size_t>(bank_.end - sprite.body);
    const std::size_t table = 4 * static_cast<std::size_t>(sprite.height);
    if (row < 0 || row >= sprite.height || table > room)
        return false;
    const std::uint8_t* entry = sprite.body + 4 * static_cast<std::size_t>(row);
    const std::uint8_t* pixels = sprite.body + table;
    const std::int32_t start = SprReadInt32(entry);
    if (start < 0 || start > bank_.end - pixels)
        return false;
    const std::uint8_t* record = pixels + start;
    if (!bank_.Holds(record, 4))
        return false;
    // A row's record starts with the distance from itself to its control bytes, and the colour
    // words fill the gap. The distance includes its own 4 bytes: 24 leaves 20 bytes, or 10 colour
    // words.
    const std::int32_t distance = SprReadInt32(record);
    if (distance < 4 || distance > bank_.end - record)
        return false;
    colours_ = record + 4;
    controls_ = record + distance;
    return true;
}

const std::uint8_t* PlainRow(const SpriteRecord& sprite, int row) {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(sprite.width);
    if (!sprite.bank.Holds(sprite.body, 0))
        return nullptr;
    const std::size_t room = static_cast<std::size_t>(sprite.bank.end - sprite.body);
    // Rows are packed without a row table, 3 bytes a pixel. At width 10, row 2 starts at byte 60
    // and needs 90 bytes in all.
    if (rowBytes * (static_cast<std::size_t>(row) + 1) > room)
        return nullptr;
    return sprite.body + rowBytes * static_cast<std::size_t>(row);
}

bool SpriteIntact(const SprBankData* bank, int sprite) {
    SpriteRecord record;
    if (!FindSprite(bank, sprite, record) || record.width < 0 || record.height < 0)
        return false;
    switch (LayoutOf(record.bank.flags)) {
    case SpriteLayout::None:
        return true;
    case SpriteLayout::PlainAlpha:
        // Plain rows follow one another, so when the last one fits, those before it do too.
        return record.height == 0 || PlainRow(record, record.height - 1) != nullptr;
    default:
        break;
    }
    for (int row = 0; row < record.height; ++row) {
        RowReader reader;
        if (!reader.Open(record, row))
            return false;
        int pixels = 0;
        for (Run run; reader.Next(run);) {
            pixels += run.length;
            // A row may code fewer pixels than the width, but not more.
            if (pixels > record.width)
                return false;
        }
        if (reader.Bad())
            return false;
    }
    return true;
}

} // namespace Velkgen::Blitter
