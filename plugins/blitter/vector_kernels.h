// The blitter's vector kernels, inline templates of the lane count N and the screen format F, for the
// entry points of pixel_ops_vector.cpp and the sprite draws of draw_vector.cpp. Each is instantiated in
// an ordinary function (SSE2, N = 8) and in one compiled for AVX2 (N = 16), and inlined there.
#pragma once

#include "platform/simd.h"
#include "plugins/blitter/pixel_ops_vector.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace Velkgen::Blitter::Kernels {

static_assert(std::endian::native == std::endian::little, "a stored colour is a 16-bit word as it lies");

// One group of N pixels, loaded, worked on by a kernel and stored. A run's last group, shorter than N,
// goes through a copy of N pixels.
template <int N> struct Group {
    using L = platform::LanesOf<N>;
    // Not zeroed when made: Load sets every lane, and the compiler would zero them with a string
    // instruction that costs more to start than a short run's work.
    typename L::U16 dst, colour, level;
};

// kColours, kLevels: whether the run has colours and a level for each pixel (else black, and one level).
template <int N, bool kColours, bool kLevels>
[[gnu::always_inline]] inline void Load(Group<N>& g, const std::uint16_t* dst, const std::uint8_t* colours,
                                        const std::uint8_t* levels,
                                        const typename platform::LanesOf<N>::U16& level) {
    using L = platform::LanesOf<N>;
    std::memcpy(&g.dst, dst, sizeof g.dst);
    if constexpr (kColours)
        std::memcpy(&g.colour, colours, sizeof g.colour);
    else
        g.colour = typename L::U16{};
    if constexpr (!kLevels) {
        g.level = level;
    } else if constexpr (N == 8) {
        // Eight bytes widened in a register of sixteen (a vector of eight bytes is not one).
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels));
        g.level = reinterpret_cast<typename L::U16>(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    } else {
        typename L::U8 bytes;
        std::memcpy(&bytes, levels, sizeof bytes);
        g.level = __builtin_convertvector(bytes, typename L::U16);
    }
}

// Load for the group at pixel i of a run.
template <int N, bool kColours, bool kLevels>
[[gnu::always_inline]] inline void LoadAt(Group<N>& g, const std::uint16_t* dst, const std::uint8_t* colours,
                                          const std::uint8_t* levels,
                                          const typename platform::LanesOf<N>::U16& level, int i) {
    Load<N, kColours, kLevels>(g, dst + i, kColours ? colours + 2 * i : nullptr,
                               kLevels ? levels + i : nullptr, level);
}

// Copies count pieces of the type from the start of bytes, and as many more ending at its end.
template <class Piece>
[[gnu::always_inline]] inline void CopyEnds(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes,
                                            std::size_t count) {
    constexpr std::size_t k = sizeof(Piece);
    for (std::size_t at = 0; at < count; ++at) {
        Piece piece;
        std::memcpy(&piece, from + at * k, k);
        std::memcpy(to + at * k, &piece, k);
        std::memcpy(&piece, from + bytes - (at + 1) * k, k);
        std::memcpy(to + bytes - (at + 1) * k, &piece, k);
    }
}

// Copies fewer than kRoom bytes (at most 32) with moves of fixed sizes, the last of them overlapping the
// one before, rather than a call or a string instruction: those cost more to start than a short run's
// work, and the vector load that follows cannot take its bytes from a string instruction's stores.
template <std::size_t kRoom>
[[gnu::always_inline]] inline void CopyFew(void* to, const void* from, std::size_t bytes) {
    static_assert(kRoom <= 32);
    auto* t = static_cast<std::uint8_t*>(to);
    const auto* f = static_cast<const std::uint8_t*>(from);
    if (kRoom > 16 && bytes >= 16)
        CopyEnds<std::uint64_t>(t, f, bytes, 2);
    else if (kRoom > 8 && bytes >= 8)
        CopyEnds<std::uint64_t>(t, f, bytes, 1);
    else if (bytes >= 4)
        CopyEnds<std::uint32_t>(t, f, bytes, 1);
    else if (bytes >= 2)
        CopyEnds<std::uint16_t>(t, f, bytes, 1);
    else if (bytes == 1)
        *t = *f;
}

