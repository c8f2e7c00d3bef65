// What the blitter does to destination pixels, one run at a time: copy, blend by level, darken, light.
//
// Colours are premultiplied: a translucent pixel of level L (in 32nds) keeps L/32 of its own colour in the
// word and lets (32 - L)/32 of the destination through. The three components are spread into lanes of a
// 64-bit word, 16 bits apart, so that one multiplication scales all three.
#pragma once

#include "platform/simd.h"
#include "plugins/blitter/level_choice.h"
#include "plugins/blitter/pixel_ops_vector.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace Velkgen::Blitter {

struct PixelLanes {
    std::uint16_t red = 0x7C00, green = 0x03E0, blue = 0x001F;

    // True when the components lie red above green above blue and each lane leaves room for a factor
    // of up to 2048.
    bool Usable() const;

    std::uint64_t Mask() const { return blue | std::uint64_t{green} << 16 | std::uint64_t{red} << 32; }
    std::uint64_t Spread(std::uint16_t p) const {
        return (p & blue) | std::uint64_t{static_cast<std::uint16_t>(p & green)} << 16 |
               std::uint64_t{static_cast<std::uint16_t>(p & red)} << 32;
    }
    std::uint16_t Join(std::uint64_t s) const {
        return static_cast<std::uint16_t>((s & blue) | ((s >> 16) & green) | ((s >> 32) & red));
    }
    // Each lane clamped to its component's largest value (lanes hold at most three times that).
    std::uint64_t Saturate(std::uint64_t s) const;
    // Each component's largest value times level / 31: the most a premultiplied colour of that level holds.
    std::uint64_t Cover(int level) const;
    // Half of 32 in each component's place, to round a product by a level.
    std::uint64_t Half() const {
        return (std::uint64_t{16} << std::countr_zero(blue)) |
               (std::uint64_t{16} << (16 + std::countr_zero(green))) |
               (std::uint64_t{16} << (32 + std::countr_zero(red)));
    }
    // The smaller of each lane of a and b.
    std::uint64_t MinLanes(std::uint64_t a, std::uint64_t b) const;
    // A level 0..31 as a value in every component (a 6-bit component gets twice it).
    std::uint64_t SpreadLevels(int r, int g, int b) const;
};

