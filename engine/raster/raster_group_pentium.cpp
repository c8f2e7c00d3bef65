// The Pentium MMX and Pentium II groups' rows and their nine polygon and scanline pairs. The polygon
// routines prepare the vertices in double precision rounded toward zero and draw the fan with their
// group's set-up; the scanline routines are fixed to their pair's attributes.
#include "engine/raster/raster_group_pentium.h"

#include "engine/raster/pentium_spans.h"
#include "engine/raster/polygon_setup.h"
#include "engine/raster/scanline_forms.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace Velkgen {

namespace {

// The low byte is the processor bit that the buckets are keyed by, and the 0x600 part holds
// kIndexTarget555 and kIndexTarget565. A search needs each bit of its index in the id, so 0x204
// and 0x404 both fit 0x604, while 0x1004, a 32-bit target, does not.
constexpr std::uint32_t kMMXId = 0x604;
constexpr std::uint32_t kPentiumIIId = 0x608;

// Bias; texture positions scaled (and times w in perspective); w x 2^31 by 31 added to its exponent field;
// the intensity clamped to 1 and scaled to 32767. Runs inside the set-up's rounding toward zero.
template <bool Textured, bool Perspective, bool ScaleW, bool Intensity> void Prepare(RasterVertex& v) {
    // The sum is formed in double and narrowed once, so the rounding mode in force acts on a
    // single result. This step runs for each attribute set, the depth-only one included, because x
    // and y drive the edges in all of them.
    v.x = static_cast<float>(double(v.x) + 0.5);
    v.y = static_cast<float>(double(v.y) + 0.5);
    if (Textured) {
        // Linear modes multiply by 1.0 and so leave u and v free of w. Perspective modes carry u
        // times w and v times w, and the unscaled v.w has to be read here, before any later step
        // could change it.
        const double w = Perspective ? double(v.w) : 1.0;
        v.u = static_cast<float>(double(v.u) * double(rasterTexScaleU) * w);
        v.v = static_cast<float>(double(v.v) * double(rasterTexScaleV) * w);
    }
    // Adding 0x0f800000 raises the exponent field by 31 without touching the mantissa, so no
    // rounding takes place: 0.5 is 0x3f000000 and becomes 0x4e800000, which is 2^30. The addition
    // is on the bits, so a w of zero does not stay zero but turns into the tiny value 2^-96.
    if (ScaleW)
        v.w = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v.w) + 0x0f800000u);
    // The cap works on the upper side only: 1.5 gives 32767 and 0.5 gives 16383.5, while a
    // negative intensity keeps its sign. The cap comes before the scaling, so 32767 is the largest
    // finite result.
    if (Intensity)
        v.b = static_cast<float>(double(std::min(v.b, 1.0f)) * 32767.0);
}

// Turns the mode's properties into the edge attribute bits that both routines of a pair are built
// from. W is stepped for z as well as for perspective, so a z Linear Gouraudmono mode gets kEdgeW,
// kEdgeUV and kEdgeI, and the depth-only mode gets kEdgeW with kEdgeZOnly.
constexpr unsigned Attributes(bool textured, bool perspective, bool depth, bool intensity) {
    return (depth || perspective ? kEdgeW : 0u) | (textured ? kEdgeUV : 0u) | (intensity ? kEdgeI : 0u) |
           (textured ? 0u : kEdgeZOnly);
}

using FanSetup = void (*)(std::size_t, unsigned, VertexPreparation);

// Builds one parameterless polygon routine per attribute set, with the fan set-up and the vertex
// preparation bound at compile time. An entry count of zero ends the call before any vertex is
// changed. The third Prepare argument is true only for z without perspective: there w serves depth
// alone and takes the 2^31 scale, while in perspective it stays in the scale that u and v were
// multiplied by.
template <FanSetup Fan, bool Textured, bool Perspective, bool ZBuffer, bool Intensity> void Polygon() {
    if (const std::size_t count = RasterPolygonEntryCount())
        Fan(count, Attributes(Textured, Perspective, ZBuffer, Intensity), Prepare < Textured, Perspective,
            ZBuffer && !Perspective, Intensity >);
}