// Groups for a run with or without colours and levels.
template <int N, bool kColours, bool kLevels, class Kernel>
[[gnu::always_inline]] inline int GroupsOf(std::uint16_t* dst, const std::uint8_t* colours,
                                           const std::uint8_t* levels, std::uint8_t level, int n,
                                           const Kernel& runKernel) {
    if constexpr (N == 16) {
        // A run shorter than 16 goes in groups of 8, or through a copy of 8 pixels.
        if (n < N)
            return GroupsOf<8, kColours, kLevels>(dst, colours, levels, level, n,
                                                  runKernel.template Narrow<8>());
    }
    // A copy that stores to the pixels cannot change: what it holds stays in registers over the run.
    const Kernel kernel = runKernel;
    Group<N> g;
    // The run's one level, in every lane once.
    const typename platform::LanesOf<N>::U16 runLevel = typename platform::LanesOf<N>::U16{} + level;
    Group<N> last;
    last.dst = typename platform::LanesOf<N>::U16{}; // stored only when the overlapping group was made
    bool overlaps = false;
    if (n > N && n % N != 0) {
        LoadAt<N, kColours, kLevels>(last, dst, colours, levels, runLevel, n - N);
        overlaps = kernel(last);
    }
    int i = 0;
    for (; i + N <= n; i += N) {
        LoadAt<N, kColours, kLevels>(g, dst, colours, levels, runLevel, i);
        if (!kernel(g))
            return i;
        std::memcpy(dst + i, &g.dst, sizeof g.dst);
    }
    if (i == n)
        return n;
    if (overlaps) {
        std::memcpy(dst + n - N, &last.dst, sizeof last.dst);
        return n;
    }
    const auto rest = static_cast<std::size_t>(n - i);
    // Zeroed as vectors: a string instruction would start slower than the run's work.
    typename platform::LanesOf<N>::U16 tailDst = {}, tailColours[2] = {};
    typename platform::LanesOf<N>::U16 tailLevelWords = {};
    auto* tailLevels = reinterpret_cast<std::uint8_t*>(&tailLevelWords);
    CopyFew<2 * N>(&tailDst, dst + i, 2 * rest);
    if constexpr (kColours)
        CopyFew<2 * N>(tailColours, colours + 2 * i, 2 * rest);
    if constexpr (kLevels)
        CopyFew<N>(tailLevels, levels + i, rest);
    Load<N, kColours, kLevels>(g, reinterpret_cast<const std::uint16_t*>(&tailDst),
                               reinterpret_cast<const std::uint8_t*>(tailColours), tailLevels, runLevel);
    if (!kernel(g))
        return i;
    CopyFew<2 * N>(dst + i, &g.dst, 2 * rest);
    return n;
}

// Runs the kernel over the run; stops before a group the kernel refuses. Returns the pixels drawn.
//
// A run of N pixels or more that does not end on a whole group ends with a group that overlaps the one
// before it: worked on from the pixels as they were, before any group is stored, it gives the overlapped
// pixels what the group before gives them, each pixel's result depending on that pixel alone. Shorter
// runs go through a copy of N pixels, or under AVX2 through groups of 8 when they hold one.
template <int N, class Kernel>
[[gnu::always_inline]] inline int Groups(std::uint16_t* dst, const std::uint8_t* colours,
                                         const std::uint8_t* levels, std::uint8_t level, int n,
                                         const Kernel& kernel) {
    if (colours != nullptr)
        return levels != nullptr ? GroupsOf<N, true, true>(dst, colours, levels, level, n, kernel)
                                 : GroupsOf<N, true, false>(dst, colours, levels, level, n, kernel);
    return levels != nullptr ? GroupsOf<N, false, true>(dst, colours, levels, level, n, kernel)
                             : GroupsOf<N, false, false>(dst, colours, levels, level, n, kernel);
}

// The smaller of a and b, lane by lane, into out (vectors go by reference only). The lanes compare as
// signed words, which SSE2 has an instruction for: every value the kernels compare is below 32768.
template <int N>
[[gnu::always_inline]] inline void Min(typename platform::LanesOf<N>::U16& out,
                                       const typename platform::LanesOf<N>::U16& a,
                                       const typename platform::LanesOf<N>::U16& b) {
    using I16 = typename platform::LanesOf<N>::I16;
    const I16 x = reinterpret_cast<I16>(a), y = reinterpret_cast<I16>(b);
    out = reinterpret_cast<typename platform::LanesOf<N>::U16>(x < y ? x : y);
}

