// Span routines of the panorama modes: one row of texels, the perspective division once per 32 pixels.
#include "engine/raster/span_start.h"
#include "engine/raster/warp_modes.h"

#include "platform/simd.h"
#include "platform/x86.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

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

// Blocks whose ends are computed together, so that their divisions overlap, and whose pixels are then
// drawn in one go.
constexpr std::int32_t kBatch = 8;

// A run of texels stepped linearly: the start and the step of each coordinate.
template <typename Word> struct LinearRun { Word u, v, du, dv; };

// The texel indices of a run of up to 32 pixels on vectors: position k is start + k step in each
// coordinate (wrapping as the 32-bit words of the portable code do), the index (v >> shift) pitch +
// (u >> shift), the shift arithmetic for signed positions.
template <int N, typename Word>
[[gnu::always_inline]] inline void LinearIndices(std::int32_t* index, std::int32_t n,
                                                 const LinearRun<Word>& run, std::int32_t pitch, int shift) {
    using L = platform::LanesOf<N>;
    using Lanes = std::conditional_t<std::is_signed_v<Word>, typename L::I32, typename L::U32>;
    typename L::U32 lane = {};
    for (int k = 0; k < N; ++k)
        lane[k] = static_cast<std::uint32_t>(k);
    // Sums and products wrap in unsigned words, so that N steps added at a time give start + k step to the
    // bit; the signed positions of the portable code never wrap. The index is formed in unsigned words too:
    // the positions are clamped to the face, so it always fits, and its bits are those of the signed sum
    // (which the sanitizer build would check lane by lane, most of what a panorama cost there).
    const auto du = static_cast<std::uint32_t>(run.du), dv = static_cast<std::uint32_t>(run.dv);
    typename L::U32 us = static_cast<std::uint32_t>(run.u) + lane * du;
    typename L::U32 vs = static_cast<std::uint32_t>(run.v) + lane * dv;
    for (std::int32_t first = 0; first < n; first += N) {
        const typename L::U32 at = reinterpret_cast<typename L::U32>(reinterpret_cast<Lanes>(vs) >> shift) *
                                       static_cast<std::uint32_t>(pitch) +
                                   reinterpret_cast<typename L::U32>(reinterpret_cast<Lanes>(us) >> shift);
        std::memcpy(index + first, &at, sizeof at);
        us += du * std::uint32_t(N);
        vs += dv * std::uint32_t(N);
    }
}

// The runs of a span not drawn yet, one after the other in the target from out: each a whole block but
// the last, which has last pixels. A batch of blocks waits here until the next is computed, and the last
// batch until the span's rest joins it, so that one call draws them all.
template <typename Word> struct RunQueue {
    std::uint16_t* out;
    LinearRun<Word> runs[kBatch + 1];
    std::int32_t count = 0;
    std::int32_t last = kBlock;
    explicit RunQueue(std::uint16_t* to) : out(to) {}
    void Add(const LinearRun<Word>& run, std::int32_t n = kBlock) {
        runs[count++] = run;
        last = n;
    }
    std::int32_t Pixels() const { return count == 0 ? 0 : (count - 1) * kBlock + last; }
    // After a draw: the next runs follow the drawn ones.
    void Clear() {
        out += Pixels();
        count = 0;
        last = kBlock;
    }
};

// The queued runs: all their indices first, then their texels, eight pixels to a write. The loads then
// never wait on the indices' stores.
template <int N, typename Word>
[[gnu::always_inline]] inline void LinearRuns(const RunQueue<Word>& queue, const std::uint16_t* texels,
                                              std::int32_t pitch, int shift) {
    std::int32_t index[(kBatch + 1) * kBlock];
    for (std::int32_t r = 0; r < queue.count; ++r)
        LinearIndices<N>(index + r * kBlock, r + 1 == queue.count ? queue.last : kBlock, queue.runs[r], pitch,
                         shift);
    // The indices lie as the pixels do, every run kBlock after the one before.
    const std::int32_t n = queue.Pixels();
    std::uint16_t* to = queue.out;
    std::int32_t k = 0;
    for (; k + 7 < n; k += 8) {
        __m128i eight = _mm_cvtsi32_si128(texels[index[k]]);
        eight = _mm_insert_epi16(eight, texels[index[k + 1]], 1);
        eight = _mm_insert_epi16(eight, texels[index[k + 2]], 2);
        eight = _mm_insert_epi16(eight, texels[index[k + 3]], 3);
        eight = _mm_insert_epi16(eight, texels[index[k + 4]], 4);
        eight = _mm_insert_epi16(eight, texels[index[k + 5]], 5);
        eight = _mm_insert_epi16(eight, texels[index[k + 6]], 6);
        eight = _mm_insert_epi16(eight, texels[index[k + 7]], 7);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), eight);
    }
    for (; k + 1 < n; k += 2) {
        const std::uint32_t pair = texels[index[k]] | std::uint32_t(texels[index[k + 1]]) << 16;
        std::memcpy(to + k, &pair, sizeof pair);
    }
    if (k < n)
        to[k] = texels[index[k]];
}

