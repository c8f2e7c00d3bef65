// The span routines of the mode table's groups, as one template over the texel kind, the texture
// positions, the depth test and the colour operation, for the plain C group, the K6-3D group and the
// Pentium MMX and Pentium II groups (which share their spans).
//
// A span fills columns first to end - 1 of the current row. Texture positions are 32-bit fixed point with
// the texel column in the bits under the row: masked and shifted, they give (row << lw) + column, so that
// textures repeat in both directions and no read leaves the 2^(lw + lh) texels the texture set-up accepted.
#pragma once

#include "engine/raster/raster_mode.h"
#include "engine/raster/raster_state.h"
#include "engine/raster/span_start.h"

#include "platform/x86.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Velkgen::GroupSpans {

// The colour operations, as the variant words of the mode names say.
enum class Blend {
    Plain,
    Opacity,
    Gouraudmono,
    OpacityGouraudmono,
    Add,
    SrcSubDest,
    DestSubSrc,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar,
    VarGouraudmono,
    VarOpacityGouraudmono,
    AddGouraudmono, // K6-3D, Pentium MMX and Pentium II
};

constexpr std::uint32_t StateBits(Blend b) {
    switch (b) {
    case Blend::Plain:
        return 0;
    case Blend::Opacity:
        return kStateOpacity;
    case Blend::Gouraudmono:
        return kStateGouraudmono;
    case Blend::OpacityGouraudmono:
        return kStateOpacity | kStateGouraudmono;
    case Blend::Add:
        return kStateAdd;
    case Blend::SrcSubDest:
        return kStateSrcSubDest;
    case Blend::DestSubSrc:
        return kStateDestSubSrc;
    case Blend::AddVar:
        return kStateAdd | kStateVar;
    case Blend::SrcSubDestVar:
        return kStateSrcSubDest | kStateVar;
    case Blend::DestSubSrcVar:
        return kStateDestSubSrc | kStateVar;
    case Blend::VarGouraudmono:
        return kStateVar | kStateGouraudmono;
    case Blend::VarOpacityGouraudmono:
        return kStateVar | kStateOpacity | kStateGouraudmono;
    case Blend::AddGouraudmono:
        return kStateAdd | kStateGouraudmono;
    }
    return 0;
}

constexpr bool Keyed(Blend b) {
    return (StateBits(b) & kStateOpacity) != 0;
}
constexpr bool Shaded(Blend b) {
    return (StateBits(b) & kStateGouraudmono) != 0;
}
// Only the opaque variants write the depth value.
constexpr bool WritesDepth(Blend b) {
    return b == Blend::Plain || b == Blend::Opacity || b == Blend::Gouraudmono ||
           b == Blend::OpacityGouraudmono;
}

// The plain C group: double precision, x87 conversions, intensity in 32 bits, a 16-bit texel shaded with
// 32768 levels unless keyed or blended.
struct GroupC {
    using Real = double;
    static std::int32_t Convert(double v) { return x86::TruncToInt32(v); }
    static constexpr bool kShade32Always = false;
    static constexpr bool kPairs = false;
};

// The K6-3D group: single precision, saturating conversions, intensity in 16 bits stepped with saturation
// two pixels at a time, every shading with 32 levels.
struct GroupK63D {
    using Real = float;
    static std::int32_t Convert(float v) { return x86::TruncToInt32Saturate(v); }
    static constexpr bool kShade32Always = true;
    static constexpr bool kPairs = true;
};

// The Pentium MMX and Pentium II groups: double precision under the polygon routine's rounding toward
// zero, x87 conversions, intensity in two 16-bit lanes started without saturation, every shading with 32
// levels (64 for lanes past 32767, whose channels wrap), one division per 32 pixels with the block steps
// taken from the block ends' whole parts.
struct GroupMMX {
    using Real = double;
    static std::int32_t Convert(double v) { return x86::TruncToInt32(v); }
    static constexpr bool kShade32Always = true;
    static constexpr bool kPairs = true;
};

inline std::int16_t Saturate16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

// The intensity of each pixel: C adds its integer step per pixel.
template <class Group> struct Intensity {
    std::int32_t value, step;
    Intensity(std::int32_t start, std::int32_t s) : value(start), step(s) {}
    std::int32_t Value() const { return value; }
    void Step() { value = x86::Add32(value, step); }
};

