/*
 * Draws sprites with SSE2 or AVX2 kernels. DrawSpriteVector picks the level's draw function from
 * the op, DrawFormats picks the screen format, and the row walk then calls Opaque, Translucent or
 * Shadow on a small adapter built around the op for that one draw. The adapters hand long runs to
 * GroupsOf with a ready-made kernel and short ones back to the op, so both paths must give the
 * same pixels.
 */
#include "plugins/blitter/draw_vector.h"

#include "plugins/blitter/row_walk.h"
#include "plugins/blitter/vector_kernels.h"

#include <cstring>

namespace Velkgen::Blitter {

namespace {

using namespace Kernels;

// Each op's runs at one vector level, N pixels a group, in a screen format F known when compiling: the
// kernels, made once for the draw, are inlined where the walk meets a run. Runs too short for a vector go
// to the op's portable code.

// True when every level of the run is below 32, looked at eight at a time.
[[gnu::always_inline]] inline bool LevelsBelow32(const std::uint8_t* levels, int n) {
    // The levels are only ORed together and tested once at the end. The mask keeps the top three
    // bits of each byte, which are clear for 31 (0x1F) and not for 32 (0x20). The copy through
    // memcpy allows levels at any alignment.
    std::uint64_t any = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, levels + i, sizeof eight);
        any |= eight;
    }
    for (; i < n; ++i)
        any |= levels[i];
    return (any & 0xE0E0E0E0E0E0E0E0u) == 0;
}

// Runs for a plain draw. In the GroupsOf calls here and below, the first flag is true where colour
// words are passed and the second where there is a level byte per pixel; without level bytes the
// single level argument stands for the whole run. The adapter keeps a reference to the op, which
// must outlive it.
template <int N, class F> struct NormalRuns {
    static constexpr int kWalkGroup = N;
    const NormalOp& op;
    const Keep<N, F> keep{F{}};
    [[gnu::always_inline]] void Opaque(std::uint16_t* dst, const std::uint8_t* colours, int n) const {
        // Opaque runs of any length go to the op, as no kernel is set up for them here.
        op.Opaque(dst, colours, n);
    }
    [[gnu::always_inline]] void Translucent(std::uint16_t* dst, const std::uint8_t* colours,
                                            const std::uint8_t* levels, int n) const {
        if (n < kVectorRunMinimum)
            return op.Translucent(dst, colours, levels, n);
        GroupsOf<N, true, true>(dst, colours, levels, 0, n, keep);
    }
    [[gnu::always_inline]] void Shadow(std::uint16_t* dst, std::uint8_t level, int n) const {
        if (n < kVectorRunMinimum)
            return op.Shadow(dst, level, n);
        GroupsOf<N, false, false>(dst, nullptr, nullptr, level, n, keep);
    }
};

template <int N, class F> struct TransparentRuns {
    static constexpr int kWalkGroup = N;
    const TransparentOp& op;
    // The kernel takes the share that is kept rather than the transparency: 16 gives 16, and 31
    // gives 1. AFF_SPRTRS clamps to 0 to 31, so the share stays within 1 to 32.
    const Transparent<N, F> kernel{F{}, static_cast<std::int16_t>(32 - op.transparency)};
    [[gnu::always_inline]] void Opaque(std::uint16_t* dst, const std::uint8_t* colours, int n) const {
        if (n < kVectorRunMinimum)
            return op.Opaque(dst, colours, n);
        // An opaque run has no level bytes, so each pixel is given the full level, 32.
        GroupsOf<N, true, false>(dst, colours, nullptr, 32, n, kernel);
    }
    [[gnu::always_inline]] void Translucent(std::uint16_t* dst, const std::uint8_t* colours,
                                            const std::uint8_t* levels, int n) const {
        if (n < kVectorRunMinimum)
            return op.Translucent(dst, colours, levels, n);
        GroupsOf<N, true, true>(dst, colours, levels, 0, n, kernel);
    }
    [[gnu::always_inline]] void Shadow(std::uint16_t* dst, std::uint8_t level, int n) const {
        if (n < kVectorRunMinimum)
            return op.Shadow(dst, level, n);
        GroupsOf<N, false, false>(dst, nullptr, nullptr, level, n, kernel);
    }
};

