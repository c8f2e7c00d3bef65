// The 3D rasterizer object: its setters, the module state they write, and the mode selection with the rows
// the table has.
#include "engine/pipeline/rasterizer.h"

#include "engine/raster/raster_group_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Velkgen {
namespace rasterizer {

// Drives CTRasterizer through its setters and checks both its own fields and the module-wide
// raster variables they write. The setters build up a request: the processor code and the target
// format make the mode index, while the texture, colour table and z-buffer make the capability
// bits. SelectState then looks the request up in the mode table and publishes the chosen record's
// routines. Those variables are shared by all rasterizers and outlive a test, so a test that binds
// a local surface as target unbinds it by its end. Many checks first spoil a shared slot, so that
// a write, or the lack of one, can be seen.
CPixelFormat Named(std::uint32_t id) {
    return CPixelFormat().SetNamed(id);
}

// What the cached state and index hold once the cache is emptied. It equals no request made here,
// so the next SelectState has to search.
constexpr std::uint32_t kNone = 0xffffffff;

TEST(CTRasterizer, ConstructionSelectsWireframeForACGroup555Target) {
    // The module's own rasterizerTR has already filled these slots, so they are spoiled first; the
    // values checked below must then come from this constructor.
    rasterPolygonRoutine = nullptr;
    rasterSelectedState = 0;
    CTRasterizer r;
    EXPECT_EQ(r.currentMode, &RasterModeTable()[0]);
    EXPECT_EQ(rasterPolygonRoutine, WireframePolygon);
    EXPECT_EQ(rasterScanlineRoutine, nullptr);
    EXPECT_EQ(rasterSpanRoutine, nullptr);
    EXPECT_STREQ(rasterModeName, "wireframe");
    EXPECT_EQ(rasterSelectedState, 0x40000u);
    // 0x200 is the bit of a 5-5-5 target and 0x01 that of the C group, the defaults before any
    // target or processor is given.
    EXPECT_EQ(rasterSelectedIndex, 0x201u);
    EXPECT_EQ(r.zBufferDepthBits, 0x106u);
    EXPECT_EQ(r.capability, 0u);
    EXPECT_EQ(r.clipRect, ClipRect());
    // Buckets are indexed by the processor byte of a record's id. The C group's starts at the
    // table's first row; byte 0 has no rows, so its bucket holds the table's end.
    EXPECT_EQ(rasterModeBuckets[0x01], &RasterModeTable()[0]);
    EXPECT_EQ(rasterModeBuckets[0], RasterModeTableEnd());
    // The 3D module's instance was built the same way.
    EXPECT_EQ(rasterizerTR.currentMode, &RasterModeTable()[0]);
    EXPECT_EQ(rasterizerTR.zBufferDepthBits, 0x106u);
}

TEST(CTRasterizer, ProcessorCodesMapToProcessorBits) {
    CTRasterizer r;
    for (int code = 0; code <= 23; ++code) {
        // Codes 0 to 23 are all accepted, and those without a group of their own fall to 0x01, the
        // C group. Code 0 alone gives no bit at all.
        const std::uint32_t expected = code == 0                               ? 0
                                       : code == 6 || code == 22 || code == 23 ? 0x04
                                       : code == 8 || code == 9 || code == 10  ? 0x08
                                       : code == 18 || code == 19              ? 0x10
                                                                               : 0x01;
        // The index starts with a target bit to show that only the processor byte changes: code 6
        // turns 0x400 into 0x404. The depth bits start at 0 to show that an accepted code also
        // resets them to 0x106.
        r.modeIndex = 0x400;
        r.zBufferDepthBits = 0;
        r.SetCpuClass(code);
        EXPECT_EQ(r.modeIndex, 0x400 | expected) << code;
        EXPECT_EQ(r.zBufferDepthBits, 0x106u) << code;
    }
    // Codes outside 0 to 23 must change nothing. 0x206 differs from the usual 0x106, so a reset of
    // the depth bits would show.
    for (int code : {24, 25, 100, -1}) {
        r.modeIndex = 0x404;
        r.zBufferDepthBits = 0x206;
        r.SetCpuClass(code);
        EXPECT_EQ(r.modeIndex, 0x404u) << code;
        EXPECT_EQ(r.zBufferDepthBits, 0x206u) << code;
    }
}

// The scales leave room for a final shift by 6. For 64 x 32, u = 1 is 64 with 15 fraction bits, 21
// after the shift, which is also the shift down. v has 21 fraction bits, 27 after the shift, so
// the row lands 6 bits above the column and comes down already multiplied by the pitch of 64.
TEST(CTRasterizer, TextureScalesMasksAndShifts) {
    const struct {
        std::uint32_t width, height;
        float scaleU, scaleV;
        std::uint32_t maskU, maskV, shift;
    } cases[] = {
        {256, 256, 262144.0f, 67108864.0f, 0x00ffffff, 0xff000000, 16},
        {64, 32, 64.0f * 32768, 32.0f * 2097152, 0x07ffffff, 0xf8000000, 21},
        // 100 wide: lw 7, so u = 1 reaches column 100 while columns wrap at 128.
        {100, 64, 100.0f * 8192, 64.0f * 1048576, 0x03ffffff, 0xfc000000, 19},
    };
    CTRasterizer r;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Stored at the power-of-two pitch that the addressing reaches.
        CSystemMemorySurface t;
        // The row number is shifted by a power of two, so the pitch must be one: a width of 100
        // has the log 7 and is stored 128 texels a row.
        t.Create(c.width, c.height, Named(kFormatR5G6B5), std::int32_t(1u << TextureSideLog2(c.width)));
        r.SetTexture(&t);
        EXPECT_EQ(r.texture, &t);
        EXPECT_EQ(r.capability, 0x8u);
        EXPECT_EQ(rasterTexels, t.pixels);
        EXPECT_EQ(rasterTexScaleU, c.scaleU);
        EXPECT_EQ(rasterTexScaleV, c.scaleV);
        EXPECT_EQ(rasterTexMaskU64[0], c.maskU);
        EXPECT_EQ(rasterTexMaskU64[1], c.maskU);
        EXPECT_EQ(rasterTexMaskV64[0], c.maskV);
        EXPECT_EQ(rasterTexMaskV64[1], c.maskV);
        // The masks are repeated in both halves of their 64 bits, but the shift is a single count,
        // so its upper half stays zero.
        EXPECT_EQ(rasterTexShift64[0], c.shift);
        EXPECT_EQ(rasterTexShift64[1], 0u);
        // The last column follows the real width, 99 for a width of 100, although the mask wraps
        // only at 128.
        EXPECT_EQ(rasterTexLastColumn, std::int32_t(c.width) - 1);
        EXPECT_EQ(rasterTexLastRow, std::int32_t(c.height) - 1);
        // Texel addressing: column and row in fixed point, shifted left by 6, masked and shifted down.
        const auto index = [&](double u, double v) {
            // The product is shifted as 64 bits and then cut to 32, so whole repeats of the
            // texture drop out. At 256 wide, u = 1 gives 2^18, then 2^24 after the shift, which
            // the column mask turns into 0.
            const auto column = std::uint32_t(std::int64_t(u * rasterTexScaleU) << 6);
            const auto row = std::uint32_t(std::int64_t(v * rasterTexScaleV) << 6);
            return ((column & rasterTexMaskU64[0]) | (row & rasterTexMaskV64[0])) >> rasterTexShift64[0];
        };
        const std::uint32_t lw = TextureSideLog2(c.width);
        // Aiming at 1.5 texels hits the middle of texel 1, where rounding can't move the result.
        // For 64 x 32 the row value is 0x0c000000, masked to 0x08000000, and shifted down by 21 it
        // gives 64, one pitch.
        EXPECT_EQ(index(0, 1.5 / c.height), 1u << lw); // one row down
        EXPECT_EQ(index(1.5 / c.width, 0), 1u);        // one column right
        EXPECT_EQ(index(1.5 / c.width, 3.5 / c.height), (3u << lw) + 1);
    }
    CSystemMemorySurface t;
    t.Create(100, 64, Named(kFormatR5G6B5), 128);
    r.SetTexture(&t);
    EXPECT_EQ(std::int64_t(1.0 * rasterTexScaleU) >> 13, 100); // 13 fraction bits
    // Null clears the capability and leaves the texture state alone.
    r.SetTexture(nullptr);
    EXPECT_EQ(r.capability, 0u);
    EXPECT_EQ(r.texture, nullptr);
    // Only the capability tells that no texture is set; the texel pointer and scales still
    // describe the last one.
    EXPECT_EQ(rasterTexels, t.pixels);
    EXPECT_EQ(rasterTexScaleU, 819200.0f);
}

