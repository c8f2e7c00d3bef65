// The walk over a sprite's rows and runs that DrawSprite makes, as templates of the op: the portable draw
// and each vector level's draw are instances of it. Everything is inlined where it is used, so that a draw
// compiled for AVX2 holds the whole walk and its kernels.
#pragma once

#include "engine/media/spr.h"
#include "plugins/blitter/bank_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Velkgen::Blitter::Walk {

// The group of a walk whose batches join every run they can.
inline constexpr int kJoinEveryRun = 1 << 30;

struct Clip {
    std::int64_t left, right, top, bottom; // inclusive
};

inline std::uint16_t* RowPointer(const SprDest& dest, std::int64_t y) {
    return reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(dest.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * dest.pitch);
}

// Runs of one kind that follow each other on the screen, and whose colours follow each other in the
// sprite, go to the op as one run: the ops work pixel by pixel, and the vector paths pay on long runs
// (the sprite data cuts a long run into pieces of 32 pixels). Translucent runs' levels, which lie apart in
// the data, are gathered.
template <int kGroup, class Op> class RunBatch {
public:
    // dataEnd: the end of the sprite data, which level bytes may be read up to. A translucent batch of
    // whole groups of kGroup pixels is drawn rather than joined with the next run, and a translucent run
    // of whole groups that starts a batch is drawn at once: their levels need no gathering, and the
    // drawing overlaps the reading of the runs that follow.
    RunBatch(Op& op, const std::uint8_t* dataEnd) : op_(op), dataEnd_(dataEnd) {}
    RunBatch(const RunBatch&) = delete;
    RunBatch& operator=(const RunBatch&) = delete;

    [[gnu::always_inline]] void Add(int kind, std::uint16_t* dst, const std::uint8_t* colours,
                                    const std::uint8_t* levels, std::uint8_t level, int count) {
        if ((kind != kSprRunTranslucent || count_ % kGroup != 0) && count_ > 0 &&
            Joins(kind, dst, colours, level, count)) {
            if (kind == kSprRunTranslucent) {
                if (levels_ != gathered_) {
                    Gather(gathered_, levels_, count_);
                    levels_ = gathered_;
                }
                Gather(gathered_ + count_, levels, count);
            }
            count_ += count;
            return;
        }
        Flush();
        if (kind == kSprRunTranslucent && count % kGroup == 0) {
            Draw(kind, dst, colours, levels, level, count);
            return;
        }
        kind_ = kind;
        dst_ = dst;
        colours_ = colours;
        levels_ = levels;
        level_ = level;
        count_ = count;
    }
    [[gnu::always_inline]] void Flush() {
        if (count_ == 0)
            return;
        Draw(kind_, dst_, colours_, levels_, level_, count_);
        count_ = 0;
    }

private:
    [[gnu::always_inline]] void Draw(int kind, std::uint16_t* dst, const std::uint8_t* colours,
                                     const std::uint8_t* levels, std::uint8_t level, int count) {
        switch (kind) {
        case kSprRunOpaque:
            op_.Opaque(dst, colours, count);
            break;
        case kSprRunTranslucent:
            op_.Translucent(dst, colours, levels, count);
            break;
        case kSprRunShadow:
            op_.Shadow(dst, level, count);
            break;
        default:
            break;
        }
    }

    static constexpr int kGathered = 1024, kPiece = 16;

    // Level bytes copied in pieces of 16 where the sprite data holds whole pieces (the buffer has room
    // for the last one): runs are short, and a copy of any length costs more than two pieces.
    [[gnu::always_inline]] void Gather(std::uint8_t* to, const std::uint8_t* from, int count) const {
        if (dataEnd_ - from >= count + kPiece - 1) {
            for (int k = 0; k < count; k += kPiece)
                std::memcpy(to + k, from + k, kPiece);
        } else {
            std::memcpy(to, from, static_cast<std::size_t>(count));
        }
    }

    [[gnu::always_inline]] bool Joins(int kind, const std::uint16_t* dst, const std::uint8_t* colours,
                                      std::uint8_t level, int count) const {
        if (kind != kind_ || dst != dst_ + count_)
            return false;
        switch (kind) {
        case kSprRunOpaque:
            return colours == colours_ + 2 * static_cast<std::size_t>(count_);
        case kSprRunTranslucent:
            return colours == colours_ + 2 * static_cast<std::size_t>(count_) && count <= kGathered - count_;
        case kSprRunShadow:
            return level == level_;
        default:
            return false;
        }
    }

    Op& op_;
    const std::uint8_t* dataEnd_;
    int kind_ = 0;
    std::uint16_t* dst_ = nullptr;
    const std::uint8_t* colours_ = nullptr;
    const std::uint8_t* levels_ = nullptr;
    std::uint8_t level_ = 0;
    int count_ = 0;
    std::uint8_t gathered_[kGathered + kPiece];
};

