// The span-list regions: merging of runs, the pools of the rows, and saving and restoring face pixels.
#include "engine/pipeline/span_region.h"

#include "engine/3d/pixel_format.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace Velkgen {
namespace {

using Spans = std::vector<std::pair<int, int>>;

// Walks the ring from the sentinel back to itself, so the spans come out in link order, which the
// tests compare with spans sorted from left to right. An empty row has its sentinel linked to
// itself and gives an empty vector.
Spans SpansOf(const CSpanList& list) {
    Spans out;
    for (const SpanLink* s = list.sentinel->next; s != list.sentinel; s = s->next)
        out.emplace_back(s->x0, s->x1);
    return out;
}

int FreeLinks(const CSpanList& list) {
    int n = 0;
    for (const SpanLink* s = list.freeList; s != nullptr; s = s->next)
        ++n;
    return n;
}

// Every link lies in the row's pool and is the sentinel, a span or free, each exactly once.
void ExpectPoolIntact(const CSpanList& list) {
    std::vector<int> seen(kSpanPoolLinks, 0);
    // The gtest ASSERT returns from this lambda alone: a link outside the pool is reported and
    // left uncounted, and the walk that found it goes on.
    const auto mark = [&](const SpanLink* link) {
        const std::ptrdiff_t i = link - list.pool.get();
        ASSERT_TRUE(i >= 0 && i < kSpanPoolLinks);
        ++seen[static_cast<std::size_t>(i)];
    };
    mark(list.sentinel);
    for (const SpanLink* s = list.sentinel->next; s != list.sentinel; s = s->next)
        mark(s);
    for (const SpanLink* s = list.freeList; s != nullptr; s = s->next)
        mark(s);
    // A count of 0 is a link lost from both lists; 2 or more is a link that is in use and free at
    // once, or linked twice.
    for (int n : seen)
        EXPECT_EQ(n, 1);
}

ClipRect Columns(int left, int right, int row = 0) {
    return ClipRect(left, row, right, row);
}

TEST(SpanRegionList, MergingCases) {
    struct Case {
        const char* what;
        Spans added;
        Spans expected;
    };
    // Both ends of a span belong to it, so 10-20 and 21-30 touch and merge, while 10-20 and 22-30
    // leave column 21 bare and stay apart. In the case of three spans, 7-21 overlaps 5-8 and 20-25
    // and swallows 12-15, which leaves 5-25. The face is 512 wide, so 500-900 ends at 511.
    const Case cases[] = {
        {"touching runs merge", {{10, 20}, {21, 30}}, {{10, 30}}},
        {"touching on the left", {{21, 30}, {10, 20}}, {{10, 30}}},
        {"a gap of one column keeps two spans", {{10, 20}, {22, 30}}, {{10, 20}, {22, 30}}},
        {"a run over three spans", {{5, 8}, {12, 15}, {20, 25}, {7, 21}}, {{5, 25}}},
        {"a run that covers everything", {{10, 20}, {30, 40}, {0, 100}}, {{0, 100}}},
        {"appended after", {{10, 20}, {50, 60}}, {{10, 20}, {50, 60}}},
        {"put first", {{10, 20}, {50, 60}, {0, 5}}, {{0, 5}, {10, 20}, {50, 60}}},
        {"inside a span", {{10, 40}, {15, 20}}, {{10, 40}}},
        {"left > right adds nothing", {{10, 20}, {30, 25}}, {{10, 20}}},
        {"cut to the face", {{-5, 3}, {500, 900}}, {{0, 3}, {500, 511}}},
        {"wholly outside the face", {{-9, -2}, {512, 600}}, {}},
    };
    for (const Case& c : cases) {
        SpanRegionList regions(512);
        auto& rows = regions.Face(2);
        for (auto [l, r] : c.added)
            SpanRegionList::AddRect(rows, Columns(l, r, 7));
        EXPECT_EQ(SpansOf(rows[7]), c.expected) << c.what;
        // One link of the pool is the sentinel, which leaves 31 for spans. A merge must give its
        // spare links back: once three spans have become one, 30 links are free again.
        EXPECT_EQ(FreeLinks(rows[7]), 31 - static_cast<int>(c.expected.size())) << c.what;
        ExpectPoolIntact(rows[7]);
    }
}

TEST(SpanRegionList, RectanglesCoverTheirRowsOnly) {
    SpanRegionList regions(16);
    auto& rows = regions.Face(0);
    SpanRegionList::AddRect(rows, ClipRect(2, 3, 5, 6));
    SpanRegionList::AddRect(rows, ClipRect(2, 9, 5, 8));   // top > bottom
    SpanRegionList::AddRect(rows, ClipRect(0, 14, 3, 40)); // cut to row 15
    for (int y = 0; y < 16; ++y) {
        Spans expected;
        if (y >= 3 && y <= 6)
            expected.emplace_back(2, 5);
        if (y >= 14)
            expected.emplace_back(0, 3);
        EXPECT_EQ(SpansOf(rows[static_cast<std::size_t>(y)]), expected) << y;
    }
    // The rectangle's columns play no part here: it spans column 0 alone, yet the spans at columns
    // 2-5 go too. Cleared rows have to return their links to the free list, not just empty the
    // ring.
    regions.ClearRows(0, ClipRect(0, 0, 0, 15));
    for (const CSpanList& row : rows) {
        EXPECT_TRUE(row.Empty());
        EXPECT_EQ(FreeLinks(row), 31);
        ExpectPoolIntact(row);
    }
    EXPECT_TRUE(regions.Face(5)[0].Empty());
}

TEST(SpanRegionList, AFullRowWidensANeighbourInsteadOfTakingALink) {
    SpanRegionList regions(512);
    auto& rows = regions.Face(1);
    // Spans 0-2, 10-12 up to 300-302 lie too far apart to merge and use up the 31 free links. The
    // next two runs therefore have to stretch a span: 45-46 turns 40-42 into 40-46, and 400-401
    // turns 300-302 into 300-401, which also covers columns nobody added.
    for (int i = 0; i < 31; ++i)
        SpanRegionList::AddRect(rows, Columns(i * 10, i * 10 + 2));
    ASSERT_EQ(FreeLinks(rows[0]), 0);
    SpanRegionList::AddRect(rows, Columns(45, 46));   // between 40-42 and 50-52
    SpanRegionList::AddRect(rows, Columns(400, 401)); // after the last span
    Spans spans = SpansOf(rows[0]);
    EXPECT_EQ(spans.size(), 31u);
    EXPECT_EQ(spans[4], std::make_pair(40, 46));
    EXPECT_EQ(spans.back(), std::make_pair(300, 401));
    ExpectPoolIntact(rows[0]);

    CSpanList& row = regions.Face(3)[0];
    for (int i = 0; i < 31; ++i)
        SpanRegionList::AddRect(regions.Face(3), Columns(100 + i * 10, 102 + i * 10));
    SpanRegionList::AddRect(regions.Face(3), Columns(0, 5)); // before the first span
    EXPECT_EQ(SpansOf(row).front(), std::make_pair(0, 102));
    ExpectPoolIntact(row);
}

// Random rectangles against a per-pixel model: every column added is covered, no column that was not
// added is covered except under a widened span of a full row, and the row's invariant holds.
TEST(SpanRegionList, MergingAgreesWithAPixelModel) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        SpanRegionList regions(64);
        auto& rows = regions.Face(trial % 6);
        std::vector<std::vector<bool>> model(64, std::vector<bool>(64, false));
        bool full = false;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            // x0 runs from -3 to 66 and x1 from x0 - 2 to x0 + 9, so the rectangles include
            // inverted ones and ones partly or wholly off the 64 columns. y1 can reach 65, two
            // rows below the face.
            const int x0 = static_cast<int>(random() % 70) - 3, x1 = x0 + static_cast<int>(random() % 12) - 2;
            const int y0 = static_cast<int>(random() % 64), y1 = y0 + static_cast<int>(random() % 3);
            for (int y = std::max(y0, 0); y <= std::min(y1, 63); ++y) {
                // Read before the rectangle is added, since a row that is already full may widen a
                // span over columns that were not asked for. One such row lifts the check for
                // uncovered columns from the whole trial.
                full = full || FreeLinks(rows[static_cast<std::size_t>(y)]) == 0;
                for (int x = std::max(x0, 0); x <= std::min(x1, 63); ++x)
                    model[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
            }
            SpanRegionList::AddRect(rows, ClipRect(x0, y0, x1, y1));
        }
        for (int y = 0; y < 64; ++y) {
            const CSpanList& row = rows[static_cast<std::size_t>(y)];
            ExpectPoolIntact(row);
            std::vector<bool> covered(64, false);
            // Low enough for a first span at column 0 to pass: -3 + 1 is below 0. After a span
            // ending at 20, a start at 21 fails and 22 passes.
            int last = -3;
            for (auto [a, b] : SpansOf(row)) {
                ASSERT_LE(a, b);
                ASSERT_LT(last + 1, a) << "spans sorted, apart and not touching";
                last = b;
                for (int x = a; x <= b; ++x)
                    covered[static_cast<std::size_t>(x)] = true;
            }
            for (int x = 0; x < 64; ++x) {
                if (model[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
                    ASSERT_TRUE(covered[static_cast<std::size_t>(x)]) << trial << " " << y << " " << x;
                } else if (!full) {
                    ASSERT_FALSE(covered[static_cast<std::size_t>(x)]) << trial << " " << y << " " << x;
                }
            }
        }
    }
}

