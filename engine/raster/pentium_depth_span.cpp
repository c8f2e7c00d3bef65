// The depth-only span of the Pentium MMX and Pentium II groups.
#include "engine/raster/group_spans.h"
#include "engine/raster/pentium_spans.h"

namespace Velkgen {

// The depth value in double precision from the left edge (a value of 2^31 or more converts to 0x80000000),
// its high half written where it is not below the stored entry.
void Zi32b15Span(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge* right) {
    GroupSpans::DepthOnlySpan<GroupSpans::GroupMMX>(first, end, left, right);
}

} // namespace Velkgen
