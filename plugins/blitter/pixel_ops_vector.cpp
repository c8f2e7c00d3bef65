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
                                        const std::uint8_t* levels, std::uint8_t level) {
    using L = platform::LanesOf<N>;
    std::memcpy(&g.dst, dst, sizeof g.dst);
    const typename L::U16 zero = {};
    if (colours != nullptr)
        std::memcpy(&g.colour, colours, sizeof g.colour);
    else
        g.colour = zero;
    if (levels == nullptr) {
        g.level = zero + level;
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
    int i = 0;
    for (; i + N <= n; i += N) {
        Load<N>(g, dst + i, colours != nullptr ? colours + 2 * i : nullptr,
                levels != nullptr ? levels + i : nullptr, level);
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
            level);
    if (!kernel(g))
        return i;
    std::memcpy(tailDst, &g.dst, sizeof g.dst);
    std::memcpy(dst + i, tailDst, 2 * static_cast<std::size_t>(rest));
    return n;
}

// The smaller of a and b, lane by lane, into out (vectors go by reference only).
template <class V> [[gnu::always_inline]] inline void Min(V& out, const V& a, const V& b) {
    out = a < b ? a : b;
}

template <class V> [[gnu::always_inline]] inline bool AnySet(const V& v) {
    std::uint64_t words[sizeof v / 8];
    std::memcpy(words, &v, sizeof v);
    std::uint64_t any = 0;
    for (const std::uint64_t w : words)
        any |= w;
    return any != 0;
}

// NormalOp: colour + each component of dst times (32 - level) / 32.
template <int N> struct Keep {
    const VectorFields f; // a copy: stores to the pixels cannot change it
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using U16 = typename platform::LanesOf<N>::U16;
        const U16 zero = {};
        U16 keep;
        Min<U16>(keep, g.level, zero + 32);
        keep = 32 - keep;
        U16 out = g.colour;
        for (int c = 0; c < 3; ++c)
            out += ((((g.dst >> f.shift[c]) & f.max[c]) * keep) >> 5) << f.shift[c];
        g.dst = out;
        return true;
    }
};

// TransparentOp: floor((C o 32 + D (1024 - L o)) / 1024) per component, kept to its bits. That is
// D + floor(o T / 1024) with T = 32 C - D L, and o T is taken in two parts so that 16 bits hold them.
template <int N> struct Transparent {
    const VectorFields f; // a copy: stores to the pixels cannot change it
    std::int16_t opacity;
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using L = platform::LanesOf<N>;
        using U16 = typename L::U16;
        using I16 = typename L::I16;
        const U16 zero = {};
        U16 level;
        Min<U16>(level, g.level, zero + 32);
        U16 out = zero;
        for (int c = 0; c < 3; ++c) {
            const U16 colour = (g.colour >> f.shift[c]) & f.max[c];
            const U16 d = (g.dst >> f.shift[c]) & f.max[c];
            const I16 t = reinterpret_cast<I16>(32 * colour - d * level);
            const I16 high = t >> 5, low = t & 31;
            const I16 change = (high * opacity + ((low * opacity) >> 5)) >> 5;
            out |= ((d + reinterpret_cast<U16>(change)) & f.max[c]) << f.shift[c];
        }
        g.dst = out;
        return true;
    }
};

// LightOp::Lit for levels below 32.
template <int N> struct Lit {
    const VectorFields f; // a copy: stores to the pixels cannot change it
    const VectorComponents light;
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using L = platform::LanesOf<N>;
        using U16 = typename L::U16;
        const U16 level = g.level;
        if (AnySet<U16>(level >> 5))
            return false;
        const U16 zero = {};
        const U16 keepFactor = 63 - 2 * level;
        U16 out = zero;
        for (int c = 0; c < 3; ++c) {
            const U16 d = (g.dst >> f.shift[c]) & f.max[c];
            const U16 colour = (g.colour >> f.shift[c]) & f.max[c];
            const U16 keep = (d * keepFactor + 32) >> 6;
            const U16 added = (light.value[c] * level + 16) >> 5;
            // floor(max L / 31), with max = 31 a + b: a L + floor(b L / 31), the last as ((b L + 1) 33)
            // >> 10.
            const auto whole = static_cast<std::uint16_t>(f.max[c] / 31),
                       part = static_cast<std::uint16_t>(f.max[c] % 31);
            const U16 cover = whole * level + ((part * level + 1) * 33 >> 10);
            U16 lit, sum;
            Min<U16>(lit, (colour + added) & f.wrap[c], cover);
            Min<U16>(sum, lit + keep, zero + f.max[c]);
            out |= sum << f.shift[c];
        }
        g.dst = out;
        return true;
    }
};