// Two 16-bit lanes, the second a step ahead, each advancing by the doubled step with saturation after
// every second pixel: even pixels read the first lane, odd ones the second.
struct IntensityLanes {
    std::int16_t lane[2];
    std::int16_t twice;
    unsigned odd = 0;
    void Step() {
        odd ^= 1;
        if (odd == 0) {
            lane[0] = Saturate16(lane[0] + twice);
            lane[1] = Saturate16(lane[1] + twice);
        }
    }
};

// K6-3D: the lanes start saturated.
template <> struct Intensity<GroupK63D> : IntensityLanes {
    Intensity(std::int32_t start, std::int32_t s) {
        const std::int16_t step = Saturate16(s);
        lane[0] = Saturate16(start);
        lane[1] = Saturate16(lane[0] + step);
        twice = Saturate16(2 * step);
    }
    std::int32_t Value() const { return lane[odd]; }
};

// Pentium MMX and Pentium II: the first pair's lanes are the low 16 bits of the start and of the start
// plus the step, unsaturated; a lane reads as an unsigned 16-bit value.
template <> struct Intensity<GroupMMX> : IntensityLanes {
    Intensity(std::int32_t start, std::int32_t s) {
        lane[0] = static_cast<std::int16_t>(start);
        lane[1] = static_cast<std::int16_t>(x86::Add32(start, s));
        twice = static_cast<std::int16_t>(static_cast<std::uint32_t>(s) * 2u);
    }
    std::int32_t Value() const { return static_cast<std::uint16_t>(lane[odd]); }
    // The lanes of the next m pixels; without saturation on the way, as plain sums.
    [[gnu::always_inline]] void Fill(std::int32_t m, std::uint16_t* out) {
        const std::int32_t pairs = m / 2;
        const std::int32_t last0 = lane[0] + pairs * twice, last1 = lane[1] + pairs * twice;
        if (odd != 0 || last0 != Saturate16(last0) || last1 != Saturate16(last1)) {
            for (std::int32_t k = 0; k < m; ++k, Step())
                out[k] = static_cast<std::uint16_t>(Value());
            return;
        }
        for (std::int32_t p = 0; p < pairs; ++p) {
            out[2 * p] = static_cast<std::uint16_t>(lane[0] + p * twice);
            out[2 * p + 1] = static_cast<std::uint16_t>(lane[1] + p * twice);
        }
        if (m & 1)
            out[m - 1] = static_cast<std::uint16_t>(last0);
        lane[0] = static_cast<std::int16_t>(last0);
        lane[1] = static_cast<std::int16_t>(last1);
        odd = static_cast<unsigned>(m & 1);
    }
};

inline std::uint32_t Times64(std::int32_t v) {
    return static_cast<std::uint32_t>(v) * 64u;
}

inline std::int32_t Difference(std::int32_t to, std::int32_t from) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