TEST(CTRasterizer, TargetFormatsSetTheDestinationDepthAndChannelMasks) {
    CPixelFormat with565Alpha = Named(kFormatR5G6B5);
    // One differing alpha mask is enough to make the format unequal to 5-6-5, and it is then
    // handled as 5-5-5, with that depth bit and those channel masks.
    with565Alpha.alphaMask = 0x1;
    const struct {
        const char* name;
        CPixelFormat format;
        std::uint32_t depth;
        std::uint32_t green, red; // 0: the masks keep their values
    } cases[] = {
        {"r5g6b5", Named(kFormatR5G6B5), 0x400, 0x7e0, 0xf800},
        {"r5g6b5 with another alpha mask", with565Alpha, 0x200, 0x3e0, 0x7c00},
        {"r5g5b5", Named(kFormatR5G5B5), 0x200, 0x3e0, 0x7c00},
        {"palette8", Named(kFormatPalette8), 0x100, 0, 0},
        {"r8g8b8", Named(kFormatR8G8B8), 0x800, 0, 0},
        {"x8r8g8b8", Named(kFormatX8R8G8B8), 0x1000, 0, 0},
        {"4 bits per pixel", CPixelFormat(4, kPixelPaletted, 0, 0, 0, 0, 0), 0x7700, 0, 0},
    };
    CTRasterizer r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 is no channel mask of any format listed, so formats that leave the masks alone are
        // told from those that write them.
        rasterGreenMask = rasterRedMask = 1;
        // The old depth bits must be replaced, not added to, while the processor byte 0x08 stays.
        // A format of 4 bits per pixel matches no depth, so its row expects the starting 0x7700
        // back.
        r.modeIndex = 0x7708;
        CSystemMemorySurface target;
        target.Create(8, 8, c.format);
        r.SetSurface(&target);
        EXPECT_EQ(rasterTargetSurface, &target);
        EXPECT_EQ(r.modeIndex, c.depth | 0x08);
        EXPECT_EQ(rasterGreenMask, c.green ? c.green : 1);
        EXPECT_EQ(rasterRedMask, c.red ? c.red : 1);
        if (c.green == 0x7e0) {
            // The split mask puts green in the upper half and red with blue in the lower: 0x07e0
            // and 0xf800 | 0x001f. The gaps this leaves between the channels let them be worked on
            // together in 32 bits.
            EXPECT_EQ(rasterChannelSplit64[0], 0x07e0f81fu);
            EXPECT_EQ(rasterChannelGuard64[1], 0xf80000e0u);
            EXPECT_EQ(rasterAboveGreenMask, 0xfffff800u);
            EXPECT_EQ(rasterAboveRedMask, 0xffff0000u);
        } else if (c.green == 0x3e0) {
            EXPECT_EQ(rasterChannelSplit64[1], 0x03e07c1fu);
            EXPECT_EQ(rasterChannelGuard64[0], 0xfc0080e0u);
            EXPECT_EQ(rasterAboveGreenMask, 0xfffffc00u);
            EXPECT_EQ(rasterAboveRedMask, 0xffff8000u);
        }
        // The surface dies at the end of this turn, so the module must let go of it first.
        BindRasterTarget(nullptr);
    }
}

