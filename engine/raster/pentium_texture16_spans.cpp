// The 52 Texture16 and Zi32Texture16 spans of the Pentium MMX and Pentium II groups.
#include "engine/raster/pentium_span_table.h"
#include "engine/raster/pentium_spans.h"

namespace Velkgen {

RasterSpanRoutine PentiumTexture16Span(std::uint32_t flags) {
    return PentiumSpanTable::Find<false>(flags);
}

} // namespace Velkgen
