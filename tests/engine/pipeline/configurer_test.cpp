// The material binder: the states, colours and textures of each kind of material, with and without the
// forced opacity, the sorted binding, and the textures locked only between a binding and its release.
#include "tests/engine/pipeline/draw_stage_support.h"

#include <cmath>
#include <limits>

namespace Velkgen::DrawStageTest {
namespace {

// Packed words read alpha, red, green, blue from the high byte down. 0.5 gives 127.5, cut to 0x7F,
// and 0.0039 gives 0.99, cut to 0. A component outside the range does not clamp to the nearer end:
// -0.1 gives 0xFF just as 2.0 does, and so does NaN, while -0.0 counts as zero.
TEST(PackColorFloats, ComponentsTimes255TruncatedAndOutOfRangeOnesGive255) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        ColorFloats colour;
        std::uint32_t packed;
    } cases[] = {
        {{1.0f, 0.5f, -0.1f, 1.0f}, 0xFFFF7FFF},       {{0, 0, 0, 0}, 0x00000000},
        {{0.999f, 0.004f, 0.0039f, 0.5f}, 0x7FFE0100}, {{1.01f, 2.0f, 1e20f, -1e20f}, 0xFFFFFFFF},
        {{nan, 0.0f, 0.0f, 1.0f}, 0xFFFF0000},         {{-0.0f, 0.2f, 0.0f, 0.0f}, 0x00003300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackColorFloats(c.colour), c.packed)
            << c.colour.r << " " << c.colour.g << " " << c.colour.b << " " << c.colour.a;
    // The integer form follows the same rule: -1 and 256 both become 0xFF, and the last argument
    // lands in the low byte.
    EXPECT_EQ(PackColorBytes(255, -1, 256, 7), 0xFFFFFF07u);
}

class BinderTest : public DrawStageRig {
protected:
    // GoogleTest builds a new fixture for each test, so lock counts never carry over from one test
    // to the next. The materials point into these textures, which outlive them.
    Textures textures;
};

// Each row is bound, checked and released twice, with forced opacity off and then on. Untextured
// rows expect opaque black whatever colour they hold; textured rows expect the material's own
// packed colour.
TEST_F(BinderTest, EveryKindOfMaterialWithAndWithoutForcedOpacity) {
    RenderMaterial flat = Material({0.2f, 0.4f, 0.6f, 1});
    RenderMaterial wood = Material({1.0f, 0.5f, -0.1f, 1}, &textures.true16);
    RenderMaterial shaded = Material({0, 0, 1, 1}, &textures.paletted);
    RenderMaterial keyed = Material({0, 1, 0, 1}, &textures.paletted, kMaterialKeyed);
    RenderMaterial glass = Material({1, 1, 1, 0.999f}, &textures.true16);
    // Every ordered comparison with NaN is false, so this alpha is not below one; the row expects
    // 1, as for an opaque material, and not the 2 that glass gets.
    RenderMaterial nanAlpha = Material({1, 1, 1, std::numeric_limits<float>::quiet_NaN()});
    const struct {
        const char* name;
        const RenderMaterial* material;
        int result;
        std::uint32_t state;
        std::uint32_t color;
        const CSurface* texture;
        const CSurface* table;
    } cases[] = {
        {"null", nullptr, 1, 0x1, 0xFF000000, nullptr, nullptr},
        {"untextured, whatever its colour", &flat, 1, 0x1, 0xFF000000, nullptr, nullptr},
        {"16-bit texture", &wood, 1, 0x20000E, 0xFFFF7FFF, &textures.true16.surface, nullptr},
        {"paletted", &shaded, 1, 0x800E, 0xFF0000FF, &textures.paletted.surface,
         &textures.paletted.surface.ColorTable()},
        {"paletted and keyed", &keyed, 1, 0x40800E, 0xFF00FF00, &textures.paletted.surface,
         &textures.paletted.surface.ColorTable()},
        {"NaN alpha binds", &nanAlpha, 1, 0x1, 0xFF000000, nullptr, nullptr},
    };
    for (int force = 0; force < 2; ++force) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (force ? " forced" : ""));
            Tol3D_ForceOpacity = force;
            // Cleared before each binding, so that the key checked for the keyed row can only come
            // from that binding and not from an earlier pass.
            rasterizer.SetColorKey(0);
            EXPECT_EQ(binder.SetMaterial(rasterizer, c.material, 0), c.result);
            // The depth format bits and bits 0x6 are left out of the comparison: 0x20000E is
            // compared as 0x200008, and 0x1 stays whole. Forced opacity may add kBindOpacity and
            // nothing else.
            EXPECT_EQ(rasterSelectedState & ~kDepthFormatMask & ~0x6u,
                      (force ? c.state | kBindOpacity : c.state) & ~0x6u);
            EXPECT_EQ(rasterizer.color, c.color);
            EXPECT_EQ(rasterizer.texture, c.texture);
            EXPECT_EQ(rasterizer.colorTable, c.table);
            if (c.texture != nullptr) {
                EXPECT_TRUE(c.texture->IsLocked());
            }
            if (c.material == &keyed) {
                EXPECT_EQ(rasterizer.colorKey, 0xFFFFFFFFu);
            }
            binder.ResetMaterial(rasterizer, c.material, 0);
            // Checked after every row, whichever texture it used. The colour table has a lock of
            // its own, apart from its surface's.
            EXPECT_FALSE(textures.true16.surface.IsLocked());
            EXPECT_FALSE(textures.paletted.surface.IsLocked());
            EXPECT_FALSE(textures.paletted.surface.ColorTable().IsLocked());
            EXPECT_EQ(rasterizer.texture, nullptr);
            EXPECT_EQ(rasterizer.colorTable, nullptr);
        }
    }
    // A translucent material changes nothing.
    Tol3D_ForceOpacity = 0;
    // Flat has no texture, so the state it leaves holds no lock and glass can be tried on top of
    // it without a release.
    binder.SetMaterial(rasterizer, &flat, 0);
    const std::uint32_t before = rasterSelectedState;
    EXPECT_EQ(binder.SetMaterial(rasterizer, &glass, 0), 2);
    EXPECT_EQ(rasterSelectedState, before);
    EXPECT_EQ(rasterizer.texture, nullptr);
    EXPECT_FALSE(textures.true16.surface.IsLocked());
}