// The 256-bit forms of the SSE2 instructions the kernels use, inlined only into functions compiled for
// AVX2. GCC takes its builtins: an intrinsic carries the AVX2 target, which a template without it may not
// inline, while a builtin is expanded where it lands (and its note on 256-bit vectors in calls does not
// concern these, which pass none). Clang checks a builtin's target where it is written, but makes the same
// instructions of the widened arithmetic.
namespace Wide {
using U16 = platform::LanesOf<16>::U16;
using I16 = platform::LanesOf<16>::I16;
#if defined(__clang__)
using U32 = std::uint32_t __attribute__((vector_size(64)));
using I32 = std::int32_t __attribute__((vector_size(64)));
[[gnu::always_inline]] inline bool AnyNonZero(const U16& a) {
    std::uint64_t words[sizeof a / 8];
    std::memcpy(words, &a, sizeof a);
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}
[[gnu::always_inline]] inline void MulHigh(U16& out, const U16& a, const U16& b) {
    out = __builtin_convertvector((__builtin_convertvector(a, U32) * __builtin_convertvector(b, U32)) >> 16,
                                  U16);
}
[[gnu::always_inline]] inline void MulHighSigned(I16& out, const I16& a, const I16& b) {
    out = __builtin_convertvector((__builtin_convertvector(a, I32) * __builtin_convertvector(b, I32)) >> 16,
                                  I16);
}
[[gnu::always_inline]] inline void HalfUp(U16& out, const U16& a) {
    out = __builtin_convertvector((__builtin_convertvector(a, U32) + 1) >> 1, U16);
}
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using Words = short __attribute__((vector_size(32)));
using Quads = long long __attribute__((vector_size(32)));
[[gnu::always_inline]] inline bool AnyNonZero(const U16& a) {
    return __builtin_ia32_ptestz256(reinterpret_cast<Quads>(a), reinterpret_cast<Quads>(a)) == 0;
}
[[gnu::always_inline]] inline void MulHigh(U16& out, const U16& a, const U16& b) {
    out = reinterpret_cast<U16>(
        __builtin_ia32_pmulhuw256(reinterpret_cast<Words>(a), reinterpret_cast<Words>(b)));
}
[[gnu::always_inline]] inline void MulHighSigned(I16& out, const I16& a, const I16& b) {
    out = reinterpret_cast<I16>(
        __builtin_ia32_pmulhw256(reinterpret_cast<Words>(a), reinterpret_cast<Words>(b)));
}
[[gnu::always_inline]] inline void HalfUp(U16& out, const U16& a) {
    out = reinterpret_cast<U16>(__builtin_ia32_pavgw256(reinterpret_cast<Words>(a), Words{}));
}
#pragma GCC diagnostic pop
#endif
} // namespace Wide

// True when a level of the group is 32 or more.
template <int N>
[[gnu::always_inline]] inline bool AnyAbove31(const typename platform::LanesOf<N>::U16& level) {
    if constexpr (N == 8)
        return _mm_movemask_epi8(_mm_cmpgt_epi16(reinterpret_cast<__m128i>(level), _mm_set1_epi16(31))) != 0;
    else
        return Wide::AnyNonZero(level >> 5);
}

