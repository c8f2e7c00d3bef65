// The K6-3D group of the mode table (id 0x610): the textured modes of the plain C group plus Add with
// Gouraudmono, each Linear record directly followed by its FastPerspective sibling. Nine polygon and
// scanline pairs, each fixed to its attributes; the spans work two pixels a step, shade every texel with 32
// levels and saturate the intensity at 32767. The processor's packed single-precision arithmetic is
// single precision here, its conversions saturate, and its reciprocal estimates are exact divisions.
// Flat colours and the wireframe are served by the C group.
#include "engine/raster/raster_group_k63d.h"

#include "engine/raster/group_spans.h"
#include "engine/raster/polygon_setup.h"

#include <algorithm>
#include <cmath>

namespace Velkgen {

namespace {

using GroupSpans::Blend;
using GroupSpans::GroupK63D;

// Supplies the K6-3D group's records, in which each routine is a template instance fixed at
// compile time, so nothing here reads the selected state. K63DMode takes a texture format, a
// perspective flag, a depth flag and a blend, and derives from them the state bits, the polygon
// routine, the scanline routine and the span routine of one record. When a polygon is drawn,
// Polygon passes its entry count, its edge attributes and a matching Prepare instance to
// DrawFanK63D. The attributes come from AttributesK63D for the polygon and the scanline alike,
// which keeps the two stages in agreement about what the edges hold.
constexpr std::uint32_t kK63DId = 0x610;

// Readies one vertex in place, so it must run once per vertex; a second pass would add the
// half-pixel bias and the scales again. It differs from the C group's preparation in three ways:
// the sums stay in single precision, w is scaled only on request, and of the colour components
// only b is touched. Results may therefore differ from the C group in the last bits, and r, g and
// a must not be expected in the 0-32767 scale here.
template <bool Perspective, bool ScaleW, bool Intensity> void Prepare(RasterVertex& v) {
    v.x += 0.5f;
    v.y += 0.5f;
    // The texture scale comes first, so that the perspective branch below multiplies coordinates
    // that are already in their final units. With a scale of 256, u 0.25 becomes 64.
    v.u *= rasterTexScaleU;
    v.v *= rasterTexScaleV;
    // With perspective, u and v are stored as products with w, and w keeps its own scale.
    // Interpolating both and dividing recovers the coordinate: u 64 at w 0.25 is stored as 16, and
    // 16 / 0.25 is 64 again. This is why Polygon never requests Perspective and ScaleW together; a
    // w that had been multiplied by 2^31 would make the quotient too small by that factor.
    if (Perspective) {
        v.u *= v.w;
        v.v *= v.w;
    }
    // 31 added to the exponent: w becomes the 1.31 depth value.
    if (ScaleW)
        v.w = std::ldexp(v.w, 31);
    // The limit is applied before the scale, so an intensity of 1.5 ends as 32767 and 0.25 ends as
    // 8191.75. Only the upper end is limited, and a negative intensity stays negative. Without
    // Intensity, b is left as it came, which is harmless because the matching attributes then omit
    // kEdgeI.
    if (Intensity)
        v.b = std::min(v.b, 1.0f) * 32767.0f;
}

// Translates the four mode flags into the set of values the edges must carry. It is constexpr
// because the result is also used as a template argument of GroupScanlineK63D, where a value
// computed at run time would not compile. Polygon calls it with the same flags, so a change to the
// rule here reaches both stages at once; a rule written out separately in either place could leave
// a scanline reading an edge value that was never set up.
constexpr unsigned AttributesK63D(bool textured, bool perspective, bool depth, bool intensity) {
    // Depth and perspective both need w, so either one is enough: a linear textured mode with
    // depth gets kEdgeW and kEdgeUV, while the same mode without depth gets kEdgeUV alone. The
    // depth-only record gets just kEdgeW.
    return (depth || perspective ? kEdgeW : 0u) | (textured ? kEdgeUV : 0u) | (intensity ? kEdgeI : 0u);
}

// One instance exists for each combination of flags that the table uses. The flags replace the
// state tests that PlainCPolygon makes for each polygon, so a record must name the instance that
// fits its own state bits; nothing checks this at run time.
template <bool Textured, bool Perspective, bool Depth, bool Intensity> void Polygon() {
    // A count of zero ends the call before the fan is started, and otherwise the same count is
    // passed on unchanged.
    const std::size_t count = RasterPolygonEntryCount();
    if (count == 0)
        return;
    // The second argument of Prepare limits the 2^31 scale to linear modes with depth. Perspective
    // modes need the plain w to divide by, even when they also use depth, and linear modes without
    // depth do not carry w at all. For example, Polygon<true, true, true, false> uses
    // Prepare<true, false, false>, while Polygon<true, false, true, false> uses Prepare<false,
    // true, false>.
    DrawFanK63D(count, AttributesK63D(Textured, Perspective, Depth, Intensity), Prepare < Perspective,
                Depth && !Perspective, Intensity >);
}

// Builds one textured record from the same flags throughout, so the polygon, scanline and span
// routines fit each other by construction. The base is the exception: it is passed in by hand and
// must agree with Texture8 and ZBuffer. In the table 0x8 stands with neither, 0x8000 is added for
// 8-bit textures and 0x106 for depth, which gives 0x8008, 0x10e and 0x810e.
template <bool Texture8, bool Perspective, bool ZBuffer, Blend B>
constexpr RasterMode K63DMode(std::uint32_t base, const char* name) {
    // Whether intensity is interpolated depends on the blend alone, so the table has no separate
    // flag for it. A new blend that uses the intensity must be reported by Shaded, or its edges
    // would be set up without kEdgeI and b would remain unscaled.
    constexpr bool kIntensity = GroupSpans::Shaded(B);
    // The perspective bits are added here, so a linear record and its sibling are written with the
    // same base. The C group's table instead spells them out in the base, as in 0x20810e; a base
    // copied from there would carry bits that this function is meant to add.
    return {kK63DId,
            base | GroupSpans::StateBits(B) | (Perspective ? kPerspectiveSiblingBits : 0u),
            Polygon<true, Perspective, ZBuffer, kIntensity>,
            GroupScanlineK63D<AttributesK63D(true, Perspective, ZBuffer, kIntensity), Perspective>,
            GroupSpans::TexturedSpan<GroupK63D, Texture8, Perspective, ZBuffer, B>,
            name};
}

// One depth-only record is followed by four blocks of 26, which makes 105 records: 8-bit textures
// with depth, 8-bit without, 16-bit with depth, 16-bit without. Each block holds thirteen blends
// as linear and perspective pairs. The blocks with depth begin with Gouraudmono and those without
// begin with AddVar, so a position in one block does not name the same blend in the next, nor in
// the C group's table. The template arguments, not the name strings, decide what a record draws.
// The first record is written out because K63DMode always asks for texture coordinates.
const RasterMode kK63DModes[] = {
    {kK63DId, 0x806, Polygon<false, false, true, false>,
     GroupScanlineK63D<AttributesK63D(false, false, true, false), false>,
     GroupSpans::DepthOnlySpan<GroupK63D>, "Zi32b15AsmMMX3"},
    K63DMode<true, false, true, Blend::Gouraudmono>(0x810e, "Zi32Texture8LinearGouraudmono1516K63D"),
    K63DMode<true, true, true, Blend::Gouraudmono>(0x810e, "Zi32Texture8FastPerspectiveGouraudmono1516K63D"),
    K63DMode<true, false, true, Blend::OpacityGouraudmono>(0x810e,
                                                           "Zi32Texture8LinearOpacityGouraudmono1516K63D"),
    K63DMode<true, true, true, Blend::OpacityGouraudmono>(
        0x810e, "Zi32Texture8FastPerspectiveOpacityGouraudmono1516K63D"),
    K63DMode<true, false, true, Blend::Add>(0x810e, "Zi32Texture8LinearAddTransparency1516K63D"),
    K63DMode<true, true, true, Blend::Add>(0x810e, "Zi32Texture8FastPerspectiveAddTransparency1516K63D"),
    K63DMode<true, false, true, Blend::VarGouraudmono>(
        0x810e, "Zi32Texture8LinearVarTransparencyGouraudmono1516K63D"),
    K63DMode<true, true, true, Blend::VarGouraudmono>(
        0x810e, "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516K63D"),
    K63DMode<true, false, true, Blend::VarOpacityGouraudmono>(
        0x810e, "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516K63D"),
    K63DMode<true, true, true, Blend::VarOpacityGouraudmono>(
        0x810e, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156K6"),
    K63DMode<true, false, true, Blend::Plain>(0x810e, "Zi32Texture8Linear1516K63D"),
    K63DMode<true, true, true, Blend::Plain>(0x810e, "Zi32Texture8FastPerspective1516K63D"),
    K63DMode<true, false, true, Blend::Opacity>(0x810e, "Zi32Texture8LinearOpacity1516K63D"),
    K63DMode<true, true, true, Blend::Opacity>(0x810e, "Zi32Texture8FastPerspectiveOpacity1516K63D"),
    K63DMode<true, false, true, Blend::AddGouraudmono>(
        0x810e, "Zi32Texture8LinearAddTransparencyGouraudmono1516K63D"),
    K63DMode<true, true, true, Blend::AddGouraudmono>(
        0x810e, "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516K63D"),
    K63DMode<true, false, true, Blend::SrcSubDest>(0x810e,
                                                   "Zi32Texture8LinearSrcSubDestTransparency1516K63D"),
    K63DMode<true, true, true, Blend::SrcSubDest>(
        0x810e, "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516K63D"),
    K63DMode<true, false, true, Blend::DestSubSrc>(0x810e,
                                                   "Zi32Texture8LinearDestSubSrcTransparency1516K63D"),
    K63DMode<true, true, true, Blend::DestSubSrc>(
        0x810e, "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516K63D"),
    K63DMode<true, false, true, Blend::AddVar>(0x810e, "Zi32Texture8LinearAddVarTransparency1516K63D"),
    K63DMode<true, true, true, Blend::AddVar>(0x810e,
                                              "Zi32Texture8FastPerspectiveAddVarTransparency1516K63D"),
    K63DMode<true, false, true, Blend::SrcSubDestVar>(0x810e,
                                                      "Zi32Texture8LinearSrcSubDestVarTransparency1516K63D"),
    K63DMode<true, true, true, Blend::SrcSubDestVar>(
        0x810e, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II"),
    K63DMode<true, false, true, Blend::DestSubSrcVar>(0x810e,
                                                      "Zi32Texture8LinearDestSubSrcVarTransparency1516K63D"),
    K63DMode<true, true, true, Blend::DestSubSrcVar>(
        0x810e, "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516II"),
    K63DMode<true, false, false, Blend::AddVar>(0x8008, "Texture8LinearAddVarTransparency1516K63D"),
    K63DMode<true, true, false, Blend::AddVar>(0x8008, "Texture8FastPerspectiveAddVarTransparency1516K63D"),
    K63DMode<true, false, false, Blend::SrcSubDestVar>(0x8008,
                                                       "Texture8LinearSrcSubDestVarTransparency1516K63D"),
    K63DMode<true, true, false, Blend::SrcSubDestVar>(
        0x8008, "Texture8FastPerspectiveSrcSubDestVarTransparency1516K63D"),
    K63DMode<true, false, false, Blend::DestSubSrcVar>(0x8008,
                                                       "Texture8LinearDestSubSrcVarTransparency1516K63D"),
    K63DMode<true, true, false, Blend::DestSubSrcVar>(
        0x8008, "Texture8FastPerspectiveDestSubSrcVarTransparency1516K63D"),
    K63DMode<true, false, false, Blend::Gouraudmono>(0x8008, "Texture8LinearGouraudmono1516K63D"),
    K63DMode<true, true, false, Blend::Gouraudmono>(0x8008, "Texture8FastPerspectiveGouraudmono1516K63D"),
    K63DMode<true, false, false, Blend::OpacityGouraudmono>(0x8008,
                                                            "Texture8LinearGouraudmonoOpacity1516K63D"),
    K63DMode<true, true, false, Blend::OpacityGouraudmono>(
        0x8008, "Texture8FastPerspectiveOpacityGouraudmono1516K63D"),
    K63DMode<true, false, false, Blend::Add>(0x8008, "Texture8LinearAddTransparency1516K63D"),
    K63DMode<true, true, false, Blend::Add>(0x8008, "Texture8FastPerspectiveAddTransparency1516K63D"),
    K63DMode<true, false, false, Blend::VarGouraudmono>(0x8008,
                                                        "Texture8LinearVarTransparencyGouraudmono1516K63D"),
    K63DMode<true, true, false, Blend::VarGouraudmono>(
        0x8008, "Texture8FastPerspectiveVarTransparencyGouraudmono1516K63D"),
    K63DMode<true, false, false, Blend::VarOpacityGouraudmono>(
        0x8008, "Texture8LinearVarTransparencyOpacityGouraudmono1516K63D"),
    K63DMode<true, true, false, Blend::VarOpacityGouraudmono>(
        0x8008, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5K63D"),
    K63DMode<true, false, false, Blend::Plain>(0x8008, "Texture8Linear1516K63D"),
    K63DMode<true, true, false, Blend::Plain>(0x8008, "Texture8FastPerspective1516K63D"),
    K63DMode<true, false, false, Blend::Opacity>(0x8008, "Texture8LinearOpacity1516K63D"),
    K63DMode<true, true, false, Blend::Opacity>(0x8008, "Texture8FastPerspectiveOpacity1516K63D"),
    K63DMode<true, false, false, Blend::AddGouraudmono>(0x8008,
                                                        "Texture8LinearAddTransparencyGouraudmono1516K63D"),
    K63DMode<true, true, false, Blend::AddGouraudmono>(
        0x8008, "Texture8FastPerspectiveAddTransparencyGouraudmono1516K63D"),
    K63DMode<true, false, false, Blend::SrcSubDest>(0x8008, "Texture8LinearSrcSubDestTransparency1516K63D"),
    K63DMode<true, true, false, Blend::SrcSubDest>(0x8008,
                                                   "Texture8FastPerspectiveSrcSubDestTransparency1516K63D"),
    K63DMode<true, false, false, Blend::DestSubSrc>(0x8008, "Texture8LinearDestSubSrcTransparency1516K63D"),
    K63DMode<true, true, false, Blend::DestSubSrc>(0x8008,
                                                   "Texture8FastPerspectiveDestSubSrcTransparency1516K63D"),
    K63DMode<false, false, true, Blend::Gouraudmono>(0x10e, "Zi32Texture16LinearGouraudmono1516K63D"),
    K63DMode<false, true, true, Blend::Gouraudmono>(0x10e, "Zi32Texture16FastPerspectiveGouraudmono1516K63D"),
    K63DMode<false, false, true, Blend::OpacityGouraudmono>(0x10e,
                                                            "Zi32Texture16LinearOpacityGouraudmono1516K63D"),
    K63DMode<false, true, true, Blend::OpacityGouraudmono>(
        0x10e, "Zi32Texture16FastPerspectiveOpacityGouraudmono1516K63D"),
    K63DMode<false, false, true, Blend::Add>(0x10e, "Zi32Texture16LinearAddTransparency1516K63D"),
    K63DMode<false, true, true, Blend::Add>(0x10e, "Zi32Texture16FastPerspectiveAddTransparency1516K63D"),
    K63DMode<false, false, true, Blend::VarGouraudmono>(
        0x10e, "Zi32Texture16LinearVarTransparencyGouraudmono1516K63D"),
    K63DMode<false, true, true, Blend::VarGouraudmono>(
        0x10e, "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516K63D"),
    K63DMode<false, false, true, Blend::VarOpacityGouraudmono>(
        0x10e, "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516II"),
    K63DMode<false, true, true, Blend::VarOpacityGouraudmono>(
        0x10e, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156K6"),
    K63DMode<false, false, true, Blend::Plain>(0x10e, "Zi32Texture16Linear1516K63D"),
    K63DMode<false, true, true, Blend::Plain>(0x10e, "Zi32Texture16FastPerspective1516K63D"),
    K63DMode<false, false, true, Blend::Opacity>(0x10e, "Zi32Texture16LinearOpacity1516K63D"),
    K63DMode<false, true, true, Blend::Opacity>(0x10e, "Zi32Texture16FastPerspectiveOpacity1516K63D"),
    K63DMode<false, false, true, Blend::AddGouraudmono>(
        0x10e, "Zi32Texture16LinearAddTransparencyGouraudmono1516K63D"),
    K63DMode<false, true, true, Blend::AddGouraudmono>(
        0x10e, "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II"),
    K63DMode<false, false, true, Blend::SrcSubDest>(0x10e,
                                                    "Zi32Texture16LinearSrcSubDestTransparency1516K63D"),
    K63DMode<false, true, true, Blend::SrcSubDest>(
        0x10e, "Zi32Texture16FastPerspectiveSrcSubDestTransparency1516K63D"),
    K63DMode<false, false, true, Blend::DestSubSrc>(0x10e,
                                                    "Zi32Texture16LinearDestSubSrcTransparency1516K63D"),
    K63DMode<false, true, true, Blend::DestSubSrc>(
        0x10e, "Zi32Texture16FastPerspectiveDestSubSrcTransparency1516K63D"),
    K63DMode<false, false, true, Blend::AddVar>(0x10e, "Zi32Texture16LinearAddVarTransparency1516K63D"),
    K63DMode<false, true, true, Blend::AddVar>(0x10e,
                                               "Zi32Texture16FastPerspectiveAddVarTransparency1516K63D"),
    K63DMode<false, false, true, Blend::SrcSubDestVar>(
        0x10e, "Zi32Texture16LinearSrcSubDestVarTransparency1516K63D"),
    K63DMode<false, true, true, Blend::SrcSubDestVar>(
        0x10e, "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516K6"),
    K63DMode<false, false, true, Blend::DestSubSrcVar>(
        0x10e, "Zi32Texture16LinearDestSubSrcVarTransparency1516K63D"),
    K63DMode<false, true, true, Blend::DestSubSrcVar>(
        0x10e, "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516K6"),
    K63DMode<false, false, false, Blend::AddVar>(0x8, "Texture16LinearAddVarTransparency1516K63D"),
    K63DMode<false, true, false, Blend::AddVar>(0x8, "Texture16FastPerspectiveAddVarTransparency1516K63D"),
    K63DMode<false, false, false, Blend::SrcSubDestVar>(0x8,
                                                        "Texture16LinearSrcSubDestVarTransparency1516K63D"),
    K63DMode<false, true, false, Blend::SrcSubDestVar>(
        0x8, "Texture16FastPerspectiveSrcSubDestVarTransparency1516K63D"),
    K63DMode<false, false, false, Blend::DestSubSrcVar>(0x8,
                                                        "Texture16LinearDestSubSrcVarTransparency1516K63D"),
    K63DMode<false, true, false, Blend::DestSubSrcVar>(
        0x8, "Texture16FastPerspectiveDestSubSrcVarTransparency1516K63D"),
    K63DMode<false, false, false, Blend::Gouraudmono>(0x8, "Texture16LinearGouraudmono1516K63D"),
    K63DMode<false, true, false, Blend::Gouraudmono>(0x8, "Texture16FastPerspectiveGouraudmono1516K63D"),
    K63DMode<false, false, false, Blend::OpacityGouraudmono>(0x8,
                                                             "Texture16LinearGouraudmonoOpacity1516K63D"),
    K63DMode<false, true, false, Blend::OpacityGouraudmono>(
        0x8, "Texture16FastPerspectiveOpacityGouraudmono1516K63D"),
    K63DMode<false, false, false, Blend::Add>(0x8, "Texture16LinearAddTransparency1516K63D"),
    K63DMode<false, true, false, Blend::Add>(0x8, "Texture16FastPerspectiveAddTransparency1516K63D"),
    K63DMode<false, false, false, Blend::VarGouraudmono>(0x8,
                                                         "Texture16LinearVarTransparencyGouraudmono1516K63D"),
    K63DMode<false, true, false, Blend::VarGouraudmono>(
        0x8, "Texture16FastPerspectiveVarTransparencyGouraudmono1516K63D"),
    K63DMode<false, false, false, Blend::VarOpacityGouraudmono>(
        0x8, "Texture16LinearVarTransparencyOpacityGouraudmono1516K63D"),
    K63DMode<false, true, false, Blend::VarOpacityGouraudmono>(
        0x8, "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5K63D"),
    K63DMode<false, false, false, Blend::Plain>(0x8, "Texture16Linear1516K63D"),
    K63DMode<false, true, false, Blend::Plain>(0x8, "Texture16FastPerspective1516K63D"),
    K63DMode<false, false, false, Blend::Opacity>(0x8, "Texture16LinearOpacity1516K63D"),
    K63DMode<false, true, false, Blend::Opacity>(0x8, "Texture16FastPerspectiveOpacity1516K63D"),
    K63DMode<false, false, false, Blend::AddGouraudmono>(0x8,
                                                         "Texture16LinearAddTransparencyGouraudmono1516K63D"),
    K63DMode<false, true, false, Blend::AddGouraudmono>(
        0x8, "Texture16FastPerspectiveAddTransparencyGouraudmono1516K63D"),
    K63DMode<false, false, false, Blend::SrcSubDest>(0x8, "Texture16LinearSrcSubDestTransparency1516K63D"),
    K63DMode<false, true, false, Blend::SrcSubDest>(0x8,
                                                    "Texture16FastPerspectiveSrcSubDestTransparency1516K63D"),
    K63DMode<false, false, false, Blend::DestSubSrc>(0x8, "Texture16LinearDestSubSrcTransparency1516K63D"),
    K63DMode<false, true, false, Blend::DestSubSrc>(0x8,
                                                    "Texture16FastPerspectiveDestSubSrcTransparency1516K63D"),
};

} // namespace

// Returns a view of the static table in its written order, with the depth-only record at index 0.
// The storage lasts as long as the program, so the caller may keep the span and has nothing to
// release.
std::span<const RasterMode> K63DModes() {
    return kK63DModes;
}

} // namespace Velkgen
