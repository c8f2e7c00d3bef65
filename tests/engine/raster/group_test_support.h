// Helpers of the mode-table group tests: a rasterizer with its target, z-buffers, textures and colour
// table; the records of each group; and the plain double-precision per-pixel reference that the drawn
// pixels are held against.
#pragma once

#include "engine/3d/surface.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/raster/raster_group_c.h"
#include "engine/raster/raster_group_k63d.h"
#include "engine/raster/raster_group_pentium.h"
#include "engine/raster/raster_mode.h"
#include "engine/raster/raster_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Velkgen::GroupTest {

inline CPixelFormat Named(int id) {
    return CPixelFormat().SetNamed(id);
}

// A target layout with its channel masks, red, green and blue.
struct Layout {
    const char* name;
    int format;
    std::uint32_t mask[3];
};
inline constexpr Layout k565{"5-6-5", kFormatR5G6B5, {0xf800, 0x07e0, 0x001f}};
inline constexpr Layout k555{"5-5-5", kFormatR5G5B5, {0x7c00, 0x03e0, 0x001f}};

// The processor class that pins each group. k63d: every shading has 32 levels and a perspective span's
// last run ends at its own last pixel (so also the Pentium groups); pentium: the intensity lanes may pass
// 32767 by a step, and only the rows that have their span are in the mode table.
struct Group {
    const char* name;
    int cpuClass;
    std::span<const RasterMode> (*modes)();
    bool k63d;
    bool pentium = false;
};
inline const Group kGroupC{"C", 0, PlainCModes, false};
inline const Group kGroupK63D{"K6-3D", 18, K63DModes, true};
inline const Group kGroupMX{"MX", 6, MMXModeRows, true, true};
inline const Group kGroupII{"II", 8, PentiumIIModeRows, true, true};

// The row of a group with these flags (without the sibling bit).
inline const RasterMode& RowWithFlags(std::span<const RasterMode> rows, std::uint32_t flags) {
    for (const RasterMode& m : rows)
        if ((m.flags & ~kStateLinearSibling) == flags)
            return m;
    ADD_FAILURE() << "no row " << std::hex << flags;
    return rows[0];
}

inline bool Has(std::uint32_t flags, std::uint32_t bits) {
    return (flags & bits) == bits;
}

// Shade row k of a colour table holds each colour with every channel scaled by k/32.
inline std::uint16_t ShadeColour(std::uint16_t colour, std::uint32_t level, const Layout& layout) {
    std::uint32_t out = 0;
    for (const std::uint32_t m : layout.mask)
        out |= (((colour & m) * level) >> 5) & m;
    return static_cast<std::uint16_t>(out);
}

// Everything a record may read: a target, 32-bit and 16-bit z-buffers, a 16-bit texture and an 8-bit one
// with its 35-row colour table, each filled by the test.
class Rig {
public:
    Rig(const Group& group, const Layout& layout, std::uint32_t width, std::uint32_t height,
        std::uint32_t textureWidth = 64, std::uint32_t textureHeight = 32)
        : layout_(layout) {
        target.Create(width, height, Named(layout.format));
        z32.Create(width, height, Named(kFormatZ32));
        z16.Create(width, height, Named(kFormatZ16));
        texture16.Create(textureWidth, textureHeight, Named(layout.format));
        texture8.CreatePaletted(textureWidth, textureHeight, Named(kFormatPalette8), 256, kColorTableRows,
                                Named(layout.format));
        rasterizer.SetCpuClass(group.cpuClass);
        rasterizer.SetSurface(&target);
        rasterizer.SetClipRect(ClipRect(0, 0, std::int32_t(width) - 1, std::int32_t(height) - 1));
    }
    ~Rig() {
        BindRasterTarget(nullptr);
        rasterVarWeights[0] = rasterVarWeights[1] = rasterVarWeights[2] = 0;
    }