template <typename Word>
[[gnu::noinline]] void LinearRunsSse2(const RunQueue<Word>& queue, const std::uint16_t* texels,
                                      std::int32_t pitch, int shift) {
    LinearRuns<4>(queue, texels, pitch, shift);
}

template <typename Word>
[[gnu::noinline, gnu::target("avx2")]] void
LinearRunsAvx2(const RunQueue<Word>& queue, const std::uint16_t* texels, std::int32_t pitch, int shift) {
    LinearRuns<8>(queue, texels, pitch, shift);
}

// One run: pixels written two at a time, an odd last one alone; the texel source steps after each pixel.
template <class Source> void PortableRun(std::uint16_t* out, std::int32_t n, Source& source) {
    std::int32_t k = 0;
    for (; k + 1 < n; k += 2) {
        const std::uint32_t first = source.Next();
        const std::uint32_t pair = first | std::uint32_t(source.Next()) << 16;
        std::memcpy(out + k, &pair, sizeof pair);
    }
    if (k < n)
        out[k] = source.Next();
}

// Draws the queued runs from the source's texels and empties the queue.
template <class Source> void Draw(RunQueue<typename Source::Word>& queue, const Source& texels) {
    if (queue.count == 0)
        return;
    if (texels.Linear()) {
        const platform::VectorLevel level = platform::ActiveVectorLevel();
        if (level != platform::VectorLevel::None) {
            if (level == platform::VectorLevel::Avx2)
                LinearRunsAvx2(queue, texels.texels, texels.pitch, texels.IndexShift());
            else
                LinearRunsSse2(queue, texels.texels, texels.pitch, texels.IndexShift());
            queue.Clear();
            return;
        }
    }
    // Whole blocks with their length known, then the last run.
    Source source = texels;
    const std::int32_t whole = queue.count - 1;
    for (std::int32_t r = 0; r < whole; ++r) {
        source.run = queue.runs[r];
        PortableRun(queue.out + r * kBlock, kBlock, source);
    }
    source.run = queue.runs[whole];
    PortableRun(queue.out + whole * kBlock, queue.last, source);
    queue.Clear();
}

// The whole blocks, each interpolated from its start toward the pixel after it, queued by run(from, to).
// The ends of a batch of blocks are computed before the batch before is drawn, so that their divisions
// overlap its pixels; the last batch stays queued.
template <class Position, class Real, class Word, class End, class Run, class DrawQueue>
void Blocks(RunQueue<Word>& queue, std::int32_t blocks, SpanStart<Real>& s, Position& p, End end, Run run,
            DrawQueue draw) {
    for (std::int32_t b = 0; b < blocks; b += kBatch) {
        const std::int32_t count = std::min(kBatch, blocks - b);
        Position ends[kBatch];
        for (std::int32_t i = 0; i < count; ++i) {
            s.AdvanceBlock();
            ends[i] = end(s);
        }
        draw(queue);
        for (std::int32_t i = 0; i < count; ++i)
            queue.Add(run(i == 0 ? p : ends[i - 1], ends[i]));
        p = ends[count - 1];
    }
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
    // In the operand order of the processor's max and min, which need no branch: NaN gives the low bound,
    // and a position equal to a bound is that bound.
    static double Clamp(double p, double low, double high) {
        const double above = p > low ? p : low;
        return high < above ? high : above;
    }
    double U(double p) const { return Clamp(p, lowU, highU); }
    double V(double p) const { return Clamp(p, lowV, highV); }
};

struct Texels8 {
    static constexpr bool Linear() { return true; }
    static constexpr int IndexShift() { return 8; }
    const std::uint16_t* texels = Texels();
    std::int32_t pitch = RowStep();
    using Word = std::int32_t;
    LinearRun<Word> run{};
    std::uint16_t Next() {
        const std::uint16_t t = texels[(run.v >> 8) * pitch + (run.u >> 8)];
        run.u += run.du;
        run.v += run.dv;
        return t;
    }
};

using Queue8 = RunQueue<std::int32_t>;

void Draw8(Queue8& queue) {
    Draw(queue, Texels8{});
}

struct Position8 {
    std::int32_t u = 0, v = 0;
    static Position8 At(const SpanStart<double>& s, const FaceLimits& limits) {
        const double r = 1.0 / s.w;
        return {TruncToInt32(limits.U(s.uw * r)), TruncToInt32(limits.V(s.vw * r))};
    }
};