struct SaveFixture {
    CSystemMemorySurface face, save;
    SpanRegionList regions{16};
    SaveFixture(std::uint32_t saveWidth, std::uint32_t saveHeight) {
        face.Create(16, 16, CPixelFormat().SetNamed(kFormatR5G6B5));
        save.Create(saveWidth, saveHeight, CPixelFormat().SetNamed(kFormatR5G6B5));
        face.Lock(0);
        save.Lock(0);
        // The pixels get the values 1 to 256, each different and none 0, so a copied pixel shows
        // where it came from and a cleared one stands out.
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 16; ++x)
                reinterpret_cast<std::uint16_t*>(face.Row(y))[x] = static_cast<std::uint16_t>(y * 16 + x + 1);
    }
    std::uint16_t Pixel(std::uint32_t x, std::uint32_t y) const {
        return reinterpret_cast<const std::uint16_t*>(face.Row(y))[x];
    }
};

TEST(SpanRegionList, SavingStopsAtTheCapacity) {
    struct Case {
        std::uint32_t capacity;
        int result;
    };
    // The two spans need 4 + 7 = 11 pixels. A save surface of 11 is just enough; with 10 the
    // second span does not fit and the result is -1, although the first span's 4 pixels have
    // already been copied.
    for (const Case& c : {Case{100, 11}, Case{11, 11}, Case{10, -1}}) {
        SaveFixture f(c.capacity, 1);
        auto& rows = f.regions.Face(0);
        SpanRegionList::AddRect(rows, ClipRect(2, 1, 5, 1));  // 4 pixels
        SpanRegionList::AddRect(rows, ClipRect(8, 1, 14, 1)); // 7 pixels
        EXPECT_EQ(SpanRegionList_SavePixels(&f.face, rows, &f.save, 0, ClipRect(0, 0, 15, 15)), c.result);
        const auto* saved = static_cast<const std::uint16_t*>(f.save.pixels);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(saved[i], f.Pixel(2 + static_cast<std::uint32_t>(i), 1));
        if (c.result > 0) {
            EXPECT_EQ(saved[10], f.Pixel(14, 1));
        }
    }
}

