// 2D drawing on any surface: fills, pixels, clipped lines and outlines, text in the built-in font, and
// the checkerboard that stands in for a missing texture.
//
// Colours are 0xAARRGGBB packed into the surface's format (the index on a paletted surface). Only FillRect
// and ClearSurface lock the surface themselves; the others write through the pixels of a locked surface.
// Everything is clipped to the surface as well as to the given rectangle.
#pragma once

#include "engine/3d/clip_rect.h"
#include "engine/3d/surface.h"

#include <cstdint>
#include <string_view>

namespace Velkgen {

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Top 0, bottom height - 1, right width - 1, left 0.
ClipRect WholeSurfaceRect(const CSurface& surface);

void FillRect(CSurface& surface, const ClipRect& area, std::uint32_t colour);
// Colour 0 on rows without a gap between them is one run of zero bytes.
void ClearSurface(CSurface& surface, std::uint32_t colour);

void PutPixel(CSurface& surface, ScreenPoint point, const ClipRect& clip, std::uint32_t colour);
void PutPixel(CSurface& surface, ScreenPoint point, std::uint32_t colour);

// Each character (a code 0-255) in a cell of kDebugFontCellWidth; no line breaking.
void DrawText(CSurface& surface, ScreenPoint point, std::string_view text, const ClipRect& clip,
              std::uint32_t colour);
void DrawText(CSurface& surface, ScreenPoint point, std::string_view text, std::uint32_t colour);

// Clips the segment to the rectangle, moving the endpoints that lie outside onto its edges; false when
// nothing is left. Both endpoints lie inside the rectangle when it returns true.
bool ClipLine(const ClipRect& clip, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1, std::int32_t& y1);

// Both endpoints drawn; the same pixels whichever way round.
void DrawLine(CSurface& surface, ScreenPoint p0, ScreenPoint p1, const ClipRect& clip, std::uint32_t colour);
void DrawLine(CSurface& surface, ScreenPoint p0, ScreenPoint p1, std::uint32_t colour);

void DrawRectOutline(CSurface& surface, const ClipRect& rect, const ClipRect& clip, std::uint32_t colour);
void DrawRectOutline(CSurface& surface, const ClipRect& rect, std::uint32_t colour);

// White and black square cells, the top-left one white; a cell size of 0 draws nothing.
void DrawCheckerboard(CSurface& surface, std::int32_t cellSize);

} // namespace Velkgen