TEST_F(BinderTest, AlphaExactlyOneBindsAndJustBelowDefers) {
    RenderMaterial m = Material({1, 1, 1, 1.0f});
    EXPECT_EQ(binder.SetMaterial(rasterizer, &m, 0), 1);
    // The first colour's alpha alone turns the result from 1 to 2.
    m.colors[0].a = 0.999f;
    EXPECT_EQ(binder.SetMaterial(rasterizer, &m, 0), 2);
}

// Unlike SetMaterial, this binding takes alphas below one and packs them: 0.25 gives 63.75, cut to
// 0x3F, and 0.75 gives 0xBF. The untextured material keeps its colour here, 0x336699, instead of
// black.
TEST_F(BinderTest, TheSortedBindingSelectsTheStatesOfTheOpaqueOneWithTheColoursAlpha) {
    RenderMaterial wood = Material({1, 0, 0, 0.5f}, &textures.true16);
    RenderMaterial shaded = Material({0, 0, 1, 0.25f}, &textures.paletted);
    RenderMaterial keyed = Material({0, 1, 0, 0.75f}, &textures.paletted, kMaterialKeyed);
    RenderMaterial flat = Material({0.2f, 0.4f, 0.6f, 0.5f});
    const struct {
        const RenderMaterial* material;
        std::uint32_t state;
        std::uint32_t color;
    } cases[] = {
        {&wood, 0x20000E, 0x7FFF0000},
        {&shaded, 0x800E, 0x3F0000FF},
        {&keyed, 0x40800E, 0xBF00FF00},
        {&flat, 0x1, 0x7F336699},
    };
    // With a target and a z-buffer each state finds its routines.
    PipelineTest::ForcedCpuClass plain(0);
    CTRasterizer target;
    CSystemMemorySurface frame, depth;
    frame.Create(64, 64, CPixelFormat().SetNamed(kFormatR5G6B5));
    // The format is asked of the rasterizer, so that the depth surface matches what it expects.
    depth.Create(64, 64, target.ZBufferFormat());
    target.SetCpuClass(0);
    target.SetSurface(&frame);
    target.ZBuffer(&depth);
    for (int force = 0; force < 2; ++force) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.state);
            Tol3D_ForceOpacity = force;
            binder.SetSortedMaterial(target, c.material, 0);
            EXPECT_EQ(rasterSelectedState & ~kDepthFormatMask & ~0x6u,
                      (force ? c.state | kBindOpacity : c.state) & ~0x6u);
            if (force == 0) {
                EXPECT_STRNE(rasterModeName, "wireframe");
            }
            EXPECT_EQ(target.color, c.color);
            binder.ResetMaterial(target, c.material, 0);
            EXPECT_FALSE(textures.true16.surface.IsLocked());
            EXPECT_FALSE(textures.paletted.surface.IsLocked());
        }
    }
    // A null material changes nothing.
    const std::uint32_t before = rasterSelectedState, colour = target.color;
    // SetMaterial answers null with state 0x1 and opaque black; here the last row's state and
    // colour must stay. Forced opacity is still on from the loop.
    binder.SetSortedMaterial(target, nullptr, 0);
    EXPECT_EQ(rasterSelectedState, before);
    EXPECT_EQ(target.color, colour);
    // The target and both surfaces are locals, so the binding is dropped while they still exist.
    BindRasterTarget(nullptr);
}

} // namespace
} // namespace Velkgen::DrawStageTest