void Blocks8(Queue8& queue, std::int32_t blocks, SpanStart<double>& s, Position8& p,
             const FaceLimits& limits) {
    Blocks(
        queue, blocks, s, p, [&limits](const SpanStart<double>& at) { return Position8::At(at, limits); },
        [](const Position8& from, const Position8& to) {
            return LinearRun<std::int32_t>{from.u, from.v, (to.u - from.u) >> 5, (to.v - from.v) >> 5};
        },
        Draw8);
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
// texel is fraction >> (16 + s), s = 16 - lw. Faces of 512 texels have the shift as a constant. A face of
// one texel (a shift of 32) is all texel 0: the vectors, whose shifts stop at 31, leave it to Next.
template <unsigned Shift> struct Texels16 {
    const std::uint16_t* texels = Texels();
    std::int32_t pitch = RowStep();
    unsigned shift = Shift;
    bool Linear() const { return Shift != 0 || shift < 32; }
    int IndexShift() const { return static_cast<int>(Shift != 0 ? Shift : shift); }
    using Word = std::uint32_t;
    LinearRun<Word> run{};
    std::uint16_t Next() {
        const std::uint16_t t = texels[Index(run.v) * pitch + Index(run.u)];
        run.u += run.du;
        run.v += run.dv;
        return t;
    }
    std::int32_t Index(std::uint32_t f) const {
        return Shift != 0 ? std::int32_t(f >> Shift) : shift >= 32 ? 0 : std::int32_t(f >> shift);
    }
};

using Queue16 = RunQueue<std::uint32_t>;

// A run from its start and step as 16-bit fractions.
LinearRun<std::uint32_t> Run16(std::uint16_t fu, std::uint16_t fv, std::uint16_t su, std::uint16_t sv) {
    return {std::uint32_t(fu) << 16, std::uint32_t(fv) << 16, std::uint32_t(su) << 16,
            std::uint32_t(sv) << 16};
}

void Draw16(Queue16& queue) {
    const unsigned shift = 16 + std::min(warpTexShift64[0], 16u);
    if (shift == 23)
        Draw(queue, Texels16<23>{});
    else
        Draw(queue, Texels16<0>{.shift = shift});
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
void Blocks31(Queue16& queue, std::int32_t blocks, SpanStart<Real>& s, Position31<Real, Saturate>& p) {
    using P = Position31<Real, Saturate>;
    Blocks(
        queue, blocks, s, p, P::At,
        [](const P& from, const P& to) {
            return Run16(Fraction16(from.u), Fraction16(from.v), BlockStep16(from.u, to.u),
                         BlockStep16(from.v, to.v));
        },
        Draw16);
}

// The last n pixels stepped toward the last one: the untruncated positions at both ends give the step.
template <typename Real, bool Saturate>
void Tail31(Queue16& queue, std::int32_t n, SpanStart<Real>& s, const Position31<Real, Saturate>& p) {
    if (n <= 0)
        return;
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
    queue.Add(Run16(Fraction16(p.u), Fraction16(p.v), su, sv), n);
}

} // namespace

void WarpSpanC(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    const FaceLimits limits;
    SpanStart<double> s(first, *left);
    Position8 p = Position8::At(s, limits);
    Queue8 queue(SpanPixels(first));
    const std::int32_t count = end - first;
    Blocks8(queue, count / kBlock, s, p, limits);
    if (const std::int32_t n = count % kBlock; n > 0) {
        // The rest is interpolated toward the pixel after it.
        s.Advance(n);
        const Position8 last = Position8::At(s, limits);
        const double perPixel = 1.0 / n;
        queue.Add(
            {p.u, p.v, TruncToInt32((last.u - p.u) * perPixel), TruncToInt32((last.v - p.v) * perPixel)}, n);
    }
    Draw8(queue);
}

void WarpSpanP5(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    const FaceLimits limits;
    SpanStart<double> s(first, *left);
    Position8 p = Position8::At(s, limits);
    Queue8 queue(SpanPixels(first));
    const std::int32_t count = end - first;
    // The last block, whole or not, is the tail.
    Blocks8(queue, (count - 1) / kBlock, s, p, limits);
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
    if (n > 0)
        queue.Add({p.u, p.v, du, dv}, n);
    Draw8(queue);
}

void WarpSpanMMX(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    SpanStart<double> s(first, *left);
    auto p = Position31<double, false>::At(s);
    Queue16 queue(SpanPixels(first));
    const std::int32_t count = end - first;
    Blocks31(queue, (count - 1) / kBlock, s, p);
    Tail31(queue, count - (count - 1) / kBlock * kBlock, s, p);
    Draw16(queue);
}

void WarpSpanK63D(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    SpanStart<float> s(first, *left);
    auto p = Position31<float, true>::At(s);
    Queue16 queue(SpanPixels(first));
    const std::int32_t count = end - first;
    Blocks31(queue, count / kBlock, s, p);
    // Whole blocks first; a rest of one pixel is drawn at the block end.
    if (count % kBlock != 0)
        Tail31(queue, count % kBlock, s, p);
    Draw16(queue);
}

} // namespace Velkgen
