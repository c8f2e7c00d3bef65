/*
 * Places a sprite and picks the code that draws it. SpriteOrigin gives the corner that callers
 * pass on to DrawSprite, which sends ops made for a vector level to DrawSpriteVector and walks the
 * rows itself for the others. The template's body is here, so an op can be used elsewhere only if
 * it is instantiated at the end.
 */
#include "plugins/blitter/draw.h"

#include "plugins/blitter/draw_vector.h"
#include "plugins/blitter/pixel_ops.h"
#include "plugins/blitter/row_walk.h"

namespace Velkgen::Blitter {

void SpriteOrigin(const SpriteRecord& sprite, std::int32_t x, std::int32_t y, std::int64_t& left,
                  std::int64_t& top) {
    // With the stored position y is ignored, and so is the hot spot.
    if (x == kSprStoredPosition) {
        left = sprite.xOffset;
        top = sprite.yOffset;
        return;
    }
    // Widened before subtracting, since x or y near the 32-bit limits would overflow.
    left = std::int64_t{x} - sprite.hotX;
    top = std::int64_t{y} - sprite.hotY;
}

template <class Op>
bool DrawSprite(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                Op& op) {
    // Decided when compiling, so an op without a vector member needs no DrawSpriteVector overload.
    if constexpr (requires { op.vector; }) {
        if (op.vector != platform::VectorLevel::None)
            return DrawSpriteVector(sprite, dest, left, top, op);
    }
    return Walk::DrawRows<Walk::kJoinEveryRun>(sprite, dest, left, top, op);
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
