/*
 * Draws by writing packed pixel values straight into a surface's memory. Pixels, text, lines and
 * the checkerboard go through PixelPlotter, which packs the colour once and tests each pixel
 * against a clip rectangle already cut to the surface. Lines are first shortened by ClipLine and
 * then stepped by Bresenham, and outlines are four such lines. FillRect skips the plotter and
 * writes whole rows. Rectangles include their right and bottom edges throughout, hence the "+ 1"
 * and "- 1" in the size calculations.
 */
#include "engine/3d/draw.h"

#include "engine/3d/font.h"
#include "platform/x86.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Velkgen {

namespace {

// Rectangles that do not overlap give a reversed one, which IsEmpty detects: columns 0 to 9 and 20
// to 29 give left 20, right 9.
ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
    return ClipRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
}

// Equal edges are not empty, since they still hold one column or row. A surface of width 0 has
// right -1 and so counts as empty.
bool IsEmpty(const ClipRect& r) {
    return r.left > r.right || r.top > r.bottom;
}

// Bytes per pixel that the primitives write: 1 to 4 for colour formats, 1 or 2 for paletted ones; 0 for
// the others, and for a surface whose pixels are not addressable.
std::uint32_t WritableBytes(const CSurface& surface) {
    if (surface.pixels == nullptr)
        return 0;
    const std::uint32_t bits = surface.format.bitsPerPixel;
    if (surface.format.Has(kPixelPaletted))
        return bits == 8 || bits == 16 ? bits / 8 : 0;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? bits / 8 : 0;
}

