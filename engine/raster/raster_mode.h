// The rasterizer mode table: one record per processor group and render state that the back ends implement,
// the bucket index into it, and the search that the selection runs.
#pragma once

#include "engine/raster/raster_state.h"

#include <cstdint>
#include <span>

namespace Velkgen {

using RenderState = std::uint32_t;

// Bits of a RenderState (a request, or what a record implements).
enum RenderStateBit : std::uint32_t {
    kStateFlat = 0x1,
    kStateInterpolateW = 0x2, // every FastPerspective and every z mode
    kStateZBuffer = 0x4,
    kStateTextured = 0x8,
    kStateDepthZ16Low = 0x80,
    kStateDepthZi32 = 0x100,
    kStateDepthD16 = 0x200,
    kStateDepthD32 = 0x400,
    kStateDepthZi32b15 = 0x800,
    kStateDepthZ16 = 0x1000,
    kStateTexture8 = 0x8000,
    kStateWireframe = 0x40000,
    kStateGouraudmono = 0x100000,
    kStateFastPerspective = 0x200000,
    kStateOpacity = 0x400000,
    kStateAdd = 0x2000000,
    kStateSrcSubDest = 0x4000000,
    kStateDestSubSrc = 0x8000000,
    kStateVar = 0x10000000,
    // In a request: the small-polygon rule may be used. In a record: this perspective record directly
    // follows its Linear sibling.
    kStateLinearSibling = 0x40000000,
};

// The bits that name a depth format; a z request with none of them gets the rasterizer's depth bits.
inline constexpr std::uint32_t kDepthFormatMask = 0x1fc6;
// The depth-only mode: 16-bit z entries written from the interpolated depth, no target.
inline constexpr std::uint32_t kDepthOnlyState = kStateInterpolateW | kStateZBuffer | kStateDepthZi32b15;
// The bits that need a bound z-buffer, texture or colour table.
inline constexpr std::uint32_t kCapabilityMask = kStateZBuffer | kStateTextured | kStateTexture8;
// What a FastPerspective record adds to its Linear sibling's flags.
inline constexpr std::uint32_t kPerspectiveSiblingBits =
    kStateFastPerspective | kStateInterpolateW | kStateLinearSibling;

// Processor bits (low byte of a mode index) and destination-depth bits (bits 8-15).
enum RasterIndexBit : std::uint32_t {
    kIndexC = 0x01,
    kIndexMMX = 0x04,
    kIndexPentiumII = 0x08,
    kIndexK63D = 0x10,
    kIndexTarget8 = 0x100,
    kIndexTarget555 = 0x200,
    kIndexTarget565 = 0x400,
    kIndexTarget24 = 0x800,
    kIndexTarget32 = 0x1000,
};

struct RasterMode {
    std::uint32_t id;    // processor bit and the destination depths served
    std::uint32_t flags; // the render state implemented
    RasterPolygonRoutine polygon;
    RasterScanlineRoutine scanline;
    RasterSpanRoutine span;
    const char* name; // a label for display only
};

// The table: the plain C group (id 0x601), then the K6-3D (0x610), Pentium II (0x608) and Pentium MMX
// (0x604) groups. Record 0 is "wireframe", the fallback of every failed selection.
std::span<const RasterMode> RasterModeTable();
// One past the last record: "not found" in the bucket index.
const RasterMode* RasterModeTableEnd();

// Entry b: the first record whose id has low byte b, or the table end; entry 0 is always the table end.
void BuildRasterModeBuckets(std::span<const RasterMode> table, const RasterMode* buckets[256]);

struct RasterModeMatch {
    const RasterMode* mode; // the record found, record 0 when none fits
    std::uint32_t index;    // the index it was found with
};
// The first record whose flags (without kStateLinearSibling) equal want and whose id holds every bit of
// index, scanning from the processor group's bucket to the end; then in the C group of the same target
// depth; then record 0 with that C index.
RasterModeMatch FindRasterMode(std::span<const RasterMode> table, const RasterMode* const buckets[256],
                               std::uint32_t want, std::uint32_t index);

// Installs the routines and name of a record in the slots and sets the selection cache.
void PublishRasterMode(const RasterMode& mode, std::uint32_t state, std::uint32_t index);

// The small-polygon rule: true when a perspective polygon is narrow enough for its Linear sibling, i.e.
// neither vertex 1 nor vertex 2 lies more than 32 whole pixels from vertex 0 in x.
bool UseLinearSibling(const RasterVertex vertices[3]);

} // namespace Velkgen