// Takes edges that are already set up, so it has no vertex preparation of its own. It must be
// given the same four flags as the polygon routine of its pair, or it would step attributes that
// the edges were not prepared with. kEdgeZOnly is masked out here, which leaves the depth-only
// mode with kEdgeW alone.
template <class Form, bool Textured, bool Perspective, bool ZBuffer, bool Intensity>
void Scanline(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    ScanlineRows<Form>(left, right, endRow,
                       Attributes(Textured, Perspective, ZBuffer, Intensity) & ~kEdgeZOnly, Perspective,
                       ZBuffer);
}

// Keeps the two routines of one attribute set together, so that a row takes both from a single
// lookup and cannot mix, say, a perspective polygon routine with a Linear scanline routine.
struct Pair {
    RasterPolygonRoutine polygon;
    RasterScanlineRoutine scanline;
};

// The routines of the pairs: <fan set-up or scanline form, textured, perspective, z, intensity>.
constexpr RasterPolygonRoutine TexLinPolygonMX = Polygon<DrawFanMX, true, false, false, false>;
constexpr RasterScanlineRoutine TexLinScanlineMX = Scanline<FormMX, true, false, false, false>;
constexpr RasterPolygonRoutine TexLinGourPolygonMX = Polygon<DrawFanMX, true, false, false, true>;
constexpr RasterScanlineRoutine TexLinGourScanlineMX = Scanline<FormMX, true, false, false, true>;
constexpr RasterPolygonRoutine TexPersPolygonMX = Polygon<DrawFanMX, true, true, false, false>;
constexpr RasterScanlineRoutine TexPersScanlineMX = Scanline<FormMX, true, true, false, false>;
constexpr RasterPolygonRoutine TexPersGourPolygonMX = Polygon<DrawFanMX, true, true, false, true>;
constexpr RasterScanlineRoutine TexPersGourScanlineMX = Scanline<FormMX, true, true, false, true>;
// From here on the z flag is set. Without perspective that also turns on the w scaling in Prepare,
// so these Linear pairs rescale w, while the ZTexPers pairs further down leave it as it came.
constexpr RasterPolygonRoutine ZTexLinPolygonMX = Polygon<DrawFanMX, true, false, true, false>;
constexpr RasterScanlineRoutine ZTexLinScanlineMX = Scanline<FormMX, true, false, true, false>;
constexpr RasterPolygonRoutine ZTexLinGourPolygonMX = Polygon<DrawFanMX, true, false, true, true>;
constexpr RasterScanlineRoutine ZTexLinGourScanlineMX = Scanline<FormMX, true, false, true, true>;
// The table's ZTexPersPolygonMX: the warp modes' routine of that name with the table's entry checks.
constexpr RasterPolygonRoutine ZTexPersPolygonMXEntry = Polygon<DrawFanMX, true, true, true, false>;
constexpr RasterScanlineRoutine ZTexPersScanlineMX = Scanline<FormMX, true, true, true, false>;
constexpr RasterPolygonRoutine ZTexPersGourPolygonMX = Polygon<DrawFanMX, true, true, true, true>;
constexpr RasterScanlineRoutine ZTexPersGourScanlineMX = Scanline<FormMX, true, true, true, true>;
// The only MMX pair with textured false. Prepare then reduces to the half-pixel bias and the w
// scaling, and Attributes adds kEdgeZOnly for the polygon routine.
constexpr RasterPolygonRoutine Zi32b15PolygonMX = Polygon<DrawFanMX, false, false, true, false>;
constexpr RasterScanlineRoutine Zi32b15ScanlineMX = Scanline<FormMX, false, false, true, false>;

