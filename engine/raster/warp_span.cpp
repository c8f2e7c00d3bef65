// Span routines of the panorama modes: one row of texels, the perspective division once per 32 pixels.
#include "engine/raster/span_start.h"
#include "engine/raster/warp_modes.h"

#include "platform/simd.h"
#include "platform/x86.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

// The texel indices of a run of up to 32 pixels on vectors: position k is start + k step in each
// coordinate (wrapping as the 32-bit words of the portable code do), the index (v >> shift) pitch +
// (u >> shift), the shift arithmetic for signed positions.
constexpr std::int32_t kVectorRun = 32;

template <int N, typename Word>
[[gnu::always_inline]] inline void LinearIndices(std::int32_t (&index)[kVectorRun], Word u, Word v, Word du,
                                                 Word dv, std::int32_t pitch, int shift) {
    using L = platform::LanesOf<N>;
    using Lanes = std::conditional_t<std::is_signed_v<Word>, typename L::I32, typename L::U32>;
    Lanes step = {};
    for (int k = 0; k < N; ++k)
        step[k] = static_cast<Word>(k);
    for (int first = 0; first < kVectorRun; first += N) {
        // Products and sums wrap in unsigned words; the signed positions of the portable code never do.
        const auto k = reinterpret_cast<typename L::U32>(step) + static_cast<std::uint32_t>(first);
        const Lanes us =
            reinterpret_cast<Lanes>(static_cast<std::uint32_t>(u) + k * static_cast<std::uint32_t>(du));
        const Lanes vs =
            reinterpret_cast<Lanes>(static_cast<std::uint32_t>(v) + k * static_cast<std::uint32_t>(dv));
        const typename L::I32 at = reinterpret_cast<typename L::I32>(vs >> shift) * pitch +
                                   reinterpret_cast<typename L::I32>(us >> shift);
        std::memcpy(index + first, &at, sizeof at);
    }
}

template <typename Word>
[[gnu::noinline]] void LinearIndicesSse2(std::int32_t (&index)[kVectorRun], Word u, Word v, Word du, Word dv,
                                         std::int32_t pitch, int shift) {
    LinearIndices<4>(index, u, v, du, dv, pitch, shift);
}

template <typename Word>
[[gnu::noinline, gnu::target("avx2")]] void LinearIndicesAvx2(std::int32_t (&index)[kVectorRun], Word u,
                                                              Word v, Word du, Word dv, std::int32_t pitch,
                                                              int shift) {
    LinearIndices<8>(index, u, v, du, dv, pitch, shift);
}

// Pixels are written two at a time, an odd last one alone; the texel source steps after each pixel.
template <class Source> void Run(std::uint16_t* out, std::int32_t n, Source source) {
    if constexpr (Source::kLinear) {
        const platform::VectorLevel level = platform::ActiveVectorLevel();
        if (level != platform::VectorLevel::None && n <= kVectorRun) {
            std::int32_t index[kVectorRun];
            if (level == platform::VectorLevel::Avx2)
                LinearIndicesAvx2(index, source.u, source.v, source.du, source.dv, source.pitch,
                                  source.kShift);
            else
                LinearIndicesSse2(index, source.u, source.v, source.du, source.dv, source.pitch,
                                  source.kShift);
            const std::uint16_t* texels = source.texels;
            std::int32_t k = 0;
            for (; k + 1 < n; k += 2) {
                const std::uint32_t pair = texels[index[k]] | std::uint32_t(texels[index[k + 1]]) << 16;
                std::memcpy(out + k, &pair, sizeof pair);
            }
            if (k < n)
                out[k] = texels[index[k]];
            return;
        }
    }
    std::int32_t k = 0;
    for (; k + 1 < n; k += 2) {
        const std::uint32_t first = source.Next();
        const std::uint32_t pair = first | std::uint32_t(source.Next()) << 16;
        std::memcpy(out + k, &pair, sizeof pair);
    }
    if (k < n)
        out[k] = source.Next();
}

// The whole blocks, each interpolated from its start toward the pixel after it. The ends of a batch of
// blocks are computed before its pixels, so that their divisions overlap. Returns the pixels drawn.
template <class Position, class Real, class End, class Pixels>
std::int32_t Blocks(std::uint16_t* out, std::int32_t blocks, SpanStart<Real>& s, Position& p, End end,
                    Pixels pixels) {
    constexpr std::int32_t kBatch = 8;
    for (std::int32_t b = 0; b < blocks; b += kBatch) {
        const std::int32_t count = std::min(kBatch, blocks - b);
        Position ends[kBatch];
        for (std::int32_t i = 0; i < count; ++i) {
            s.AdvanceBlock();
            ends[i] = end(s);
        }
        for (std::int32_t i = 0; i < count; ++i) {
            pixels(out + (b + i) * kBlock, p, ends[i]);
            p = ends[i];
        }
    }
    return blocks * kBlock;
}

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

struct Texels8 {
    static constexpr bool kLinear = true;
    static constexpr int kShift = 8;
    const std::uint16_t* texels = Texels();
    std::int32_t pitch = RowStep();
    std::int32_t u, v, du, dv;
    std::uint16_t Next() {
        const std::uint16_t t = texels[(v >> 8) * pitch + (u >> 8)];
        u += du;
        v += dv;
        return t;
    }
};

void Run8(std::uint16_t* out, std::int32_t n, std::int32_t u, std::int32_t v, std::int32_t du,
          std::int32_t dv) {
    Run(out, n, Texels8{.u = u, .v = v, .du = du, .dv = dv});
}

