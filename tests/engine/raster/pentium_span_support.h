// Helpers of the Pentium span tests: a rig whose spans are called directly on row 0 of its target with the
// state a scanline routine leaves, and the rows of a group by name or flags.
#pragma once

#include "platform/x86.h"
#include "tests/engine/raster/group_test_support.h"

#include <cfenv>
#include <string>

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

} // namespace Velkgen::GroupTest
