// Drawing one sprite of a bank into a destination, clipped to its rectangle.
#pragma once

#include "engine/media/spr.h"
#include "plugins/blitter/bank_reader.h"

#include <cstdint>

namespace Velkgen::Blitter {

// The sprite's top-left corner for a drawing call at (x, y): the stored position when x stands for it,
// else (x, y) less the hot spot.
void SpriteOrigin(const SpriteRecord& sprite, std::int32_t x, std::int32_t y, std::int64_t& left,
                  std::int64_t& top);

// Runs the op over the sprite's covered pixels that fall inside the destination's clip rectangle. False
// for a layout it does not draw, a destination without pixels, or bad sprite data (what lies before the
// bad data may be drawn).
template <class Op>
bool DrawSprite(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top, Op& op);

} // namespace Velkgen::Blitter