// The high words of the unsigned products a b.
template <int N>
[[gnu::always_inline]] inline void MulHigh(typename platform::LanesOf<N>::U16& out,
                                           const typename platform::LanesOf<N>::U16& a,
                                           const typename platform::LanesOf<N>::U16& b) {
    if constexpr (N == 8)
        out = reinterpret_cast<typename platform::LanesOf<N>::U16>(
            _mm_mulhi_epu16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
    else
        Wide::MulHigh(out, a, b);
}

// The high words of the signed products a b.
template <int N>
[[gnu::always_inline]] inline void MulHighSigned(typename platform::LanesOf<N>::I16& out,
                                                 const typename platform::LanesOf<N>::I16& a,
                                                 const typename platform::LanesOf<N>::I16& b) {
    if constexpr (N == 8)
        out = reinterpret_cast<typename platform::LanesOf<N>::I16>(
            _mm_mulhi_epi16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
    else
        Wide::MulHighSigned(out, a, b);
}

// (a + 1) >> 1.
template <int N>
[[gnu::always_inline]] inline void HalfUp(typename platform::LanesOf<N>::U16& out,
                                          const typename platform::LanesOf<N>::U16& a) {
    if constexpr (N == 8)
        out = reinterpret_cast<typename platform::LanesOf<N>::U16>(
            _mm_avg_epu16(reinterpret_cast<__m128i>(a), _mm_setzero_si128()));
    else
        Wide::HalfUp(out, a);
}

// The two screen formats in use, known when compiling: their shifts and masks are constants in the
// kernels. VectorFields holds any other format.
template <int kGreenShift, std::uint16_t kGreenMax, int kRedShift> struct FixedFields {
    static constexpr int shift[3] = {0, kGreenShift, kRedShift};
    static constexpr std::uint16_t max[3] = {31, kGreenMax, 31};
    static constexpr std::uint16_t wrap[3] = {0xFFFF, static_cast<std::uint16_t>(0xFFFF >> kGreenShift),
                                              static_cast<std::uint16_t>(0xFFFF >> kRedShift)};
    static constexpr std::uint16_t mask[3] = {31, kGreenMax, kRedShift + 5 == 16 ? 0xFFFF : 31};
    static constexpr bool fixed = true;
};
using Fields565 = FixedFields<5, 63, 11>;
using Fields555 = FixedFields<5, 31, 10>;

template <class F> constexpr bool kFixed = requires {
    F::fixed;
};

// floor(d f / 1024) for components d of up to 8 bits and factors f of up to 1024: the high word of
// (64 d) f.
template <int N>
[[gnu::always_inline]] inline void Scale1024(typename platform::LanesOf<N>::U16& out,
                                             const typename platform::LanesOf<N>::U16& d,
                                             const typename platform::LanesOf<N>::U16& factor) {
    MulHigh<N>(out, d << 6, factor);
}

// floor(t o / 1024) for |t| below 2^13 and o of at most 32: the high word of t (64 o), rounded down as the
// arithmetic shift rounds.
template <int N>
[[gnu::always_inline]] inline void ScaleSigned1024(typename platform::LanesOf<N>::I16& out,
                                                   const typename platform::LanesOf<N>::I16& t,
                                                   std::int16_t o) {
    using I16 = typename platform::LanesOf<N>::I16;
    MulHighSigned<N>(out, t, I16{} + static_cast<std::int16_t>(o << 6));
}

// NormalOp: colour + each component of dst times (32 - level) / 32.
template <int N, class F> struct Keep {
    const F f; // a copy: stores to the pixels cannot change it
    template <int M> [[gnu::always_inline]] Keep<M, F> Narrow() const { return {f}; }
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using U16 = typename platform::LanesOf<N>::U16;
        const U16 zero = {};
        U16 keep;
        Min<N>(keep, g.level, zero + 32);
        keep = 32 - keep;
        U16 out = g.colour;
        for (int c = 0; c < 3; ++c)
            out += ((((g.dst >> f.shift[c]) & f.mask[c]) * keep) >> 5) << f.shift[c];
        g.dst = out;
        return true;
    }
};

// TransparentOp: floor((C o 32 + D (1024 - L o)) / 1024) per component, kept to its bits. That is
// D + floor(o T / 1024) with T = 32 C - D L.
template <int N, class F> struct Transparent {
    const F f; // a copy: stores to the pixels cannot change it
    std::int16_t opacity;
    template <int M> [[gnu::always_inline]] Transparent<M, F> Narrow() const { return {f, opacity}; }
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using L = platform::LanesOf<N>;
        using U16 = typename L::U16;
        using I16 = typename L::I16;
        const U16 zero = {};
        U16 level;
        Min<N>(level, g.level, zero + 32);
        U16 out = zero;
        for (int c = 0; c < 3; ++c) {
            const U16 colour = (g.colour >> f.shift[c]) & f.mask[c];
            const U16 d = (g.dst >> f.shift[c]) & f.mask[c];
            const I16 t = reinterpret_cast<I16>(32 * colour - d * level);
            I16 change;
            ScaleSigned1024<N>(change, t, opacity);
            out |= ((d + reinterpret_cast<U16>(change)) & f.mask[c]) << f.shift[c];
        }
        g.dst = out;
        return true;
    }
};

