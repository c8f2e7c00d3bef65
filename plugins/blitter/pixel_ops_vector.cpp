/*
 * Runs the blitter's pixel kernels over runs of pixels, after choosing the code by processor level
 * and by screen format. A public function such as KeepVector picks the AVX2 or the SSE2 entry. The
 * entry swaps the run-time fields for a constant type when the format is a known one, and a Run
 * template then builds the kernel and passes it to Groups. VectorFields::Of and
 * VectorComponents::Of prepare the tables the kernels take, with the components in the order blue,
 * green, red.
 */
#include "plugins/blitter/pixel_ops_vector.h"

#include "plugins/blitter/pixel_ops.h"
#include "plugins/blitter/vector_kernels.h"

namespace Velkgen::Blitter {

namespace {

using namespace Kernels;

// N is the number of pixels in a group and F the type that describes the format. Forced inlining
// matters here: the body is then compiled inside the entry that calls it, so under the AVX2 entry
// it may use AVX2 instructions although the template itself carries no target attribute.
template <int N, class F>
[[gnu::always_inline]] inline int KeepRun(const F& f, std::uint16_t* dst, const std::uint8_t* colours,
                                          const std::uint8_t* levels, std::uint8_t level, int n) {
    return Groups<N>(dst, colours, levels, level, n, Keep<N, F>{f});
}
template <int N, class F>
[[gnu::always_inline]] inline int TransparentRun(const F& f, int opacity, std::uint16_t* dst,
                                                 const std::uint8_t* colours, const std::uint8_t* levels,
                                                 std::uint8_t level, int n) {
    // The opacity is narrowed to 16 bits. TransparentOp passes 32 - transparency, which fits
    // easily.
    return Groups<N>(dst, colours, levels, level, n,
                     Transparent<N, F>{f, static_cast<std::int16_t>(opacity)});
}
// The count returned by Groups has to reach the caller here, because LightOp::Translucent moves
// forward by it.
template <int N, class F>
[[gnu::always_inline]] inline int LitRun(const F& f, const VectorComponents& light, std::uint16_t* dst,
                                         const std::uint8_t* colours, const std::uint8_t* levels,
                                         std::uint8_t level, int n) {
    return Groups<N>(dst, colours, levels, level, n, Lit<N, F>{f, light});
}
template <int N, class F>
[[gnu::always_inline]] inline int LitOpaqueRun(const F& f, const VectorComponents& light, std::uint16_t* dst,
                                               const std::uint8_t* colours, int n) {
    // An opaque run has no level bytes, so a null pointer and level 0 fill those places.
    return Groups<N>(dst, colours, nullptr, 0, n, LitOpaque<N, F>{f, light});
}
template <int N, class F>
[[gnu::always_inline]] inline int DarkenRun(const F& f, const VectorComponents& levels, std::uint16_t* dst,
                                            const std::uint8_t* levelBytes, std::uint8_t level, int n) {
    // Darkening works on the destination alone, hence the null colours.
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

// The trailing arguments repeat the parameter names without f, in the order the Run template takes
// them, so a changed parameter has to be changed in both lists and in the template. The AVX2 entry
// may be called only where the level is Avx2, as other processors may lack its instructions.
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

// For 565 this gives shifts 0, 5, 11 and maxima 31, 63, 31.
VectorFields VectorFields::Of(const PixelLanes& lanes) {
    VectorFields f;
    const std::uint16_t masks[3] = {lanes.blue, lanes.green, lanes.red};
    for (int c = 0; c < 3; ++c) {
        f.shift[c] = std::countr_zero(masks[c]);
        f.max[c] = static_cast<std::uint16_t>(masks[c] >> f.shift[c]);
        // This is the largest value that fits between the component's lowest bit and bit 15:
        // 0xFFFF for blue, 0x07FF for green and 0x1F for red in 565.
        f.wrap[c] = static_cast<std::uint16_t>(0xFFFFu >> f.shift[c]);
        // A component that reaches bit 15 has nothing above it after the shift down, so its mask
        // can be all ones. That holds for red in 565 (0x1F equals its maximum), but not in 555,
        // where the shift of 10 leaves 0x3F and the mask stays 31.
        f.mask[c] = f.wrap[c] == f.max[c] ? 0xFFFF : f.max[c];
    }
    auto is = [&f](int greenShift, std::uint16_t greenMax, int redShift) {
        return f.shift[0] == 0 && f.max[0] == 31 && f.shift[1] == greenShift && f.max[1] == greenMax &&
               f.shift[2] == redShift && f.max[2] == 31;
    };
    // Known formats replace f altogether in the entries, so a match has to be exact in every shift
    // and maximum. Other formats run with the values computed above.
    f.known = is(5, 63, 11) ? Known::R565 : is(5, 31, 10) ? Known::R555 : Known::None;
    return f;
}

VectorComponents VectorComponents::Of(const PixelLanes& lanes, std::uint64_t spread) {
    const VectorFields f = VectorFields::Of(lanes);
    VectorComponents out;
    // Undoes the spreading: lane c starts at bit 16 * c and the component at its shift within it.
    // SpreadLevels(5, 0, 0) in 565 puts 5 at bit 43, and 32 + 11 brings it back down. The mask is
    // one bit wider than the component, 63 for a 5-bit one, to match what SpreadLevels keeps.
    for (int c = 0; c < 3; ++c)
        out.value[c] = static_cast<std::uint16_t>((spread >> (16 * c + f.shift[c])) & (2u * f.max[c] + 1));
    return out;
}

// With a null levels pointer, as NormalOp::Shadow passes, the single level stands for the whole
// run. The count from the entry is dropped, and NormalOp returns straight after the call, so the
// kernel has to finish all n pixels.
void KeepVector(platform::VectorLevel vector, const VectorFields& fields, std::uint16_t* dst,
                const std::uint8_t* colours, const std::uint8_t* levels, std::uint8_t level, int n) {
    if (vector == platform::VectorLevel::Avx2)
        KeepAvx2(fields, dst, colours, levels, level, n);
    else
        KeepSse2(fields, dst, colours, levels, level, n);
}

// Has to agree with TransparentOp::Blend. At opacity 16 and level 32 the colour is weighted 16 *
// 32 = 512 and the destination 1024 - 32 * 16 = 512, both out of 1024.
void TransparentVector(platform::VectorLevel vector, const VectorFields& fields, int opacity,
                       std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels,
                       std::uint8_t level, int n) {
    if (vector == platform::VectorLevel::Avx2)
        TransparentAvx2(fields, opacity, dst, colours, levels, level, n);
    else
        TransparentSse2(fields, opacity, dst, colours, levels, level, n);
}

// Returns how many pixels were done, which can be fewer than n. LightOp::Translucent then draws
// the next pixel with the portable code and tries again from there; LightOp::Shadow ignores the
// count and therefore checks that its level is below 32 before calling.
int LitVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& light,
              std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels, std::uint8_t level,
              int n) {
    return vector == platform::VectorLevel::Avx2 ? LitAvx2(fields, light, dst, colours, levels, level, n)
                                                 : LitSse2(fields, light, dst, colours, levels, level, n);
}

// Takes no level, since the light is added in full and then clamped: red 28 with light 5 gives 33,
// which becomes 31.
void LitOpaqueVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& light,
                     std::uint16_t* dst, const std::uint8_t* colours, int n) {
    if (vector == platform::VectorLevel::Avx2)
        LitOpaqueAvx2(fields, light, dst, colours, n);
    else
        LitOpaqueSse2(fields, light, dst, colours, n);
}

// Two kinds of level meet here: levels says how much each component is darkened, while levelBytes
// or level gives the cover of the pixels. By ShadowOp::Darken, red level 12 at cover 32 keeps 1024
// - 384 = 640 parts of 1024, so a red of 31 becomes 19.
void DarkenVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& levels,
                  std::uint16_t* dst, const std::uint8_t* levelBytes, std::uint8_t level, int n) {
    if (vector == platform::VectorLevel::Avx2)
        DarkenAvx2(fields, levels, dst, levelBytes, level, n);
    else
        DarkenSse2(fields, levels, dst, levelBytes, level, n);
}

} // namespace Velkgen::Blitter
