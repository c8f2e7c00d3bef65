// The alpha chunk of a dialogue's body video: a picture's alpha in 32 levels as runs {n - 1, level} of 1
// to 256 pixels, row after row (a run may go on into the next row), and the picture premultiplied so
// that the player's blend, which adds the frame pixel to what the background keeps, composes it.
#pragma once

#include "tools/hnm/hnm_writer.h"
#include "tools/hnm/picture.h"

#include <cstdint>
#include <vector>

namespace Velkgen::HnmTool {

inline constexpr int kAlphaTopLevel = 31;

// The level of an 8-bit alpha: the nearest of 0..31.
int AlphaLevel(std::uint8_t alpha);

// The runs of an alpha mask, in levels.
Bytes EncodeAlphaRuns(const GreyPicture& alpha);

// The picture as the blend wants it: at level 0 black, at level 31 itself, at a level a between, each part
// scaled by (a + 1) / 32, the share of the background the blend gives up.
RgbPicture Premultiply(const RgbPicture& picture, const GreyPicture& alpha);

// A body video: the premultiplied pictures as a key frame and inter frames, each block with its picture's
// alpha chunk. Pictures and masks pair up and share one size.
Bytes MakeBodyVideo(const std::vector<RgbPicture>& pictures, const std::vector<GreyPicture>& alphas,
                    int quality);

} // namespace Velkgen::HnmTool
