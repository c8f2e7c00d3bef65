// Span routines of the panorama modes: one row of texels, the perspective division once per 32 pixels.
#include "engine/raster/warp_modes.h"

#include "platform/x86.h"

#include <algorithm>

namespace Velkgen {

namespace {

using x86::TruncToInt32;

constexpr std::int32_t kBlock = 32;

const std::uint16_t* Texels() {
    return reinterpret_cast<const std::uint16_t*>(rasterTexels);
}

// The step of one texel row, in texels (the high half of the step word, signed).
std::int32_t RowStep() {
    return static_cast<std::int16_t>(warpTexStep64[0] >> 16);
}

std::uint16_t* SpanPixels(std::int32_t first) {
    return reinterpret_cast<std::uint16_t*>(rasterSpanRow) + first;
}

// The interpolants at the centre of the span's first pixel.
template <typename Real> struct Start {
    Real w, uw, vw;
    Start(std::int32_t first, const RasterEdge& left) {
        const Real dx = Real(first + 1) - Real(left.x);
        w = Real(left.w) + dx * Real(rasterDwDx);
        uw = Real(left.u) + dx * Real(rasterDuDx);
        vw = Real(left.v) + dx * Real(rasterDvDx);
    }
    void Advance(Real pixels) {
        w += pixels * Real(rasterDwDx);
        uw += pixels * Real(rasterDuDx);
        vw += pixels * Real(rasterDvDx);
    }
    void AdvanceBlock() {
        w += Real(rasterDwDx32);
        uw += Real(rasterDuDx32);
        vw += Real(rasterDvDx32);
    }
};

// ---- C and P5: positions with 8 fraction bits, kept on the face.

// Positions are clamped to the face at every block end, so that no texel read leaves it. The low bound is
// 31/256 of a texel, not 0: a block whose position falls is stepped by floor((end - start) / 32), which may
// run up to 30/256 of a texel below its end; 31 keeps it at texel 0 all the same.
struct FaceLimits {
    double lowU = 31, lowV = 31, highU, highV;
    FaceLimits()
        : highU(double(rasterTexLastColumn + 1) * 256.0 - 1.0),
          highV(double(rasterTexLastRow + 1) * 256.0 - 1.0) {}
    static double Clamp(double p, double low, double high) {
        if (!(p >= low)) // NaN too
            return low;
        return p > high ? high : p;
    }
    double U(double p) const { return Clamp(p, lowU, highU); }
    double V(double p) const { return Clamp(p, lowV, highV); }
};

void Run8(std::uint16_t* out, std::int32_t n, std::int32_t u, std::int32_t v, std::int32_t du,
          std::int32_t dv) {
    const std::uint16_t* texels = Texels();
    const std::int32_t pitch = RowStep();
    for (std::int32_t k = 0; k < n; ++k) {
        out[k] = texels[(v >> 8) * pitch + (u >> 8)];
        u += du;
        v += dv;
    }
}

struct Position8 {
    std::int32_t u, v;
    Position8(const Start<double>& s, const FaceLimits& limits) {
        const double r = 1.0 / s.w;
        u = TruncToInt32(limits.U(s.uw * r));
        v = TruncToInt32(limits.V(s.vw * r));
    }
};

// The whole blocks, each interpolated toward the pixel after it. Returns the pixels drawn.
std::int32_t Blocks8(std::uint16_t* out, std::int32_t blocks, Start<double>& s, Position8& p,
                     const FaceLimits& limits) {
    for (std::int32_t b = 0; b < blocks; ++b) {
        s.AdvanceBlock();
        const Position8 end(s, limits);
        Run8(out + b * kBlock, kBlock, p.u, p.v, (end.u - p.u) >> 5, (end.v - p.v) >> 5);
        p = end;
    }
    return blocks * kBlock;
}

// ---- MMX, Pentium II and K6-3D: 31-bit fractions of the side, stepped as 16-bit fractions.

std::uint16_t Fraction16(std::int32_t position31) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(position31) >> 15);
}

// Per pixel: floor(difference / 2^20) of a block's 31-bit positions.
std::uint16_t BlockStep16(std::int32_t from, std::int32_t to) {
    const auto difference =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
    return static_cast<std::uint16_t>(difference >> 20);
}

// The high half of twice a 31-bit step.
std::uint16_t TailStep16(std::int32_t step31) {
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(step31) << 1) >> 16);
}

void Run16(std::uint16_t* out, std::int32_t n, std::uint16_t fu, std::uint16_t fv, std::uint16_t su,
           std::uint16_t sv) {
    const std::uint16_t* texels = Texels();
    const std::int32_t pitch = RowStep();
    const unsigned shift = std::min(warpTexShift64[0], 16u);
    for (std::int32_t k = 0; k < n; ++k) {
        out[k] = texels[std::int32_t(unsigned(fv) >> shift) * pitch + std::int32_t(unsigned(fu) >> shift)];
        fu = static_cast<std::uint16_t>(fu + su);
        fv = static_cast<std::uint16_t>(fv + sv);
    }
}

