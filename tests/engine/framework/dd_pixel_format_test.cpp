// Engine pixel formats to DirectDraw pixel formats and back.
#include "engine/framework/direct_draw.h"

#include <gtest/gtest.h>

#include <map>

namespace dd_pixel_format {

using namespace Velkgen;
using platform::DDPixelFormat;

CPixelFormat Named(std::uint32_t id) {
    return CPixelFormat().SetNamed(id);
}

// Every named format comes back as it went, except where DirectDraw's format has no room for what the
// engine's says: a 16-bit palette, stencil, integer depth, and depth padding bits (the bit count becomes
// the depth's bit depth).
TEST(DDPixelFormats, NamedFormatsComeBackUnlessDirectDrawCannotHoldThem) {
    const std::map<std::uint32_t, CPixelFormat> changed{
        {133, {16, kPixelRgb, 0, 0, 0, 0, 0}},            // palette16
        {163, {24, kPixelDepth, 0, 0, 0, 0, 0xffffff00}}, // d24x8
        {164, {24, kPixelDepth, 0, 0, 0, 0, 0xffffff}},   // x8d24
        {166, Named(161)},                                // z16 as d16
        {167, Named(162)},                                // z24 as d24
        {168, Named(165)},                                // z32 as d32
        {169, {}},                                        // s8
        {170, {}},                                        // s16
        {171, {}},                                        // s24
        {172, {}},                                        // s32
        {175, {24, kPixelDepth, 0, 0, 0, 0, 0xffffff00}}, // d24s8
        {176, {24, kPixelDepth, 0, 0, 0, 0, 0xffffff}},   // s8d24
        {174, {15, kPixelDepth, 0, 0, 0, 0, 0x7fff}},     // s1d15
        {173, {15, kPixelDepth, 0, 0, 0, 0, 0xfffe}},     // d15s1
    };
    for (const PixelFormatEntry& entry : PixelFormatTable) {
        const CPixelFormat back = FromDDPixelFormat(ToDDPixelFormat(entry.format));
        const auto found = changed.find(entry.id);
        const CPixelFormat expected = found == changed.end() ? entry.format : found->second;
        EXPECT_EQ(back, expected) << entry.name << " came back as " << DescribePixelFormat(back);
    }
}

struct ToCase {
    std::uint32_t id;
    std::uint32_t flags;
    std::uint32_t bitCount;
    std::uint32_t red, green, blue, alpha;
};

TEST(DDPixelFormats, ToDirectDraw) {
    const ToCase cases[] = {
        {138, 0x40, 16, 0xf800, 0x7e0, 0x1f, 0},             // r5g6b5
        {154, 0x41, 32, 0xff0000, 0xff00, 0xff, 0xff000000}, // a8r8g8b8
        {158, 0x20000, 8, 0xff, 0, 0, 0},                    // l8: luminance mask
        {159, 0x20001, 16, 0xff, 0, 0, 0xff00},              // a8l8
        {163, 0x400, 24, 0, 0xffffff00, 0, 0},               // d24x8: depth mask, bit depth
        {161, 0x400, 16, 0, 0xffff, 0, 0},                   // d16
        {132, 0x60, 8, 0, 0, 0, 0},                          // palette8
        {131, 0x48, 4, 0, 0, 0, 0},                          // palette4
        {130, 0x1040, 2, 0, 0, 0, 0},                        // palette2
        {129, 0x840, 1, 0, 0, 0, 0},                         // palette1
        {133, 0x40, 16, 0, 0, 0, 0},                         // palette16: no index flag
        {177, 0x4, 0, 0, 0, 0, 0},                           // dxt1
        {170, 0, 0, 0, 0, 0, 0},                             // s16: nothing
    };
    for (const ToCase& c : cases) {
        const DDPixelFormat dd = ToDDPixelFormat(Named(c.id));
        SCOPED_TRACE(DescribePixelFormat(Named(c.id)));
        EXPECT_EQ(dd.size, 32u);
        EXPECT_EQ(dd.flags, c.flags);
        EXPECT_EQ(dd.bitCount, c.bitCount);
        EXPECT_EQ(dd.redMask, c.red);
        EXPECT_EQ(dd.greenMask, c.green);
        EXPECT_EQ(dd.blueMask, c.blue);
        EXPECT_EQ(dd.alphaMask, c.alpha);
        EXPECT_EQ(dd.fourCC, Named(c.id).fourCC);
    }
}

DDPixelFormat Dd(std::uint32_t flags, std::uint32_t bits, std::uint32_t r = 0, std::uint32_t g = 0,
                 std::uint32_t b = 0, std::uint32_t a = 0, std::uint32_t fourCC = 0) {
    DDPixelFormat dd;
    dd.flags = flags;
    dd.bitCount = bits;
    dd.redMask = r;
    dd.greenMask = g;
    dd.blueMask = b;
    dd.alphaMask = a;
    dd.fourCC = fourCC;
    return dd;
}

TEST(DDPixelFormats, FromDirectDraw) {
    struct Case {
        const char* what;
        DDPixelFormat dd;
        CPixelFormat expected;
    };
    const Case cases[] = {
        {"16-bit rgb is r5g6b5", Dd(0x40, 16, 0xf800, 0x7e0, 0x1f), Named(138)},
        {"an index flag drops every mask",
         Dd(0x40 | 0x10, 8, 1, 2, 3, 4),
         {8, kPixelPaletted, 0, 0, 0, 0, 0}},
        {"fourcc kept only with its flag", Dd(0x4, 0, 0, 0, 0, 0, 0x31545844), Named(177)},
        {"fourcc ignored without its flag", Dd(0x40, 16, 0xf800, 0x7e0, 0x1f, 0, 0x31545844), Named(138)},
        {"alpha-only", Dd(0x2, 8, 0, 0, 0, 0xff), {8, kPixelAlpha, 0, 0, 0, 0, 0xff}},
        {"bump du/dv", Dd(0x80000, 16), {16, kPixelBump, 0, 0, 0, 0, 0}},
        {"bump luminance", Dd(0x40000, 16), {16, kPixelBump | kPixelLuminance, 0, 0, 0, 0, 0}},
        {"stencil and depth",
         Dd(0x4000 | 0x400, 32, 0, 0xffffff00, 0xff),
         {32, kPixelDepth | kPixelStencil, 0, 0xff, 0, 0, 0xffffff00}},
        {"depth in pixels, 16 bits", Dd(0x2000, 16), {16, kPixelDepth, 0, 0, 0, 0, 0xffff}},
        // 1 shifted by 32 would be undefined; all 32 bits are depth.
        {"depth in pixels, 32 bits", Dd(0x2000, 32), {32, kPixelDepth, 0, 0, 0, 0, 0xffffffff}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromDDPixelFormat(c.dd), c.expected) << c.what;
}

} // namespace dd_pixel_format