struct Position8 {
    std::int32_t u = 0, v = 0;
    static Position8 At(const SpanStart<double>& s, const FaceLimits& limits) {
        const double r = 1.0 / s.w;
        return {TruncToInt32(limits.U(s.uw * r)), TruncToInt32(limits.V(s.vw * r))};
    }
};

std::int32_t Blocks8(std::uint16_t* out, std::int32_t blocks, SpanStart<double>& s, Position8& p,
                     const FaceLimits& limits) {
    return Blocks(
        out, blocks, s, p, [&limits](const SpanStart<double>& at) { return Position8::At(at, limits); },
        [](std::uint16_t* to, const Position8& from, const Position8& end) {
            Run8(to, kBlock, from.u, from.v, (end.u - from.u) >> 5, (end.v - from.v) >> 5);
        });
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

// The 16-bit fractions are kept in the high half of 32-bit words, where they wrap by themselves; the
// texel is fraction >> (16 + s), s = 16 - lw. Faces of 512 texels have the shift as a constant.
template <unsigned Shift> struct Texels16 {
    static constexpr bool kLinear = Shift != 0;
    static constexpr int kShift = static_cast<int>(Shift);
    const std::uint16_t* texels = Texels();
    std::int32_t pitch = RowStep();
    unsigned shift = Shift;
    std::uint32_t fu, fv, su, sv;
    // The start and step as the vector indices take them.
    std::uint32_t u = fu, v = fv, du = su, dv = sv;
    std::uint16_t Next() {
        const std::uint16_t t = texels[Index(fv) * pitch + Index(fu)];
        fu += su;
        fv += sv;
        return t;
    }
    std::int32_t Index(std::uint32_t f) const {
        return Shift != 0 ? std::int32_t(f >> Shift) : shift >= 32 ? 0 : std::int32_t(f >> shift);
    }
};

void Run16(std::uint16_t* out, std::int32_t n, std::uint16_t fu, std::uint16_t fv, std::uint16_t su,
           std::uint16_t sv) {
    const unsigned shift = 16 + std::min(warpTexShift64[0], 16u);
    const std::uint32_t u = std::uint32_t(fu) << 16, v = std::uint32_t(fv) << 16;
    const std::uint32_t du = std::uint32_t(su) << 16, dv = std::uint32_t(sv) << 16;
    if (shift == 23)
        Run(out, n, Texels16<23>{.fu = u, .fv = v, .su = du, .sv = dv});
    else
        Run(out, n, Texels16<0>{.shift = shift, .fu = u, .fv = v, .su = du, .sv = dv});
}

// Conversion of a position: the x87 one (out of range gives the indefinite value) or the 3DNow! one
// (saturating).
template <typename Real, bool Saturate> struct Position31 {
    std::int32_t u = 0, v = 0;
    static std::int32_t Convert(Real p) {
        return Saturate ? x86::TruncToInt32Saturate(double(p)) : TruncToInt32(double(p));
    }
    static Position31 At(const SpanStart<Real>& s) {
        const Real r = Real(1) / s.w;
        return {Convert(s.uw * r), Convert(s.vw * r)};
    }
};

template <typename Real, bool Saturate>
std::int32_t Blocks31(std::uint16_t* out, std::int32_t blocks, SpanStart<Real>& s,
                      Position31<Real, Saturate>& p) {
    using P = Position31<Real, Saturate>;
    return Blocks(out, blocks, s, p, P::At, [](std::uint16_t* to, const P& from, const P& end) {
        Run16(to, kBlock, Fraction16(from.u), Fraction16(from.v), BlockStep16(from.u, end.u),
              BlockStep16(from.v, end.v));
    });
}

// The last n pixels stepped toward the last one: the untruncated positions at both ends give the step.
template <typename Real, bool Saturate>
void Tail31(std::uint16_t* out, std::int32_t n, SpanStart<Real>& s, const Position31<Real, Saturate>& p) {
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
    SpanStart<double> s(first, *left);
    Position8 p = Position8::At(s, limits);
    std::uint16_t* out = SpanPixels(first);
    const std::int32_t count = end - first;
    out += Blocks8(out, count / kBlock, s, p, limits);
    const std::int32_t n = count % kBlock;
    if (n == 0)
        return;
    // The rest is interpolated toward the pixel after it.
    s.Advance(n);
    const Position8 last = Position8::At(s, limits);
    const double perPixel = 1.0 / n;
    Run8(out, n, p.u, p.v, TruncToInt32((last.u - p.u) * perPixel), TruncToInt32((last.v - p.v) * perPixel));
}

void WarpSpanP5(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    const FaceLimits limits;
    SpanStart<double> s(first, *left);
    Position8 p = Position8::At(s, limits);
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
    SpanStart<double> s(first, *left);
    auto p = Position31<double, false>::At(s);
    std::uint16_t* out = SpanPixels(first);
    const std::int32_t count = end - first;
    out += Blocks31(out, (count - 1) / kBlock, s, p);
    Tail31(out, count - (count - 1) / kBlock * kBlock, s, p);
}

void WarpSpanK63D(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    SpanStart<float> s(first, *left);
    auto p = Position31<float, true>::At(s);
    std::uint16_t* out = SpanPixels(first);
    const std::int32_t count = end - first;
    out += Blocks31(out, count / kBlock, s, p);
    // Whole blocks first; a rest of one pixel is drawn at the block end.
    if (count % kBlock != 0)
        Tail31(out, count % kBlock, s, p);
}

} // namespace Velkgen