TEST(CTRasterizer, ColourAndKeyArePackedForTheTarget) {
    CTRasterizer r;
    CSystemMemorySurface target;
    target.Create(8, 8, Named(kFormatR5G6B5));
    r.SetSurface(nullptr);
    rasterPackedColor = 7;
    r.SetColor(0x80ff0000);
    EXPECT_EQ(r.color, 0x80ff0000u);
    EXPECT_EQ(rasterPackedColor, 7u); // no target: not packed
    // A key set before the target is packed by SetSurface; one set after it is the byte.
    r.SetColorKey(0x1ff);
    // Only the low byte of the key counts: 0x1ff becomes 0xff, repeated in all four bytes.
    EXPECT_EQ(r.colorKey, 0xffffffffu);
    EXPECT_EQ(rasterColorKey, 0xffu);
    r.SetSurface(&target);
    // SetSurface also packs the colour that was set while no target was bound: the red of
    // 0x80ff0000 becomes 0xf800, and its alpha has no place in 5-6-5.
    EXPECT_EQ(rasterPackedColor, 0xf800u);
    EXPECT_EQ(rasterColorKey, 0xffffu);
    r.SetAlpha(0x10);
    // SetAlpha writes the same key as SetColorKey, with the byte repeated four times, and since
    // the target is already bound the module gets the plain byte.
    EXPECT_EQ(r.colorKey, 0x10101010u);
    EXPECT_EQ(rasterColorKey, 0x10u);
    r.SetColor(0x0000ff00);
    EXPECT_EQ(rasterPackedColor, 0x07e0u);
    // Null changes the target and nothing else.
    const std::uint32_t index = r.modeIndex;
    r.SetSurface(nullptr);
    EXPECT_EQ(rasterTargetSurface, nullptr);
    EXPECT_EQ(r.modeIndex, index);
    EXPECT_EQ(rasterPackedColor, 0x07e0u);
    EXPECT_EQ(rasterColorKey, 0x10u);
}