    std::uint16_t& Pixel(std::int32_t x, std::int32_t y) {
        return reinterpret_cast<std::uint16_t*>(target.Row(std::uint32_t(y)))[x];
    }
    std::uint32_t& Z32(std::int32_t x, std::int32_t y) {
        return reinterpret_cast<std::uint32_t*>(z32.Row(std::uint32_t(y)))[x];
    }
    std::uint16_t& Z16(std::int32_t x, std::int32_t y) {
        return reinterpret_cast<std::uint16_t*>(z16.Row(std::uint32_t(y)))[x];
    }
    std::uint16_t& Texel16(std::uint32_t x, std::uint32_t y) {
        return reinterpret_cast<std::uint16_t*>(texture16.Row(y))[x];
    }
    std::uint8_t& Texel8(std::uint32_t x, std::uint32_t y) { return texture8.Row(y)[x]; }
    std::uint16_t& TableEntry(std::uint32_t row, std::uint32_t index) {
        return reinterpret_cast<std::uint16_t*>(texture8.ColorTable().Row(row))[index];
    }
    // Row 0 as given, the shade rows 3 to 34 derived from it.
    void SetPlainColour(std::uint32_t index, std::uint16_t colour) {
        TableEntry(0, index) = colour;
        for (std::uint32_t k = 0; k < kColorTableShadeLevels; ++k)
            TableEntry(3 + k, index) = ShadeColour(colour, k, layout_);
    }

    // Binds what the record needs and selects it; the current mode is then that record. The module state
    // is shared by every rasterizer: the target and the clip rectangle are written again.
    void Select(const RasterMode& mode) {
        rasterizer.SetSurface(&target);
        rasterizer.SetClipRect(rasterizer.clipRect);
        const bool textured = (mode.flags & kStateTextured) != 0,
                   paletted = (mode.flags & kStateTexture8) != 0;
        rasterizer.SetTexture(textured ? (paletted ? &texture8 : &texture16) : nullptr);
        rasterizer.SetTexturePalette(paletted ? &texture8.ColorTable() : nullptr);
        const bool z = (mode.flags & kStateZBuffer) != 0;
        rasterizer.ZBuffer(z ? ((mode.flags & kStateDepthZi32b15) != 0 ? &z16 : &z32) : nullptr);
        rasterizer.BeginScene(0);
        rasterizer.SelectState(mode.flags & ~kStateLinearSibling);
    }

    // Writes the polygon into the vertex list and draws it with the current polygon routine.
    static void Draw(const std::vector<RasterVertex>& polygon) {
        RasterVertexRestart();
        for (const RasterVertex& v : polygon)
            RasterVertexAppend(v);
        if (rasterPolygonRoutine != nullptr)
            rasterPolygonRoutine();
    }

    const Layout& layout() const { return layout_; }

    CSystemMemorySurface target, z32, z16, texture16, texture8;
    CTRasterizer rasterizer;

private:
    Layout layout_;
};

// ---- The reference.

// The colour operations, channel by channel (s and d under the channel's mask m, i the intensity 0-32767,
// w the Var weight), as the mode names say. Written apart from the spans on purpose.
enum class Op {
    Plain,
    Shade15,
    Shade32,
    Add,
    SrcSubDest,
    DestSubSrc,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar,
    VarMix
};

inline std::uint32_t ChannelOp(Op op, std::uint32_t s, std::uint32_t d, std::uint32_t m, std::int64_t i,
                               std::uint32_t w) {
    const std::int64_t S = s, D = d, M = m;
    const auto weighted = [&] { return std::min<std::int64_t>((S * w) / 16, M); };
    std::int64_t r = 0;
    switch (op) {
    case Op::Plain:
        r = S;
        break;
    case Op::Shade15: // 32768 levels
        r = S * i / 32768;
        break;
    case Op::Shade32: // 32 levels
        r = S * (i / 1024) / 32;
        break;
    case Op::Add:
        r = std::min(D + S, M);
        break;
    case Op::SrcSubDest:
        r = std::max<std::int64_t>(S - D, 0);
        break;
    case Op::DestSubSrc:
        r = std::max<std::int64_t>(D - S, 0);
        break;
    case Op::AddVar:
        r = std::min(D + weighted(), M);
        break;
    case Op::SrcSubDestVar:
        r = std::max<std::int64_t>(weighted() - D, 0);
        break;
    case Op::DestSubSrcVar:
        r = std::max<std::int64_t>(D - weighted(), 0);
        break;
    case Op::VarMix: {
        const std::int64_t t = (S - D) * std::int64_t(w);
        r = D + (t >= 0 ? t / 32 : -((-t + 31) / 32)); // a floor division
        break;
    }
    }
    return static_cast<std::uint32_t>(r) & m;
}

// What a record does to a pixel: the shading of its source, then its operation with the destination.
struct RecordOps {
    Op shade; // Plain, Shade15 or Shade32
    Op combine;
};