// Runs for a lit draw, with three kernels made from the same light: one for opaque runs, one for
// translucent runs already known to have levels below 32, and one that watches for higher levels
// as it goes.
template <int N, class F> struct LightRuns {
    // Under AVX2 the lit kernel pays more for a run's setup than for gathering its levels.
    static constexpr int kWalkGroup = N == 16 ? Walk::kJoinEveryRun : N;
    const LightOp& op;
    const Lit<N, F> lit{F{}, op.lightComponents};
    const Lit<N, F, false> litBelow32{F{}, op.lightComponents};
    const LitOpaque<N, F> opaque{F{}, op.lightComponents};
    [[gnu::always_inline]] void Opaque(std::uint16_t* dst, const std::uint8_t* colours, int n) const {
        if (n < kVectorRunMinimum)
            return op.Opaque(dst, colours, n);
        GroupsOf<N, true, false>(dst, colours, nullptr, 0, n, opaque);
    }
    // The kernel stops before a group with a level of 32 or more: that pixel goes to the portable code.
    [[gnu::always_inline]] void Translucent(std::uint16_t* dst, const std::uint8_t* colours,
                                            const std::uint8_t* levels, int n) const {
        // One scan of the levels up front lets the whole run go through the kernel in a single
        // call, with no return value to follow up.
        if (n >= kVectorRunMinimum && LevelsBelow32(levels, n)) {
            GroupsOf<N, true, true>(dst, colours, levels, 0, n, litBelow32);
            return;
        }
        // GroupsOf returns how many pixels it did, which may be 0, so the single portable pixel
        // after it is what guarantees progress. In a long run with N of 8 and one level of 32 at
        // pixel 20, the first call does pixels 0 to 15. Pixels 16 to 20 then go one at a time,
        // since each group starting there still includes pixel 20, and the kernel takes over again
        // from 21 if enough pixels are left.
        for (int i = 0; i < n;) {
            if (n - i >= kVectorRunMinimum)
                i += GroupsOf<N, true, true>(dst + i, colours + 2 * i, levels + i, 0, n - i, lit);
            if (i < n) {
                op.Translucent(dst + i, colours + 2 * i, levels + i, 1);
                ++i;
            }
        }
    }
    [[gnu::always_inline]] void Shadow(std::uint16_t* dst, std::uint8_t level, int n) const {
        // The lit kernel does not take levels of 32 or more, and here one level covers the run, so
        // the whole run goes to the op.
        if (n < kVectorRunMinimum || level >= 32)
            return op.Shadow(dst, level, n);
        GroupsOf<N, false, false>(dst, nullptr, nullptr, level, n, lit);
    }
};

// Runs for a shadow draw. The sprite's colours are not used, only which pixels it covers and how
// strongly, so null is passed in their place.
template <int N, class F> struct ShadowRuns {
    static constexpr int kWalkGroup = N;
    const ShadowOp& op;
    const Darken<N, F> kernel{F{}, op.levels};
    [[gnu::always_inline]] void Opaque(std::uint16_t* dst, const std::uint8_t*, int n) const {
        if (n < kVectorRunMinimum)
            return op.Opaque(dst, nullptr, n);
        // Opaque pixels darken at the full level, 32.
        GroupsOf<N, false, false>(dst, nullptr, nullptr, 32, n, kernel);
    }
    [[gnu::always_inline]] void Translucent(std::uint16_t* dst, const std::uint8_t* colours,
                                            const std::uint8_t* levelBytes, int n) const {
        if (n < kVectorRunMinimum)
            return op.Translucent(dst, colours, levelBytes, n);
        GroupsOf<N, false, true>(dst, nullptr, levelBytes, 0, n, kernel);
    }
    [[gnu::always_inline]] void Shadow(std::uint16_t* dst, std::uint8_t level, int n) const {
        if (n < kVectorRunMinimum)
            return op.Shadow(dst, level, n);
        GroupsOf<N, false, false>(dst, nullptr, nullptr, level, n, kernel);
    }
};