// Every rasterizer shares the target: one set up against a surface released since (a dialogue's own
// rasterizer after the render surface was made again) still packs its colour without reading it.
TEST(CTRasterizer, ColourOutlivesAReleasedTarget) {
    CTRasterizer drawer;
    auto target = std::make_unique<CSystemMemorySurface>();
    target->Create(8, 8, Named(kFormatR5G6B5));
    drawer.SetSurface(target.get());
    target.reset();
    CTRasterizer later;
    later.SetColor(0x0000ff00);
    EXPECT_EQ(rasterPackedColor, 0x07e0u);
    // The target belongs to the module, so a null given to one rasterizer unbinds it for the other
    // as well. The red set next is not packed, and the green 0x07e0 stays.
    drawer.SetSurface(nullptr);
    later.SetColor(0x00ff0000);
    EXPECT_EQ(rasterPackedColor, 0x07e0u); // no target: not packed
}

TEST(CTRasterizer, ClipRectangle) {
    CTRasterizer r;
    r.SetClipRect(ClipRect(0, 0, 639, 479));
    EXPECT_EQ(r.clipRect, ClipRect(0, 0, 639, 479));
    EXPECT_EQ(rasterClipTop, 0);
    // The rectangle's right and bottom are inclusive, while the module keeps exclusive ends: 479
    // becomes 480 and 639 becomes 640.
    EXPECT_EQ(rasterClipBottomEnd, 480);
    EXPECT_EQ(rasterClipLeft, 0);
    EXPECT_EQ(rasterClipRightEnd, 640);
    EXPECT_EQ(rasterClipLeftF, 0.0f);
    EXPECT_EQ(rasterClipRightEndF, 640.0f);
}

TEST(CTRasterizer, ZBufferFormatFromTheDepthBits) {
    const struct {
        // The format comes from the bits above the low 0x06. 0x306 sets two depth bits at once,
        // 0x100 and 0x200, and names no format, as 0 does.
        std::uint32_t bits, named; // 0: unchanged
    } cases[] = {{0x86, kFormatZ16},  {0x806, kFormatZ16}, {0x1006, kFormatZ16}, {0x106, kFormatZ32},
                 {0x206, kFormatD16}, {0x406, kFormatD32}, {0x306, 0},           {0, 0}};
    CTRasterizer r;
    for (const auto& c : cases) {
        r.zBufferDepthBits = c.bits;
        // The output starts as a colour format, so a case that leaves it unchanged can be seen.
        // The call without an argument starts from a default format instead.
        CPixelFormat out = Named(kFormatR5G6B5);
        EXPECT_EQ(&r.ZBufferFormat(out), &out);
        EXPECT_EQ(out, c.named ? Named(c.named) : Named(kFormatR5G6B5)) << c.bits;
        EXPECT_EQ(r.ZBufferFormat(), c.named ? Named(c.named) : CPixelFormat()) << c.bits;
    }
}

