#include "plugins/blitter/pixel_ops_vector.h"

#include "plugins/blitter/pixel_ops.h"

#include <bit>
#include <cstring>
#include <emmintrin.h>

namespace Velkgen::Blitter {

namespace {

static_assert(std::endian::native == std::endian::little, "a stored colour is a 16-bit word as it lies");

// One group of N pixels, loaded, worked on by a kernel and stored. A run's last group, shorter than N,
// goes through a copy of N pixels.
template <int N> struct Group {
    using L = platform::LanesOf<N>;
    typename L::U16 dst = {}, colour = {}, level = {};
};

template <int N>
[[gnu::always_inline]] inline void Load(Group<N>& g, const std::uint16_t* dst, const std::uint8_t* colours,
                                        const std::uint8_t* levels,
                                        const typename platform::LanesOf<N>::U16& level) {
    using L = platform::LanesOf<N>;
    std::memcpy(&g.dst, dst, sizeof g.dst);
    const typename L::U16 zero = {};
    if (colours != nullptr)
        std::memcpy(&g.colour, colours, sizeof g.colour);
    else
        g.colour = zero;
    if (levels == nullptr) {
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

// Runs the kernel over the run; stops before a group the kernel refuses. Returns the pixels drawn.
template <int N, class Kernel>
[[gnu::always_inline]] inline int Groups(std::uint16_t* dst, const std::uint8_t* colours,
                                         const std::uint8_t* levels, std::uint8_t level, int n,
                                         const Kernel& kernel) {
    Group<N> g;
    // The run's one level, in every lane once.
    const typename platform::LanesOf<N>::U16 runLevel = typename platform::LanesOf<N>::U16{} + level;
    int i = 0;
    for (; i + N <= n; i += N) {
        Load<N>(g, dst + i, colours != nullptr ? colours + 2 * i : nullptr,
                levels != nullptr ? levels + i : nullptr, runLevel);
        if (!kernel(g))
            return i;
        std::memcpy(dst + i, &g.dst, sizeof g.dst);
    }
    if (i == n)
        return n;
    const int rest = n - i;
    std::uint16_t tailDst[N] = {};
    std::uint8_t tailColours[2 * N] = {}, tailLevels[N] = {};
    std::memcpy(tailDst, dst + i, 2 * static_cast<std::size_t>(rest));
    if (colours != nullptr)
        std::memcpy(tailColours, colours + 2 * i, 2 * static_cast<std::size_t>(rest));
    if (levels != nullptr)
        std::memcpy(tailLevels, levels + i, static_cast<std::size_t>(rest));
    Load<N>(g, tailDst, colours != nullptr ? tailColours : nullptr, levels != nullptr ? tailLevels : nullptr,
            runLevel);
    if (!kernel(g))
        return i;
    std::memcpy(tailDst, &g.dst, sizeof g.dst);
    std::memcpy(dst + i, tailDst, 2 * static_cast<std::size_t>(rest));
    return n;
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

// True when a level of the group is 32 or more.
template <int N>
[[gnu::always_inline]] inline bool AnyAbove31(const typename platform::LanesOf<N>::U16& level) {
    if constexpr (N == 8) {
        return _mm_movemask_epi8(_mm_cmpgt_epi16(reinterpret_cast<__m128i>(level), _mm_set1_epi16(31))) != 0;
    } else {
        const typename platform::LanesOf<N>::U16 high = level >> 5;
        std::uint64_t words[sizeof high / 8];
        std::memcpy(words, &high, sizeof high);
        std::uint64_t any = 0;
        for (const std::uint64_t w : words)
            any |= w;
        return any != 0;
    }
}

// The two screen formats in use, known when compiling: their shifts and masks are constants in the
// kernels. VectorFields holds any other format.
template <int kGreenShift, std::uint16_t kGreenMax, int kRedShift> struct FixedFields {
    static constexpr int shift[3] = {0, kGreenShift, kRedShift};
    static constexpr std::uint16_t max[3] = {31, kGreenMax, 31};
    static constexpr std::uint16_t wrap[3] = {0xFFFF, static_cast<std::uint16_t>(0xFFFF >> kGreenShift),
                                              static_cast<std::uint16_t>(0xFFFF >> kRedShift)};
    static constexpr std::uint16_t mask[3] = {31, kGreenMax, kRedShift + 5 == 16 ? 0xFFFF : 31};
};
using Fields565 = FixedFields<5, 63, 11>;
using Fields555 = FixedFields<5, 31, 10>;

// floor(d f / 1024) for components d of up to 8 bits and factors f of up to 1024.
template <int N, class F>
[[gnu::always_inline]] inline void Scale1024(typename platform::LanesOf<N>::U16& out, const F& f, int c,
                                             const typename platform::LanesOf<N>::U16& d,
                                             const typename platform::LanesOf<N>::U16& factor) {
    using U16 = typename platform::LanesOf<N>::U16;
    if constexpr (N == 8) {
        // The high word of (64 d) f.
        out = reinterpret_cast<U16>(
            _mm_mulhi_epu16(reinterpret_cast<__m128i>(U16(d << 6)), reinterpret_cast<__m128i>(factor)));
    } else if (f.max[c] <= 63) {
        out = (d * factor) >> 10;
    } else {
        // floor((d floor(f / 32) + floor(d (f mod 32) / 32)) / 32): the products stay in 16 bits.
        out = (d * (factor >> 5) + ((d * (factor & 31)) >> 5)) >> 5;
    }
}

// floor(t o / 1024) for |t| below 2^13 and o of at most 32.
template <int N>
[[gnu::always_inline]] inline void ScaleSigned1024(typename platform::LanesOf<N>::I16& out,
                                                   const typename platform::LanesOf<N>::I16& t,
                                                   std::int16_t o) {
    using I16 = typename platform::LanesOf<N>::I16;
    if constexpr (N == 8) {
        // The high word of t (64 o), rounded down as the arithmetic shift rounds.
        const I16 factor = I16{} + static_cast<std::int16_t>(o << 6);
        out = reinterpret_cast<I16>(
            _mm_mulhi_epi16(reinterpret_cast<__m128i>(t), reinterpret_cast<__m128i>(factor)));
    } else {
        // t o in two parts, so that 16 bits hold them.
        const I16 high = t >> 5, low = t & 31;
        out = (high * o + ((low * o) >> 5)) >> 5;
    }
}

// NormalOp: colour + each component of dst times (32 - level) / 32.
template <int N, class F> struct Keep {
    const F f; // a copy: stores to the pixels cannot change it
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

// LightOp::Lit for levels below 32.
template <int N, class F> struct Lit {
    const F f; // a copy: stores to the pixels cannot change it
    const VectorComponents light;
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using L = platform::LanesOf<N>;
        using U16 = typename L::U16;
        const U16 level = g.level;
        if (AnyAbove31<N>(level))
            return false;
        const U16 zero = {};
        const U16 keepFactor = 63 - 2 * level;
        U16 out = zero;
        for (int c = 0; c < 3; ++c) {
            const U16 d = (g.dst >> f.shift[c]) & f.mask[c];
            const U16 colour = (g.colour >> f.shift[c]) & f.mask[c];
            const U16 keep = (d * keepFactor + 32) >> 6;
            const U16 added = (light.value[c] * level + 16) >> 5;
            // floor(max L / 31), with max = 31 a + b: a L + floor(b L / 31), the last as ((b L + 1) 33)
            // >> 10.
            const auto whole = static_cast<std::uint16_t>(f.max[c] / 31),
                       part = static_cast<std::uint16_t>(f.max[c] % 31);
            const U16 cover = whole * level + ((part * level + 1) * 33 >> 10);
            U16 lit, sum;
            Min<N>(lit, (colour + added) & f.wrap[c], cover);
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
            Scale1024<N>(kept, f, c, d, factor);
            out |= kept << f.shift[c];
        }
        g.dst = out;
        return true;
    }
};

template <int N, class F>
[[gnu::always_inline]] inline int KeepRun(const F& f, std::uint16_t* dst, const std::uint8_t* colours,
                                          const std::uint8_t* levels, std::uint8_t level, int n) {
    return Groups<N>(dst, colours, levels, level, n, Keep<N, F>{f});
}
template <int N, class F>
[[gnu::always_inline]] inline int TransparentRun(const F& f, int opacity, std::uint16_t* dst,
                                                 const std::uint8_t* colours, const std::uint8_t* levels,
                                                 std::uint8_t level, int n) {
    return Groups<N>(dst, colours, levels, level, n,
                     Transparent<N, F>{f, static_cast<std::int16_t>(opacity)});
}
template <int N, class F>
[[gnu::always_inline]] inline int LitRun(const F& f, const VectorComponents& light, std::uint16_t* dst,
                                         const std::uint8_t* colours, const std::uint8_t* levels,
                                         std::uint8_t level, int n) {
    return Groups<N>(dst, colours, levels, level, n, Lit<N, F>{f, light});
}
template <int N, class F>
[[gnu::always_inline]] inline int LitOpaqueRun(const F& f, const VectorComponents& light, std::uint16_t* dst,
                                               const std::uint8_t* colours, int n) {
    return Groups<N>(dst, colours, nullptr, 0, n, LitOpaque<N, F>{f, light});
}
template <int N, class F>
[[gnu::always_inline]] inline int DarkenRun(const F& f, const VectorComponents& levels, std::uint16_t* dst,
                                            const std::uint8_t* levelBytes, std::uint8_t level, int n) {
    return Groups<N>(dst, nullptr, levelBytes, level, n, Darken<N, F>{f, levels});
}

// Each kernel for the two screen formats in use and for any other, once for SSE2 (8 pixels a group) and
// once for AVX2 (16). The parameters start with the format f.
#define VELKGEN_VECTOR_ENTRIES(Name, Params, ...)                                                            \
    template <int N> [[gnu::always_inline]] inline int Name##Formats Params {                                \
        switch (f.known) {                                                                                   \
        case VectorFields::Known::R565:                                                                      \
            return Name##Run<N>(Fields565{}, __VA_ARGS__);                                                   \
        case VectorFields::Known::R555:                                                                      \
            return Name##Run<N>(Fields555{}, __VA_ARGS__);                                                   \
        case VectorFields::Known::None:                                                                      \
            break;                                                                                           \
        }                                                                                                    \
        return Name##Run<N>(f, __VA_ARGS__);                                                                 \
    }                                                                                                        \
    [[gnu::noinline]] int Name##Sse2 Params {                                                                \
        return Name##Formats<8>(f, __VA_ARGS__);                                                             \
    }                                                                                                        \
    [[gnu::noinline, gnu::target("avx2")]] int Name##Avx2 Params {                                           \
        return Name##Formats<16>(f, __VA_ARGS__);                                                            \
    }

VELKGEN_VECTOR_ENTRIES(Keep,
                       (const VectorFields& f, std::uint16_t* dst, const std::uint8_t* colours,
                        const std::uint8_t* levels, std::uint8_t level, int n),
                       dst, colours, levels, level, n)
VELKGEN_VECTOR_ENTRIES(Transparent,
                       (const VectorFields& f, int opacity, std::uint16_t* dst, const std::uint8_t* colours,
                        const std::uint8_t* levels, std::uint8_t level, int n),
                       opacity, dst, colours, levels, level, n)
VELKGEN_VECTOR_ENTRIES(Lit,
                       (const VectorFields& f, const VectorComponents& light, std::uint16_t* dst,
                        const std::uint8_t* colours, const std::uint8_t* levels, std::uint8_t level, int n),
                       light, dst, colours, levels, level, n)
VELKGEN_VECTOR_ENTRIES(LitOpaque,
                       (const VectorFields& f, const VectorComponents& light, std::uint16_t* dst,
                        const std::uint8_t* colours, int n),
                       light, dst, colours, n)
VELKGEN_VECTOR_ENTRIES(Darken,
                       (const VectorFields& f, const VectorComponents& levels, std::uint16_t* dst,
                        const std::uint8_t* levelBytes, std::uint8_t level, int n),
                       levels, dst, levelBytes, level, n)

#undef VELKGEN_VECTOR_ENTRIES

} // namespace

VectorFields VectorFields::Of(const PixelLanes& lanes) {
    VectorFields f;
    const std::uint16_t masks[3] = {lanes.blue, lanes.green, lanes.red};
    for (int c = 0; c < 3; ++c) {
        f.shift[c] = std::countr_zero(masks[c]);
        f.max[c] = static_cast<std::uint16_t>(masks[c] >> f.shift[c]);
        f.wrap[c] = static_cast<std::uint16_t>(0xFFFFu >> f.shift[c]);
        f.mask[c] = f.wrap[c] == f.max[c] ? 0xFFFF : f.max[c];
    }
    auto is = [&f](int greenShift, std::uint16_t greenMax, int redShift) {
        return f.shift[0] == 0 && f.max[0] == 31 && f.shift[1] == greenShift && f.max[1] == greenMax &&
               f.shift[2] == redShift && f.max[2] == 31;
    };
    f.known = is(5, 63, 11) ? Known::R565 : is(5, 31, 10) ? Known::R555 : Known::None;
    return f;
}

VectorComponents VectorComponents::Of(const PixelLanes& lanes, std::uint64_t spread) {
    const VectorFields f = VectorFields::Of(lanes);
    VectorComponents out;
    for (int c = 0; c < 3; ++c)
        out.value[c] = static_cast<std::uint16_t>((spread >> (16 * c + f.shift[c])) & (2u * f.max[c] + 1));
    return out;
}

void KeepVector(platform::VectorLevel vector, const VectorFields& fields, std::uint16_t* dst,
                const std::uint8_t* colours, const std::uint8_t* levels, std::uint8_t level, int n) {
    if (vector == platform::VectorLevel::Avx2)
        KeepAvx2(fields, dst, colours, levels, level, n);
    else
        KeepSse2(fields, dst, colours, levels, level, n);
}

void TransparentVector(platform::VectorLevel vector, const VectorFields& fields, int opacity,
                       std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels,
                       std::uint8_t level, int n) {
    if (vector == platform::VectorLevel::Avx2)
        TransparentAvx2(fields, opacity, dst, colours, levels, level, n);
    else
        TransparentSse2(fields, opacity, dst, colours, levels, level, n);
}

int LitVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& light,
              std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels, std::uint8_t level,
              int n) {
    return vector == platform::VectorLevel::Avx2 ? LitAvx2(fields, light, dst, colours, levels, level, n)
                                                 : LitSse2(fields, light, dst, colours, levels, level, n);
}

void LitOpaqueVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& light,
                     std::uint16_t* dst, const std::uint8_t* colours, int n) {
    if (vector == platform::VectorLevel::Avx2)
        LitOpaqueAvx2(fields, light, dst, colours, n);
    else
        LitOpaqueSse2(fields, light, dst, colours, n);
}

void DarkenVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& levels,
                  std::uint16_t* dst, const std::uint8_t* levelBytes, std::uint8_t level, int n) {
    if (vector == platform::VectorLevel::Avx2)
        DarkenAvx2(fields, levels, dst, levelBytes, level, n);
    else
        DarkenSse2(fields, levels, dst, levelBytes, level, n);
}

} // namespace Velkgen::Blitter