inline RecordOps OpsOf(std::uint32_t flags, bool k63d) {
    const bool gouraud = (flags & kStateGouraudmono) != 0, var = (flags & kStateVar) != 0;
    const bool paletted = (flags & kStateTexture8) != 0;
    RecordOps ops{Op::Plain, Op::Plain};
    // 8-bit textures shade through the colour table (32 levels, see ShadeColour); the C group shades a
    // 16-bit texel with 32768 levels unless keyed or mixed.
    if (gouraud)
        ops.shade =
            paletted || k63d || (flags & (kStateOpacity | kStateVar)) != 0 ? Op::Shade32 : Op::Shade15;
    if (flags & kStateAdd)
        ops.combine = var ? Op::AddVar : Op::Add;
    else if (flags & kStateSrcSubDest)
        ops.combine = var ? Op::SrcSubDestVar : Op::SrcSubDest;
    else if (flags & kStateDestSubSrc)
        ops.combine = var ? Op::DestSubSrcVar : Op::DestSubSrc;
    else if (var)
        ops.combine = Op::VarMix;
    return ops;
}

inline bool WritesDepth(std::uint32_t flags) {
    return (flags & (kStateAdd | kStateSrcSubDest | kStateDestSubSrc | kStateVar)) == 0;
}

inline std::uint16_t ApplyOps(const RecordOps& ops, std::uint16_t src, std::uint16_t dst, std::int64_t i,
                              const Layout& layout, const std::uint32_t weights[3]) {
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t m = layout.mask[c];
        const std::uint32_t s = ChannelOp(ops.shade, src & m, 0, m, i, 0);
        out |= ChannelOp(ops.combine, s, dst & m, m, i, weights[c]);
    }
    return static_cast<std::uint16_t>(out);
}

// A vertex as handed to the rasterizer.
inline RasterVertex Vertex(double x, double y, double w = 1, double u = 0, double v = 0,
                           double intensity = 0) {
    RasterVertex r;
    r.x = float(x);
    r.y = float(y);
    r.w = float(w);
    r.u = float(u);
    r.v = float(v);
    r.b = float(intensity);
    return r;
}

// One pixel of a triangle by the reference: whether its centre lies inside (a centre on a left edge or a
// top vertex row is outside, on a right edge or a bottom row inside), how close it lies to an edge or a
// vertex row, and the interpolated attributes.
struct Sample {
    bool inside = false;
    double margin = 0;          // the smallest distance in x to an edge crossing the row, or in y to a vertex
    double w = 0, u = 0, v = 0; // u and v in texels: perspective or screen-linear as asked
    double intensity = 0;       // 0-32767
};

inline Sample SampleTriangle(const RasterVertex (&t)[3], std::int32_t px, std::int32_t py, bool perspective,
                             double texWidth, double texHeight) {
    const double cx = px + 0.5, cy = py + 0.5;
    Sample s;
    s.margin = 1e9;
    double b[3];
    const auto cross = [&](const RasterVertex& a, const RasterVertex& c) {
        return (double(c.x) - a.x) * (cy - a.y) - (double(c.y) - a.y) * (cx - a.x);
    };
    const double area = (double(t[1].x) - t[0].x) * (double(t[2].y) - t[0].y) -
                        (double(t[1].y) - t[0].y) * (double(t[2].x) - t[0].x);
    if (area == 0)
        return s;
    for (int k = 0; k < 3; ++k) {
        const RasterVertex& a = t[(k + 1) % 3];
        const RasterVertex& c = t[(k + 2) % 3];
        b[k] = cross(a, c) / area;
        s.margin = std::min(s.margin, std::fabs(cy - t[k].y));
        const double lo = std::min(a.y, c.y), hi = std::max(a.y, c.y);
        if (cy >= lo && cy <= hi && a.y != c.y) {
            const double ex = a.x + (cy - a.y) * (double(c.x) - a.x) / (double(c.y) - a.y);
            s.margin = std::min(s.margin, std::fabs(cx - ex));
        }
    }
    s.inside = b[0] > 0 && b[1] > 0 && b[2] > 0;
    double w = 0, uw = 0, vw = 0, u = 0, v = 0, i = 0;
    for (int k = 0; k < 3; ++k) {
        w += b[k] * t[k].w;
        uw += b[k] * t[k].u * t[k].w;
        vw += b[k] * t[k].v * t[k].w;
        u += b[k] * t[k].u;
        v += b[k] * t[k].v;
        i += b[k] * std::min(double(t[k].b), 1.0) * 32767.0;
    }
    s.w = w;
    s.u = (perspective ? uw / w : u) * texWidth;
    s.v = (perspective ? vw / w : v) * texHeight;
    s.intensity = i;
    return s;
}

inline std::int32_t Wrap(std::int64_t p, std::int32_t size) {
    return std::int32_t(((p % size) + size) % size);
}

} // namespace Velkgen::GroupTest
