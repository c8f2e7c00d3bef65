// Span-list regions of the cube faces: for each face and pixel row, the sorted, disjoint runs of columns
// that the sprites will cover, so that exactly those face pixels are saved before the sprites are drawn
// into the faces and put back after the frame.
//
// Every row has a fixed pool of 32 links (one the sentinel of its circular list), set up once: nothing is
// allocated per frame.
#pragma once

#include "engine/3d/clip_rect.h"
#include "engine/3d/surface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Velkgen {

struct SpanLink {
    SpanLink* next = nullptr;
    std::int32_t x0 = 0; // first column
    std::int32_t x1 = 0; // last column, inclusive
};

inline constexpr int kSpanPoolLinks = 32;

// The span list of one pixel row. Invariant: from the sentinel on the spans are in increasing column
// order, and between consecutive spans a and b, a.x1 + 1 < b.x0.
class CSpanList {
public:
    CSpanList();
    // A copy is a new empty list with a pool of its own.
    CSpanList(const CSpanList&);
    CSpanList& operator=(const CSpanList&) = delete;
    CSpanList(CSpanList&&) noexcept = default;
    ~CSpanList() = default;

    SpanLink* sentinel = nullptr;
    SpanLink* freeList = nullptr;
    std::unique_ptr<SpanLink[]> pool;

    bool Empty() const { return sentinel->next == sentinel; }
    // Returns every span link to the free list.
    void Clear();
};

class SpanRegionList {
public:
    using Rows = std::vector<CSpanList>;

    // Each face gets rows empty row lists; faces are rows pixels wide.
    explicit SpanRegionList(int rows);

    Rows& Face(int face) { return faces_.at(static_cast<std::size_t>(face)); }
    const Rows& Face(int face) const { return faces_.at(static_cast<std::size_t>(face)); }

    // Empties rows r.top to r.bottom of the face (cut to its rows).
    void ClearRows(int face, const ClipRect& r);
    // Adds columns r.left to r.right to rows r.top to r.bottom, merging with the spans there; the
    // rectangle is cut to the face. A row whose pool is used up widens a neighbouring span to cover the
    // new run instead of taking a link.
    static void AddRect(Rows& rows, const ClipRect& r);

private:
    std::array<Rows, 6> faces_;
};

// Copies the pixels under the spans of rows r.top to r.bottom of the face into the save surface, used as
// one run of width * height pixels, from pixel offset on. Returns the offset after the last pixel copied,
// or -1 when a span does not fit (that span and those after it are not copied) or when offset is
// negative (a failed save before: nothing is copied). Both surfaces locked, of the same depth.
int SpanRegionList_SavePixels(CSurface* face, const SpanRegionList::Rows& rows, CSurface* save, int offset,
                              const ClipRect& r);
// The reverse copy along the same spans. It stops at the same span a save with the same arguments stopped
// at, returning -1, so that nothing is restored that was not saved.
int SpanRegionList_RestorePixels(CSurface* face, const SpanRegionList::Rows& rows, CSurface* save, int offset,
                                 const ClipRect& r);

// The height of a save surface face-size pixels wide that holds the pixels of all six faces.
inline constexpr int SpanSaveSurfaceHeight(int faceSize) {
    return 6 * faceSize;
}

} // namespace Velkgen
