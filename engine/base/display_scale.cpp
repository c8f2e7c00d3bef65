#include "engine/base/display_scale.h"

#include "platform/simd.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// The weighted means are made of channel-wise floor averages, which need no channel to be taken apart:
//   (a + b) / 2 per channel = (a & b) + (((a ^ b) without each channel's lowest bit) >> 1),
//   (a + 3 b) / 4 per channel = avg (avg (a, b), b),
// the second exact because a + b and a + 3 b are odd together, and an odd sum less one has the same
// quarter. Words of several pixels average all of them at once.
template <unsigned GreenBits>
constexpr std::uint16_t kHighBits = GreenBits == 6 ? 0xF7DE : 0xFBDE; // channels' lowest bits cleared

template <unsigned GreenBits, typename Word> [[gnu::always_inline]] inline Word Average(Word a, Word b) {
    constexpr Word kKeep =
        static_cast<Word>(std::numeric_limits<Word>::max() / 0xFFFF * kHighBits<GreenBits>);
    return static_cast<Word>((a & b) + (((a ^ b) & kKeep) >> 1));
}

// One source row of 640 pixels to 800: each four, p0 p1 p2 p3, become
// p0, (p0 + 3 p1) / 4, (p1 + p2) / 2, (3 p2 + p3) / 4, p3.
// The four pixels are one 64-bit word: averaged with itself moved up one pixel it gives
// p0, avg (p0, p1), avg (p1, p2), avg (p2, p3); averaged once more with p0, p1, that, p2 it gives the
// first four results.
static_assert(std::endian::native == std::endian::little, "pixel 0 of a word is its low 16 bits");

template <unsigned GreenBits>
[[gnu::always_inline]] inline void WidenRow(const std::uint16_t* source, std::uint16_t* out) {
    constexpr int kGroups = kTolScaleSourceWidth / 4;
    constexpr std::uint64_t kLow2 = 0x00000000FFFFFFFF, kLane2 = 0x0000FFFF00000000,
                            kLane3 = 0xFFFF000000000000;
    std::uint64_t firstFour[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        std::uint64_t p;
        std::memcpy(&p, source + 4 * g, sizeof p);
        const std::uint64_t pairs = Average<GreenBits>((p << 16) | (p & 0xFFFF), p);
        const std::uint64_t second = (p & kLow2) | (pairs & kLane2) | ((p << 16) & kLane3);
        firstFour[g] = Average<GreenBits>(pairs, second);
    }
    for (int g = 0; g < kGroups; ++g) {
        std::memcpy(out + 5 * g, &firstFour[g], sizeof firstFour[g]);
        out[5 * g + 4] = source[4 * g + 3];
    }
}

// (a + 3 b) / 4 and (a + b) / 2 of two widened rows.
template <unsigned GreenBits>
[[gnu::always_inline]] inline void QuarterRows(const std::uint16_t* a, const std::uint16_t* b,
                                               std::uint16_t* out) {
    for (int x = 0; x < kTolScaleWidth; ++x)
        out[x] = Average<GreenBits>(Average<GreenBits>(a[x], b[x]), b[x]);
}

template <unsigned GreenBits>
[[gnu::always_inline]] inline void HalfRows(const std::uint16_t* a, const std::uint16_t* b,
                                            std::uint16_t* out) {
    for (int x = 0; x < kTolScaleWidth; ++x)
        out[x] = Average<GreenBits>(a[x], b[x]);
}

// Bands of four source rows t0..t3 (widened) become five destination rows: t0, (t0 + 3 t1) / 4,
// (t1 + t2) / 2, (3 t2 + t3) / 4, t3. The first and the last are widened straight into the destination;
// the middle two go through the row buffer.
template <unsigned GreenBits>
[[gnu::always_inline]] inline void Scale(const std::uint16_t* source, std::int32_t sourcePitch,
                                         std::uint16_t* destination, std::int32_t destinationPitch) {
    std::uint16_t buffer[2][kTolScaleWidth];
    const std::ptrdiff_t in = sourcePitch, out = destinationPitch;
    for (int band = 0; band < kTolScaleSourceHeight / 4; ++band) {
        const std::uint16_t* s = source + 4 * band * in;
        std::uint16_t* d = destination + 5 * band * out;
        WidenRow<GreenBits>(s, d);
        WidenRow<GreenBits>(s + in, buffer[0]);
        WidenRow<GreenBits>(s + 2 * in, buffer[1]);
        WidenRow<GreenBits>(s + 3 * in, d + 4 * out);
        QuarterRows<GreenBits>(d, buffer[0], d + out);
        HalfRows<GreenBits>(buffer[0], buffer[1], d + 2 * out);
        QuarterRows<GreenBits>(d + 4 * out, buffer[1], d + 3 * out);
    }
}

// The same code once for the processor's baseline, where the compiler puts the word loops on SSE2
// vectors, and once for AVX2, with vectors twice as wide.
template <unsigned GreenBits>
[[gnu::noinline]] void ScaleBaseline(const std::uint16_t* source, std::int32_t sourcePitch,
                                     std::uint16_t* destination, std::int32_t destinationPitch) {
    Scale<GreenBits>(source, sourcePitch, destination, destinationPitch);
}

template <unsigned GreenBits>
[[gnu::noinline, gnu::target("avx2")]] void ScaleAvx2(const std::uint16_t* source, std::int32_t sourcePitch,
                                                      std::uint16_t* destination,
                                                      std::int32_t destinationPitch) {
    Scale<GreenBits>(source, sourcePitch, destination, destinationPitch);
}

template <unsigned GreenBits>
void ScaleAtLevel(const std::uint16_t* source, std::int32_t sourcePitch, std::uint16_t* destination,
                  std::int32_t destinationPitch) {
    if (platform::ActiveVectorLevel() == platform::VectorLevel::Avx2)
        ScaleAvx2<GreenBits>(source, sourcePitch, destination, destinationPitch);
    else
        ScaleBaseline<GreenBits>(source, sourcePitch, destination, destinationPitch);
}

} // namespace

void TolDisplay_ScaleTo800x600_555(const std::uint16_t* source, std::int32_t sourcePitch,
                                   std::uint16_t* destination, std::int32_t destinationPitch) {
    ScaleAtLevel<5>(source, sourcePitch, destination, destinationPitch);
}

void TolDisplay_ScaleTo800x600_565(const std::uint16_t* source, std::int32_t sourcePitch,
                                   std::uint16_t* destination, std::int32_t destinationPitch) {
    ScaleAtLevel<6>(source, sourcePitch, destination, destinationPitch);
}
