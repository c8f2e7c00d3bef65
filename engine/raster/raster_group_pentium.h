// The Pentium MMX (id 0x604) and Pentium II (id 0x608) groups of the mode table, used on processor classes
// 6, 22 and 23 and 8, 9 and 10. Both hold the same 105 rows in the same order with the same flags; they
// differ in their labels' suffix and in their polygon and scanline routines, which are twins that settle
// ties apart.
#pragma once

#include "engine/raster/raster_mode.h"

#include <span>

namespace Velkgen {

// The rows of each group in table order: "Zi32b15AsmMMX3", then four blocks of 26 rows (Zi32Texture8,
// Texture8, Zi32Texture16, Texture16), each blend with its Linear row directly followed by its
// FastPerspective row.
std::span<const RasterMode> MMXModeRows();
std::span<const RasterMode> PentiumIIModeRows();

} // namespace Velkgen
