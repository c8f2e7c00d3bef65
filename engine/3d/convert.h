// Pixel-format conversion: copies the top-left overlap of two surfaces, moving each channel by its masks.
//
// Channels keep their top bits: a narrower destination drops low bits, a wider one gets zero low bits.
#pragma once

#include "engine/3d/surface.h"

#include <cstdint>

namespace Velkgen {

// Locks each surface that is not locked yet (the destination for writing, the source for reading),
// converts without a colour table, and unlocks what it locked, also when a lock or the conversion throws.
void ConvertSurface(CSurface& destination, CSurface& source, bool useKey = false, std::uint32_t key = 0);

// Both surfaces addressable. The first rule that applies: same format without key (a plain copy); colour
// to colour; 8-bit paletted source through the first row of the colour table; depth to depth; otherwise
// the destination keeps its pixels. With the key, a source pixel (or index) equal to it becomes 0.
void ConvertPixels(CSurface& destination, const CSurface& source, const CSurface* colorTable, bool useKey,
                   std::uint32_t key);

// Nearest-pixel scaling of the whole source onto the whole destination, both addressable and of the same
// pixel size (otherwise nothing is done): no pixel outside either surface is touched.
void ScalePixels(CSurface& destination, const CSurface& source);

// Float depth ("d32") into fixed-point depth ("z16", "z32") or into the packed 16-bit depth ("d16").
void ConvertDepthPixels(CSurface& destination, const CSurface& source);

} // namespace Velkgen
