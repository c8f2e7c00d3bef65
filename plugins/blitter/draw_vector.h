// DrawSprite at the vector level an op was made for (SSE2 or AVX2): the walk over the sprite's runs
// compiled for that level with the op's kernels inlined in it, for the two screen formats in use; other
// formats call the kernels run by run. The pixels are those of the portable code.
#pragma once

#include "engine/media/spr.h"
#include "plugins/blitter/bank_reader.h"
#include "plugins/blitter/pixel_ops.h"

#include <cstdint>

namespace Velkgen::Blitter {

bool DrawSpriteVector(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                      const NormalOp& op);
bool DrawSpriteVector(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                      const TransparentOp& op);
bool DrawSpriteVector(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                      const LightOp& op);
bool DrawSpriteVector(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                      const ShadowOp& op);

} // namespace Velkgen::Blitter