TEST(SpanRegionList, RestorePutsBackWhatWasSaved) {
    SaveFixture f(16, SpanSaveSurfaceHeight(16));
    auto& rows = f.regions.Face(4);
    SpanRegionList::AddRect(rows, ClipRect(1, 2, 6, 5));
    SpanRegionList::AddRect(rows, ClipRect(9, 4, 15, 9));
    const ClipRect visible(0, 0, 15, 7); // rows 8 and 9 are not seen: neither saved nor restored
    std::vector<std::uint16_t> before(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        before[i] = f.Pixel(i % 16, i / 16);
    // Saving starts at pixel 5 of the save surface, and the result is the next free position, not
    // a count: 5 + 24 + 28 = 57, the second rectangle giving rows 4-7 alone. A restore has to
    // start at the same offset with the same spans and rectangle, because the saved pixels are
    // found again by walking in the same order.
    const int saved = SpanRegionList_SavePixels(&f.face, rows, &f.save, 5, visible);
    EXPECT_EQ(saved, 5 + 4 * 6 + 4 * 7);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            reinterpret_cast<std::uint16_t*>(f.face.Row(y))[x] = 0xdead & 0xffff;
    EXPECT_EQ(SpanRegionList_RestorePixels(&f.face, rows, &f.save, 5, visible), saved);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t x = i % 16, y = i / 16;
        const bool under = y <= 7 && ((y >= 2 && y <= 5 && x >= 1 && x <= 6) || (y >= 4 && x >= 9));
        EXPECT_EQ(f.Pixel(x, y), under ? before[i] : 0xdead) << x << "," << y;
    }
    f.regions.ClearRows(4, visible);
    EXPECT_TRUE(rows[5].Empty());
    EXPECT_FALSE(rows[8].Empty()) << "rows outside the rectangle keep their spans";
}

