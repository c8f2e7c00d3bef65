// Loading depth-buffer images (.zbf) into z-buffers in the rasterizer's depth format.
#pragma once

#include "engine/3d/surface.h"

#include <string_view>

namespace Velkgen {

// Reads the file into the destination, made the header's size in the rasterizer's depth format. A
// missing or empty file does nothing; a width or height of 0 or less, or a header cut short, gives a
// 0 x 0 destination; a header whose rows need more bytes than follow it is refused with a warning and
// leaves the destination as it was. A file that exists but does not open is a fatal report.
void Load_zbuffer(std::string_view path, CSystemMemorySurface& destination);

} // namespace Velkgen