TEST(CTRasterizer, BeginSceneTakesStridesAndPixelsOfTheLockedSurfaces) {
    CTRasterizer r;
    CSystemMemorySurface target, z;
    target.Create(20, 10, Named(kFormatR5G6B5), 24);
    z.Create(20, 10, Named(kFormatZ32));
    r.SetSurface(&target);
    r.ZBuffer(&z);
    // A z-buffer brings two capability bits, 0x2 and 0x4, which releasing it clears together.
    EXPECT_EQ(r.capability, 0x6u);
    r.BeginScene(0);
    EXPECT_TRUE(r.inScene);
    // The stride comes from the pitch and not the width: 24 pixels of 2 bytes are 48, where 20
    // would give 40. The z-buffer has no pitch given, so its stride is 20 times 4 bytes.
    EXPECT_EQ(rasterTargetRowBytes, 48);
    EXPECT_EQ(rasterTargetPixels, target.pixels);
    EXPECT_EQ(rasterZRowBytes, 80);
    EXPECT_EQ(rasterZPixels, z.pixels);
    r.EndScene();
    EXPECT_FALSE(r.inScene);
    // Without a z-buffer the next scene keeps the z stride and pointer of the last one.
    CSystemMemorySurface other;
    other.Create(16, 4, Named(kFormatR5G5B5));
    r.ZBuffer(nullptr);
    EXPECT_EQ(r.capability, 0u);
    r.SetSurface(&other);
    r.BeginScene(0);
    EXPECT_EQ(rasterTargetRowBytes, 32);
    EXPECT_EQ(rasterTargetPixels, other.pixels);
    EXPECT_EQ(rasterZRowBytes, 80);
    EXPECT_EQ(rasterZPixels, z.pixels);
    r.EndScene();
    r.SetSurface(nullptr);
}

TEST(CTRasterizer, ColourTableOfAnEightBitTexture) {
    CTRasterizer r;
    CSystemMemorySurface texture;
    texture.CreatePaletted(16, 16, Named(kFormatPalette8), 256, 35, Named(kFormatR5G6B5));
    CSurface& table = texture.ColorTable();
    r.SetTexturePalette(&table);
    EXPECT_EQ(r.capability, 0x8000u);
    EXPECT_EQ(rasterColorTable, table.pixels);
    EXPECT_EQ(rasterColorTableEntries, 256);
    // The shade rows start 0x600 bytes into the table: 3 rows of 256 entries of 2 bytes.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(rasterShadeRows),
              static_cast<const std::uint8_t*>(table.pixels) + 0x600);
    r.SetTexturePalette(nullptr);
    EXPECT_EQ(r.capability, 0u);
    EXPECT_EQ(rasterColorTable, table.pixels);
}

// A rasterizer on an MMX processor with a 5-6-5 target.
struct Selection : testing::Test {
    Selection() {
        target.Create(8, 8, Named(kFormatR5G6B5));
        r.SetCpuClass(6);
        r.SetSurface(&target);
    }
    // Unbinds before the members are destroyed, so the module never keeps the fixture's target
    // past its life.
    ~Selection() override { BindRasterTarget(nullptr); }
    CSystemMemorySurface target;
    CTRasterizer r;
};