// The Pentium II pairs repeat the MMX list with DrawFanII and FormII in place of DrawFanMX and
// FormMX. The four flags must stay equal line by line, since both groups share their row flags and
// their spans.
constexpr RasterPolygonRoutine TexLinPolygonII = Polygon<DrawFanII, true, false, false, false>;
constexpr RasterScanlineRoutine TexLinScanlineII = Scanline<FormII, true, false, false, false>;
constexpr RasterPolygonRoutine TexLinGourPolygonII = Polygon<DrawFanII, true, false, false, true>;
constexpr RasterScanlineRoutine TexLinGourScanlineII = Scanline<FormII, true, false, false, true>;
constexpr RasterPolygonRoutine TexPersPolygonII = Polygon<DrawFanII, true, true, false, false>;
constexpr RasterScanlineRoutine TexPersScanlineII = Scanline<FormII, true, true, false, false>;
constexpr RasterPolygonRoutine TexPersGourPolygonII = Polygon<DrawFanII, true, true, false, true>;
constexpr RasterScanlineRoutine TexPersGourScanlineII = Scanline<FormII, true, true, false, true>;
constexpr RasterPolygonRoutine ZTexLinPolygonII = Polygon<DrawFanII, true, false, true, false>;
constexpr RasterScanlineRoutine ZTexLinScanlineII = Scanline<FormII, true, false, true, false>;
constexpr RasterPolygonRoutine ZTexLinGourPolygonII = Polygon<DrawFanII, true, false, true, true>;
constexpr RasterScanlineRoutine ZTexLinGourScanlineII = Scanline<FormII, true, false, true, true>;
// The table's ZTexPersPolygonII (of Zi32Texture16FastPerspective1516II and the other Zi32 FastPerspective
// rows): the warp modes' routine of that name with the table's entry checks.
constexpr RasterPolygonRoutine ZTexPersPolygonIIEntry = Polygon<DrawFanII, true, true, true, false>;
constexpr RasterScanlineRoutine ZTexPersScanlineII = Scanline<FormII, true, true, true, false>;
constexpr RasterPolygonRoutine ZTexPersGourPolygonII = Polygon<DrawFanII, true, true, true, true>;
constexpr RasterScanlineRoutine ZTexPersGourScanlineII = Scanline<FormII, true, true, true, true>;
constexpr RasterPolygonRoutine Zi32b15PolygonII = Polygon<DrawFanII, false, false, true, false>;
constexpr RasterScanlineRoutine Zi32b15ScanlineII = Scanline<FormII, false, false, true, false>;

// A group's pairs: record 0's depth-only pair, and the others by z, FastPerspective and Gouraudmono.
struct GroupPairs {
    // Held apart from the array because kDepthOnlyState also has the z bit and would otherwise
    // share a slot with the textured z Linear pair.
    Pair depthOnly;
    // The slot number is 4 for z plus 2 for FastPerspective plus 1 for Gouraudmono, so slot 3 is
    // perspective with Gouraudmono and no z. The initializers below are positional and have to
    // keep this order.
    Pair byFlags[8];
};

constexpr GroupPairs kMMXPairs = {{Zi32b15PolygonMX, Zi32b15ScanlineMX},
                                  {{TexLinPolygonMX, TexLinScanlineMX},
                                   {TexLinGourPolygonMX, TexLinGourScanlineMX},
                                   {TexPersPolygonMX, TexPersScanlineMX},
                                   {TexPersGourPolygonMX, TexPersGourScanlineMX},
                                   {ZTexLinPolygonMX, ZTexLinScanlineMX},
                                   {ZTexLinGourPolygonMX, ZTexLinGourScanlineMX},
                                   {ZTexPersPolygonMXEntry, ZTexPersScanlineMX},
                                   {ZTexPersGourPolygonMX, ZTexPersGourScanlineMX}}};

// The slots mirror kMMXPairs one for one. A swapped entry would still compile, as the routines in
// each column share one type, and would show only as a row drawn with the wrong attributes.
constexpr GroupPairs kPentiumIIPairs = {{Zi32b15PolygonII, Zi32b15ScanlineII},
                                        {{TexLinPolygonII, TexLinScanlineII},
                                         {TexLinGourPolygonII, TexLinGourScanlineII},
                                         {TexPersPolygonII, TexPersScanlineII},
                                         {TexPersGourPolygonII, TexPersGourScanlineII},
                                         {ZTexLinPolygonII, ZTexLinScanlineII},
                                         {ZTexLinGourPolygonII, ZTexLinGourScanlineII},
                                         {ZTexPersPolygonIIEntry, ZTexPersScanlineII},
                                         {ZTexPersGourPolygonII, ZTexPersGourScanlineII}}};

