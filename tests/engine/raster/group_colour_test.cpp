// The colour operations of every textured record of both groups, over every pair of channel values, in
// both target layouts, against the per-channel table of the reference.
#include "tests/engine/raster/group_test_support.h"

namespace Velkgen {
namespace group_colour {

using namespace GroupTest;

constexpr std::int32_t kSide = 64;

// Column x of the texture holds source value x in every channel (as far as the channel holds it); row y of
// the target holds destination value y. So the 64 x 64 square meets every pair.
std::uint16_t Channels(std::uint32_t value, const Layout& layout) {
    std::uint32_t out = 0;
    for (const std::uint32_t m : layout.mask) {
        const std::uint32_t shift = static_cast<std::uint32_t>(__builtin_ctz(m));
        out |= ((value << shift) & m);
    }
    return static_cast<std::uint16_t>(out);
}

// A screen-aligned square over the target whose pixel (x, y) reads texel (x, y), at one intensity.
std::vector<RasterVertex> Square(double intensity) {
    return {Vertex(0, 0, 1, 0, 0, intensity), Vertex(kSide, 0, 1, 1, 0, intensity),
            Vertex(kSide, kSide, 1, 1, 1, intensity), Vertex(0, kSide, 1, 0, 1, intensity)};
}

void CheckRecord(const Group& group, const Layout& layout, const RasterMode& mode, double intensity,
                 const std::uint32_t weights[3]) {
    Rig rig(group, layout, kSide, kSide, kSide, kSide);
    for (std::uint32_t x = 0; x < kSide; ++x) {
        const std::uint16_t colour = Channels(x, layout);
        rig.SetPlainColour(x, colour);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            rig.Texel16(x, y) = colour;
            rig.Texel8(x, y) = static_cast<std::uint8_t>(x);
        }
    }
    for (std::int32_t y = 0; y < kSide; ++y)
        for (std::int32_t x = 0; x < kSide; ++x) {
            rig.Pixel(x, y) = Channels(std::uint32_t(y), layout);
            rig.Z32(x, y) = 0;
            rig.Z16(x, y) = 0;
        }
    rig.Select(mode);
    ASSERT_STREQ(rasterModeName, mode.name);
    std::copy(weights, weights + 3, rasterVarWeights);
    Rig::Draw(Square(intensity));

    const RecordOps ops = OpsOf(mode.flags, group.k63d);
    const bool paletted = (mode.flags & kStateTexture8) != 0;
    const auto i = static_cast<std::int64_t>(static_cast<float>(std::min(intensity, 1.0) * 32767.0));
    int wrong = 0;
    for (std::int32_t y = 0; y < kSide && wrong < 5; ++y)
        for (std::int32_t x = 0; x < kSide && wrong < 5; ++x) {
            const std::uint16_t src = Channels(std::uint32_t(x), layout),
                                dst = Channels(std::uint32_t(y), layout);
            // The key (0, as the target packs it) is compared with the index or the texel.
            const bool keyed = (mode.flags & kStateOpacity) != 0 && (paletted ? x == 0 : src == 0);
            // (An 8-bit texel's shade row holds the same 32 levels: see SetPlainColour.)
            const std::uint16_t expected = keyed ? dst : ApplyOps(ops, src, dst, i, layout, weights);
            if (rig.Pixel(x, y) != expected) {
                ++wrong;
                ADD_FAILURE() << mode.name << " " << layout.name << " src " << std::hex << src << " dst "
                              << dst << " i " << std::dec << i << ": " << std::hex << rig.Pixel(x, y)
                              << " expected " << expected;
            }
        }
}

TEST(GroupColours, EveryChannelPairInBothLayouts) {
    constexpr std::uint32_t kNoWeights[3] = {0, 0, 0};
    constexpr std::uint32_t kWeights[3] = {3, 21, 40};
    for (const Group* group : {&kGroupC, &kGroupK63D})
        for (const Layout* layout : {&k565, &k555})
            for (const RasterMode& mode : group->modes()) {
                if ((mode.flags & kStateTextured) == 0)
                    continue;
                const bool shaded = (mode.flags & kStateGouraudmono) != 0;
                for (const double intensity : {0.3, 0.77, 1.5}) {
                    CheckRecord(*group, *layout, mode, intensity, kNoWeights);
                    if (mode.flags & kStateVar)
                        CheckRecord(*group, *layout, mode, intensity, kWeights);
                    if (!shaded)
                        break;
                }
            }
}

} // namespace group_colour
} // namespace Velkgen