// What a textured span reads and writes, and the pixel loop over one run of constant texture steps.
template <class Group, bool Texture8, bool ZBuffer, Blend B> struct Pixels {
    std::uint16_t* out;
    std::uint32_t* z;
    std::uint32_t depth, depthStep;
    Intensity<Group> intensity;
    const std::uint8_t* texels = rasterTexels;
    // A texture of one texel has a shift of 32: its masks are emptied instead, so that every index is 0.
    std::uint32_t maskU = rasterTexShift64[0] < 32 ? rasterTexMaskU64[0] : 0;
    std::uint32_t maskV = rasterTexShift64[0] < 32 ? rasterTexMaskV64[0] : 0;
    unsigned shift = rasterTexShift64[0] & 31;
    const std::uint16_t* plainColors = rasterColorTable;
    const std::uint16_t* shadeRows = rasterShadeRows;
    std::ptrdiff_t shadePitch = rasterColorTablePitch;
    std::uint32_t key = rasterColorKey;
    std::uint32_t red = rasterRedMask, green = rasterGreenMask;
    // The channels spread over 32 bits with a gap above each (green in the high half), and the bit just
    // above each channel: what the saturating lane arithmetic needs.
    std::uint32_t split = rasterChannelSplit64[0];
    std::uint32_t carries = (rasterChannelSplit64[0] << 1) & ~rasterChannelSplit64[0];
    // The Var factors (rasterVarFactorG64, rasterVarFactorRB64) as one word per channel: red, green, blue.
    std::uint32_t weight[3] = {rasterVarWeights[0], rasterVarWeights[1], rasterVarWeights[2]};
    // Red's place and green's largest value: 11 and 63 in 5-6-5, 10 and 31 in 5-5-5.
    unsigned redShift = static_cast<unsigned>(__builtin_ctz(rasterRedMask | 0x10000));
    std::uint16_t greenMax = static_cast<std::uint16_t>(rasterGreenMask >> 5);

    // The MMX spans fetch, shade, blend and write a run's pixels in batches, the colours as 16-bit
    // arithmetic on the channels and the depth test and key as selects, which the compiler can spread over
    // vector lanes. (The Var blends, whose weights stay 0, keep the pixel loop.)
    // A plain copy without depth stays in the pixel loop too: it has nothing to spread.
    static constexpr bool kBatched =
        std::is_same_v<Group, GroupMMX> && (StateBits(B) & kStateVar) == 0 && (B != Blend::Plain || ZBuffer);
    // The colour has no blend with the target.
    static constexpr bool kOpaque =
        B == Blend::Plain || B == Blend::Opacity || B == Blend::Gouraudmono || B == Blend::OpacityGouraudmono;

    std::uint32_t Spread(std::uint32_t c) const { return (c | c << 16) & split; }
    static std::uint32_t Gather(std::uint32_t x) { return (x | x >> 16) & 0xffff; }
    // Every bit of a channel whose bit above is set (a channel is at most 8 bits wide, and the gaps keep
    // the smear inside its own channel once masked).
    std::uint32_t Fill(std::uint32_t above) const {
        std::uint32_t f = above >> 1;
        f |= f >> 1;
        f |= f >> 2;
        f |= f >> 4;
        return f & split;
    }
    std::uint32_t AddLanes(std::uint32_t s, std::uint32_t d) const {
        const std::uint32_t sum = Spread(s) + Spread(d);
        return Gather((sum | Fill(sum & carries)) & split);
    }
    // max(a - b, 0) per channel: the bit above each channel of a is lent, and stays where the channel does
    // not go below 0.
    std::uint32_t SubtractLanes(std::uint32_t a, std::uint32_t b) const {
        const std::uint32_t difference = (Spread(a) | carries) - Spread(b);
        return Gather(difference & Fill(difference & carries));
    }

    // Each channel of a colour, under its mask.
    template <class F> std::uint32_t PerChannel(F f) const {
        return (f(red, 0) & red) | (f(green, 1) & green) | (f(0x1fu, 2) & 0x1fu);
    }

    // The shading level 0-31 of a colour-table row; intensities outside 0-32767 (a vertex given a negative
    // intensity) keep to the table's rows. The MMX lanes read as unsigned 16-bit values give their bits
    // 10-14: past 32767 the level starts again at 0.
    static std::ptrdiff_t Level(std::int32_t i) {
        if constexpr (std::is_same_v<Group, GroupMMX>)
            return static_cast<std::ptrdiff_t>((static_cast<std::uint32_t>(i) >> 10) & 31);
        else
            return std::clamp(i >> 10, 0, 31);
    }
    // An 8-bit texel's colour: row 0 of its table, or the shade row of its level.
    std::uint16_t TableColour(std::uint32_t texel, std::int32_t i) const {
        if constexpr (Shaded(B))
            return shadeRows[Level(i) * shadePitch + texel];
        else
            return plainColors[texel];
    }

    std::uint32_t Source(std::uint32_t texel, std::int32_t i) const {
        if constexpr (Texture8) {
            return TableColour(texel, i);
        } else if constexpr (Shaded(B)) {
            if constexpr (std::is_same_v<Group, GroupMMX>) {
                // The level is the lane's top six bits: past 32 the products leave their channel, which keeps
                // its own low bits.
                const auto level = static_cast<std::uint32_t>(i) >> 10;
                return PerChannel([&](std::uint32_t m, int) { return ((texel & m) * level) >> 5; });
            } else if constexpr (Group::kShade32Always || B != Blend::Gouraudmono) {
                // Five-bit levels: the products of the spread channels do not meet.
                const auto level = static_cast<std::uint32_t>(i >> 10);
                return Gather(((Spread(texel) * level) >> 5) & split);
            } else {
                const auto level = static_cast<std::uint32_t>(i);
                return PerChannel([&](std::uint32_t m, int) { return ((texel & m) * level) >> 15; });
            }
        } else {
            return texel;
        }
    }

    // The Var modes first scale the source by the channel's weight. The MMX spans weigh green in 16ths and
    // red and blue in 32nds of the doubled channel (their lowest bit lost at full weight).
    std::uint32_t Weighted(std::uint32_t s, std::uint32_t m, int c) const {
        if constexpr (std::is_same_v<Group, GroupMMX>) {
            const int shift = __builtin_ctz(m);
            const std::uint32_t value = (s & m) >> shift;
            const std::uint32_t w = c == 1 ? (value * weight[c]) >> 4 : ((value * weight[c]) >> 5) * 2;
            return std::min(w, m >> shift) << shift;
        } else {
            return std::min(((s & m) * weight[c]) >> 4, m);
        }
    }

    std::uint32_t Combine(std::uint32_t s, std::uint32_t d) const {
        switch (B) {
        case Blend::Add:
        case Blend::AddGouraudmono:
            return AddLanes(s, d);
        case Blend::SrcSubDest:
            return SubtractLanes(s, d);
        case Blend::DestSubSrc:
            return SubtractLanes(d, s);
        case Blend::AddVar:
            return PerChannel(
                [&](std::uint32_t m, int c) { return std::min((d & m) + Weighted(s, m, c), m); });
        case Blend::SrcSubDestVar:
            return PerChannel([&](std::uint32_t m, int c) {
                const std::uint32_t w = Weighted(s, m, c);
                return w > (d & m) ? w - (d & m) : 0;
            });
        case Blend::DestSubSrcVar:
            return PerChannel([&](std::uint32_t m, int c) {
                const std::uint32_t w = Weighted(s, m, c);
                return (d & m) > w ? (d & m) - w : 0;
            });
        case Blend::VarGouraudmono:
        case Blend::VarOpacityGouraudmono:
            return PerChannel([&](std::uint32_t m, int c) {
                const std::int64_t difference = std::int64_t(s & m) - std::int64_t(d & m);
                return static_cast<std::uint32_t>(std::int64_t(d & m) + ((difference * weight[c]) >> 5));
            });
        default:
            return s;
        }
    }

    void Run(std::int32_t n, std::uint32_t u, std::uint32_t v, std::uint32_t du, std::uint32_t dv) {
        // On a copy whose address does not escape, so that the loop keeps everything in registers.
        Pixels p = *this;
        p.Loop(n, u, v, du, dv);
        out = p.out;
        z = p.z;
        depth = p.depth;
        intensity = p.intensity;
    }

    // Scaling by the lane's level and the saturating blends, channel by channel, all in 16 bits (every
    // product fits). An 8-bit texel comes as its table colour, already shaded.
    std::uint16_t Batched(std::uint16_t t, std::uint16_t lane, std::uint16_t d) const {
        using U = std::uint16_t;
        if constexpr (B == Blend::Plain || B == Blend::Opacity || (Texture8 && kOpaque))
            return t; // a copy keeps all 16 bits
        const unsigned rs = redShift;
        const U gm = greenMax;
        U r = U(U(t >> rs) & 31), g = U(U(t >> 5) & gm), b = U(t & 31);
        if constexpr (Shaded(B) && !Texture8) {
            const U level = U(lane >> 10);
            r = U(U(U(r * level) >> 5) & 31);
            g = U(U(U(g * level) >> 5) & gm);
            b = U(U(U(b * level) >> 5) & 31);
        }
        const U dr = U(U(d >> rs) & 31), dg = U(U(d >> 5) & gm), db = U(d & 31);
        if constexpr (B == Blend::Add || B == Blend::AddGouraudmono) {
            r = std::min(U(r + dr), U(31));
            g = std::min(U(g + dg), gm);
            b = std::min(U(b + db), U(31));
        } else if constexpr (B == Blend::SrcSubDest) {
            r = r > dr ? U(r - dr) : U(0);
            g = g > dg ? U(g - dg) : U(0);
            b = b > db ? U(b - db) : U(0);
        } else if constexpr (B == Blend::DestSubSrc) {
            r = dr > r ? U(dr - r) : U(0);
            g = dg > g ? U(dg - g) : U(0);
            b = db > b ? U(db - b) : U(0);
        }
        return U(U(r << rs) | U(g << 5) | b);
    }

    void Loop(std::int32_t n, std::uint32_t u, std::uint32_t v, std::uint32_t du, std::uint32_t dv) {
        if constexpr (kBatched) {
            LoopBatched(n, u, v, du, dv);
            return;
        }
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint32_t index = ((v & maskV) | (u & maskU)) >> shift;
            u += du;
            v += dv;
            const std::uint32_t texel =
                Texture8 ? texels[index] : reinterpret_cast<const std::uint16_t*>(texels)[index];
            std::int32_t i = 0;
            if constexpr (Shaded(B)) {
                i = intensity.Value();
                intensity.Step();
            }
            const std::uint32_t zHere = depth;
            std::uint16_t* pixel = out++;
            std::uint32_t* zEntry = z;
            if constexpr (ZBuffer) {
                depth += depthStep;
                ++z;
                if (!(zHere >= *zEntry))
                    continue;
            }
            if constexpr (Keyed(B))
                if (texel == key)
                    continue;
            std::uint32_t colour = Source(texel, i);
            if constexpr (!kOpaque)
                colour = Combine(colour, *pixel);
            if constexpr (ZBuffer && WritesDepth(B))
                *zEntry = zHere;
            *pixel = static_cast<std::uint16_t>(colour);
        }
    }

    // Lanes, fetch (with the table read of an 8-bit texel), colours, then the depth test, the key and the
    // writes, 32 pixels at a time.
    void LoopBatched(std::int32_t n, std::uint32_t u, std::uint32_t v, std::uint32_t du, std::uint32_t dv) {
        constexpr std::int32_t kBatch = 32;
        std::uint16_t source[kBatch], lanes[kBatch], colours[kBatch];
        const auto* texels16 = reinterpret_cast<const std::uint16_t*>(texels);
        for (std::int32_t done = 0; done < n; done += kBatch) {
            const std::int32_t m = std::min(kBatch, n - done);
            if constexpr (Shaded(B))
                intensity.Fill(m, lanes);
            for (std::int32_t k = 0; k < m; ++k) {
                const std::uint32_t index = ((v & maskV) | (u & maskU)) >> shift;
                u += du;
                v += dv;
                if constexpr (Texture8) {
                    source[k] = texels[index];
                    colours[k] = TableColour(source[k], Shaded(B) ? lanes[k] : 0);
                } else {
                    source[k] = texels16[index];
                }
            }
            if constexpr (!Texture8 || !kOpaque)
                for (std::int32_t k = 0; k < m; ++k)
                    colours[k] = Batched(Texture8 ? colours[k] : source[k],
                                         Shaded(B) ? lanes[k] : std::uint16_t(0), out[k]);
            // Every pixel with its own depth; written where it passes and is not keyed, without branches.
            for (std::int32_t k = 0; k < m; ++k) {
                const std::uint32_t zHere = depth + static_cast<std::uint32_t>(k) * depthStep;
                bool draw = true;
                if constexpr (ZBuffer)
                    draw = zHere >= z[k];
                if constexpr (Keyed(B))
                    draw = draw && source[k] != key;
                out[k] = draw ? colours[k] : out[k];
                if constexpr (ZBuffer && WritesDepth(B))
                    z[k] = draw ? zHere : z[k];
            }
            if constexpr (ZBuffer)
                depth += static_cast<std::uint32_t>(m) * depthStep;
            out += m;
            if constexpr (ZBuffer)
                z += m;
        }
    }
};