template <int N> struct LitOpaque {
    const VectorFields f; // a copy: stores to the pixels cannot change it
    const VectorComponents light;
    [[gnu::always_inline]] bool operator()(Group<N>& g) const {
        using U16 = typename platform::LanesOf<N>::U16;
        const U16 zero = {};
        U16 out = zero;
        for (int c = 0; c < 3; ++c) {
            const U16 colour = (g.colour >> f.shift[c]) & f.max[c];
            U16 lit;
            Min<U16>(lit, colour + light.value[c], zero + f.max[c]);
            out |= lit << f.shift[c];
        }
        g.dst = out;
        return true;
    }
};

// Each kernel once for SSE2 (8 pixels a group) and once for AVX2 (16).
#define VELKGEN_VECTOR_ENTRIES(Name, Params, Args)                                                           \
    [[gnu::noinline]] int Name##Sse2 Params {                                                                \
        return Name##Run<8> Args;                                                                            \
    }                                                                                                        \
    [[gnu::noinline, gnu::target("avx2")]] int Name##Avx2 Params {                                           \
        return Name##Run<16> Args;                                                                           \
    }

template <int N>
[[gnu::always_inline]] inline int KeepRun(const VectorFields& f, std::uint16_t* dst,
                                          const std::uint8_t* colours, const std::uint8_t* levels,
                                          std::uint8_t level, int n) {
    return Groups<N>(dst, colours, levels, level, n, Keep<N>{f});
}
template <int N>
[[gnu::always_inline]] inline int TransparentRun(const VectorFields& f, int opacity, std::uint16_t* dst,
                                                 const std::uint8_t* colours, const std::uint8_t* levels,
                                                 std::uint8_t level, int n) {
    return Groups<N>(dst, colours, levels, level, n, Transparent<N>{f, static_cast<std::int16_t>(opacity)});
}
template <int N>
[[gnu::always_inline]] inline int LitRun(const VectorFields& f, const VectorComponents& light,
                                         std::uint16_t* dst, const std::uint8_t* colours,
                                         const std::uint8_t* levels, std::uint8_t level, int n) {
    return Groups<N>(dst, colours, levels, level, n, Lit<N>{f, light});
}
template <int N>
[[gnu::always_inline]] inline int LitOpaqueRun(const VectorFields& f, const VectorComponents& light,
                                               std::uint16_t* dst, const std::uint8_t* colours, int n) {
    return Groups<N>(dst, colours, nullptr, 0, n, LitOpaque<N>{f, light});
}

VELKGEN_VECTOR_ENTRIES(Keep,
                       (const VectorFields& f, std::uint16_t* dst, const std::uint8_t* colours,
                        const std::uint8_t* levels, std::uint8_t level, int n),
                       (f, dst, colours, levels, level, n))
VELKGEN_VECTOR_ENTRIES(Transparent,
                       (const VectorFields& f, int opacity, std::uint16_t* dst, const std::uint8_t* colours,
                        const std::uint8_t* levels, std::uint8_t level, int n),
                       (f, opacity, dst, colours, levels, level, n))
VELKGEN_VECTOR_ENTRIES(Lit,
                       (const VectorFields& f, const VectorComponents& light, std::uint16_t* dst,
                        const std::uint8_t* colours, const std::uint8_t* levels, std::uint8_t level, int n),
                       (f, light, dst, colours, levels, level, n))
VELKGEN_VECTOR_ENTRIES(LitOpaque,
                       (const VectorFields& f, const VectorComponents& light, std::uint16_t* dst,
                        const std::uint8_t* colours, int n),
                       (f, light, dst, colours, n))

#undef VELKGEN_VECTOR_ENTRIES

} // namespace

VectorFields VectorFields::Of(const PixelLanes& lanes) {
    VectorFields f;
    const std::uint16_t masks[3] = {lanes.blue, lanes.green, lanes.red};
    for (int c = 0; c < 3; ++c) {
        f.shift[c] = std::countr_zero(masks[c]);
        f.max[c] = static_cast<std::uint16_t>(masks[c] >> f.shift[c]);
        f.wrap[c] = static_cast<std::uint16_t>(0xFFFFu >> f.shift[c]);
    }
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

} // namespace Velkgen::Blitter
