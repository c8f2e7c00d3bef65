// The 52 Texture8 and Zi32Texture8 spans of the Pentium MMX and Pentium II groups: the Texture16 spans with
// a byte per texel, its colour read from row 0 of the bound colour table or, shaded, from the table's shade
// row of the lane's level.
#include "engine/raster/pentium_span_table.h"
#include "engine/raster/pentium_spans.h"

namespace Velkgen {

RasterSpanRoutine PentiumTexture8Span(std::uint32_t flags) {
    return PentiumSpanTable::Find<true>(flags);
}

} // namespace Velkgen
