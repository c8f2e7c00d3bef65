/*
 * Checks the 2D drawing functions by drawing on small surfaces in system memory and reading the
 * pixels back. Most tests collect the changed pixels into a set with Drawn and compare it with a
 * set worked out by hand or, for text, from the font table. Rectangles include their right and
 * bottom edges throughout, and several surfaces have rows longer than their width, so that writes
 * into the slack are noticed. The last test draws the primitives into one picture, which needs
 * ImageMagick to convert it and read it back.
 */
#include "engine/3d/draw.h"

#include "engine/3d/font.h"
#include "tests/engine/3d/image_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace Velkgen {
namespace {

using ImageTest::CreateFilled;
using ImageTest::LoadPixel;
using ImageTest::Named;
using Pixels = std::set<std::pair<int, int>>;

// The pixels of a surface that differ from `background`.
Pixels Drawn(const CSurface& s, std::uint32_t background = 0) {
    // Looks at the visible width only, so slack at the end of a row has to be checked separately.
    // Being a set, the result says nothing about the order of drawing or about pixels written
    // twice.
    Pixels drawn;
    for (std::uint32_t y = 0; y < s.height; ++y)
        for (std::uint32_t x = 0; x < s.width; ++x)
            if (LoadPixel(s, x, y) != background)
                drawn.insert({int(x), int(y)});
    return drawn;
}

TEST(PutPixel, PlotsInsideTheRectangleAndTheSurface) {
    struct Case {
        ClipRect clip;
        ScreenPoint point;
        bool drawn;
    };
    // Both corners belong to the rectangle: (9, 9) is drawn, (10, 5) and (5, 10) are not.
    const ClipRect tenByTen(0, 0, 9, 9);
    const ClipRect beyond(-5, -5, 40, 40); // reaches outside the 16 x 12 surface
    const Case cases[] = {
        {tenByTen, {10, 5}, false}, {tenByTen, {9, 9}, true},
        {tenByTen, {0, 0}, true},   {tenByTen, {-1, 0}, false},
        {tenByTen, {5, 10}, false}, {beyond, {15, 11}, true},
        {beyond, {16, 3}, false},   {beyond, {3, 12}, false},
        {beyond, {-1, -1}, false},  {ClipRect(5, 5, 4, 4), {4, 4}, false}, // an empty rectangle
    };
    for (const auto& c : cases) {
        CSystemMemorySurface s;
        // Rows are 20 pixels long for a width of 16, which leaves the columns 16 to 19 that the
        // loop below checks.
        CreateFilled(s, 16, 12, kFormatR5G6B5, 20);
        PutPixel(s, c.point, c.clip, 0xffffff);
        const Pixels expected = c.drawn ? Pixels{{c.point.x, c.point.y}} : Pixels{};
        EXPECT_EQ(Drawn(s), expected) << c.point.x << "," << c.point.y;
        // Nothing in the slack beyond the width either.
        for (std::uint32_t y = 0; y < 12; ++y)
            for (std::uint32_t x = 16; x < 20; ++x)
                ASSERT_EQ(LoadPixel(s, x, y), 0u);
    }
}

TEST(PutPixel, WritesEveryDepthItSupports) {
    // A palette format whose depth is changed to 24 bits. PutPixel is expected to leave its pixels
    // alone.
    CPixelFormat paletted24 = Named(kFormatPalette8);
    paletted24.bitsPerPixel = 24;
    struct Case {
        CPixelFormat format;
        std::uint32_t colour;
        std::uint32_t written; // 0x5a5a... when nothing is written
    };
    // The colour 0x00ff8040 packs to r5g6b5 as 0xf800 | 0x0400 | 0x0008 = 0xfc08, and to r3g3b2 as
    // 0xe0 | 0x10 | 0x01 = 0xf1. Palette formats take the colour value as an index, unconverted.
    const Case cases[] = {
        {Named(kFormatR5G6B5), 0x00ff8040, 0xfc08},
        {Named(kFormatR8G8B8), 0x00ff8040, 0xff8040},
        {Named(kFormatX8R8G8B8), 0xff123456, 0x123456},
        {Named(kFormatA8R8G8B8), 0xff123456, 0x123456}, // alpha bits stay 0
        {Named(kFormatR3G3B2), 0x00ff8040, 0xf1},
        {Named(kFormatPalette8), 0x17, 0x17},
        {Named(kFormatPalette16), 0x1234, 0x1234},
        {Named(kFormatD16), 0xffffffff, 0}, // no colour channels: 0
        {Named(131), 0x3, 0x5a},            // palette4: not drawn
        {paletted24, 0x3, 0x5a5a5a},
        {Named(177), 0x3, 0}, // dxt1: 0 bytes per pixel, nothing to compare
    };
    for (const auto& c : cases) {
        CSystemMemorySurface s;
        s.Create(4, 4, c.format);
        if (s.BytesPerPixel() == 0)
            continue;
        // Filling with 0x5a tells a pixel written as 0 from one not written at all, which matters
        // for the d16 and palette4 cases.
        for (std::uint32_t y = 0; y < 4; ++y)
            std::memset(s.Row(y), 0x5a, 4 * s.BytesPerPixel());
        PutPixel(s, {1, 2}, c.colour);
        EXPECT_EQ(LoadPixel(s, 1, 2), c.written) << DescribePixelFormat(c.format);
        EXPECT_EQ(LoadPixel(s, 2, 2), LoadPixel(s, 0, 0)) << "only the one pixel";
    }
}

TEST(ClipLine, MovesOutsideEndpointsOntoTheEdges) {
    struct Case {
        std::int32_t x0, y0, x1, y1;
        bool kept;
        std::int32_t cx0, cy0, cx1, cy1;
    };
    // The slope cases can be checked by hand. From (0, 0) to (20, 10), y at x = 9 is 4.5, and 5 is
    // expected. The segment from (-20, 4) to (4, -20) keeps x + y = -16, so it misses the
    // rectangle although its endpoints are not both beyond the same edge.
    const Case cases[] = {
        {-5, 5, 15, 5, true, 0, 5, 9, 5},    {-5, -5, -1, 20, false, 0, 0, 0, 0},
        {3, 3, 6, 6, true, 3, 3, 6, 6},      {5, 5, 5, 20, true, 5, 5, 5, 9},
        {5, 20, 5, 5, true, 5, 9, 5, 5},     {-10, -10, 20, 20, true, 0, 0, 9, 9},
        {12, 0, 15, 9, false, 0, 0, 0, 0},   // both right of the rectangle
        {-3, 12, 12, -3, true, 0, 9, 9, 0},  // through the corners
        {-20, 4, 4, -20, false, 0, 0, 0, 0}, // passes the top-left corner
        {0, 0, 20, 10, true, 0, 0, 9, 5},
    };
    const ClipRect clip(0, 0, 9, 9);
    for (const auto& c : cases) {
        // ClipLine changes the coordinates it is given, so it works on copies and the case stays
        // intact for the message.
        std::int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        ASSERT_EQ(ClipLine(clip, x0, y0, x1, y1), c.kept)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        // For a rejected segment the coordinates left behind are not checked; the zeros in those
        // cases are fillers.
        if (c.kept) {
            EXPECT_EQ(x0, c.cx0);
            EXPECT_EQ(y0, c.cy0);
            EXPECT_EQ(x1, c.cx1);
            EXPECT_EQ(y1, c.cy1);
        }
    }
}

// Whatever the segment, clipped endpoints lie inside, and a drawn line never leaves the rectangle.
TEST(ClipLine, ClippedLinesStayInsideTheRectangle) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> coordinate(-60, 90);
    CSystemMemorySurface s;
    CreateFilled(s, 40, 30, kFormatR5G6B5);
    for (int i = 0; i < 4000; ++i) {
        // Integer division gives left from -5 to 32 and top from -2 to 23. The rectangle is 1 to
        // 20 pixels wide and 1 to 14 high, so it is never empty, but it may reach past the 40 x 30
        // surface on any side.
        const int left = coordinate(random) / 4 + 10, top = coordinate(random) / 6 + 8;
        const ClipRect clip(left, top, left + int(random() % 20), top + int(random() % 14));
        ScreenPoint p0{coordinate(random), coordinate(random)}, p1{coordinate(random), coordinate(random)};
        std::int32_t x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
        if (ClipLine(clip, x0, y0, x1, y1)) {
            ASSERT_TRUE(clip.Contains(x0, y0) && clip.Contains(x1, y1));
            // A segment already inside must come back unchanged, not merely inside.
            if (clip.Contains(p0.x, p0.y) && clip.Contains(p1.x, p1.y)) {
                ASSERT_EQ(std::make_pair(x0, y0), std::make_pair(p0.x, p0.y));
                ASSERT_EQ(std::make_pair(x1, y1), std::make_pair(p1.x, p1.y));
            }
        }
        // The surface is reused for all rounds, so pixels of the previous line must go before this
        // one is judged.
        ClearSurface(s, 0);
        DrawLine(s, p0, p1, clip, 0xffffff);
        for (const auto& [x, y] : Drawn(s))
            ASSERT_TRUE(clip.Contains(x, y)) << x << "," << y;
    }
}