// Conversion of a position: the x87 one (out of range gives the indefinite value) or the 3DNow! one
// (saturating).
template <typename Real, bool Saturate> struct Position31 {
    std::int32_t u, v;
    static std::int32_t Convert(Real p) {
        return Saturate ? x86::TruncToInt32Saturate(double(p)) : TruncToInt32(double(p));
    }
    explicit Position31(const Start<Real>& s) {
        const Real r = Real(1) / s.w;
        u = Convert(s.uw * r);
        v = Convert(s.vw * r);
    }
};

template <typename Real, bool Saturate>
std::int32_t Blocks31(std::uint16_t* out, std::int32_t blocks, Start<Real>& s,
                      Position31<Real, Saturate>& p) {
    for (std::int32_t b = 0; b < blocks; ++b) {
        s.AdvanceBlock();
        const Position31<Real, Saturate> end(s);
        Run16(out + b * kBlock, kBlock, Fraction16(p.u), Fraction16(p.v), BlockStep16(p.u, end.u),
              BlockStep16(p.v, end.v));
        p = end;
    }
    return blocks * kBlock;
}

// The last n pixels stepped toward the last one: the untruncated positions at both ends give the step.
template <typename Real, bool Saturate>
void Tail31(std::uint16_t* out, std::int32_t n, Start<Real>& s, const Position31<Real, Saturate>& p) {
    std::uint16_t su = 0, sv = 0;
    if (n > 1) {
        const Real r = Real(1) / s.w;
        const Real us = s.uw * r, vs = s.vw * r;
        s.Advance(Real(n - 1));
        const Real rl = Real(1) / s.w;
        const Real perPixel = Real(1) / Real(n - 1);
        using P = Position31<Real, Saturate>;
        su = TailStep16(P::Convert((s.uw * rl - us) * perPixel));
        sv = TailStep16(P::Convert((s.vw * rl - vs) * perPixel));
    }
    Run16(out, n, Fraction16(p.u), Fraction16(p.v), su, sv);
}

} // namespace

void WarpSpanC(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    const FaceLimits limits;
    Start<double> s(first, *left);
    Position8 p(s, limits);
    std::uint16_t* out = SpanPixels(first);
    const std::int32_t count = end - first;
    out += Blocks8(out, count / kBlock, s, p, limits);
    const std::int32_t n = count % kBlock;
    if (n == 0)
        return;
    // The rest is interpolated toward the pixel after it.
    s.Advance(n);
    const Position8 last(s, limits);
    const double perPixel = 1.0 / n;
    Run8(out, n, p.u, p.v, TruncToInt32((last.u - p.u) * perPixel), TruncToInt32((last.v - p.v) * perPixel));
}

void WarpSpanP5(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    const FaceLimits limits;
    Start<double> s(first, *left);
    Position8 p(s, limits);
    std::uint16_t* out = SpanPixels(first);
    const std::int32_t count = end - first;
    // The last block, whole or not, is the tail.
    out += Blocks8(out, (count - 1) / kBlock, s, p, limits);
    const std::int32_t n = count - (count - 1) / kBlock * kBlock;
    std::int32_t du = 0, dv = 0;
    if (n > 1) {
        const double r = 1.0 / s.w;
        const double us = limits.U(s.uw * r), vs = limits.V(s.vw * r);
        s.Advance(n - 1);
        const double rl = 1.0 / s.w;
        const double perPixel = 1.0 / (n - 1);
        du = TruncToInt32((limits.U(s.uw * rl) - us) * perPixel);
        dv = TruncToInt32((limits.V(s.vw * rl) - vs) * perPixel);
    }
    Run8(out, n, p.u, p.v, du, dv);
}

void WarpSpanMMX(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    Start<double> s(first, *left);
    Position31<double, false> p(s);
    std::uint16_t* out = SpanPixels(first);
    const std::int32_t count = end - first;
    out += Blocks31(out, (count - 1) / kBlock, s, p);
    Tail31(out, count - (count - 1) / kBlock * kBlock, s, p);
}

void WarpSpanK63D(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    Start<float> s(first, *left);
    Position31<float, true> p(s);
    std::uint16_t* out = SpanPixels(first);
    const std::int32_t count = end - first;
    out += Blocks31(out, count / kBlock, s, p);
    // Whole blocks first; a rest of one pixel is drawn at the block end.
    if (count % kBlock != 0)
        Tail31(out, count % kBlock, s, p);
}

} // namespace Velkgen