void StoreValue(std::uint8_t* p, std::uint32_t bytes, std::uint32_t value) {
    // Little-endian: the low bytes of the value, lowest first.
    for (std::uint32_t i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Plots single pixels of one packed colour inside a clip rectangle that lies within the surface.
class PixelPlotter {
public:
    // The byte count is fixed here and is 0 while pixels is null, so the surface must have its
    // pixels before the plotter is built; a later lock would not make it draw. Cutting the clip to
    // the surface is what keeps the addresses in Plot within the pixels.
    PixelPlotter(CSurface& surface, const ClipRect& clip, std::uint32_t colour)
        : surface_(surface), bytes_(WritableBytes(surface)), value_(PackColor(surface.format, colour)),
          clip_(Intersect(clip, WholeSurfaceRect(surface))) {}

    bool CanDraw() const { return bytes_ != 0 && !IsEmpty(clip_); }
    const ClipRect& Clip() const { return clip_; }

    // Takes 64-bit coordinates so that callers can pass positions beyond the 32-bit range, which
    // are dropped here instead of wrapping round into view.
    void Plot(std::int64_t x, std::int64_t y) const {
        if (bytes_ == 0 || x < clip_.left || x > clip_.right || y < clip_.top || y > clip_.bottom)
            return;
        StoreValue(surface_.Row(static_cast<std::uint32_t>(y)) + x * bytes_, bytes_, value_);
    }

private:
    CSurface& surface_;
    std::uint32_t bytes_;
    std::uint32_t value_;
    ClipRect clip_;
};

// One bit per side the point lies beyond: 1 right, 2 left, 4 above, 8 below, so 5 is above and to
// the right. 0 means inside, edges included.
int Outcode(const ClipRect& c, std::int32_t x, std::int32_t y) {
    int code = 0;
    if (x > c.right)
        code |= 1;
    if (x < c.left)
        code |= 2;
    if (y < c.top)
        code |= 4;
    if (y > c.bottom)
        code |= 8;
    return code;
}

// Moves the outside endpoint p onto the edge it lies beyond, along the line to the other endpoint o.
bool ClipEndpoint(const ClipRect& c, int code, std::int32_t& px, std::int32_t& py, std::int32_t ox,
                  std::int32_t oy) {
    // Subtracted as doubles, because the difference of two 32-bit coordinates can overflow 32
    // bits. The divisions below never meet a zero: ClipLine has ruled out both ends lying beyond
    // the same side, so they differ along the axis being cut.
    const auto dx = static_cast<float>(static_cast<double>(px) - ox);
    const auto dy = static_cast<float>(static_cast<double>(py) - oy);
    bool found = false;
    std::int32_t nx = 0, ny = 0;
    if (code & 3) {
        const std::int32_t edge = (code & 1) ? c.right : c.left;
        const std::int32_t y = x86::TruncToInt32(oy + (static_cast<double>(edge) - ox) * (dy / dx) + 0.5);
        // A crossing counts only if it falls within the rectangle's own side. With a clip of 0 to
        // 9 both ways, p (20, 10) and o (0, 0), the right edge gives y = 4.5 + 0.5 = 5 and is
        // taken; the bottom edge gives x = 18 and is rejected, so p becomes (9, 5).
        if (y >= c.top && y <= c.bottom) {
            nx = edge;
            ny = y;
            found = true;
        }
    }
    if (code & 12) {
        const std::int32_t edge = (code & 8) ? c.bottom : c.top;
        const std::int32_t x = x86::TruncToInt32(ox + (static_cast<double>(edge) - oy) * (dx / dy) + 0.5);
        if (x >= c.left && x <= c.right) {
            nx = x;
            ny = edge;
            found = true;
        }
    }
    if (!found)
        return false;
    px = nx;
    py = ny;
    return true;
}

// Steps along the longer axis one pixel at a time, and error tells when the shorter one must
// follow. From (0, 0) to (5, 2) it starts at 2 * 2 - 5 = -1 and y runs 0, 0, 1, 1, 2, 2.
void Bresenham(const PixelPlotter& plotter, std::int64_t x0, std::int64_t y0, std::int64_t x1,
               std::int64_t y1) {
    const bool yMajor = std::llabs(x1 - x0) < std::llabs(y1 - y0);
    if (yMajor) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    // Stepping upwards whatever the argument order makes ties round the same way, so swapped
    // endpoints give the same pixels.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t major = x1 - x0;
    const std::int64_t minor = std::llabs(y1 - y0);
    const std::int64_t step = y1 > y0 ? 1 : -1;
    std::int64_t error = 2 * minor - major;
    std::int64_t y = y0;
    for (std::int64_t x = x0;; ++x) {
        if (yMajor)
            plotter.Plot(y, x);
        else
            plotter.Plot(x, y);
        // Tested after plotting, so the last pixel is drawn and a line of a single point still
        // gets its one pixel.
        if (x == x1)
            break;
        if (error < 0) {
            error += 2 * minor;
        } else {
            y += step;
            error += 2 * minor - 2 * major;
        }
    }
}

} // namespace

ClipRect WholeSurfaceRect(const CSurface& surface) {
    return ClipRect(0, 0, static_cast<std::int32_t>(surface.width) - 1,
                    static_cast<std::int32_t>(surface.height) - 1);
}

void FillRect(CSurface& surface, const ClipRect& area, std::uint32_t colour) {
    // Comes before WritableBytes, which looks at surface.pixels.
    SurfaceLock lock = SurfaceLock::IfUnlocked(surface, kSurfaceLockWrite);
    const std::uint32_t bytes = WritableBytes(surface);
    const ClipRect r = Intersect(area, WholeSurfaceRect(surface));
    if (bytes != 0 && !IsEmpty(r)) {
        const std::uint32_t value = PackColor(surface.format, colour);
        // Columns 2 to 5 at 4 bytes per pixel make 4 columns: 16 bytes per row, starting 8 bytes
        // in. Pixels on either side stay untouched.
        const std::size_t columns = static_cast<std::size_t>(r.right - r.left) + 1;
        std::uint8_t* first = surface.Row(static_cast<std::uint32_t>(r.top)) + std::size_t{bytes} * r.left;
        for (std::size_t x = 0; x < columns; ++x)
            StoreValue(first + x * bytes, bytes, value);
        // The first row, still in the cache, is the pattern of the others.
        for (std::int32_t y = r.top + 1; y <= r.bottom; ++y)
            std::memcpy(surface.Row(static_cast<std::uint32_t>(y)) + std::size_t{bytes} * r.left, first,
                        columns * bytes);
    }
    lock.Unlock();
}

void ClearSurface(CSurface& surface, std::uint32_t colour) {
    SurfaceLock lock = SurfaceLock::IfUnlocked(surface, kSurfaceLockWrite);
    // One memset is possible only when the pitch equals the width; otherwise FillRect goes row by
    // row and leaves the bytes between rows alone.
    if (colour == 0 && surface.pitch == static_cast<std::int64_t>(surface.width)) {
        if (surface.pixels != nullptr)
            std::memset(surface.pixels, 0,
                        std::size_t{surface.width} * surface.height * surface.BytesPerPixel());
    } else {
        FillRect(surface, WholeSurfaceRect(surface), colour);
    }
    lock.Unlock();
}

// Packs the colour and cuts the clip again on each call; code that sets many pixels should keep
// one PixelPlotter, as DrawCheckerboard does.
void PutPixel(CSurface& surface, ScreenPoint point, const ClipRect& clip, std::uint32_t colour) {
    PixelPlotter(surface, clip, colour).Plot(point.x, point.y);
}

void PutPixel(CSurface& surface, ScreenPoint point, std::uint32_t colour) {
    PutPixel(surface, point, WholeSurfaceRect(surface), colour);
}

void DrawText(CSurface& surface, ScreenPoint point, std::string_view text, const ClipRect& clip,
              std::uint32_t colour) {
    const PixelPlotter plotter(surface, clip, colour);
    if (!plotter.CanDraw())
        return;
    std::int64_t x = point.x;
    for (const char c : text) {
        // The cast matters where char is signed: code 0xE9 would otherwise index the font at -23.
        const std::uint8_t* glyph = DebugFont8x16[static_cast<unsigned char>(c)];
        for (int row = 0; row < kDebugFontCellHeight; ++row)
            for (int bit = 0; bit < kDebugFontCellWidth; ++bit)
                if ((glyph[row] >> bit) & 1)
                    plotter.Plot(x + kDebugFontCellWidth - bit, std::int64_t{point.y} + row);
        x += kDebugFontCellWidth;
    }
}

void DrawText(CSurface& surface, ScreenPoint point, std::string_view text, std::uint32_t colour) {
    DrawText(surface, point, text, WholeSurfaceRect(surface), colour);
}

bool ClipLine(const ClipRect& clip, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1, std::int32_t& y1) {
    const int code0 = Outcode(clip, x0, y0);
    const int code1 = Outcode(clip, x1, y1);
    if (code0 == 0 && code1 == 0)
        return true;
    // A shared bit puts both ends beyond the same side, so nothing can be visible. Ends beyond
    // different sides may still miss the rectangle at a corner, which ClipEndpoint finds out.
    if (code0 & code1)
        return false;
    if (code1 != 0 && !ClipEndpoint(clip, code1, x1, y1, x0, y0))
        return false;
    // Cuts towards the other end as already moved; code0 still holds because this end has not
    // changed yet.
    if (code0 != 0 && !ClipEndpoint(clip, code0, x0, y0, x1, y1))
        return false;
    return true;
}

void DrawLine(CSurface& surface, ScreenPoint p0, ScreenPoint p1, const ClipRect& clip, std::uint32_t colour) {
    const PixelPlotter plotter(surface, clip, colour);
    if (!plotter.CanDraw())
        return;
    // Clipping to the plotter's rectangle, not the caller's, bounds the stepping by the surface
    // size even for endpoints billions of pixels apart.
    if (!ClipLine(plotter.Clip(), p0.x, p0.y, p1.x, p1.y))
        return;
    Bresenham(plotter, p0.x, p0.y, p1.x, p1.y);
}

void DrawLine(CSurface& surface, ScreenPoint p0, ScreenPoint p1, std::uint32_t colour) {
    DrawLine(surface, p0, p1, WholeSurfaceRect(surface), colour);
}

// Each side is clipped by itself, so a rectangle partly outside shows only its visible sides, with
// no line added along the clip edge.
void DrawRectOutline(CSurface& surface, const ClipRect& rect, const ClipRect& clip, std::uint32_t colour) {
    DrawLine(surface, {rect.left, rect.bottom}, {rect.right, rect.bottom}, clip, colour);
    DrawLine(surface, {rect.right, rect.bottom}, {rect.right, rect.top}, clip, colour);
    DrawLine(surface, {rect.right, rect.top}, {rect.left, rect.top}, clip, colour);
    DrawLine(surface, {rect.left, rect.top}, {rect.left, rect.bottom}, clip, colour);
}

void DrawRectOutline(CSurface& surface, const ClipRect& rect, std::uint32_t colour) {
    DrawRectOutline(surface, rect, WholeSurfaceRect(surface), colour);
}

void DrawCheckerboard(CSurface& surface, std::int32_t cellSize) {
    if (cellSize == 0)
        return;
    const ClipRect whole = WholeSurfaceRect(surface);
    const PixelPlotter white(surface, whole, 0xffffffff);
    const PixelPlotter black(surface, whole, 0xff000000);
    for (std::int32_t y = 0; y <= whole.bottom; ++y)
        for (std::int32_t x = 0; x <= whole.right; ++x) {
            // The parity of the two cell numbers picks the colour. With cells of 8, (7, 0) gives 0
            // and is white, (8, 0) gives 1 and is black, (8, 8) gives 2 and is white. A negative
            // size only flips the sign of the sum, so the pattern is the same.
            if (((x / cellSize + y / cellSize) & 1) != 0)
                black.Plot(x, y);
            else
                white.Plot(x, y);
        }
}

} // namespace Velkgen