// The pair of a row by its flags.
Pair PairOf(const GroupPairs& pairs, std::uint32_t flags) {
    // The whole value is compared, not single bits, and this has to come first: 0x806 contains the
    // z bit, so the index below would be 4 and give the depth-only row a textured pair.
    if (flags == kDepthOnlyState)
        return pairs.depthOnly;
    const bool z = (flags & kStateZBuffer) != 0;
    const bool perspective = (flags & kStateFastPerspective) != 0;
    const bool gouraud = (flags & kStateGouraudmono) != 0;
    // Blend, texture size and depth format bits play no part here, as they matter to the span
    // only. Flags 0x4030810e have z, FastPerspective and Gouraudmono, so the index is 4 + 2 + 1 =
    // 7, the ZTexPersGour pair.
    return pairs.byFlags[(z ? 4 : 0) | (perspective ? 2 : 0) | (gouraud ? 1 : 0)];
}

// The blends and their bits.
constexpr std::uint32_t kGouraud = kStateGouraudmono, kOpacity = kStateOpacity, kAdd = kStateAdd,
                        kSrcSub = kStateSrcSubDest, kDestSub = kStateDestSubSrc, kVar = kStateVar;
// The blend order of the blocks with z, and of those without.
constexpr std::uint32_t kOrderZ[13] = {kGouraud,
                                       kOpacity | kGouraud,
                                       kAdd,
                                       kVar | kGouraud,
                                       kVar | kOpacity | kGouraud,
                                       0,
                                       kOpacity,
                                       kAdd | kGouraud,
                                       kSrcSub,
                                       kDestSub,
                                       kAdd | kVar,
                                       kSrcSub | kVar,
                                       kDestSub | kVar};
// This is kOrderZ with its last three entries, the Var forms of add and the two subtractions,
// moved to the front. The order is tied to the label list by position, so moving an entry here
// means moving its two labels in both blocks without z.
constexpr std::uint32_t kOrderPlain[13] = {kAdd | kVar,
                                           kSrcSub | kVar,
                                           kDestSub | kVar,
                                           kGouraud,
                                           kOpacity | kGouraud,
                                           kAdd,
                                           kVar | kGouraud,
                                           kVar | kOpacity | kGouraud,
                                           0,
                                           kOpacity,
                                           kAdd | kGouraud,
                                           kSrcSub,
                                           kDestSub};
// The texture kinds in block order: the Linear flags before the blend bits, and whether the block has z.
constexpr std::uint32_t kKinds[4] = {0x810e, 0x8008, 0x10e, 0x8};