inline std::uint16_t ReadColour(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline int ClampLevel(std::uint8_t level) {
    return std::min<int>(level, 32);
}

// The ops below take the vector path of their level (OpVectorLevel) for runs long enough, the portable
// code (the reference) for the rest.

// The plain draw: opaque pixels copied, translucent ones blended, shadows darken.
struct NormalOp {
    const PixelLanes& lanes;
    std::uint64_t mask = lanes.Mask();
    platform::VectorLevel vector = OpVectorLevel(OpKind::Normal);
    VectorFields fields = VectorFields::Of(lanes);

    void Opaque(std::uint16_t* dst, const std::uint8_t* colours, int n) const {
        if (n > 0) // a run clipped to nothing copies nothing
            std::memcpy(dst, colours, 2 * static_cast<std::size_t>(n));
    }
    void Translucent(std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels,
                     int n) const {
        if (UseVector(vector, n))
            return KeepVector(vector, fields, dst, colours, levels, 0, n);
        // The two screen formats in use get a 32-bit spread with fixed masks: the products of the
        // components by a factor of up to 32 stay apart, so the result is the same, and the loop vectorises.
        if (lanes.red == 0xF800 && lanes.green == 0x07E0 && lanes.blue == 0x001F)
            return BlendFixed<0x07E0F81Fu>(dst, colours, levels, n);
        if (lanes.red == 0x7C00 && lanes.green == 0x03E0 && lanes.blue == 0x001F)
            return BlendFixed<0x03E07C1Fu>(dst, colours, levels, n);
        for (int i = 0; i < n; ++i) {
            const auto keep = static_cast<std::uint64_t>(32 - ClampLevel(levels[i]));
            dst[i] = static_cast<std::uint16_t>(ReadColour(colours + 2 * i) +
                                                lanes.Join(((lanes.Spread(dst[i]) * keep) >> 5) & mask));
        }
    }
    template <std::uint32_t kSpread>
    static void BlendFixed(std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels,
                           int n) {
        for (int i = 0; i < n; ++i) {
            const std::uint32_t d = dst[i];
            const std::uint32_t spread = (d | d << 16) & kSpread;
            const std::uint32_t keep = 32u - static_cast<std::uint32_t>(levels[i] < 32 ? levels[i] : 32);
            const std::uint32_t kept = ((spread * keep) >> 5) & kSpread;
            const std::uint32_t colour = static_cast<std::uint32_t>(colours[2 * i]) |
                                         static_cast<std::uint32_t>(colours[2 * i + 1]) << 8;
            dst[i] = static_cast<std::uint16_t>(colour + ((kept | kept >> 16) & 0xFFFF));
        }
    }
    void Shadow(std::uint16_t* dst, std::uint8_t level, int n) const {
        if (UseVector(vector, n))
            return KeepVector(vector, fields, dst, nullptr, nullptr, level, n);
        const auto keep = static_cast<std::uint64_t>(32 - ClampLevel(level));
        for (int i = 0; i < n; ++i)
            dst[i] = lanes.Join(((lanes.Spread(dst[i]) * keep) >> 5) & mask);
    }
};

// The whole sprite made more transparent: transparency t of 32 (16 is half).
struct TransparentOp {
    const PixelLanes& lanes;
    int transparency;
    std::uint64_t mask = lanes.Mask();
    platform::VectorLevel vector = OpVectorLevel(OpKind::Transparent);
    VectorFields fields = VectorFields::Of(lanes);

    // out = C (32 - t) / 32 + D (1 - L (32 - t) / 1024), in 1024ths.
    std::uint16_t Blend(std::uint16_t dst, std::uint16_t colour, int level) const {
        const auto opacity = static_cast<std::uint64_t>(32 - transparency);
        const std::uint64_t sum = lanes.Spread(colour) * opacity * 32 +
                                  lanes.Spread(dst) * (1024 - static_cast<std::uint64_t>(level) * opacity);
        return lanes.Join((sum >> 10) & mask);
    }
    void Opaque(std::uint16_t* dst, const std::uint8_t* colours, int n) const {
        if (UseVector(vector, n))
            return TransparentVector(vector, fields, 32 - transparency, dst, colours, nullptr, 32, n);
        for (int i = 0; i < n; ++i)
            dst[i] = Blend(dst[i], ReadColour(colours + 2 * i), 32);
    }
    void Translucent(std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels,
                     int n) const {
        if (UseVector(vector, n))
            return TransparentVector(vector, fields, 32 - transparency, dst, colours, levels, 0, n);
        for (int i = 0; i < n; ++i)
            dst[i] = Blend(dst[i], ReadColour(colours + 2 * i), ClampLevel(levels[i]));
    }
    void Shadow(std::uint16_t* dst, std::uint8_t level, int n) const {
        if (UseVector(vector, n))
            return TransparentVector(vector, fields, 32 - transparency, dst, nullptr, nullptr, level, n);
        for (int i = 0; i < n; ++i)
            dst[i] = Blend(dst[i], 0, ClampLevel(level));
    }
};

// The sprite lit: each component raised by its level (0..31 steps), in proportion to the pixel's cover.
struct LightOp {
    const PixelLanes& lanes;
    std::uint64_t light; // SpreadLevels
    std::uint64_t mask = lanes.Mask();
    platform::VectorLevel vector = OpVectorLevel(OpKind::Light);
    VectorFields fields = VectorFields::Of(lanes);
    VectorComponents lightComponents = VectorComponents::Of(lanes, light);

    // A premultiplied colour is lit as its own colour would be, then taken back to its cover: the light
    // added is in proportion to the level, and no component passes the level.
    std::uint16_t Lit(std::uint16_t dst, std::uint16_t colour, int level) const {
        const auto l = static_cast<std::uint64_t>(level);
        // A level stands for alphas 8L to 8L + 7: the destination keeps what the middle of them lets through.
        const std::uint64_t keep = ((lanes.Spread(dst) * (63 - 2 * l) + 2 * lanes.Half()) >> 6) & mask;
        const std::uint64_t added = ((light * l + lanes.Half()) >> 5) & mask;
        const std::uint64_t lit = lanes.MinLanes(lanes.Spread(colour) + added, lanes.Cover(level));
        return lanes.Join(lanes.Saturate(lit + keep));
    }
    void Opaque(std::uint16_t* dst, const std::uint8_t* colours, int n) const {
        if (UseVector(vector, n))
            return LitOpaqueVector(vector, fields, lightComponents, dst, colours, n);
        for (int i = 0; i < n; ++i)
            dst[i] = lanes.Join(lanes.Saturate(lanes.Spread(ReadColour(colours + 2 * i)) + light));
    }
    // A level of 32 or more (damaged data) is left to the portable code, a pixel at a time.
    void Translucent(std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels,
                     int n) const {
        for (int i = 0; i < n;) {
            if (UseVector(vector, n - i))
                i += LitVector(vector, fields, lightComponents, dst + i, colours + 2 * i, levels + i, 0,
                               n - i);
            if (i < n) {
                dst[i] = Lit(dst[i], ReadColour(colours + 2 * i), ClampLevel(levels[i]));
                ++i;
            }
        }
    }
    void Shadow(std::uint16_t* dst, std::uint8_t level, int n) const {
        if (UseVector(vector, n) && level < 32)
            return static_cast<void>(
                LitVector(vector, fields, lightComponents, dst, nullptr, nullptr, level, n));
        for (int i = 0; i < n; ++i)
            dst[i] = Lit(dst[i], 0, ClampLevel(level));
    }
};

// The sprite's shadow: the destination under every covered pixel darkened per component by its level
// (0..31 of 32), in proportion to the pixel's cover.
struct ShadowOp {
    const PixelLanes& lanes;
    int red, green, blue;
    platform::VectorLevel vector = OpVectorLevel(OpKind::Shadow);
    VectorFields fields = VectorFields::Of(lanes);
    VectorComponents levels = {{static_cast<std::uint16_t>(blue), static_cast<std::uint16_t>(green),
                                static_cast<std::uint16_t>(red)}};

    std::uint16_t Darken(std::uint16_t dst, int cover) const {
        const std::uint64_t d = lanes.Spread(dst);
        auto lane = [&](std::uint64_t laneMask, int level) {
            return (((d & laneMask) * static_cast<std::uint64_t>(1024 - level * cover)) >> 10) & laneMask;
        };
        return lanes.Join(lane(lanes.blue, blue) | lane(std::uint64_t{lanes.green} << 16, green) |
                          lane(std::uint64_t{lanes.red} << 32, red));
    }
    void Opaque(std::uint16_t* dst, const std::uint8_t*, int n) const {
        if (UseVector(vector, n))
            return DarkenVector(vector, fields, levels, dst, nullptr, 32, n);
        for (int i = 0; i < n; ++i)
            dst[i] = Darken(dst[i], 32);
    }
    void Translucent(std::uint16_t* dst, const std::uint8_t*, const std::uint8_t* levelBytes, int n) const {
        if (UseVector(vector, n))
            return DarkenVector(vector, fields, levels, dst, levelBytes, 0, n);
        for (int i = 0; i < n; ++i)
            dst[i] = Darken(dst[i], ClampLevel(levelBytes[i]));
    }
    void Shadow(std::uint16_t* dst, std::uint8_t level, int n) const {
        if (UseVector(vector, n))
            return DarkenVector(vector, fields, levels, dst, nullptr, level, n);
        for (int i = 0; i < n; ++i)
            dst[i] = Darken(dst[i], ClampLevel(level));
    }
};

// Draws nothing; notes whether any covered pixel was reached (the hit test).
struct ProbeOp {
    bool hit = false;
    void Opaque(std::uint16_t*, const std::uint8_t*, int n) { hit |= n > 0; }
    void Translucent(std::uint16_t*, const std::uint8_t*, const std::uint8_t*, int n) { hit |= n > 0; }
    void Shadow(std::uint16_t*, std::uint8_t, int n) { hit |= n > 0; }
};

} // namespace Velkgen::Blitter