// The walk for the op's screen format: inlined kernels for the two formats in use, the op's own calls
// for any other.
template <int N, template <int, class> class Runs, class Op>
[[gnu::always_inline]] inline bool DrawFormats(const SpriteRecord& sprite, const SprDest& dest,
                                               std::int64_t left, std::int64_t top, const Op& op) {
    // Each known format gets its own instance of the walk, so the masks and shifts are constants
    // inside the kernels. A new format needs a case here and a fields type; until then it takes
    // the slower path below.
    switch (op.fields.known) {
    case VectorFields::Known::R565: {
        Runs<N, Fields565> runs{op};
        return Walk::DrawRows<Runs<N, Fields565>::kWalkGroup>(sprite, dest, left, top, runs);
    }
    case VectorFields::Known::R555: {
        Runs<N, Fields555> runs{op};
        return Walk::DrawRows<Runs<N, Fields555>::kWalkGroup>(sprite, dest, left, top, runs);
    }
    case VectorFields::Known::None:
        break;
    }
    // The op is const here, so the walk gets a copy it may change; nothing it changes reaches the
    // caller's op.
    Op copy = op;
    return Walk::DrawRows<N>(sprite, dest, left, top, copy);
}

// The draws of one op, once for SSE2 (8 pixels a group) and once for AVX2 (16), each with everything it
// calls compiled into it.
#define VELKGEN_VECTOR_DRAW(Op, Runs)                                                                        \
    [[gnu::noinline]] bool Draw##Runs##Sse2(const SpriteRecord& sprite, const SprDest& dest,                 \
                                            std::int64_t left, std::int64_t top, const Op& op) {             \
        return DrawFormats<8, Runs>(sprite, dest, left, top, op);                                            \
    }                                                                                                        \
    [[gnu::noinline, gnu::target("avx2")]] bool Draw##Runs##Avx2(const SpriteRecord& sprite,                 \
                                                                 const SprDest& dest, std::int64_t left,     \
                                                                 std::int64_t top, const Op& op) {           \
        return DrawFormats<16, Runs>(sprite, dest, left, top, op);                                           \
    }

// Each line makes two functions, for example DrawNormalRunsSse2 and DrawNormalRunsAvx2. The target
// attribute covers only the function carrying it, so the adapters and DrawFormats are forced
// inline to be compiled for AVX2 as well, and noinline keeps those instructions out of callers
// that may run on a processor without them.
VELKGEN_VECTOR_DRAW(NormalOp, NormalRuns)
VELKGEN_VECTOR_DRAW(TransparentOp, TransparentRuns)
VELKGEN_VECTOR_DRAW(LightOp, LightRuns)
VELKGEN_VECTOR_DRAW(ShadowOp, ShadowRuns)

#undef VELKGEN_VECTOR_DRAW

} // namespace

// Any level other than Avx2 takes the SSE2 draw, None included, so the caller must sort out None
// first, as DrawSprite does.
bool DrawSpriteVector(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                      const NormalOp& op) {
    return op.vector == platform::VectorLevel::Avx2 ? DrawNormalRunsAvx2(sprite, dest, left, top, op)
                                                    : DrawNormalRunsSse2(sprite, dest, left, top, op);
}

bool DrawSpriteVector(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                      const TransparentOp& op) {
    return op.vector == platform::VectorLevel::Avx2 ? DrawTransparentRunsAvx2(sprite, dest, left, top, op)
                                                    : DrawTransparentRunsSse2(sprite, dest, left, top, op);
}

bool DrawSpriteVector(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                      const LightOp& op) {
    return op.vector == platform::VectorLevel::Avx2 ? DrawLightRunsAvx2(sprite, dest, left, top, op)
                                                    : DrawLightRunsSse2(sprite, dest, left, top, op);
}

bool DrawSpriteVector(const SpriteRecord& sprite, const SprDest& dest, std::int64_t left, std::int64_t top,
                      const ShadowOp& op) {
    return op.vector == platform::VectorLevel::Avx2 ? DrawShadowRunsAvx2(sprite, dest, left, top, op)
                                                    : DrawShadowRunsSse2(sprite, dest, left, top, op);
}

} // namespace Velkgen::Blitter
