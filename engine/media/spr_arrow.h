// The games' arrow at the picture's edges: a picture fitted with bars beside it shows the part of the arrow
// past the edges over the bars, so the arrow stays whole wherever the pointer is on the picture.
#pragma once

#include "engine/media/spr.h"
#include "platform/arrow_frame.h"

namespace Velkgen {

// When the sprite, drawn at (x, y) over a picture of width x height in the destination's format, reaches
// past the picture's edges (and a display shows that part): it drawn again alone on black into `arrow`
// (valid until the next call), its top-left corner at (*left, *top) of the picture.
// Where the sprite drawn at (x, y) can reach: its hot spot takes it at most its size away from (x, y). Empty
// for a sprite of no size.
platform::PictureBox Spr_ArrowReach(const SprBankData* bank, std::int32_t x, std::int32_t y,
                                    std::int32_t sprite);

bool Spr_DrawArrowBeyondEdges(const SprBankData* bank, const SprDest& dest, std::int32_t x, std::int32_t y,
                              std::int32_t sprite, int width, int height, platform::PictureRows* arrow,
                              int* left, int* top);

} // namespace Velkgen
