// The plain C group of the mode table (id 0x601): flat colour, 8-bit and 16-bit textures, linear or
// perspective, with or without a 32-bit depth buffer, the colour key, the shading intensity and the colour
// operations with the destination. One polygon and one scanline routine serve every record but record 0;
// both test the selected state for what to interpolate.
#include "engine/raster/raster_group_c.h"

#include "engine/3d/draw.h"
#include "engine/raster/group_spans.h"
#include "engine/raster/polygon_setup.h"
#include "platform/x86.h"

#include <algorithm>
#include <cmath>

namespace Velkgen {

namespace {

using GroupSpans::Blend;
using GroupSpans::GroupC;

// Supplies the records of the C group, each of which ties a state pattern to the routines that
// draw it. A filled mode starts in PlainCPolygon, which turns rasterSelectedState into edge
// attributes and a vertex preparation and hands both to DrawFanC; the scanline routine and the
// span routine named in the same record cover the rows. The flat spans write through rasterSpanRow
// and rasterSpanZRow, so those must point at the current row before a span runs. WireframePolygon
// stands apart: it takes the vertices as they are and draws lines, with no scanline or span stage.
constexpr std::uint32_t kGroupId = 0x601;

// Bias, texture scales; u and v times w for perspective, else w x 2^31 (the 1.31 depth value); the
// intensity clamped to 1 and scaled to 0-32767.
template <bool Perspective, bool Gouraudmono> void Prepare(RasterVertex& v) {
    // Sums and products are formed in double and rounded to float at each assignment. The vertex
    // is changed in place, so it may be prepared only once: x 10.0 becomes 10.5, and a second pass
    // would make it 11.0 and apply the texture scales again.
    v.x = static_cast<float>(double(v.x) + 0.5);
    v.y = static_cast<float>(double(v.y) + 0.5);
    v.u = static_cast<float>(double(v.u) * double(rasterTexScaleU));
    v.v = static_cast<float>(double(v.v) * double(rasterTexScaleV));
    if (Perspective) {
        // The coordinates must have their texture scale before this step, and w itself stays
        // unscaled. Dividing the interpolated product by the interpolated w then gives the
        // coordinate back: u 64 with w 0.5 is stored as 32, and 32 / 0.5 is 64. Scaling w here as
        // the other branch does would break that ratio.
        v.u = static_cast<float>(double(v.u) * double(v.w));
        v.v = static_cast<float>(double(v.v) * double(v.w));
    } else {
        // A w of 0.5 becomes 1073741824 (0x40000000), and 1.0 becomes 2147483648 (0x80000000),
        // which fits an unsigned 32-bit depth but not a signed one. Linear modes without depth
        // pass through here too; their scaled w goes unused as long as kEdgeW is not requested.
        v.w = static_cast<float>(double(v.w) * 2147483648.0);
    }
    if (Gouraudmono) {
        // Only the upper end is limited: 1.5 is cut to 1.0 and ends as 32767, 0.5 ends as 16383.5,
        // and a negative value stays negative.
        if (v.b > 1.0f)
            v.b = 1.0f;
        // The other three components get the same factor but no limit, so 1.5 in one of them
        // becomes 49150.5.
        v.r = static_cast<float>(double(v.r) * 32767.0);
        v.g = static_cast<float>(double(v.g) * 32767.0);
        v.b = static_cast<float>(double(v.b) * 32767.0);
        v.a = static_cast<float>(double(v.a) * 32767.0);
    }
}

// Serves the filled records of the group by working from the state instead of from template
// arguments. The mode must therefore be selected before the call. The state is read once into a
// local, and the attributes and the preparation both follow from that copy, so they cannot
// disagree within one polygon.
void PlainCPolygon() {
    const std::size_t count = RasterPolygonEntryCount();
    if (count == 0)
        return;
    const std::uint32_t state = rasterSelectedState;
    constexpr std::uint32_t kPerspective = kStateFastPerspective | kStateInterpolateW;
    // Both bits must be set. A linear mode with a depth buffer also interpolates w, so
    // kStateInterpolateW alone asks for the w edge but not for perspective; testing for either bit
    // would multiply u and v by w in such a mode and leave w without its depth scale.
    const bool perspective = (state & kPerspective) == kPerspective;
    const bool gouraudmono = (state & kStateGouraudmono) != 0;
    unsigned attributes = 0;
    if (state & kStateInterpolateW)
        attributes |= kEdgeW;
    // Without this bit the edges carry no u and v. Prepare scales the two regardless, which costs
    // a little work but does not affect a flat or depth-only polygon.
    if (state & kStateTextured)
        attributes |= kEdgeUV;
    if (gouraudmono)
        attributes |= kEdgeI;
    // One of four instantiations is chosen per polygon, so the work on each vertex needs no
    // further look at the state. The choice must match the attributes above: kEdgeI goes with the
    // variants that scale the intensity.
    const VertexPreparation prepare = perspective
                                          ? (gouraudmono ? Prepare<true, true> : Prepare<true, false>)
                                          : (gouraudmono ? Prepare<false, true> : Prepare<false, false>);
    DrawFanC(count, attributes, prepare);
}

// Fills the pixels from first up to but not including end with one colour. The positions count
// 16-bit pixels from the start of the row, not bytes. The edges are unused because nothing varies
// along the span.
void FlatSpan(std::int32_t first, std::int32_t end, const RasterEdge*, const RasterEdge*) {
    std::uint16_t* out = reinterpret_cast<std::uint16_t*>(rasterSpanRow);
    // std::fill needs first to be no greater than end; equal values write nothing. The cast keeps
    // the low 16 bits of rasterPackedColor.
    std::fill(out + first, out + end, static_cast<std::uint16_t>(rasterPackedColor));
}

// Unlike the textured spans, the flat depth spans draw only where the value is strictly nearer.
void ZFlatSpan(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    std::uint16_t* out = reinterpret_cast<std::uint16_t*>(rasterSpanRow);
    std::uint32_t* z = reinterpret_cast<std::uint32_t*>(rasterSpanZRow);
    // The left edge supplies the depth at pixel first, so the value belongs to that pixel before
    // the loop adds a step.
    std::uint32_t depth = GroupSpans::StartDepth<GroupC, false>(*left, first);
    // The step may be negative, and unsigned addition handles it by wrapping: a step of -2 becomes
    // 0xfffffffe, and 100 plus that is 98. Keeping depth unsigned also makes 0x80000000 compare as
    // larger than 0x7fffffff.
    const auto step = static_cast<std::uint32_t>(rasterZStep);
    const auto colour = static_cast<std::uint16_t>(rasterPackedColor);
    for (std::int32_t x = first; x < end; ++x, depth += step)
        if (depth > z[x]) {
            // A larger value is nearer, and an equal one leaves the pixel as it was, so of two
            // flat polygons at the same depth the first one drawn stays visible. Depth and colour
            // change together. The step sits in the loop header so that hidden pixels advance the
            // depth as well.
            z[x] = depth;
            out[x] = colour;
        }
}

// Builds one textured record. The template arguments choose the span routine, while base supplies
// the state that PlainCPolygon reads for its edges. Nothing compares the two, so they must be kept
// in step by hand: a span built for perspective with a base that lacks the perspective bits would
// get edges prepared for the linear case.
template <bool Texture8, bool Perspective, bool ZBuffer, Blend B>
constexpr RasterMode Textured(std::uint32_t base, const char* name) {
    return {kGroupId,
            base | GroupSpans::StateBits(B),
            PlainCPolygon,
            GroupScanlineC,
            GroupSpans::TexturedSpan<GroupC, Texture8, Perspective, ZBuffer, B>,
            name};
}

// Four untextured records come first, then eight blocks of twelve blends in the same order, 100
// records in all. The base follows from the block: 0x8 is common to the textured ones, 8-bit
// textures add 0x8000, and depth adds 0x106, as in 0x8008 and 0x810e. Perspective turns these into
// 0x20800a and 0x20810e. The wireframe record has null scanline and span entries because its
// polygon routine does the whole job.
const RasterMode kModes[] = {
    {kGroupId, kStateWireframe, WireframePolygon, nullptr, nullptr, "wireframe"},
    {kGroupId, 0x806, PlainCPolygon, GroupScanlineC, GroupSpans::DepthOnlySpan<GroupC>, "Zi32b15C"},
    {kGroupId, 0x107, PlainCPolygon, GroupScanlineC, ZFlatSpan, "Zi32FlatC"},
    {kGroupId, 0x1, PlainCPolygon, GroupScanlineC, FlatSpan, "FlatC"},
    Textured<true, false, false, Blend::Plain>(0x8008, "Texture8Linear1516C"),
    Textured<true, false, false, Blend::Opacity>(0x8008, "Texture8LinearOpacity1516C"),
    Textured<true, false, false, Blend::Gouraudmono>(0x8008, "Texture8LinearGouraudmono1516C"),
    Textured<true, false, false, Blend::OpacityGouraudmono>(0x8008, "Texture8LinearOpacityGouraudmono1516C"),
    Textured<true, false, false, Blend::Add>(0x8008, "Texture8LinearAddTransparency1516C"),
    Textured<true, false, false, Blend::SrcSubDest>(0x8008, "Texture8LinearSrcSubDestTransparency1516C"),
    Textured<true, false, false, Blend::DestSubSrc>(0x8008, "Texture8LinearDestSubSrcTransparency1516C"),
    Textured<true, false, false, Blend::AddVar>(0x8008, "Texture8LinearAddVarTransparency1516C"),
    Textured<true, false, false, Blend::SrcSubDestVar>(0x8008,
                                                       "Texture8LinearSrcSubDestVarTransparency1516C"),
    Textured<true, false, false, Blend::DestSubSrcVar>(0x8008,
                                                       "Texture8LinearDestSubSrcVarTransparency1516C"),
    Textured<true, false, false, Blend::VarGouraudmono>(0x8008,
                                                        "Texture8LinearVarTransparencyGouraudmono1516C"),
    Textured<true, false, false, Blend::VarOpacityGouraudmono>(
        0x8008, "Texture8LinearVarTransparencyOpacityGouraudmono1516C"),
    Textured<true, true, false, Blend::Plain>(0x20800a, "Texture8FastPerspective1516C"),
    Textured<true, true, false, Blend::Opacity>(0x20800a, "Texture8FastPerspectiveOpacity1516C"),
    Textured<true, true, false, Blend::Gouraudmono>(0x20800a, "Texture8FastPerspectiveGouraudmono1516C"),
    Textured<true, true, false, Blend::OpacityGouraudmono>(0x20800a,
                                                           "Texture8FastPerspectiveOpacityGouraudmono1516C"),
    Textured<true, true, false, Blend::Add>(0x20800a, "Texture8FastPerspectiveAddTransparency1516C"),
    Textured<true, true, false, Blend::SrcSubDest>(0x20800a,
                                                   "Texture8FastPerspectiveSrcSubDestTransparency1516C"),
    Textured<true, true, false, Blend::DestSubSrc>(0x20800a,
                                                   "Texture8FastPerspectiveDestSubSrcTransparency1516C"),
    Textured<true, true, false, Blend::AddVar>(0x20800a, "Texture8FastPerspectiveAddVarTransparency1516C"),
    Textured<true, true, false, Blend::SrcSubDestVar>(
        0x20800a, "Texture8FastPerspectiveSrcSubDestVarTransparency1516C"),
    Textured<true, true, false, Blend::DestSubSrcVar>(
        0x20800a, "Texture8FastPerspectiveDestSubSrcVarTransparency1516C"),
    Textured<true, true, false, Blend::VarGouraudmono>(
        0x20800a, "Texture8FastPerspectiveVarTransparencyGouraudmono1516C"),
    Textured<true, true, false, Blend::VarOpacityGouraudmono>(
        0x20800a, "Texture8FastPerspectiveVarTransparencyOpacityGouraudmono1516C"),
    Textured<true, false, true, Blend::Plain>(0x810e, "Zi32Texture8Linear1516C"),
    Textured<true, false, true, Blend::Opacity>(0x810e, "Zi32Texture8LinearOpacity1516C"),
    Textured<true, false, true, Blend::Gouraudmono>(0x810e, "Zi32Texture8LinearGouraudmono1516C"),
    Textured<true, false, true, Blend::OpacityGouraudmono>(0x810e,
                                                           "Zi32Texture8LinearOpacityGouraudmono1516C"),
    Textured<true, false, true, Blend::Add>(0x810e, "Zi32Texture8LinearAddTransparency1516C"),
    Textured<true, false, true, Blend::SrcSubDest>(0x810e, "Zi32Texture8LinearSrcSubDestTransparency1516C"),
    Textured<true, false, true, Blend::DestSubSrc>(0x810e, "Zi32Texture8LinearDestSubSrcTransparency1516C"),
    Textured<true, false, true, Blend::AddVar>(0x810e, "Zi32Texture8LinearAddVarTransparency1516C"),
    Textured<true, false, true, Blend::SrcSubDestVar>(0x810e,
                                                      "Zi32Texture8LinearSrcSubDestVarTransparency1516C"),
    Textured<true, false, true, Blend::DestSubSrcVar>(0x810e,
                                                      "Zi32Texture8LinearDestSubSrcVarTransparency1516C"),
    Textured<true, false, true, Blend::VarGouraudmono>(0x810e,
                                                       "Zi32Texture8LinearVarTransparencyGouraudmono1516C"),
    Textured<true, false, true, Blend::VarOpacityGouraudmono>(
        0x810e, "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516C"),
    Textured<true, true, true, Blend::Plain>(0x20810e, "Zi32Texture8FastPerspective1516C"),
    Textured<true, true, true, Blend::Opacity>(0x20810e, "Zi32Texture8FastPerspectiveOpacity1516C"),
    Textured<true, true, true, Blend::Gouraudmono>(0x20810e, "Zi32Texture8FastPerspectiveGouraudmono1516C"),
    Textured<true, true, true, Blend::OpacityGouraudmono>(
        0x20810e, "Zi32Texture8FastPerspectiveOpacityGouraudmono1516C"),
    Textured<true, true, true, Blend::Add>(0x20810e, "Zi32Texture8FastPerspectiveAddTransparency1516C"),
    Textured<true, true, true, Blend::SrcSubDest>(0x20810e,
                                                  "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516C"),
    Textured<true, true, true, Blend::DestSubSrc>(0x20810e,
                                                  "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516C"),
    Textured<true, true, true, Blend::AddVar>(0x20810e, "Zi32Texture8FastPerspectiveAddVarTransparency1516C"),
    Textured<true, true, true, Blend::SrcSubDestVar>(
        0x20810e, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516C"),
    Textured<true, true, true, Blend::DestSubSrcVar>(
        0x20810e, "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516C"),
    Textured<true, true, true, Blend::VarGouraudmono>(0x20810e,
                                                      "Zi32Texture8FastPerspectiveVarTransparency1516C"),
    Textured<true, true, true, Blend::VarOpacityGouraudmono>(
        0x20810e, "Zi32Texture8FastPerspectiveVarTransparencyOpacity1516C"),
    Textured<false, false, false, Blend::Plain>(0x8, "Texture1516Linear1516C"),
    Textured<false, false, false, Blend::Opacity>(0x8, "Texture1516LinearOpacity1516C"),
    Textured<false, false, false, Blend::Gouraudmono>(0x8, "Texture1516LinearGouraudmono1516C"),
    Textured<false, false, false, Blend::OpacityGouraudmono>(0x8, "Texture1516LinearOpacityGouraudmono1516C"),
    Textured<false, false, false, Blend::Add>(0x8, "Texture1516LinearAddTransparency1516C"),
    Textured<false, false, false, Blend::SrcSubDest>(0x8, "Texture1516LinearSrcSubDestTransparency1516C"),
    Textured<false, false, false, Blend::DestSubSrc>(0x8, "Texture1516LinearDestSubSrcTransparency1516C"),
    Textured<false, false, false, Blend::AddVar>(0x8, "Texture1516LinearAddVarTransparencyGouraudmono1516C"),
    Textured<false, false, false, Blend::SrcSubDestVar>(
        0x8, "Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C"),
    Textured<false, false, false, Blend::DestSubSrcVar>(
        0x8, "Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C"),
    Textured<false, false, false, Blend::VarGouraudmono>(0x8,
                                                         "Texture1516LinearVarTransparencyGouraudmono1516C"),
    Textured<false, false, false, Blend::VarOpacityGouraudmono>(
        0x8, "Texture1516LinearVarTransparencyOpacityGouraudmono1516C"),
    Textured<false, true, false, Blend::Plain>(0x20000a, "Texture1516FastPerspective1516C"),
    Textured<false, true, false, Blend::Opacity>(0x20000a, "Texture1516FastPerspectiveOpacity1516C"),
    Textured<false, true, false, Blend::Gouraudmono>(0x20000a, "Texture1516FastPerspectiveGouraudmono1516C"),
    Textured<false, true, false, Blend::OpacityGouraudmono>(
        0x20000a, "Texture1516FastPerspectiveOpacityGouraudmono1516C"),
    Textured<false, true, false, Blend::Add>(0x20000a, "Texture1516FastPerspectiveAddTransparency1516C"),
    Textured<false, true, false, Blend::SrcSubDest>(0x20000a,
                                                    "Texture1516FastPerspectiveSrcSubDestTransparency1516C"),
    Textured<false, true, false, Blend::DestSubSrc>(0x20000a,
                                                    "Texture1516FastPerspectiveDestSubSrcTransparency1516C"),
    Textured<false, true, false, Blend::AddVar>(
        0x20000a, "Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C"),
    Textured<false, true, false, Blend::SrcSubDestVar>(
        0x20000a, "Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C"),
    Textured<false, true, false, Blend::DestSubSrcVar>(
        0x20000a, "Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C"),
    Textured<false, true, false, Blend::VarGouraudmono>(
        0x20000a, "Texture1516FastPerspectiveVarTransparencyGouraudmono1516C"),
    Textured<false, true, false, Blend::VarOpacityGouraudmono>(
        0x20000a, "Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C"),
    Textured<false, false, true, Blend::Plain>(0x10e, "Zi32Texture1516Linear1516C"),
    Textured<false, false, true, Blend::Opacity>(0x10e, "Zi32Texture1516LinearOpacity1516C"),
    Textured<false, false, true, Blend::Gouraudmono>(0x10e, "Zi32Texture1516LinearGouraudmono1516C"),
    Textured<false, false, true, Blend::OpacityGouraudmono>(0x10e,
                                                            "Zi32Texture1516LinearOpacityGouraudmono1516C"),
    Textured<false, false, true, Blend::Add>(0x10e, "Zi32Texture1516LinearAddTransparency1516C"),
    Textured<false, false, true, Blend::SrcSubDest>(0x10e,
                                                    "Zi32Texture1516LinearSrcSubDestTransparency1516C"),
    Textured<false, false, true, Blend::DestSubSrc>(0x10e,
                                                    "Zi32Texture1516LinearDestSubSrcTransparency1516C"),
    Textured<false, false, true, Blend::AddVar>(0x10e,
                                                "Zi32Texture1516LinearAddVarTransparencyGouraudmono1516C"),
    Textured<false, false, true, Blend::SrcSubDestVar>(
        0x10e, "Zi32Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C"),
    Textured<false, false, true, Blend::DestSubSrcVar>(
        0x10e, "Zi32Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C"),
    Textured<false, false, true, Blend::VarGouraudmono>(
        0x10e, "Zi32Texture1516LinearVarTransparencyGouraudmono1516C"),
    Textured<false, false, true, Blend::VarOpacityGouraudmono>(
        0x10e, "Zi32Texture1516LinearVarTransparencyOpacityGouraudmono1516C"),
    Textured<false, true, true, Blend::Plain>(0x20010e, "Zi32Texture1516FastPerspective1516C"),
    Textured<false, true, true, Blend::Opacity>(0x20010e, "Zi32Texture1516FastPerspectiveOpacity1516C"),
    Textured<false, true, true, Blend::Gouraudmono>(0x20010e,
                                                    "Zi32Texture1516FastPerspectiveGouraudmono1516C"),
    Textured<false, true, true, Blend::OpacityGouraudmono>(
        0x20010e, "Zi32Texture1516FastPerspectiveOpacityGouraudmono1516C"),
    Textured<false, true, true, Blend::Add>(0x20010e, "Zi32Texture1516FastPerspectiveAddTransparency1516C"),
    Textured<false, true, true, Blend::SrcSubDest>(
        0x20010e, "Zi32Texture1516FastPerspectiveSrcSubDestTransparency1516C"),
    Textured<false, true, true, Blend::DestSubSrc>(
        0x20010e, "Zi32Texture1516FastPerspectiveDestSubSrcTransparency1516C"),
    Textured<false, true, true, Blend::AddVar>(
        0x20010e, "Zi32Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C"),
    Textured<false, true, true, Blend::SrcSubDestVar>(
        0x20010e, "Zi32Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C"),
    Textured<false, true, true, Blend::DestSubSrcVar>(
        0x20010e, "Zi32Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C"),
    Textured<false, true, true, Blend::VarGouraudmono>(
        0x20010e, "Zi32Texture1516FastPerspectiveVarTransparencyGouraudmono1516C"),
    Textured<false, true, true, Blend::VarOpacityGouraudmono>(
        0x20010e, "Zi32Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C"),
};

// Drops the fraction and adds no half-pixel bias, unlike Prepare: x 10.9 becomes 10.
ScreenPoint Corner(const RasterVertex& v) {
    return {x86::TruncToInt32(v.x), x86::TruncToInt32(v.y)};
}

} // namespace

// The span refers to a static array, so it stays valid for the life of the program and the caller
// owns nothing.
std::span<const RasterMode> PlainCModes() {
    return kModes;
}

void WireframePolygon() {
    // This is the plain vertex count, not the entry count that the filled modes use. Fewer than
    // three vertices form no triangle, and without a target surface there is nothing to draw on.
    const std::size_t count = RasterVertexCount();
    if (rasterTargetSurface == nullptr || count < 3)
        return;
    ClipRect clip;
    clip.top = rasterClipTop;
    // The raster bounds end one past the last row and column, while the clip rectangle takes the
    // last ones themselves: an end of 480 becomes 479.
    clip.bottom = x86::Add32(rasterClipBottomEnd, -1);
    clip.right = x86::Add32(rasterClipRightEnd, -1);
    clip.left = rasterClipLeft;
    constexpr std::uint32_t kAllBits = 0xffffffff;
    const ScreenPoint first = Corner(rasterVertices[0]);
    // Triangle i joins vertex 0 with vertices i - 1 and i. Four vertices give the triangles 0-1-2
    // and 0-2-3, so six lines are drawn and the shared diagonal 0-2 is drawn twice, which changes
    // nothing because the colour is constant.
    for (std::size_t i = 2; i < count; ++i) {
        const ScreenPoint previous = Corner(rasterVertices[i - 1]), current = Corner(rasterVertices[i]);
        DrawLine(*rasterTargetSurface, previous, first, clip, kAllBits);
        DrawLine(*rasterTargetSurface, current, previous, clip, kAllBits);
        DrawLine(*rasterTargetSurface, first, current, clip, kAllBits);
    }
}

} // namespace Velkgen