// The MMX labels of positions 1 to 104; a Pentium II label ends in "II" where this one ends in "MX".
constexpr const char* kLabels[104] = {
    "Zi32Texture8LinearGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveGouraudmono1516MX",
    "Zi32Texture8LinearOpacityGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveOpacityGouraudmono1516MX",
    "Zi32Texture8LinearAddTransparency1516MX",
    "Zi32Texture8FastPerspectiveAddTransparency1516MX",
    "Zi32Texture8LinearVarTransparencyGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516MX",
    "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156MX",
    "Zi32Texture8Linear1516MX",
    "Zi32Texture8FastPerspective1516MX",
    "Zi32Texture8LinearOpacity1516MX",
    "Zi32Texture8FastPerspectiveOpacity1516MX",
    "Zi32Texture8LinearAddTransparencyGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516MX",
    "Zi32Texture8LinearSrcSubDestTransparency1516MX",
    "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516MX",
    "Zi32Texture8LinearDestSubSrcTransparency1516MX",
    "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516MX",
    "Zi32Texture8LinearAddVarTransparency1516MX",
    "Zi32Texture8FastPerspectiveAddVarTransparency1516MX",
    "Zi32Texture8LinearSrcSubDestVarTransparency1516MX",
    "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516MX",
    "Zi32Texture8LinearDestSubSrcVarTransparency1516MX",
    "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516MX",
    "Texture8LinearAddVarTransparency1516MX",
    "Texture8FastPerspectiveAddVarTransparency1516MX",
    "Texture8LinearSrcSubDestVarTransparency1516MX",
    "Texture8FastPerspectiveSrcSubDestVarTransparency1516MX",
    "Texture8LinearDestSubSrcVarTransparency1516MX",
    "Texture8FastPerspectiveDestSubSrcVarTransparency1516MX",
    "Texture8LinearGouraudmono1516MX",
    "Texture8FastPerspectiveGouraudmono1516MX",
    "Texture8LinearGouraudmonoOpacity1516MX",
    "Texture8FastPerspectiveOpacityGouraudmono1516MX",
    "Texture8LinearAddTransparency1516MX",
    "Texture8FastPerspectiveAddTransparency1516MX",
    "Texture8LinearVarTransparencyGouraudmono1516MX",
    "Texture8FastPerspectiveVarTransparencyGouraudmono1516MX",
    "Texture8LinearVarTransparencyOpacityGouraudmono1516MX",
    "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5MX",
    "Texture8Linear1516MX",
    "Texture8FastPerspective1516MX",
    "Texture8LinearOpacity1516MX",
    "Texture8FastPerspectiveOpacity1516MX",
    "Texture8LinearAddTransparencyGouraudmono1516MX",
    "Texture8FastPerspectiveAddTransparencyGouraudmono1516MX",
    "Texture8LinearSrcSubDestTransparency1516MX",
    "Texture8FastPerspectiveSrcSubDestTransparency1516MX",
    "Texture8LinearDestSubSrcTransparency1516MX",
    "Texture8FastPerspectiveDestSubSrcTransparency1516MX",
    "Zi32Texture16LinearGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveGouraudmono1516MX",
    "Zi32Texture16LinearOpacityGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveOpacityGouraudmono1516MX",
    "Zi32Texture16LinearAddTransparency1516MX",
    "Zi32Texture16FastPerspectiveAddTransparency1516MX",
    "Zi32Texture16LinearVarTransparencyGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516MX",
    "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156MX",
    "Zi32Texture16Linear1516MX",
    "Zi32Texture16FastPerspective1516MX",
    "Zi32Texture16LinearOpacity1516MX",
    "Zi32Texture16FastPerspectiveOpacity1516MX",
    "Zi32Texture16LinearAddTransparencyGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516MX",
    "Zi32Texture16LinearSrcSubDestTransparency1516MX",
    "Zi32Texture16FastPerspectiveSrcSubDestTransparency1516MX",
    "Zi32Texture16LinearDestSubSrcTransparency1516MX",
    "Zi32Texture16FastPerspectiveDestSubSrcTransparency1516MX",
    "Zi32Texture16LinearAddVarTransparency1516MX",
    "Zi32Texture16FastPerspectiveAddVarTransparency1516MX",
    "Zi32Texture16LinearSrcSubDestVarTransparency1516MX",
    "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516MX",
    "Zi32Texture16LinearDestSubSrcVarTransparency1516MX",
    "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516MX",
    "Texture16LinearAddVarTransparency1516MX",
    "Texture16FastPerspectiveAddVarTransparency1516MX",
    "Texture16LinearSrcSubDestVarTransparency1516MX",
    "Texture16FastPerspectiveSrcSubDestVarTransparency1516MX",
    "Texture16LinearDestSubSrcVarTransparency1516MX",
    "Texture16FastPerspectiveDestSubSrcVarTransparency1516MX",
    "Texture16LinearGouraudmono1516MX",
    "Texture16FastPerspectiveGouraudmono1516MX",
    "Texture16LinearGouraudmonoOpacity1516MX",
    "Texture16FastPerspectiveOpacityGouraudmono1516MX",
    "Texture16LinearAddTransparency1516MX",
    "Texture16FastPerspectiveAddTransparency1516MX",
    "Texture16LinearVarTransparencyGouraudmono1516MX",
    "Texture16FastPerspectiveVarTransparencyGouraudmono1516MX",
    "Texture16LinearVarTransparencyOpacityGouraudmono1516MX",
    "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5MX",
    "Texture16Linear1516MX",
    "Texture16FastPerspective1516MX",
    "Texture16LinearOpacity1516MX",
    "Texture16FastPerspectiveOpacity1516MX",
    "Texture16LinearAddTransparencyGouraudmono1516MX",
    "Texture16FastPerspectiveAddTransparencyGouraudmono1516MX",
    "Texture16LinearSrcSubDestTransparency1516MX",
    "Texture16FastPerspectiveSrcSubDestTransparency1516MX",
    "Texture16LinearDestSubSrcTransparency1516MX",
    "Texture16FastPerspectiveDestSubSrcTransparency1516MX",
};