TEST(SpanRegionList, AFailedSaveStopsTheSavePass) {
    SaveFixture f(10, 1);
    auto& rows = f.regions.Face(0);
    SpanRegionList::AddRect(rows, ClipRect(0, 0, 5, 0));
    SpanRegionList::AddRect(rows, ClipRect(0, 1, 5, 1));
    const ClipRect all(0, 0, 15, 15);
    // The six pixels of row 0 fit into 10; the six of row 1 would end at 12.
    EXPECT_EQ(SpanRegionList_SavePixels(&f.face, rows, &f.save, 0, all), -1);
    // The -1 handed on copies nothing, and the restore stops where the save stopped.
    EXPECT_EQ(SpanRegionList_SavePixels(&f.face, rows, &f.save, -1, all), -1);
    for (std::uint32_t x = 0; x < 16; ++x)
        reinterpret_cast<std::uint16_t*>(f.face.Row(1))[x] = 0;
    EXPECT_EQ(SpanRegionList_RestorePixels(&f.face, rows, &f.save, 0, all), -1);
    EXPECT_EQ(f.Pixel(0, 0), 1);
    EXPECT_EQ(f.Pixel(0, 1), 0) << "the span that was not saved is not restored";
    EXPECT_EQ(SpanRegionList_RestorePixels(&f.face, rows, &f.save, -1, all), -1);
}

TEST(SpanRegionList, ASaveOfSixWholeFacesFits) {
    CSystemMemorySurface face, save;
    face.Create(512, 512, CPixelFormat().SetNamed(kFormatR5G6B5));
    save.Create(512, static_cast<std::uint32_t>(SpanSaveSurfaceHeight(512)),
                CPixelFormat().SetNamed(kFormatR5G6B5));
    face.Lock(0);
    save.Lock(0);
    SpanRegionList regions(512);
    const ClipRect whole(0, 0, 511, 511);
    int offset = 0;
    for (int i = 0; i < 6; ++i) {
        SpanRegionList::AddRect(regions.Face(i), ClipRect(-10, -10, 600, 600));
        // Each face's result is the next face's start, and a face that did not fit would turn the
        // offset into -1 for the rest of the pass. The rectangle is cut to 512 x 512, so six faces
        // take 1572864 pixels.
        offset = SpanRegionList_SavePixels(&face, regions.Face(i), &save, offset, whole);
    }
    EXPECT_EQ(offset, 6 * 512 * 512);
}

} // namespace
} // namespace Velkgen