// 1 / (n - 1) as a float for a last run of n pixels, 0 for one pixel.
inline constexpr auto rasterRunInverse = [] {
    std::array<float, 33> inverse{};
    for (std::size_t n = 2; n < inverse.size(); ++n)
        inverse[n] = static_cast<float>(1.0 / double(n - 1));
    return inverse;
}();

// 1 / n in double for a last run of n pixels, so that no span waits for that division.
inline constexpr auto kRunReciprocal = [] {
    std::array<double, 33> reciprocal{};
    for (std::size_t n = 1; n < reciprocal.size(); ++n)
        reciprocal[n] = 1.0 / double(n);
    return reciprocal;
}();

// The texture positions of a span, handed to pixels.Run as runs of constant steps.
template <class Group, bool Perspective, class P>
void Positions(std::int32_t first, std::int32_t end, const RasterEdge& left, P& pixels) {
    using Real = typename Group::Real;
    constexpr std::int32_t kBlock = 32;
    const std::int32_t count = end - first;
    if constexpr (!Perspective) {
        const Real p = Real(first + 1) - Real(left.x);
        const std::uint32_t u = Times64(Group::Convert(Real(left.u) + p * Real(rasterDuDx)));
        const std::uint32_t v = Times64(Group::Convert(Real(left.v) + p * Real(rasterDvDx)));
        pixels.Run(count, u, v, static_cast<std::uint32_t>(rasterUVStep64[0]),
                   static_cast<std::uint32_t>(rasterUVStep64[1]));
    } else if constexpr (std::is_same_v<Group, GroupMMX>) {
        // Exact at the start and at every block end; a span whose length is a multiple of 32 ends in a full
        // last run. Block steps come from the ends' whole parts over 32, the last run's from its unrounded
        // ends: its start as a float and its own last pixel. The block ends are found as the blocks are
        // drawn, so a span of any length stays in bounds (no rasterSubdivEntries buffer of the block ends).
        SpanStart<double> s(first, left);
        double u, v;
        const auto at = [&s, &u, &v] {
            const double r = 1.0 / s.w;
            u = s.uw * r;
            v = s.vw * r;
        };
        at();
        std::int32_t eu = Group::Convert(u), ev = Group::Convert(v);
        std::int32_t blocks = count >> 5, rest = count & (kBlock - 1);
        if (rest == 0) {
            --blocks;
            rest = kBlock;
        }
        for (; blocks > 0; --blocks) {
            s.AdvanceBlock();
            at();
            const std::int32_t nu = Group::Convert(u), nv = Group::Convert(v);
            pixels.Run(kBlock, Times64(eu), Times64(ev), Times64(Difference(nu >> 5, eu >> 5)),
                       Times64(Difference(nv >> 5, ev >> 5)));
            eu = nu;
            ev = nv;
        }
        std::uint32_t du = 0, dv = 0;
        if (rest > 1) {
            const double uf = static_cast<float>(u), vf = static_cast<float>(v);
            s.Advance(double(rest - 1)); // rasterRunLastOffset[rest]
            at();
            const double inverse = rasterRunInverse[rest];
            du = Times64(Group::Convert((u - uf) * inverse));
            dv = Times64(Group::Convert((v - vf) * inverse));
        }
        pixels.Run(rest, Times64(eu), Times64(ev), du, dv);
    } else if constexpr (std::is_same_v<Group, GroupC>) {
        // Exact every 32 pixels; the rest interpolated toward the pixel after it.
        SpanStart<double> s(first, left);
        const auto at = [&s](std::int32_t& u, std::int32_t& v) {
            const double r = 1.0 / s.w;
            u = Group::Convert(s.uw * r);
            v = Group::Convert(s.vw * r);
        };
        std::int32_t u, v;
        at(u, v);
        for (std::int32_t b = count / kBlock; b > 0; --b) {
            s.AdvanceBlock();
            std::int32_t ue, ve;
            at(ue, ve);
            pixels.Run(kBlock, Times64(u), Times64(v), Times64(Difference(ue, u) >> 5),
                       Times64(Difference(ve, v) >> 5));
            u = ue;
            v = ve;
        }
        const std::int32_t n = count % kBlock;
        if (n == 0)
            return;
        s.Advance(n);
        std::int32_t un, vn;
        at(un, vn);
        const double perPixel = kRunReciprocal[n];
        pixels.Run(n, Times64(u), Times64(v), Times64(Group::Convert(Difference(un, u) * perPixel)),
                   Times64(Group::Convert(Difference(vn, v) * perPixel)));
    } else {
        // Whole blocks from their unrounded ends; the rest toward its own last pixel, one pixel at the start.
        SpanStart<float> s(first, left);
        const auto at = [&s](float& u, float& v) {
            const float r = 1.0f / s.w;
            u = s.uw * r;
            v = s.vw * r;
        };
        float u, v;
        at(u, v);
        for (std::int32_t b = count / kBlock; b > 0; --b) {
            s.AdvanceBlock();
            float ue, ve;
            at(ue, ve);
            pixels.Run(kBlock, Times64(Group::Convert(u)), Times64(Group::Convert(v)),
                       Times64(Group::Convert(ue - u) >> 5), Times64(Group::Convert(ve - v) >> 5));
            u = ue;
            v = ve;
        }
        const std::int32_t n = count % kBlock;
        if (n == 0)
            return;
        std::uint32_t du = 0, dv = 0;
        if (n > 1) {
            s.Advance(float(n - 1));
            float ul, vl;
            at(ul, vl);
            const float perPixel = 1.0f / float(n - 1);
            du = Times64(Group::Convert((ul - u) * perPixel));
            dv = Times64(Group::Convert((vl - v) * perPixel));
        }
        pixels.Run(n, Times64(Group::Convert(u)), Times64(Group::Convert(v)), du, dv);
    }
}