template <int kGroup, class Op>
[[gnu::always_inline]] inline bool DrawRunLengthRow(const SpriteRecord& sprite, int row,
                                                    std::uint16_t* pixels, std::int64_t left,
                                                    const Clip& clip, Op& op) {
    RowReader reader;
    if (!reader.Open(sprite, row))
        return false;
    RunBatch<kGroup, Op> batch(op, sprite.bank.end);
    Run run;
    std::int64_t column = 0;
    while (reader.Next(run)) {
        const std::int64_t x = left + column;
        column += run.length;
        if (column > sprite.width) {
            batch.Flush();
            return false;
        }
        if (x > clip.right)
            break; // the rest of the row is right of the clip
        const std::int64_t from = std::max(x, clip.left), to = std::min(x + run.length - 1, clip.right);
        if (from > to || run.kind == kSprRunTransparent)
            continue;
        const auto skip = static_cast<std::size_t>(from - x);
        const auto count = static_cast<int>(to - from + 1);
        batch.Add(run.kind, pixels + from, run.colours != nullptr ? run.colours + 2 * skip : nullptr,
                  run.levels != nullptr ? run.levels + skip : nullptr, run.level, count);
    }
    batch.Flush();
    return !reader.Bad();
}

template <class Op>
[[gnu::always_inline]] inline bool DrawPlainRow(const SpriteRecord& sprite, int row, std::uint16_t* pixels,
                                                std::int64_t left, const Clip& clip, Op& op) {
    const std::uint8_t* p = PlainRow(sprite, row);
    if (p == nullptr)
        return false;
    const std::int64_t from = std::max(left, clip.left), to = std::min(left + sprite.width - 1, clip.right);
    for (std::int64_t x = from; x <= to; ++x) {
        const std::uint8_t* pixel = p + 3 * static_cast<std::size_t>(x - left);
        const std::uint8_t level = pixel[0];
        if (level == 0)
            continue;
        if (level >= 31)
            op.Opaque(pixels + x, pixel + 1, 1);
        else
            op.Translucent(pixels + x, pixel + 1, pixel, 1);
    }
    return true;
}

// DrawSprite's work, with the op's runs batched for groups of kGroup pixels (RunBatch).
template <int kGroup, class Op>
[[gnu::always_inline]] inline bool DrawRows(const SpriteRecord& sprite, const SprDest& dest,
                                            std::int64_t left, std::int64_t top, Op& op) {
    const SpriteLayout layout = LayoutOf(sprite.bank.flags);
    if (layout == SpriteLayout::None || dest.pixels == nullptr || dest.pitch % 2 != 0 || sprite.width < 0 ||
        sprite.height < 0)
        return false;
    const Clip clip{dest.clipLeft, dest.clipRight, dest.clipTop, dest.clipBottom};
    const std::int64_t firstRow = std::max<std::int64_t>(0, clip.top - top);
    const std::int64_t lastRow = std::min<std::int64_t>(sprite.height - 1, clip.bottom - top);
    if (left > clip.right || left + sprite.width - 1 < clip.left)
        return true;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        std::uint16_t* pixels = RowPointer(dest, top + row);
        const bool ok = layout == SpriteLayout::PlainAlpha
                            ? DrawPlainRow(sprite, static_cast<int>(row), pixels, left, clip, op)
                            : DrawRunLengthRow<kGroup>(sprite, static_cast<int>(row), pixels, left, clip, op);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace Velkgen::Blitter::Walk
