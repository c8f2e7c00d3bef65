#include "plugins/blitter/draw.h"

#include "plugins/blitter/pixel_ops.h"

#include <algorithm>

namespace Velkgen::Blitter {

namespace {

struct Clip {
    std::int64_t left, right, top, bottom; // inclusive
};

std::uint16_t* RowPointer(const SprDest& dest, std::int64_t y) {
    return reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(dest.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * dest.pitch);
}

template <class Op>
bool DrawRunLengthRow(const SpriteRecord& sprite, int row, std::uint16_t* pixels, std::int64_t left,
                      const Clip& clip, Op& op) {
    RowReader reader;
    if (!reader.Open(sprite, row))
        return false;
    Run run;
    std::int64_t column = 0;
    while (reader.Next(run)) {
        const std::int64_t x = left + column;
        column += run.length;
        if (column > sprite.width)
            return false;
        if (x > clip.right)
            return true; // the rest of the row is right of the clip
        const std::int64_t from = std::max(x, clip.left), to = std::min(x + run.length - 1, clip.right);
        if (from > to || run.kind == kSprRunTransparent)
            continue;
        const auto skip = static_cast<std::size_t>(from - x);
        const auto count = static_cast<int>(to - from + 1);
        std::uint16_t* dst = pixels + from;
        switch (run.kind) {
        case kSprRunOpaque:
            op.Opaque(dst, run.colours + 2 * skip, count);
            break;
        case kSprRunTranslucent:
            op.Translucent(dst, run.colours + 2 * skip, run.levels + skip, count);
            break;
        case kSprRunShadow:
            op.Shadow(dst, run.level, count);
            break;
        default:
            break;
        }
    }
    return !reader.Bad();
}

template <class Op>
bool DrawPlainRow(const SpriteRecord& sprite, int row, std::uint16_t* pixels, std::int64_t left,
                  const Clip& clip, Op& op) {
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

} // namespace

void SpriteOrigin(const SpriteRecord& sprite, std::int32_t x, std::int32_t y, std::int64_t& left,
                  std::int64_t& top) {
    if (x == kSprStoredPosition) {
        left = sprite.xOffset;
        top = sprite.yOffset;
        return;
    }
    left = std::int64_t{x} - sprite.hotX;
    top = std::int64_t{y} - sprite.hotY;
}

template <class Op>
bool DrawSprite(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                Op& op) {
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
                            : DrawRunLengthRow(sprite, static_cast<int>(row), pixels, left, clip, op);
        if (!ok)
            return false;
    }
    return true;
}

template bool DrawSprite<NormalOp>(const SpriteRecord&, const SprDest&, std::int64_t, std::int64_t,
                                   NormalOp&);
template bool DrawSprite<TransparentOp>(const SpriteRecord&, const SprDest&, std::int64_t, std::int64_t,
                                        TransparentOp&);
template bool DrawSprite<LightOp>(const SpriteRecord&, const SprDest&, std::int64_t, std::int64_t, LightOp&);
template bool DrawSprite<ShadowOp>(const SpriteRecord&, const SprDest&, std::int64_t, std::int64_t,
                                   ShadowOp&);
template bool DrawSprite<ProbeOp>(const SpriteRecord&, const SprDest&, std::int64_t, std::int64_t, ProbeOp&);

} // namespace Velkgen::Blitter