TEST(DrawLine, PlotsTheBresenhamPixelsBothWays) {
    struct Case {
        ScreenPoint a, b;
        Pixels pixels;
    };
    // From (0, 0) to (4, 2) the exact y at x = 1 is 0.5 and the pixel is (1, 1). From (0, 5) to
    // (4, 3) it is 4.5 and the pixel is (1, 4). In both, a tie goes towards the y of the
    // right-hand end.
    const Case cases[] = {
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{3, 3}, {3, 3}, {{3, 3}}},
        {{1, 4}, {5, 4}, {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
        {{6, 0}, {6, 3}, {{6, 0}, {6, 1}, {6, 2}, {6, 3}}},
        {{0, 5}, {4, 3}, {{0, 5}, {1, 4}, {2, 4}, {3, 3}, {4, 3}}},
    };
    for (const auto& c : cases)
        for (const bool reversed : {false, true}) {
            // Both directions must give the same set. Ties decided from the starting point would
            // give different pixels for the two sloping cases that have them.
            CSystemMemorySurface s;
            CreateFilled(s, 8, 8, kFormatR5G6B5);
            DrawLine(s, reversed ? c.b : c.a, reversed ? c.a : c.b, 0xffffff);
            EXPECT_EQ(Drawn(s), c.pixels)
                << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y << (reversed ? " reversed" : "");
        }
}

TEST(DrawRectOutline, DrawsTheFourEdgesWithinTheClip) {
    CSystemMemorySurface s;
    CreateFilled(s, 10, 10, kFormatR5G6B5);
    DrawRectOutline(s, ClipRect(2, 3, 6, 5), 0xffffff);
    Pixels expected;
    // The rows 3 and 5 hold the corners, so the two sides add only row 4.
    for (int x = 2; x <= 6; ++x)
        expected.insert({{x, 3}, {x, 5}});
    expected.insert({{2, 4}, {6, 4}});
    EXPECT_EQ(Drawn(s), expected);

    CreateFilled(s, 10, 10, kFormatR5G6B5);
    // The left, top and right edges lie outside the clip, so just the bottom edge at y = 4 shows,
    // cut to columns 0 to 9. Shrinking the rectangle to the clip before drawing would wrongly show
    // edges along the clip's border.
    DrawRectOutline(s, ClipRect(-2, -2, 12, 4), ClipRect(0, 0, 9, 9), 0xffffff);
    expected.clear();
    for (int x = 0; x <= 9; ++x)
        expected.insert({x, 4});
    EXPECT_EQ(Drawn(s), expected);
}

TEST(DebugFont8x16, OnlyNulSpaceAndCode255AreBlank) {
    for (int code = 0; code < 256; ++code) {
        // A glyph is 16 bytes, one for each row from the top.
        const bool blank =
            std::all_of(DebugFont8x16[code], DebugFont8x16[code] + 16, [](auto b) { return b == 0; });
        EXPECT_EQ(blank, code == 0 || code == 32 || code == 255) << code;
    }
    // Box drawing joins across cells: the horizontal line reaches both sides, the vertical top and bottom.
    EXPECT_EQ(DebugFont8x16[196][7], 0xff);
    // The one bit shared by the first and the last row is 0x10, which GlyphPixels places in column
    // 10 - 4 = 6 of the cell.
    EXPECT_EQ(DebugFont8x16[179][0] & DebugFont8x16[179][15], 0x10);
    EXPECT_EQ(DebugFont8x16[219][0], 0xff);
}

// The pixels that glyph `code` sets when drawn at (x, y).
Pixels GlyphPixels(int code, int x, int y) {
    // Bit 7 is the leftmost pixel, at x + 3, and bit 0 the rightmost, at x + 10. This is a second
    // statement of the cell layout, independent of DrawText, so a change to the layout has to be
    // made in both.
    Pixels pixels;
    for (int row = 0; row < 16; ++row)
        for (int bit = 0; bit < 8; ++bit)
            if (DebugFont8x16[code][row] & (1 << bit))
                pixels.insert({x + 10 - bit, y + row});
    return pixels;
}

TEST(DrawText, PlacesEachGlyphInItsCell) {
    struct Case {
        std::string text;
        ScreenPoint at;
        ClipRect clip;
    };
    const ClipRect all(0, 0, 63, 31);
    // In the last case the text starts at (60, 28), so its first glyph covers columns 63 to 70 and
    // rows 28 to 43. Only column 63 in rows 28 to 31 can show, and the later glyphs fall wholly
    // outside.
    const Case cases[] = {
        {"AB", {0, 0}, all},
        {std::string(1, char(130)), {5, 3}, all}, // codes above 127 draw their own glyph
        {"\x01\x03 x", {-4, -2}, all},            // control codes draw their pictures; partly off the surface
        {"clip", {0, 0}, ClipRect(12, 2, 30, 9)},
        {"", {0, 0}, all},
        {"far", {60, 28}, all},
    };
    for (const auto& c : cases) {
        CSystemMemorySurface s;
        CreateFilled(s, 64, 32, kFormatR5G6B5);
        DrawText(s, c.at, c.text, c.clip, 0xffffff);
        Pixels expected;
        // Characters advance by 10 pixels. The cast to unsigned char is needed because char may be
        // signed, and code 130 would then index before the font table.
        for (std::size_t i = 0; i < c.text.size(); ++i)
            for (const auto& p :
                 GlyphPixels(static_cast<unsigned char>(c.text[i]), c.at.x + 10 * int(i), c.at.y))
                if (c.clip.Contains(p.first, p.second))
                    expected.insert(p);
        EXPECT_EQ(Drawn(s), expected) << c.text;
    }

    // "AB" at the origin: the first glyph in columns 3-10, the second in 13-20, all in rows 0-15.
    CSystemMemorySurface s;
    CreateFilled(s, 32, 20, kFormatR5G6B5);
    DrawText(s, {0, 0}, "A", 0xffffff);
    for (const auto& [x, y] : Drawn(s))
        EXPECT_TRUE(x >= 3 && x <= 10 && y <= 15) << x << "," << y;
    // Keeps the pixels of "A", since the second text is drawn on the same surface and the check
    // below must tell the two apart.
    const Pixels a = Drawn(s);
    DrawText(s, {10, 0}, "B", 0xffffff);
    for (const auto& [x, y] : Drawn(s))
        EXPECT_TRUE(a.count({x, y}) || (x >= 13 && x <= 20 && y <= 15)) << x << "," << y;
}

TEST(FillRect, FillsTheAreaClippedToTheSurface) {
    struct Case {
        ClipRect area;
        ClipRect filled; // empty (left > right) when nothing is filled
    };
    // On the 12 x 8 surface the last pixel is (11, 7). ClipRect(1, 0, 0, 0) has its left beyond
    // its right, so Contains is false for every point and the whole surface must stay 0.
    const Case cases[] = {
        {ClipRect(1, 2, 3, 4), ClipRect(1, 2, 3, 4)},
        {ClipRect(-5, -5, 100, 100), ClipRect(0, 0, 11, 7)},
        {ClipRect(10, 6, 20, 20), ClipRect(10, 6, 11, 7)},
        {ClipRect(12, 0, 20, 3), ClipRect(1, 0, 0, 0)},
        {ClipRect(3, 3, 2, 5), ClipRect(1, 0, 0, 0)},
    };
    for (const std::uint32_t format : {kFormatR5G6B5, kFormatR8G8B8, kFormatX8R8G8B8, kFormatPalette8}) {
        for (const auto& c : cases) {
            CSystemMemorySurface s;
            CreateFilled(s, 12, 8, format, 14);
            FillRect(s, c.area, 0x00ff8040);
            // The fill must give back any lock it took, also when nothing was filled.
            EXPECT_FALSE(s.IsLocked());
            const std::uint32_t bytes = Named(format).BytesPerPixel();
            // LoadPixel returns only the bytes of the pixel, so the packed colour is cut to the
            // same size, for example to 0xffff for two bytes. Four bytes need their own branch
            // because shifting a 32-bit value by 32 is undefined.
            const std::uint32_t colour =
                PackColor(Named(format), 0x00ff8040) & (bytes == 4 ? ~0u : (1u << (8 * bytes)) - 1);
            // Runs to 14, past the width of 12, so the slack is checked to be untouched too.
            for (std::uint32_t y = 0; y < 8; ++y)
                for (std::uint32_t x = 0; x < 14; ++x)
                    ASSERT_EQ(LoadPixel(s, x, y), c.filled.Contains(int(x), int(y)) ? colour : 0u)
                        << format << " " << x << "," << y;
        }
    }
}

TEST(ClearSurface, ZeroRunsOnlyOverRowsWithoutGaps) {
    CSystemMemorySurface gap;
    // Ten pixels of width in rows of 16. Clearing the memory in one run would also wipe columns 10
    // to 15, which must keep their 0x7777.
    CreateFilled(gap, 10, 4, kFormatR5G6B5, 16, 0x77);
    ClearSurface(gap, 0);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(LoadPixel(gap, x, y), x < 10 ? 0u : 0x7777u) << x << "," << y;

    CSystemMemorySurface tight;
    CreateFilled(tight, 10, 4, kFormatR8G8B8, 0, 0x77);
    ClearSurface(tight, 0);
    EXPECT_TRUE(Drawn(tight).empty());
    // A colour with differing bytes cannot be written as one repeated byte, unlike the 0 above.
    ClearSurface(tight, 0x00102030);
    EXPECT_EQ(Drawn(tight, 0x102030).size(), 0u);

    CSystemMemorySurface bottomUp;
    // With a negative pitch the next row lies at a lower address, so a clear that runs upwards
    // from row 0 would leave the surface's memory.
    CreateFilled(bottomUp, 10, 4, kFormatR5G6B5, -10, 0x77);
    ClearSurface(bottomUp, 0xffffffff);
    EXPECT_TRUE(Drawn(bottomUp, 0xffff).empty());
    EXPECT_FALSE(bottomUp.IsLocked());
}

TEST(DrawCheckerboard, WhiteTopLeftCellAndNothingForCellSizeZero) {
    CSystemMemorySurface s;
    CreateFilled(s, 32, 32, kFormatR5G6B5, 0, 0x77);
    // A pixel is white when x / 2 + y / 2 is even: (2, 0) gives 1 and is black, (31, 31) gives 30
    // and is white.
    DrawCheckerboard(s, 2);
    EXPECT_EQ(LoadPixel(s, 0, 0), 0xffffu);
    EXPECT_EQ(LoadPixel(s, 1, 1), 0xffffu);
    EXPECT_EQ(LoadPixel(s, 2, 0), 0u);
    EXPECT_EQ(LoadPixel(s, 0, 2), 0u);
    EXPECT_EQ(LoadPixel(s, 2, 2), 0xffffu);
    EXPECT_EQ(LoadPixel(s, 31, 31), 0xffffu);
    // Counts the black pixels, half of 32 * 32 = 1024.
    EXPECT_EQ(Drawn(s, 0xffff).size(), 512u);

    CreateFilled(s, 8, 8, kFormatR5G6B5, 0, 0x77);
    // A cell size of 0 would mean dividing by zero, so the call must return with the old contents
    // in place.
    DrawCheckerboard(s, 0);
    EXPECT_TRUE(Drawn(s, 0x7777).empty());
}

// One picture of every primitive, written as PNG for a person to look at; ImageMagick reads it back.
TEST(DrawPrimitives, PictureOfEverything) {
    ASSERT_TRUE(ImageTest::HaveImageMagick())
        << "ImageMagick's convert is missing: " << ImageTest::ConvertProgram();
    CSystemMemorySurface s;
    s.Create(480, 300, Named(kFormatX8R8G8B8));
    ClearSurface(s, 0x00203040);
    // Held over all the drawing below, so the primitives also run here on a surface that is locked
    // already.
    SurfaceLock lock(s, kSurfaceLockWrite);

    CSystemMemorySurface board;
    board.Create(64, 64, Named(kFormatX8R8G8B8));
    DrawCheckerboard(board, 8);
    // The checkerboard placed at (400, 10) through a plain copy of rows.
    for (std::uint32_t y = 0; y < 64; ++y)
        std::memcpy(s.Row(10 + y) + 400 * 4, board.Row(y), 64 * 4);

    // A grid of 16 x 16 codes, with 17 pixels from row to row to leave one free line between
    // glyphs. The string is built with a length so that code 0 is one character and not the end.
    for (int code = 0; code < 256; ++code)
        DrawText(s, {10 + 10 * (code % 16), 10 + 17 * (code / 16)}, std::string(1, char(code)), 0x00ffffff);

    FillRect(s, ClipRect(180, 10, 260, 60), 0x00c03030);
    // Overlaps the red area from (200, 30) to (260, 60), where the later fill must win.
    FillRect(s, ClipRect(200, 30, 280, 80), 0x0030c030);
    DrawRectOutline(s, ClipRect(180, 90, 300, 170), 0x00ffff00);
    const ClipRect fanClip(190, 100, 290, 160);
    // Makes 24 lines of length 90 from the centre of fanClip. Its corners are about 58 away, so
    // the clip cuts every line.
    for (int angle = 0; angle < 360; angle += 15) {
        const double r = angle * 3.14159265358979 / 180;
        DrawLine(s, {240, 130}, {240 + int(90 * std::cos(r)), 130 + int(90 * std::sin(r))}, fanClip,
                 0x0040a0ff);
    }
    for (int i = 0; i < 40; ++i)
        PutPixel(s, {310 + (i * 7) % 60, 100 + (i * 13) % 60}, 0x00ff80ff);
    // The clip is 11 rows high and ends at x = 300, so the text loses its lower rows as well as
    // its end.
    DrawText(s, {180, 190}, "Clipped text runs off the edge", ClipRect(180, 190, 300, 200), 0x00ffffff);
    DrawText(s, {180, 220}, "r5g6b5 \x82t\x82 \xb0\xb1\xb2 \xc9\xcd\xbb", 0x00ffd080);
    lock.Unlock();

    // Out as a PPM through ImageMagick to PNG.
    std::vector<std::uint8_t> ppm;
    // A binary PPM is this header followed by three bytes per pixel, red first.
    const std::string header = "P6\n480 300\n255\n";
    ppm.assign(header.begin(), header.end());
    for (std::uint32_t y = 0; y < 300; ++y)
        for (std::uint32_t x = 0; x < 480; ++x) {
            const std::uint32_t v = LoadPixel(s, x, y);
            // The pixel holds 0x00RRGGBB, so the shifts by 16, 8 and 0 give red, green and blue.
            ppm.insert(ppm.end(), {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
        }
    ImageTest::TempFolder folder;
    ImageTest::WriteFile(folder / "picture.ppm", ppm);
    const std::string png = (ImageTest::TestOutputFolder() / "draw_primitives.png").string();
    bool ok = false;
    ImageTest::RunConvert({folder / "picture.ppm", png}, ok);
    ASSERT_TRUE(ok) << "convert could not write " << png;
    std::printf("picture of the drawing primitives: %s\n", png.c_str());

    const auto back = ImageTest::RunConvert({png, "-depth", "8", "rgb:-"}, ok);
    ASSERT_TRUE(ok);
    // Must stop the test on a mismatch: std::equal walks ppm for the length of back and would run
    // past its end. The expected size is 480 * 300 * 3 = 432000.
    ASSERT_EQ(back.size(), ppm.size() - header.size());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), ppm.begin() + std::ptrdiff_t(header.size())));
}

} // namespace
} // namespace Velkgen