TEST_F(Selection, RequestsWithoutTheirSurfacesEndAtWireframeWithTheIndexKept) {
    CSystemMemorySurface texture, table, z;
    texture.Create(8, 8, Named(kFormatR5G6B5));
    table.Create(256, 35, Named(kFormatR5G6B5));
    z.Create(8, 8, Named(kFormatZ32));
    const struct {
        const char* name;
        bool texture, table, z;
        // The state asked for and the one cached. Bit 0x4 asks for a z-buffer, and without a depth
        // format the default 0x100 is added: 0x6 becomes 0x106, while 0x806 already names its
        // format.
        std::uint32_t state, effective;
        const char* mode;
    } cases[] = {
        {"texture missing", false, false, false, 0x8, 0x8, "wireframe"},
        {"colour table missing", true, false, true, 0x800e, 0x810e, "wireframe"},
        {"z-buffer missing", true, true, false, 0x800e, 0x810e, "wireframe"},
        {"z asked for gets the depth bits", true, true, true, 0x6, 0x106, "wireframe"},
        {"a depth format given is kept", true, true, true, 0x806, 0x806, "Zi32b15AsmMMX3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r.SetTexture(c.texture ? &texture : nullptr);
        r.SetTexturePalette(c.table ? &table : nullptr);
        r.ZBuffer(c.z ? &z : nullptr);
        r.SelectState(c.state);
        EXPECT_STREQ(r.currentMode->name, c.mode);
        EXPECT_EQ(rasterPolygonRoutine, r.currentMode->polygon);
        EXPECT_EQ(rasterSelectedState, c.effective);
        // The capability test keeps the index; a search that fails moves it to the C group.
        const bool capable = c.texture && (c.table || !(c.state & 0x8000)) && (c.z || !(c.state & 0x4));
        const bool found = (r.currentMode->id & 0xff) == 0x04;
        EXPECT_EQ(rasterSelectedIndex, capable && !found ? 0x401u : 0x404u);
    }
}

TEST_F(Selection, FallbacksFromTheProcessorsGroup) {
    const struct {
        const char* name;
        int code;
        // The index is where the search ended. A Pentium II on 5-6-5 asks with 0x408, finds no
        // record and retries with 0x401. For the 24-bit and 32-bit targets the C group has none
        // either, so wireframe is used while the index keeps the target's bit.
        std::uint32_t targetFormat, state, index;
        const char* mode;
    } cases[] = {
        {"Pentium II, wireframe from the C group", 8, kFormatR5G6B5, 0x40000, 0x401, "wireframe"},
        {"Pentium II, a flat request from the C group", 8, kFormatR5G6B5, 0x1, 0x401, "FlatC"},
        {"K6-3D on 5-5-5", 18, kFormatR5G5B5, 0x40000, 0x201, "wireframe"},
        {"no processor bit: straight to the C group", 0, kFormatR5G6B5, 0x40000, 0x401, "wireframe"},
        {"a 32-bit target matches no record", 1, kFormatX8R8G8B8, 0x40000, 0x1001, "wireframe"},
        {"a 24-bit target matches no record", 6, kFormatR8G8B8, 0x1, 0x801, "wireframe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSystemMemorySurface t;
        t.Create(8, 8, Named(c.targetFormat));
        r.SetCpuClass(c.code);
        r.SetSurface(&t);
        r.SelectState(c.state);
        EXPECT_STREQ(r.currentMode->name, c.mode);
        EXPECT_EQ(rasterSelectedIndex, c.index);
        EXPECT_EQ(rasterSelectedState, c.state);
    }
}

TEST_F(Selection, AnIdenticalRequestDoesNothingUntilTheCapabilitiesChange) {
    r.SetCpuClass(1); // the C group: the effective index is the one asked for
    r.SelectState(0x8);
    EXPECT_EQ(rasterSelectedState, 0x8u);
    EXPECT_EQ(rasterSelectedIndex, 0x401u);
    rasterPolygonRoutine = nullptr; // only a new selection puts it back
    r.SelectState(0x8);
    EXPECT_EQ(rasterPolygonRoutine, nullptr);
    // Another texture in place of one: same capabilities, the cache holds.
    CSystemMemorySurface a, b;
    a.Create(8, 8, Named(kFormatR5G6B5));
    b.Create(8, 8, Named(kFormatR5G6B5));
    r.SetTexture(&a);
    // Going from no texture to one changes the capabilities, which empties the cache; swapping one
    // texture for another below does not.
    EXPECT_EQ(rasterSelectedState, kNone);
    r.SelectState(0x8);
    rasterPolygonRoutine = nullptr;
    r.SetTexture(&b);
    r.SelectState(0x8);
    EXPECT_EQ(rasterPolygonRoutine, nullptr);
    // Releasing the texture (or a z-buffer, or a colour table) empties the cache: the request is made
    // again and no routine stays chosen for what has gone.
    for (const auto release :
         {+[](CTRasterizer& x) { x.SetTexture(nullptr); }, +[](CTRasterizer& x) { x.ZBuffer(nullptr); },
          +[](CTRasterizer& x) { x.SetTexturePalette(nullptr); }}) {
        CSystemMemorySurface z, table;
        z.Create(8, 8, Named(kFormatZ32));
        table.Create(256, 35, Named(kFormatR5G6B5));
        // All three surfaces are set again in each turn, so that each release takes exactly one
        // capability away from the full set.
        r.SetTexture(&a);
        r.ZBuffer(&z);
        r.SetTexturePalette(&table);
        r.SelectState(0x8);
        rasterPolygonRoutine = nullptr;
        release(r);
        EXPECT_EQ(rasterSelectedState, kNone);
        EXPECT_EQ(rasterSelectedIndex, kNone);
        r.SelectState(0x8);
        EXPECT_EQ(rasterPolygonRoutine, r.currentMode->polygon);
        // If the chosen record had no polygon routine, the equality above would hold with both
        // sides null, so the slot is also required to be filled.
        EXPECT_NE(rasterPolygonRoutine, nullptr);
    }
}

TEST_F(Selection, TheCacheHoldsTheEffectiveRequest) {
    // Bit 0x40000000 is kept only when the record has it: the same request is searched again.
    r.SelectState(0x40040000);
    EXPECT_EQ(rasterSelectedState, 0x40000u);
    rasterPolygonRoutine = nullptr;
    r.SelectState(0x40040000);
    EXPECT_EQ(rasterPolygonRoutine, WireframePolygon);
    // A second rasterizer rebuilds the buckets and selects wireframe into the shared slots.
    rasterPolygonRoutine = nullptr;
    // A spoiled bucket shows that the constructor fills the buckets again, and does not rely on
    // those built earlier.
    rasterModeBuckets[1] = nullptr;
    CTRasterizer second;
    EXPECT_EQ(rasterPolygonRoutine, WireframePolygon);
    EXPECT_EQ(rasterModeBuckets[1], &RasterModeTable()[0]);
}

// Records of a perspective mode and its Linear sibling, with routines that note which one ran.
std::vector<const char*> calls;
// Notes the published mode name and not a fixed word, so the test also proves that the sibling was
// published before its routine ran.
void LinearPolygon() {
    calls.push_back(rasterModeName);
}
void PerspectivePolygon() {
    calls.push_back("perspective");
}
// The rows carry the id 0x604 while the test publishes them under 0x404, so the cached index later
// tells whether a row was published again from its own id.
const RasterMode kSiblings[] = {
    {0x604, 0x40000, nullptr, nullptr, nullptr, "first"},
    {0x604, 0x8, LinearPolygon, nullptr, nullptr, "linear"},
    {0x604, 0x4020000a, PerspectivePolygon, nullptr, nullptr, "perspective"},
};

TEST_F(Selection, NarrowPolygonsAreDrawnWithTheLinearSibling) {
    const struct {
        // Corner 0 is at x = 100, so the widths are 32.9, 33 and 33, the last one reaching to the
        // left. The limit lies at 33: only what is narrower goes to the linear sibling.
        float x1, x2;
        const char* drawnWith;
    } cases[] = {{132.9f, 110, "linear"}, {133.0f, 110, "perspective"}, {100, 67, "perspective"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawnWith);
        r.currentMode = &kSiblings[2];
        PublishRasterMode(kSiblings[2], 0x4020000a, 0x404);
        rasterVertices[0].x = 100;
        rasterVertices[1].x = c.x1;
        rasterVertices[2].x = c.x2;
        calls.clear();
        r.DrawPerspectivePolygon();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_STREQ(calls[0], c.drawnWith);
        // The perspective record is current again, cached with its own flags and id.
        EXPECT_EQ(r.currentMode, &kSiblings[2]);
        EXPECT_EQ(rasterPolygonRoutine, PerspectivePolygon);
        EXPECT_EQ(rasterSelectedState, 0x4020000au);
        // After a linear draw the perspective record is published again with its own id, 0x604. A
        // wide polygon is drawn without any switch, so the 0x404 given above is still there.
        EXPECT_EQ(rasterSelectedIndex, std::string(c.drawnWith) == "linear" ? 0x604u : 0x404u);
    }
    // A record without the bit is drawn with the polygon slot whatever its width.
    r.currentMode = &kSiblings[1];
    PublishRasterMode(kSiblings[1], 0x8, 0x404);
    calls.clear();
    r.DrawPerspectivePolygon();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0], "linear");
}

} // namespace rasterizer
} // namespace Velkgen