// The flags of positions 0 to 104.
std::vector<std::uint32_t> RowFlags() {
    // The depth-only row takes position 0, which shifts the label list by one: the row at position
    // i has the label kLabels[i - 1]. Four kinds with 13 blends and two rows each bring the total
    // to 1 + 4 * 26 = 105.
    std::vector<std::uint32_t> flags{kDepthOnlyState};
    for (const std::uint32_t kind : kKinds)
        for (const std::uint32_t blend : (kind & kStateZBuffer) != 0 ? kOrderZ : kOrderPlain) {
            // The Linear row goes in first because kStateLinearSibling in the next one promises
            // that its sibling is the record directly before it. For kind k and blend b, both
            // counted from 0, it lands at position 1 + 26k + 2b.
            flags.push_back(kind | blend);
            // The added bits are 0x40200002. With kind 0x810e and Opacity plus Gouraudmono,
            // position 3 holds 0x50810e and position 4 holds 0x4070810e. The interpolate-w bit is
            // new only for the kinds without z, since 0x810e and 0x10e already contain it.
            flags.push_back(kind | blend | kPerspectiveSiblingBits);
        }
    return flags;
}

// The span of a row: the MMX record and the Pentium II record of a mode share it.
RasterSpanRoutine SpanOf(std::uint32_t flags) {
    // Tested first because the depth-only flags lack kStateTexture8 and would otherwise be passed
    // on as a 16-bit texture mode.
    if (flags == kDepthOnlyState)
        return Zi32b15Span;
    // The span gets the full flags, blend and sibling bits included. Of the four kinds, 0x810e and
    // 0x8008 go to the 8-bit routine lookup, and 0x10e and 0x8 go to the 16-bit one.
    return (flags & kStateTexture8) != 0 ? PentiumTexture8Span(flags) : PentiumTexture16Span(flags);
}

// One group's rows; names holds the labels the rows point into.
std::vector<RasterMode> GroupRows(std::uint32_t id, const GroupPairs& pairs,
                                  std::vector<std::string>& names) {
    const std::vector<std::uint32_t> flags = RowFlags();
    // Record 0 has the same label in both groups, so it skips the suffix change below. The
    // assignment also discards whatever the vector held, which would leave rows built on it
    // earlier with dangling names.
    names.assign(1, "Zi32b15AsmMMX3");
    // The labels are stored in full because their shortenings are irregular and could not be
    // rebuilt from the flags. For the Pentium II the last two characters are replaced, so
    // "Texture8Linear1516MX" becomes "Texture8Linear1516II"; each entry must therefore end in a
    // two-character suffix.
    for (const std::string label : kLabels)
        names.push_back(id == kMMXId ? label : label.substr(0, label.size() - 2) + "II");
    // The rows are started only after the last label is in, because they keep c_str() pointers. A
    // later push_back could reallocate names and move its strings, and the pointers would then
    // dangle.
    std::vector<RasterMode> rows;
    // Flags and names are joined by position alone, so both must have 105 entries in the same
    // order. A missing label would read past the end of names.
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const Pair pair = PairOf(pairs, flags[i]);
        rows.push_back({id, flags[i], pair.polygon, pair.scanline, SpanOf(flags[i]), names[i].c_str()});
    }
    return rows;
}

} // namespace

std::span<const RasterMode> MMXModeRows() {
    // Declared before rows, so it exists when GroupRows fills it and is destroyed after them. It
    // must not change once the rows are built, because copies of the records, such as those in the
    // mode table, still point into its strings.
    static std::vector<std::string> names;
    // Built on the first call and kept until the program ends, so the returned span stays valid
    // and repeated calls give the same records.
    static const std::vector<RasterMode> rows = GroupRows(kMMXId, kMMXPairs, names);
    return rows;
}

std::span<const RasterMode> PentiumIIModeRows() {
    // A vector of its own, since GroupRows overwrites the one it is given and a shared one would
    // break the name pointers of the MMX rows.
    static std::vector<std::string> names;
    static const std::vector<RasterMode> rows = GroupRows(kPentiumIIId, kPentiumIIPairs, names);
    return rows;
}

} // namespace Velkgen
