// The polygon set-ups that the mode table's groups share with the panorama modes: the fan of the vertex
// list around vertex 0, each triangle's edges, and the hand-over to the current scanline routine.
#pragma once

#include "engine/raster/raster_state.h"

#include <cstddef>

namespace Velkgen {

// The edge attributes set up besides x: w, the texture positions, the Gouraudmono intensity (vertex b).
enum EdgeAttribute : unsigned {
    kEdgeW = 0x1,
    kEdgeUV = 0x2,
    kEdgeI = 0x4,
};

// Turns a vertex of the list into what the edges interpolate (bias, scaled texture positions, ...).
using VertexPreparation = void (*)(RasterVertex&);

// The C set-up: vertices ordered by y, one division per edge, double precision rounded to nearest.
void DrawFanC(std::size_t count, unsigned attributes, VertexPreparation prepare);
// The K6-3D set-up: vertices ordered by their truncated rows, single precision rounded toward zero.
void DrawFanK63D(std::size_t count, unsigned attributes, VertexPreparation prepare);

// The entry check of the mode table's polygon routines: the number of vertices to draw, or 0 when the
// polygon or the state it would be drawn with is refused. Refused: fewer than three vertices; an x or y
// that is not finite or of magnitude 2^31 or more; no target, scanline or span routine; a clip rectangle
// upside down or reaching beyond the target (16-bit entries), or in a z mode beyond the z-buffer or with
// entries of another width; in a textured mode, texels that the texture set-up did not accept for the
// texel size, and for 8-bit textures no colour table.
std::size_t RasterPolygonEntryCount();

// The scanline routines of the groups: the gradients of the attributes present (w, texture positions,
// intensity) and the integer steps of the spans, then the rows. Equal slopes draw nothing.
// The C form reads the attributes from the selected state, in double precision.
void GroupScanlineC(RasterEdge* left, RasterEdge* right, std::int32_t endRow);
// The K6-3D form, single precision with saturating conversions; one per pair of the group.
template <unsigned Attributes, bool Perspective>
void GroupScanlineK63D(RasterEdge* left, RasterEdge* right, std::int32_t endRow);

} // namespace Velkgen
