// The rasterizer's module state: one process-wide set of values shared by the 3D rasterizer object, the
// panorama renderer object and every back-end routine of every group.
//
// The routines take no object. Whatever is constant for a polygon is computed by the setters once per change
// and kept here, so that the inner loops read fixed locations. Whoever selected last owns the three routine
// slots; a caller selects before each polygon or face it draws.
#pragma once

#include "engine/3d/clip_rect.h"
#include "engine/3d/surface.h"

#include <cstddef>
#include <cstdint>

namespace Velkgen {

// One vertex of the polygon to draw. The polygon routines rewrite x, y, u, v (and w or the colours in some
// modes) in place, so a list is drawn once.
struct RasterVertex {
    float x = 0; // screen x in pixels
    float y = 0; // screen y in pixels
    float w = 0; // depth term: 1/z of the camera-space depth for the panorama
    float u = 0; // texture coordinates, the texture being one unit wide and high
    float v = 0;
    float r = 0; // colour channels 0..1
    float g = 0;
    float b = 0; // also the single intensity of the Gouraudmono modes
    float a = 0; // read by the plain C group's colour modes only
};

// One triangle edge, set up by a polygon routine and stepped row by row by a scanline routine. What w, u
// and v hold depends on the mode: in the perspective and panorama modes u and v are u*w and v*w.
struct RasterEdge {
    std::int32_t firstRow = 0; // first row drawn with the edge, after clipping
    std::int32_t endRow = 0;   // the row after the last one
    float x = 0;               // biased x at the centre of the current row
    float w = 0;
    float dxdy = 0; // kRasterEmptyEdge marks an edge without rows
    float dwdy = 0;
    float u = 0;
    float v = 0;
    float dudy = 0;
    float dvdy = 0;
    // Two more value and step pairs, stepped by the plain C group's scanline routine.
    float extra0 = 0;
    float extraStep0 = 0;
    float extra1 = 0;
    float extraStep1 = 0;
    float i = 0; // Gouraudmono intensity
    float didy = 0;
};

inline constexpr float kRasterEmptyEdge = 3.4028235e38f;
inline constexpr std::size_t kRasterVertexCapacity = 64;

using RasterPolygonRoutine = void (*)();
// Draws the rows of a triangle: from left->firstRow up to endRow with (left, right), then the lower pair in
// rasterNextLeftEdge and rasterNextRightEdge when there is one. rasterSpanRow holds the target address of
// the first row.
using RasterScanlineRoutine = void (*)(RasterEdge* left, RasterEdge* right, std::int32_t endRow);
// Fills columns first to end - 1 of the row at rasterSpanRow; first < end. The edges are left unchanged.
using RasterSpanRoutine = void (*)(std::int32_t first, std::int32_t end, const RasterEdge* left,
                                   const RasterEdge* right);

struct RasterMode;

// Selection: the current mode's routines, its effective render state and mode index (the selection
// cache, -1 when empty) and its label.
extern const RasterMode* rasterModeBuckets[256];
extern std::uint32_t rasterSelectedState;
extern std::uint32_t rasterSelectedIndex;
// The selection cache's empty value, of rasterSelectedState and rasterSelectedIndex.
inline constexpr std::uint32_t kRasterNoSelection = 0xffffffff;
extern RasterPolygonRoutine rasterPolygonRoutine;
extern RasterScanlineRoutine rasterScanlineRoutine;
extern RasterSpanRoutine rasterSpanRoutine;
extern const char* rasterModeName;

// The polygon to draw, the RasterVertexList: rasterVertices up to rasterVertexEnd. An end pointer outside the
// list (a caller that ran past it sets it to null through RasterVertexAppend) leaves nothing to draw.
extern RasterVertex rasterVertices[kRasterVertexCapacity];
extern RasterVertex* rasterVertexEnd;

// Target and z-buffer of the scene, taken at BeginScene.
extern CSurface* rasterTargetSurface;
// The target's format, kept by value: a colour set between scenes is packed for it while the surface
// itself may have been released since. Not set while the target is null.
extern CPixelFormat rasterTargetFormat;
extern bool rasterTargetFormatSet;
extern std::int32_t rasterTargetRowBytes;
extern std::uint8_t* rasterTargetPixels;
extern std::int32_t rasterZRowBytes;
extern std::uint8_t* rasterZPixels;
// Their sizes in pixels and the bytes of one entry, taken with them: a polygon whose clip rectangle reaches
// beyond them draws nothing.
extern std::int32_t rasterTargetWidth;
extern std::int32_t rasterTargetHeight;
extern std::int32_t rasterTargetEntryBytes;
extern std::int32_t rasterZWidth;
extern std::int32_t rasterZHeight;
extern std::int32_t rasterZEntryBytes;

// Clip bounds: rows rasterClipTop to rasterClipBottomEnd - 1, columns rasterClipLeft to
// rasterClipRightEnd - 1; the float forms, the pair (right + 1, -left) that the K6-3D routines clamp
// with, and the empty-edge marker.
extern std::int32_t rasterClipTop;
extern std::int32_t rasterClipBottomEnd;
extern std::int32_t rasterClipLeft;
extern std::int32_t rasterClipRightEnd;
extern float rasterClipLeftF;
extern float rasterClipRightEndF;
extern float rasterClipRightLeftF64[2];
extern float rasterEmptyEdgeMarker;
// The rows the scanline routines draw into, rasterDrawnRowFirst to rasterDrawnRowEnd - 1 (all by default):
// the others are stepped over as they would be drawn, so that the rows drawn are those of a whole drawing.
extern std::int32_t rasterDrawnRowFirst;
extern std::int32_t rasterDrawnRowEnd;

// Colours of the target format.
extern std::uint32_t rasterPackedColor;
extern std::uint32_t rasterColorKey;
extern std::uint32_t rasterChannelSplit64[2];
extern std::uint32_t rasterChannelGuard64[2];
extern std::uint32_t rasterGreenMask;
extern std::uint32_t rasterAboveGreenMask;
extern std::uint32_t rasterRedMask;
extern std::uint32_t rasterAboveRedMask;
// The per-channel weights of the "Var" modes; nothing sets them, so they stay 0.
extern std::uint16_t rasterVarWeights[3];

// The texture. The 3D rasterizer's scales give texel columns with 26 - lw - lh and rows with 26 - lh
// fraction bits; the panorama renderer's give 8 fraction bits (C and P5) or a 31-bit fraction of the side.
extern std::uint8_t* rasterTexels;
extern float rasterTexScaleU;
extern float rasterTexScaleV;
extern std::uint32_t rasterTexMaskU64[2];
extern std::uint32_t rasterTexMaskV64[2];
extern std::uint32_t rasterTexShift64[2];
extern std::int32_t rasterTexLastColumn; // width - 1
extern std::int32_t rasterTexLastRow;    // height - 1
// What the 3D rasterizer's texture set-up found: the texels it described, the texels its addressing reaches
// (2^(lw + lh)) and the bytes its storage holds from texel 0 on. The spans read only textures that cover
// their addressing; a texel pointer written since by the panorama renderer is not taken for them.
extern const std::uint8_t* rasterCheckedTexels;
extern std::uint64_t rasterTexelsAddressed;
extern std::uint64_t rasterTexelBytes;

// The colour table of an 8-bit texture: row 0, its entry count, row 3 where the shade rows start, and the
// entries from one row to the next.
extern const std::uint16_t* rasterColorTable;
extern std::int32_t rasterColorTableEntries;
extern const std::uint16_t* rasterShadeRows;
extern std::int32_t rasterColorTablePitch;
inline constexpr std::uint32_t kColorTableRows = 35;
inline constexpr std::uint32_t kColorTableShadeLevels = 32;

// What only the panorama routines read: per word, the step of one texel right (low half) and one row down
// (high half), in texels; the texel shift 16 - lw of the MMX forms; the depth texture of the depth modes.
extern std::uint32_t warpTexStep64[2];
extern std::uint32_t warpTexShift64[2];
extern std::uint8_t* warpDepthTexels;

// Per triangle: the edge records, the lower pair, the target and z-buffer address of the current row.
extern RasterEdge rasterEdges[3];
extern RasterEdge* rasterNextLeftEdge;
extern RasterEdge* rasterNextRightEdge;
extern std::uint8_t* rasterSpanRow;
extern std::uint8_t* rasterSpanZRow;

// Per triangle: gradients across x (of u*w, v*w and w in the perspective modes) and their 32-fold values,
// the fixed-point steps of the linear, Gouraudmono and z modes, and the current span's columns.
extern float rasterDuDx;
extern float rasterDvDx;
extern float rasterDwDx;
extern float rasterDiDx;
extern float rasterDuDx32;
extern float rasterDvDx32;
extern float rasterDwDx32;
extern std::int32_t rasterUVStep64[2];
extern std::int32_t rasterUPairStep64[2];
extern std::int32_t rasterVPairStep64[2];
extern std::int32_t rasterIStep;
extern std::uint16_t rasterIPairStep64[4];
extern std::int32_t rasterZStep;
extern std::int32_t rasterSpanX;
extern std::int32_t rasterSpanXEnd;

// Vertex list. Restart empties it; Append adds one vertex, or, on a full list, drops the polygon (the list
// stays empty until the next restart) and returns false.
void RasterVertexRestart();
bool RasterVertexAppend(const RasterVertex& vertex);
// The number of vertices a polygon routine may read: 0 when rasterVertexEnd does not point into the list.
std::size_t RasterVertexCount();

// Writers shared by the 3D rasterizer and the panorama renderer.
void WriteRasterClipState(const ClipRect& clip);
// Sets rasterTargetSurface, rasterTargetFormat and rasterTargetFormatSet.
void BindRasterTarget(CSurface* target);
// Row stride and row 0 of the target and, when given, of the z-buffer; the surfaces must be locked.
void WriteRasterSceneState(const CSurface* target, const CSurface* zBuffer);
// A texture the 3D rasterizer can address: its storage covers the 2^(lw + lh) texels that the masked
// addressing reaches (rows 2^lw texels apart). Writes the texture description and returns true; refuses
// anything else and writes nothing.
bool WriteRasterTextureState(const CSurface& texture);
// An 8-bit texture's colour table: 16-bit entries, at least 256 a row and 35 rows. Refuses anything else.
bool WriteRasterColorTableState(const CSurface& table);
// The base-2 logarithm of a texture side, rounded up: bit length minus one, plus one when not a power of 2.
std::uint32_t TextureSideLog2(std::uint32_t side);
// The panorama's texture description of a face (all but rasterTexels), for the panorama processor bit
// (0x01 C, 0x02 P5, 0x04 MMX, 0x08 Pentium II, 0x10 K6-3D). Returns the renderer's texture shift.
std::int32_t WriteWarpTextureState(std::uint32_t width, std::uint32_t height, std::int32_t pitch,
                                   std::uint32_t processorBit);

} // namespace Velkgen
