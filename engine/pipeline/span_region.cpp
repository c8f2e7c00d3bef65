#include "engine/pipeline/span_region.h"

#include <algorithm>
#include <cstring>

namespace Velkgen {

namespace {

// Removes r, the span after n, returning one link to the free list. The list is singly linked, so a span
// with a successor takes its successor's values and gives up the successor's link; the last span becomes
// the sentinel instead.
void RemoveAfter(CSpanList& list, SpanLink* n) {
    SpanLink* r = n->next;
    if (r->next != list.sentinel) {
        SpanLink* s = r->next;
        *r = *s;
        s->next = list.freeList;
        list.freeList = s;
        return;
    }
    SpanLink* old = list.sentinel;
    r->next = old->next;
    list.sentinel = r;
    old->next = list.freeList;
    list.freeList = old;
}

void AddRun(CSpanList& list, std::int32_t left, std::int32_t right) {
    SpanLink* prev = list.sentinel;
    SpanLink* cur = prev->next;
    while (cur != list.sentinel && cur->x1 + 1 < left) {
        prev = cur;
        cur = cur->next;
    }
    SpanLink* n;
    if (list.freeList != nullptr) {
        n = list.freeList;
        list.freeList = n->next;
        n->x0 = left;
        n->x1 = right;
        n->next = cur;
        prev->next = n;
    } else {
        // No link left (the row holds 31 spans): the span before the run, or else the first one, grows to
        // cover it. A few extra pixels are saved and restored; none is lost.
        n = prev != list.sentinel ? prev : cur;
        n->x0 = std::min(n->x0, left);
        n->x1 = std::max(n->x1, right);
    }
    while (n->next != list.sentinel) {
        SpanLink* c = n->next;
        if (c->x1 <= n->x1) {
            n->x0 = std::min(n->x0, c->x0);
            RemoveAfter(list, n);
            continue;
        }
        if (c->x0 > n->x1 + 1)
            break;
        n->x1 = c->x1;
        n->x0 = std::min(n->x0, c->x0);
        RemoveAfter(list, n);
        break;
    }
}

struct RowRange {
    std::int32_t first, last;
};

// Rows first to last of r that the face has; last < first when none.
RowRange CutRows(const ClipRect& r, std::size_t rows) {
    const std::int64_t last = std::min<std::int64_t>(r.bottom, static_cast<std::int64_t>(rows) - 1);
    return {std::max(r.top, 0), static_cast<std::int32_t>(last)};
}

// The walk shared by saving and restoring: each span's pixels between the face row and the next place of
// the save surface. Stops with -1 at the first span that does not fit.
template <bool kSave>
int CopySpans(CSurface* face, const SpanRegionList::Rows& rows, CSurface* save, int offset,
              const ClipRect& r) {
    if (offset < 0)
        return -1;
    const std::int64_t capacity = static_cast<std::int64_t>(save->width) * save->height;
    const std::size_t b = face->BytesPerPixel();
    const RowRange range = CutRows(r, std::min<std::size_t>(rows.size(), face->height));
    std::uint8_t* place = static_cast<std::uint8_t*>(save->pixels) + static_cast<std::size_t>(offset) * b;
    std::int64_t at = offset;
    const auto lastColumn = static_cast<std::int32_t>(face->width) - 1;
    for (std::int32_t y = range.first; y <= range.last; ++y) {
        const CSpanList& list = rows[static_cast<std::size_t>(y)];
        std::uint8_t* row = face->Row(static_cast<std::uint32_t>(y));
        for (const SpanLink* s = list.sentinel->next; s != list.sentinel; s = s->next) {
            const std::int32_t x0 = std::max(s->x0, 0), x1 = std::min(s->x1, lastColumn);
            if (x1 < x0)
                continue;
            const auto n = static_cast<std::size_t>(x1 - x0 + 1);
            at += static_cast<std::int64_t>(n);
            if (at > capacity)
                return -1;
            std::uint8_t* pixels = row + static_cast<std::size_t>(x0) * b;
            if constexpr (kSave)
                std::memcpy(place, pixels, n * b);
            else
                std::memcpy(pixels, place, n * b);
            place += n * b;
        }
    }
    return static_cast<int>(at);
}

} // namespace

CSpanList::CSpanList() : pool(new SpanLink[kSpanPoolLinks]) {
    sentinel = &pool[0];
    sentinel->next = sentinel;
    for (int i = 1; i < kSpanPoolLinks; ++i)
        pool[i].next = i + 1 < kSpanPoolLinks ? &pool[i + 1] : nullptr;
    freeList = &pool[1];
}

CSpanList::CSpanList(const CSpanList&) : CSpanList() {}

void CSpanList::Clear() {
    if (sentinel->next == sentinel)
        return;
    SpanLink* last = sentinel->next;
    while (last->next != sentinel)
        last = last->next;
    last->next = freeList;
    freeList = sentinel->next;
    sentinel->next = sentinel;
}

SpanRegionList::SpanRegionList(int rows) {
    for (Rows& face : faces_)
        face.resize(static_cast<std::size_t>(std::max(rows, 0)));
}

void SpanRegionList::ClearRows(int face, const ClipRect& r) {
    Rows& rows = Face(face);
    const RowRange range = CutRows(r, rows.size());
    for (std::int32_t y = range.first; y <= range.last; ++y)
        rows[static_cast<std::size_t>(y)].Clear();
}

void SpanRegionList::AddRect(Rows& rows, const ClipRect& r) {
    const RowRange range = CutRows(r, rows.size());
    const std::int32_t left = std::max(r.left, 0);
    const auto right = static_cast<std::int32_t>(
        std::min<std::int64_t>(r.right, static_cast<std::int64_t>(rows.size()) - 1));
    if (left > right)
        return;
    for (std::int32_t y = range.first; y <= range.last; ++y)
        AddRun(rows[static_cast<std::size_t>(y)], left, right);
}

int SpanRegionList_SavePixels(CSurface* face, const SpanRegionList::Rows& rows, CSurface* save, int offset,
                              const ClipRect& r) {
    return CopySpans<true>(face, rows, save, offset, r);
}

int SpanRegionList_RestorePixels(CSurface* face, const SpanRegionList::Rows& rows, CSurface* save, int offset,
                                 const ClipRect& r) {
    return CopySpans<false>(face, rows, save, offset, r);
}

} // namespace Velkgen
