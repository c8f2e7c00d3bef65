// The panorama renderer object: the texture description it writes, the processor groups and the warp
// mode choice.
#include "engine/pipeline/warp_rasterizer.h"

#include "engine/3d/pixel_format.h"
#include "engine/pipeline/rasterizer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Velkgen {
namespace warp_rasterizer {

constexpr std::uint32_t kNone = 0xffffffff;

// The tests below compare globals with these surfaces' pixel pointers, so both surfaces are locked
// before a renderer gets them.
struct Surfaces {
    CSystemMemorySurface target, face;
    Surfaces(std::uint32_t side = 512) {
        target.Create(64, 64, CPixelFormat().SetNamed(kFormatR5G6B5));
        face.Create(side, side, CPixelFormat().SetNamed(kFormatR5G6B5));
        target.Lock(0);
        face.Lock(0);
    }
};

TEST(CTWarpRasterizer, ConstructionSelectsNothing) {
    rasterPolygonRoutine = nullptr;
    // The selected state and index live in globals that outlast any one renderer, so they are
    // given stray values first to show that the constructor itself resets them.
    rasterSelectedState = 5;
    rasterSelectedIndex = 5;
    CTWarpRasterizer r;
    EXPECT_EQ(rasterSelectedState, kNone);
    EXPECT_EQ(rasterSelectedIndex, kNone);
    EXPECT_EQ(rasterPolygonRoutine, nullptr);
    EXPECT_EQ(r.capability, 0u);
    EXPECT_EQ(r.clipRect, ClipRect());
    EXPECT_GT(r.bounds.top, r.bounds.bottom);
    EXPECT_GT(r.bounds.left, r.bounds.right);
    EXPECT_TRUE(r.records.empty());
}

TEST(CTWarpRasterizer, FaceTextureDescriptionByGroup) {
    struct Case {
        int cpuClass;
        float scale;
        std::int32_t shift;
    };
    // In both kinds of group the scale is the side times 2 to the shift: 512 x 2^22 = 2147483648
    // and 512 x 2^8 = 131072. Changing one value without the other would break this relation.
    for (const Case& c : {Case{6, 2147483648.0f, 22}, Case{8, 2147483648.0f, 22}, Case{18, 2147483648.0f, 22},
                          Case{1, 131072.0f, 8}, Case{5, 131072.0f, 8}}) {
        Surfaces s;
        CTWarpRasterizer r;
        r.SetCpuClass(c.cpuClass);
        warpTexShift64[0] = warpTexShift64[1] = 99;
        r.SetTexture(&s.face);
        EXPECT_EQ(rasterTexScaleU, c.scale) << c.cpuClass;
        EXPECT_EQ(rasterTexScaleV, c.scale) << c.cpuClass;
        EXPECT_EQ(r.textureShift, c.shift) << c.cpuClass;
        EXPECT_EQ(warpTexStep64[0], 0x02000001u);
        EXPECT_EQ(warpTexStep64[1], 0x02000001u);
        EXPECT_EQ(rasterTexels, s.face.pixels);
        if (c.shift == 22) {
            EXPECT_EQ(warpTexShift64[0], 7u);
            EXPECT_EQ(warpTexShift64[1], 0u);
        } else {
            EXPECT_EQ(warpTexShift64[0], 99u) << "the C and P5 groups keep the shift";
        }
        EXPECT_EQ(r.capability, kWarpCapTexture);
    }
}

TEST(CTWarpRasterizer, TextureScalesOfOtherSizesArePositive) {
    // The side times 2^(31 - ceil(log2 side)); a one-texel side gives 2^31, not a negative value.
    struct Case {
        std::uint32_t width, height;
        float u, v;
    };
    // For 100 the rounded-up logarithm is 7, so 100 x 2^24 = 1677721600; for 3 it is 2, so 3 x
    // 2^29 = 1610612736. A side that is a power of two comes out at 2^31, as 256 x 2^23 does, one
    // more than a signed 32-bit integer can hold.
    for (const Case& c :
         {Case{1, 1, 2147483648.0f, 2147483648.0f}, Case{100, 1, 1677721600.0f, 2147483648.0f},
          Case{3, 256, 1610612736.0f, 2147483648.0f}}) {
        CSystemMemorySurface face;
        face.Create(c.width, c.height, CPixelFormat().SetNamed(kFormatR5G6B5));
        face.Lock(0);
        CTWarpRasterizer r;
        r.SetCpuClass(6);
        r.SetTexture(&face);
        EXPECT_EQ(rasterTexScaleU, c.u) << c.width;
        EXPECT_EQ(rasterTexScaleV, c.v) << c.height;
    }
}

TEST(CTWarpRasterizer, ProcessorBitsOfTheFirstGame) {
    CTWarpRasterizer r;
    for (int code = 0; code <= 23; ++code) {
        const std::uint32_t expected = code == 5 || code == 7 ? 0x02
                                       : code == 6 || code == 16 || code == 17 || code == 22 || code == 23
                                           ? 0x04
                                       : code == 8 || code == 9 || code == 10 ? 0x08
                                       : code == 18 || code == 19             ? 0x10
                                                                              : 0x01;
        // Set afresh for each code: bit 0x400 must survive, as the call replaces the processor
        // bits alone, and the bit of the previous code must not show in the next result.
        r.modeIndex = 0x400;
        r.SetCpuClass(code);
        EXPECT_EQ(r.modeIndex, 0x400 | expected) << code;
    }
    // Codes above 23 are ignored: the earlier processor bit 0x04 stays, where falling back to 0x01
    // would give 0x401.
    for (int code : {24, 30, 1000}) {
        r.modeIndex = 0x404;
        r.SetCpuClass(code);
        EXPECT_EQ(r.modeIndex, 0x404u) << code;
    }
}

TEST(CTWarpRasterizer, ProcessorBitsOfTheSecondGame) {
    struct Case {
        std::uint32_t features, extended, bit;
    };
    // kBit31 is tried in both words: in the extended flags it yields 0x10 even without kCmov, in
    // the standard flags it changes nothing.
    constexpr std::uint32_t kFpu = 1, kCmov = 1u << 15, kMmx = 1u << 23, kBit31 = 1u << 31;
    for (const Case& c : {
             Case{0, 0, 0x01},
             Case{kFpu, 0, 0x02},
             Case{kFpu | kMmx, 0, 0x04},
             Case{kFpu | kMmx | kCmov, 0, 0x08},
             // Bit 31 of the standard flags is not 3DNow!.
             Case{kFpu | kMmx | kCmov | kBit31, 0, 0x08},
             Case{kFpu | kMmx, kBit31, 0x10},
         }) {
        EXPECT_EQ(WarpProcessorBitForFeatures(c.features, c.extended), c.bit) << std::hex << c.features;
        CTWarpRasterizer r;
        r.modeIndex = 0x400;
        r.SetCpuFeatures(c.features, c.extended);
        EXPECT_EQ(r.modeIndex, 0x400 | c.bit);
    }
}

TEST(CTWarpRasterizer, TargetDepthGoesIntoTheModeIndex) {
    struct Case {
        CPixelFormat format;
        std::uint32_t index;
    };
    const CPixelFormat odd(12, kPixelRgb, 0, 0xf00, 0xf0, 0xf, 0);
    for (const Case& c : {Case{CPixelFormat().SetNamed(kFormatPalette8), 0x101},
                          Case{CPixelFormat().SetNamed(kFormatR5G5B5), 0x201},
                          Case{CPixelFormat().SetNamed(kFormatR5G6B5), 0x401},
                          Case{CPixelFormat().SetNamed(kFormatR8G8B8), 0x801},
                          Case{CPixelFormat().SetNamed(kFormatA8R8G8B8), 0x1001}, Case{odd, 0x801}}) {
        CSystemMemorySurface target;
        target.Create(8, 8, c.format);
        CTWarpRasterizer r;
        r.SetCpuClass(1);
        // Starts with processor bit 0x01 and a depth bit 0x800 that SetSurface has to take out
        // before it puts its own in: for R5G6B5 the result is 0x401, while a plain OR would give
        // 0xc01. The odd 12-bit format also ends at 0x801.
        r.modeIndex = 0x801;
        r.SetSurface(&target);
        EXPECT_EQ(r.modeIndex, c.index) << DescribePixelFormat(c.format);
        EXPECT_EQ(rasterTargetSurface, &target);
        EXPECT_EQ(r.capability, kWarpCapTarget);
        // Taking the target away clears its capability, but the mode index keeps the depth of the
        // last target.
        r.SetSurface(nullptr);
        EXPECT_EQ(r.capability, 0u);
        EXPECT_EQ(r.modeIndex, c.index);
    }
}

TEST(CTWarpRasterizer, ModeChoiceByClassAndCapability) {
    struct Case {
        int cpuClass;
        const char* mode;
    };
    for (const Case& c : {Case{0, "warpC"}, Case{7, "warpP5"}, Case{16, "warpMMX"}, Case{6, "warpMMX"},
                          Case{9, "warpPII"}, Case{18, "warpK63D"}, Case{13, "warpC"}}) {
        Surfaces s;
        CTWarpRasterizer r;
        r.SetCpuClass(c.cpuClass);
        r.SetSurface(&s.target);
        r.ZBuffer(nullptr);
        r.SetTexture(&s.face);
        // The choice combines the capability gathered by the setters with the processor bits, so
        // they all run before it. What is stored as the selected state is that capability, 0x28
        // for target and texture, and not the request.
        r.WarpModeSelect(kWarpFaceRequest);
        const WarpMode* mode = FindWarpMode(c.mode);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(r.currentMode, mode) << c.cpuClass;
        EXPECT_EQ(rasterPolygonRoutine, mode->polygon);
        EXPECT_EQ(rasterScanlineRoutine, mode->scanline);
        EXPECT_EQ(rasterSpanRoutine, mode->span);
        EXPECT_EQ(rasterSelectedState, 0x28u);
        EXPECT_EQ(rasterSelectedIndex, r.modeIndex);
    }
}

TEST(CTWarpRasterizer, DepthCapabilitiesChooseTheDepthModes) {
    struct Case {
        int cpuClass;
        const char* mode;
    };
    for (const Case& c : {Case{1, "warpZC"}, Case{5, "warpZC"}, Case{6, "warpZMMX"}, Case{8, "warpZPII"},
                          Case{18, "warpZK63D"}}) {
        CSystemMemorySurface z, depth;
        z.Create(8, 8, CPixelFormat().SetNamed(kFormatZ32));
        depth.Create(16, 16, CPixelFormat().SetNamed(kFormatA8R8G8B8));
        depth.Lock(0);
        CTWarpRasterizer r;
        r.SetCpuClass(c.cpuClass);
        r.ZBuffer(&z);
        r.SetDepthTexture(&depth);
        // No target and no face texture are set in this test, so 0x16 comes from the z-buffer and
        // the depth texture alone.
        EXPECT_EQ(r.capability, 0x16u);
        EXPECT_EQ(warpDepthTexels, depth.pixels);
        r.WarpModeSelect(kWarpFaceRequest);
        EXPECT_EQ(r.currentMode, FindWarpMode(c.mode)) << c.cpuClass;
        EXPECT_EQ(rasterSelectedState, 0x16u);
    }
}

TEST(CTWarpRasterizer, UnmatchedCapabilityNullsThePolygonSlotOnly) {
    Surfaces s;
    CSystemMemorySurface z;
    z.Create(64, 64, CPixelFormat().SetNamed(kFormatZ16));
    CTWarpRasterizer r;
    r.SetCpuClass(6);
    r.SetSurface(&s.target);
    r.SetTexture(&s.face);
    r.WarpModeSelect(kWarpFaceRequest);
    // Copies taken while a matching mode is selected, to tell apart what the failed choice below
    // clears and what it leaves.
    const auto scanline = rasterScanlineRoutine;
    const auto span = rasterSpanRoutine;
    const std::uint32_t state = rasterSelectedState, index = rasterSelectedIndex;

    r.ZBuffer(&z); // 0x2e: target, texture and z-buffer
    r.WarpModeSelect(kWarpFaceRequest);
    // The null polygon slot is what marks the failed choice, and DrawPolygon has to test it: the
    // scanline and span slots still point at the previous mode's routines.
    EXPECT_EQ(rasterPolygonRoutine, nullptr);
    EXPECT_EQ(rasterScanlineRoutine, scanline);
    EXPECT_EQ(rasterSpanRoutine, span);
    EXPECT_EQ(rasterSelectedState, state);
    EXPECT_EQ(rasterSelectedIndex, index);

    // A face that went away: the target alone matches nothing either.
    r.ZBuffer(nullptr);
    // The capability is 0x28 again and equals the stored state, yet kWarpFaceRequest differs from
    // it, so the choice runs and fills the slot that the failure had nulled.
    r.WarpModeSelect(kWarpFaceRequest);
    EXPECT_NE(rasterPolygonRoutine, nullptr);
    r.SetTexture(nullptr);
    EXPECT_EQ(r.capability, kWarpCapTarget);
    r.WarpModeSelect(kWarpFaceRequest);
    EXPECT_EQ(rasterPolygonRoutine, nullptr);
}

int stalePolygonCalls = 0;
void CountingPolygon() {
    ++stalePolygonCalls;
}

TEST(CTWarpRasterizer, DrawPolygonNeedsAPolygonRoutineAndThreeVertices) {
    stalePolygonCalls = 0;
    RasterVertexRestart();
    for (int i = 0; i < 3; ++i)
        RasterVertexAppend(RasterVertex{});
    rasterPolygonRoutine = nullptr;
    CTWarpRasterizer::DrawPolygon(); // must not reach the stale scanline or span slot
    rasterPolygonRoutine = CountingPolygon;
    CTWarpRasterizer::DrawPolygon();
    EXPECT_EQ(stalePolygonCalls, 1);
    // Two vertices are one too few, so the count stays at 1 even with a routine in the slot.
    RasterVertexRestart();
    RasterVertexAppend(RasterVertex{});
    RasterVertexAppend(RasterVertex{});
    CTWarpRasterizer::DrawPolygon();
    EXPECT_EQ(stalePolygonCalls, 1);
    // The slot is global and would otherwise carry the counting routine into the tests that run
    // next.
    rasterPolygonRoutine = nullptr;
}

TEST(CTWarpRasterizer, EveryFaceMakesTheFullChoice) {
    Surfaces s;
    CTWarpRasterizer r;
    r.SetCpuClass(6);
    r.SetSurface(&s.target);
    r.SetTexture(&s.face);
    r.WarpModeSelect(kWarpFaceRequest);
    // The cache holds the capability word, not the request, so the same request chooses again.
    rasterPolygonRoutine = nullptr;
    r.WarpModeSelect(kWarpFaceRequest);
    EXPECT_EQ(rasterPolygonRoutine, FindWarpMode("warpMMX")->polygon);
    // A request equal to the cached capability and index is the early return.
    rasterPolygonRoutine = nullptr;
    // With 0x28 and the mode index both equal to the stored pair, nothing is chosen and the slot
    // stays null. A null slot is therefore not refilled by such a request.
    r.WarpModeSelect(0x28);
    EXPECT_EQ(rasterPolygonRoutine, nullptr);
}

TEST(CTWarpRasterizer, SceneAndClipState) {
    Surfaces s;
    CTWarpRasterizer r;
    r.SetSurface(&s.target);
    r.alternateScanline = true;
    // The rectangle includes its last row and column, while the raster globals hold ends one past
    // them: 47 becomes 48 and 63 becomes 64. Setting it also switches alternateScanline off.
    r.SetClipRect(ClipRect(0, 0, 63, 47));
    EXPECT_FALSE(r.alternateScanline);
    EXPECT_EQ(r.clipRect, ClipRect(0, 0, 63, 47));
    EXPECT_EQ(rasterClipTop, 0);
    EXPECT_EQ(rasterClipBottomEnd, 48);
    EXPECT_EQ(rasterClipRightEnd, 64);
    r.BeginScene(0);
    EXPECT_TRUE(r.inScene);
    EXPECT_EQ(rasterTargetPixels, s.target.pixels);
    // 64 pixels of 2 bytes make a row of 128 bytes.
    EXPECT_EQ(rasterTargetRowBytes, 128);
    r.EndScene();
    EXPECT_FALSE(r.inScene);
}

} // namespace warp_rasterizer
} // namespace Velkgen