// LightOp::Lit for levels below 32. kCheck: whether a group is to be looked at for levels of 32 or more
// (else the run is known to have none).
template <int N, class F, bool kCheck = true> struct Lit {
    using U16 = typename platform::LanesOf<N>::U16;
    // Scalars only: the kernel is copied for each run, and vectors made from them here are made once a
    // run, in registers, where a copy of vector members would go through memory.
    const F f; // a copy: stores to the pixels cannot change it
    const VectorComponents light;
    template <int M> [[gnu::always_inline]] Lit<M, F, kCheck> Narrow() const { return {f, light}; }

    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        const U16 level = g.level;
        if (kCheck && AnyAbove31<N>(level))
            return false;
        const U16 zero = {};
        const U16 keepFactor = 63 - 2 * level;
        U16 out = zero;
        for (int c = 0; c < 3; ++c) {
            const U16 colour = (g.colour >> f.shift[c]) & f.mask[c];
            U16 keep, added;
            if constexpr (kFixed<F>) {
                // keep = (d k + 32) >> 6 = ceil(floor(d k / 32) / 2), with d k / 32 the high word of d 2^11
                // times k: the component in its place (or moved to the top), and k moved up to match.
                const int place = f.shift[c] == 0 ? 16 - std::popcount(f.max[c]) : f.shift[c];
                const auto fieldMask = static_cast<std::uint16_t>(f.max[c] << place);
                const U16 inPlace = zero + fieldMask;
                const U16 d = f.shift[c] == 0 ? U16(g.dst << place) : U16(g.dst & inPlace);
                MulHigh<N>(keep, d, U16(keepFactor << (11 - place)));
                HalfUp<N>(keep, keep);
                // added = (light L + 16) >> 5 = ceil(floor(light L / 16) / 2), light L / 16 the high word
                // of 8 L times 512 light.
                // The light of the component times 512.
                const U16 light512 = zero + static_cast<std::uint16_t>(light.value[c] << 9);
                MulHigh<N>(added, U16(level << 3), light512);
                HalfUp<N>(added, added);
            } else {
                const U16 d = (g.dst >> f.shift[c]) & f.mask[c];
                keep = (d * keepFactor + 32) >> 6;
                added = (light.value[c] * level + 16) >> 5;
            }
            // floor(max L / 31), with max = 31 a + b: a L + floor(b L / 31), the last as ((b L + 1) 33)
            // >> 10, or for b = 1 (L + 1) >> 5.
            const auto whole = static_cast<std::uint16_t>(f.max[c] / 31),
                       part = static_cast<std::uint16_t>(f.max[c] % 31);
            const U16 cover = whole * level + (part == 1 ? (level + 1) >> 5 : (part * level + 1) * 33 >> 10);
            // A sum that cannot pass the lane needs no wrap: the colour and the light at their largest.
            const bool wraps = f.max[c] + ((2 * f.max[c] + 1) * 31 + 16) / 32 > f.wrap[c];
            U16 lit, sum;
            Min<N>(lit, wraps ? U16((colour + added) & f.wrap[c]) : U16(colour + added), cover);
            // For a component of 5 bits the sum stays within it: floor(31 L / 31) + floor((31 (63 - 2 L)
            // + 32) / 64) = L + 31 - L.
            if (kFixed<F> && f.max[c] == 31)
                sum = lit + keep;
            else
                Min<N>(sum, lit + keep, zero + f.max[c]);
            out |= sum << f.shift[c];
        }
        g.dst = out;
        return true;
    }
};

template <int N, class F> struct LitOpaque {
    const F f; // a copy: stores to the pixels cannot change it
    const VectorComponents light;
    template <int M> [[gnu::always_inline]] LitOpaque<M, F> Narrow() const { return {f, light}; }
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using U16 = typename platform::LanesOf<N>::U16;
        const U16 zero = {};
        U16 out = zero;
        for (int c = 0; c < 3; ++c) {
            const U16 colour = (g.colour >> f.shift[c]) & f.mask[c];
            U16 lit;
            Min<N>(lit, colour + light.value[c], zero + f.max[c]);
            out |= lit << f.shift[c];
        }
        g.dst = out;
        return true;
    }
};

// ShadowOp: each component of dst times (1024 - its level times the cover) / 1024.
template <int N, class F> struct Darken {
    const F f; // a copy: stores to the pixels cannot change it
    const VectorComponents levels;
    template <int M> [[gnu::always_inline]] Darken<M, F> Narrow() const { return {f, levels}; }
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using U16 = typename platform::LanesOf<N>::U16;
        const U16 zero = {};
        U16 cover;
        Min<N>(cover, g.level, zero + 32);
        U16 out = zero;
        for (int c = 0; c < 3; ++c) {
            const U16 d = (g.dst >> f.shift[c]) & f.mask[c];
            const U16 factor = 1024 - levels.value[c] * cover;
            U16 kept;
            Scale1024<N>(kept, d, factor);
            out |= kept << f.shift[c];
        }
        g.dst = out;
        return true;
    }
};

} // namespace Velkgen::Blitter::Kernels
