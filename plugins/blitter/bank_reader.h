// Reading sprite and animation banks with every offset checked against the bank's size: banks are data
// files, and a bad one draws nothing rather than reading outside its buffer.
#pragma once

#include "engine/media/spr_format.h"

#include <cstdint>

namespace Velkgen::Blitter {

// The bytes of a bank, [begin, end).
struct BankSpan {
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
    std::uint32_t flags = 0;

    // True when count bytes from p lie inside the bank.
    bool Holds(const std::uint8_t* p, std::size_t count) const {
        return p >= begin && p <= end && count <= static_cast<std::size_t>(end - p);
    }
};

// The bank's bytes when it is of that kind and holds at least its flags word and palettes.
bool OpenBank(const SprBankData* bank, std::uint32_t kind, BankSpan& span);

// One sprite of a sprite bank.
struct SpriteRecord {
    BankSpan bank;
    const std::uint8_t* header = nullptr; // width, height, x offset, y offset
    const std::uint8_t* body = nullptr;   // row table, or the plain pixels
    int hotX = 0, hotY = 0;
    int width = 0, height = 0, xOffset = 0, yOffset = 0;
};

// The number of sprites, or -1 when the bank's table does not fit in it.
int SpriteCount(const BankSpan& bank);
// The sprite's header, when the bank is a sprite bank, the number is in range and the header lies inside
// the bank. The sizes are as stored (they may be negative).
bool FindSprite(const SprBankData* bank, int sprite, SpriteRecord& record);

// One run of a row.
struct Run {
    int kind = 0; // SprRunKind
    int length = 0;
    const std::uint8_t* colours = nullptr; // opaque and translucent runs: length colour words
    const std::uint8_t* levels = nullptr;  // translucent runs: length level bytes
    std::uint8_t level = 0;                // shadow runs
};

// Walks the runs of one row of a run-length sprite.
class RowReader {
public:
    // False when the row's record or control bytes lie outside the bank.
    bool Open(const SpriteRecord& sprite, int row);
    // The next run; false at the row's end or at bad data (then Bad() is true). Inline: the drawing
    // loops call it for every run.
    bool Next(Run& run);
    bool Bad() const { return bad_; }
    // Where the colour words and control bytes stand, for in-place conversion.
    std::uint8_t* MutableColours(const Run& run) const { return const_cast<std::uint8_t*>(run.colours); }

private:
    // True when count bytes from p lie inside the bank, for the two reading positions, which Open places
    // inside it and which only ever move over bytes found inside it.
    bool Fits(const std::uint8_t* p, std::size_t count) const {
        return count <= static_cast<std::size_t>(bank_.end - p);
    }

    BankSpan bank_;
    const std::uint8_t* colours_ = nullptr;
    const std::uint8_t* controls_ = nullptr;
    bool alpha_ = false;
    int previous_ = 0;
    bool bad_ = false;
};

inline bool RowReader::Next(Run& run) {
    if (!Fits(controls_, 1)) {
        bad_ = true;
        return false;
    }
    const std::uint8_t byte = *controls_++;
    const SprControlTable& table = alpha_ ? kSprAlphaControls : kSprOpaqueControls;
    const int kind = table.kind[previous_][byte];
    const int edge = alpha_ ? kSprRunRowEdge : kSprOpaqueRowEdge;
    if (kind == edge)
        return false;
    if (kind == 0xFF) {
        bad_ = true;
        return false;
    }
    run.kind = kind;
    run.length = table.length[previous_][byte];
    run.colours = nullptr;
    run.levels = nullptr;
    previous_ = kind;
    const auto length = static_cast<std::size_t>(run.length);
    if (kind == kSprRunOpaque || kind == kSprRunTranslucent) {
        if (!Fits(colours_, 2 * length)) {
            bad_ = true;
            return false;
        }
        run.colours = colours_;
        colours_ += 2 * length;
    }
    if (kind == kSprRunTranslucent) {
        if (!Fits(controls_, length)) {
            bad_ = true;
            return false;
        }
        run.levels = controls_;
        controls_ += length;
    } else if (kind == kSprRunShadow) {
        if (!Fits(controls_, 1)) {
            bad_ = true;
            return false;
        }
        run.level = *controls_++;
    }
    return true;
}

// The plain layout's pixels of one row: width x {level, colour word}.
const std::uint8_t* PlainRow(const SpriteRecord& sprite, int row);

// The layouts the blitter draws.
enum class SpriteLayout { RunLengthAlpha, RunLengthOpaque, PlainAlpha, None };
SpriteLayout LayoutOf(std::uint32_t flags);

// True when every row of the sprite lies inside the bank, reads to its end and codes no more pixels than
// the sprite is wide: a loader that checks each sprite with it tells a bank cut short or with damaged
// control bytes, which the draws would only leave unfinished. A layout the blitter does not draw passes.
bool SpriteIntact(const SprBankData* bank, int sprite);

} // namespace Velkgen::Blitter
