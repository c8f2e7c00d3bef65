// Helpers of the Pentium span tests: a rig whose spans are called directly on row 0 of its target with the
// state a scanline routine leaves, and the rows of a group by name or flags.
#pragma once

#include "platform/x86.h"
#include "tests/engine/raster/group_test_support.h"

#include <cfenv>
#include <random>
#include <string>
#include <vector>

namespace Velkgen::GroupTest {

inline constexpr std::uint32_t kTexSide = 64; // 14 fraction bits in u, 20 in v
inline constexpr double kColumn = 16384.0, kRow = 1048576.0;

inline const RasterMode& RowNamed(const Group& group, const std::string& name) {
    for (const RasterMode& m : group.modes())
        if (name == m.name)
            return m;
    ADD_FAILURE() << "no row " << name;
    return group.modes()[0];
}

inline const RasterMode& RowWith(const Group& group, std::uint32_t flags) {
    return RowWithFlags(group.modes(), flags);
}

// What a scanline routine hands a span, per pixel of x: the MX scanline's integer steps from them.
struct Gradients {
    double du = 0, dv = 0, dw = 0, di = 0;
    void Write(bool perspective) const {
        rasterDuDx = float(du);
        rasterDvDx = float(dv);
        rasterDwDx = float(dw);
        rasterDiDx = float(di);
        rasterDuDx32 = float(du * 32);
        rasterDvDx32 = float(dv * 32);
        rasterDwDx32 = float(dw * 32);
        rasterUVStep64[0] = std::int32_t(std::uint32_t(x86::TruncToInt32(du)) << 6);
        rasterUVStep64[1] = std::int32_t(std::uint32_t(x86::TruncToInt32(dv)) << 6);
        rasterIStep = x86::TruncToInt32(di) & 0xffff;
        std::fill(std::begin(rasterIPairStep64), std::end(rasterIPairStep64), std::uint16_t(rasterIStep * 2));
        rasterZStep = x86::TruncToInt32(perspective ? dw * 2147483648.0 : dw);
    }
};

inline RasterEdge Edge(float x, float w, float u, float v, float i = 0) {
    RasterEdge e;
    e.x = x;
    e.w = w;
    e.u = u;
    e.v = v;
    e.i = i;
    return e;
}

// A rig whose spans are called directly on row 0 of its target.
struct Direct {
    Rig rig;
    explicit Direct(const Layout& layout, std::uint32_t width = 64, const Group& group = kGroupMX)
        : rig(group, layout, width, 2, kTexSide, kTexSide) {}
    void Select(const RasterMode& row) {
        rig.Select(row);
        ASSERT_STREQ(rasterModeName, row.name);
    }
    void FillTexture(std::uint16_t texel) {
        for (std::uint32_t v = 0; v < kTexSide; ++v)
            for (std::uint32_t u = 0; u < kTexSide; ++u)
                rig.Texel16(u, v) = texel;
    }
    void FillTarget(std::uint16_t pixel, std::uint32_t z) {
        for (std::int32_t x = 0; x < std::int32_t(rig.target.width); ++x) {
            rig.Pixel(x, 0) = pixel;
            rig.Z32(x, 0) = z;
        }
    }
    // A one-pixel span at column 10 of a row of dst pixels and zEntry entries, from an edge at its centre
    // with depth w and intensity lane: the pixel and (in a z row) its entry become pixel and z, its
    // neighbours stay, and rasterSpanX advances.
    void CheckOnePixel(std::uint16_t dst, std::uint32_t zEntry, float w, float lane, std::uint16_t pixel,
                       std::uint32_t z) {
        FillTarget(dst, zEntry);
        Span(10, 11, Edge(11.0f, w, 0, 0, lane), Gradients{});
        EXPECT_EQ(rig.Pixel(10, 0), pixel) << std::hex << rig.Pixel(10, 0);
        EXPECT_EQ(rig.Pixel(9, 0), dst);
        EXPECT_EQ(rig.Pixel(11, 0), dst);
        if (rasterSelectedState & kStateZBuffer) {
            EXPECT_EQ(rig.Z32(10, 0), z);
        }
        EXPECT_EQ(rasterSpanX, 11);
    }
    // The span of the selected row over columns first to end - 1, under the polygon routine's rounding.
    void Span(std::int32_t first, std::int32_t end, const RasterEdge& left, const Gradients& g) {
        g.Write((rasterSelectedState & kStateFastPerspective) != 0);
        rasterSpanRow = static_cast<std::uint8_t*>(rig.target.Row(0));
        rasterSpanZRow = static_cast<std::uint8_t*>(rig.z32.Row(0));
        rasterSpanX = first;
        rasterSpanXEnd = end;
        x86::ScopedRounding towardZero(FE_TOWARDZERO);
        rasterSpanRoutine(first, end, &left, &left);
    }
};

// Depth test, key, lane and depth of every pixel on its own, whatever the other pixel of its pair did. The
// selected row (keyed, shaded, with z) spans `length` pixels from column 5 of an 80-pixel rig, one texel a
// pixel along row 9 from column 0, the lanes from 2000 by 300 a pixel, w constant in perspective; about a
// third of the z entries block every depth. A drawn pixel j holds colour(j mod 64, its lane); keyed(u) says
// whether column u's texel is the key.
template <class Colour, class Keyed>
void CheckEveryPixelItsOwnValues(Direct& d, bool perspective, std::int32_t length, Colour colour,
                                 Keyed keyed) {
    constexpr std::int32_t kFirst = 5;
    std::mt19937 random(5);
    std::vector<std::uint32_t> entries;
    for (std::int32_t x = 0; x < std::int32_t(d.rig.target.width); ++x) {
        d.rig.Pixel(x, 0) = 0x1234;
        entries.push_back(random() % 3 == 0 ? 0x7fffffffu : 0x100u);
        d.rig.Z32(x, 0) = entries.back();
    }
    const double w = perspective ? 0.5 : 1e6;
    Gradients g;
    g.du = kColumn * (perspective ? w : 1);
    g.di = 300;
    g.dw = perspective ? 0 : 1e5;
    const double scale = perspective ? w : 1;
    d.Span(kFirst, kFirst + length,
           Edge(kFirst + 1, float(w), float(0.5 * kColumn * scale), float(9.5 * kRow * scale), 2000), g);
    std::uint32_t z = perspective ? 0x40000000u : 1000000u;
    const std::uint32_t zStep = perspective ? 0 : 100000u;
    for (std::int32_t j = 0; j < length; ++j, z += zStep) {
        SCOPED_TRACE(testing::Message() << perspective << " pixel " << j);
        const std::int32_t x = kFirst + j;
        const std::uint32_t u = std::uint32_t(j) % kTexSide;
        const std::uint32_t lane = std::uint32_t(2000 + 600 * (j / 2) + 300 * (j % 2));
        const bool drawn = z >= entries[std::size_t(x)] && !keyed(u);
        EXPECT_EQ(d.rig.Z32(x, 0), drawn ? z : entries[std::size_t(x)]);
        EXPECT_EQ(d.rig.Pixel(x, 0), drawn ? colour(u, lane) : 0x1234);
    }
    EXPECT_EQ(d.rig.Pixel(kFirst + length, 0), 0x1234);
}

} // namespace Velkgen::GroupTest