// The depth value at the span's first pixel: w x 2^31 interpolated, or in perspective modes w interpolated
// and scaled.
template <class Group, bool Perspective>
std::uint32_t StartDepth(const RasterEdge& left, std::int32_t first) {
    using Real = typename Group::Real;
    const Real w = Real(left.w) + (Real(first + 1) - Real(left.x)) * Real(rasterDwDx);
    if constexpr (Perspective && std::is_same_v<Group, GroupMMX>) {
        // w to a float, then times 2^31 by 31 added to its exponent field.
        const float scaled =
            std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(w)) + 0x0f800000u);
        return static_cast<std::uint32_t>(Group::Convert(scaled));
    }
    return static_cast<std::uint32_t>(Group::Convert(Perspective ? w * Real(2147483648.0) : w));
}

template <class Group> std::int32_t StartIntensity(const RasterEdge& left, std::int32_t first) {
    using Real = typename Group::Real;
    return Group::Convert(Real(left.i) + (Real(first + 1) - Real(left.x)) * Real(rasterDiDx));
}

template <class Group, bool Texture8, bool Perspective, bool ZBuffer, Blend B>
void TexturedSpan(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    if constexpr (std::is_same_v<Group, GroupMMX>)
        ++rasterSpanX;
    Pixels<Group, Texture8, ZBuffer, B> pixels{
        .out = reinterpret_cast<std::uint16_t*>(rasterSpanRow) + first,
        .z = ZBuffer ? reinterpret_cast<std::uint32_t*>(rasterSpanZRow) + first : nullptr,
        .depth = ZBuffer ? StartDepth<Group, Perspective>(*left, first) : 0,
        .depthStep = ZBuffer ? static_cast<std::uint32_t>(rasterZStep) : 0,
        .intensity = Intensity<Group>(Shaded(B) ? StartIntensity<Group>(*left, first) : 0,
                                      Shaded(B) ? rasterIStep : 0),
    };
    Positions<Group, Perspective>(first, end, *left, pixels);
}

// The depth-only spans: 16-bit entries take the high half of the depth value where it passes. Whether an
// equal value passes changes nothing written: either way an entry becomes the greater of the two, which
// needs no branch.
template <class Group>
void DepthOnlySpan(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    std::uint16_t* z = reinterpret_cast<std::uint16_t*>(rasterSpanZRow) + first;
    std::uint32_t depth = StartDepth<Group, false>(*left, first);
    const auto step = static_cast<std::uint32_t>(rasterZStep);
    const std::int32_t count = end - first;
    for (std::int32_t k = 0; k < count; ++k, depth += step)
        z[k] = std::max(static_cast<std::uint16_t>(depth >> 16), z[k]);
}

} // namespace Velkgen::GroupSpans
