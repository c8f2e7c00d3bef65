/*
 * Joins the processor groups into one constant table, finds the record for a render state and
 * installs its routines. The bucket index is built over the table first, a search then starts at
 * the bucket of the processor's low byte and falls back to the C group, and the record found is
 * published to the global slots. Buckets and matches are pointers into the table, so they hold
 * only for the table they were built from.
 */
#include "engine/raster/raster_mode.h"

#include "engine/raster/raster_group_c.h"
#include "engine/raster/raster_group_k63d.h"
#include "engine/raster/raster_group_pentium.h"
#include "platform/x86.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velkgen {

namespace {

const std::vector<RasterMode>& Table() {
    // The groups in table order; each group's records are its own file's.
    static const std::vector<RasterMode> table = [] {
        std::vector<RasterMode> records;
        for (const std::span<const RasterMode> group :
             {PlainCModes(), K63DModes(), PentiumIIModeRows(), MMXModeRows()})
            records.insert(records.end(), group.begin(), group.end());
        return records;
    }();
    return table;
}

const RasterMode* Scan(const RasterMode* from, const RasterMode* end, std::uint32_t want,
                       std::uint32_t index) {
    // The flags must match exactly, while the id may serve more target depths than asked for. A
    // want that carries kStateLinearSibling matches nothing.
    for (const RasterMode* m = from; m != end; ++m)
        if ((m->flags & ~kStateLinearSibling) == want && (m->id & index) == index)
            return m;
    return nullptr;
}

} // namespace

std::span<const RasterMode> RasterModeTable() {
    return Table();
}

const RasterMode* RasterModeTableEnd() {
    return Table().data() + Table().size();
}

void BuildRasterModeBuckets(std::span<const RasterMode> table, const RasterMode* buckets[256]) {
    const RasterMode* end = table.data() + table.size();
    for (int b = 0; b < 256; ++b)
        buckets[b] = end;
    for (const RasterMode& m : table)
        if (buckets[m.id & 0xff] == end)
            buckets[m.id & 0xff] = &m;
    // An index without a processor bit thus goes straight to the C search.
    buckets[0] = end;
}

RasterModeMatch FindRasterMode(std::span<const RasterMode> table, const RasterMode* const buckets[256],
                               std::uint32_t want, std::uint32_t index) {
    const RasterMode* end = table.data() + table.size();
    const RasterMode* first = buckets[index & 0xff];
    if (first != end)
        if (const RasterMode* m = Scan(first, end, want, index))
            return {m, index};
    // The target depth is kept and the processor replaced: 0x208 becomes 0x201.
    index = (index & 0xff00) | kIndexC;
    if (const RasterMode* m = Scan(table.data(), end, want, index))
        return {m, index};
    return {table.data(), index};
}

void PublishRasterMode(const RasterMode& mode, std::uint32_t state, std::uint32_t index) {
    rasterPolygonRoutine = mode.polygon;
    rasterScanlineRoutine = mode.scanline;
    rasterSpanRoutine = mode.span;
    rasterModeName = mode.name;
    rasterSelectedState = state;
    rasterSelectedIndex = index;
}

bool UseLinearSibling(const RasterVertex vertices[3]) {
    // Truncation makes the limit effectively 33: a distance of 32.9 still passes, 33.0 does not.
    const std::int32_t dx1 = x86::TruncToInt32(std::fabs(double(vertices[0].x) - double(vertices[1].x)));
    const std::int32_t dx2 = x86::TruncToInt32(std::fabs(double(vertices[0].x) - double(vertices[2].x)));
    return !(dx1 > 32 || dx2 > 32);
}

} // namespace Velkgen
