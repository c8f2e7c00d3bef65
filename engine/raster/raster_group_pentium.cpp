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

constexpr std::uint32_t kMMXId = 0x604;
constexpr std::uint32_t kPentiumIIId = 0x608;
constexpr std::uint32_t kPerspectiveBits = kStateFastPerspective | kStateInterpolateW | kStateLinearSibling;

// Bias; texture positions scaled (and times w in perspective); w x 2^31 by 31 added to its exponent field;
// the intensity clamped to 1 and scaled to 32767. Runs inside the set-up's rounding toward zero.
template <bool Textured, bool Perspective, bool ScaleW, bool Intensity> void Prepare(RasterVertex& v) {
    v.x = static_cast<float>(double(v.x) + 0.5);
    v.y = static_cast<float>(double(v.y) + 0.5);
    if (Textured) {
        const double w = Perspective ? double(v.w) : 1.0;
        v.u = static_cast<float>(double(v.u) * double(rasterTexScaleU) * w);
        v.v = static_cast<float>(double(v.v) * double(rasterTexScaleV) * w);
    }
    if (ScaleW)
        v.w = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v.w) + 0x0f800000u);
    if (Intensity)
        v.b = static_cast<float>(double(std::min(v.b, 1.0f)) * 32767.0);
}

constexpr unsigned Attributes(bool textured, bool perspective, bool depth, bool intensity) {
    return (depth || perspective ? kEdgeW : 0u) | (textured ? kEdgeUV : 0u) | (intensity ? kEdgeI : 0u) |
           (textured ? 0u : kEdgeZOnly);
}

using FanSetup = void (*)(std::size_t, unsigned, VertexPreparation);

template <FanSetup Fan, bool Textured, bool Perspective, bool ZBuffer, bool Intensity> void Polygon() {
    if (const std::size_t count = RasterPolygonEntryCount())
        Fan(count, Attributes(Textured, Perspective, ZBuffer, Intensity), Prepare < Textured, Perspective,
            ZBuffer && !Perspective, Intensity >);
}

template <class Form, bool Textured, bool Perspective, bool ZBuffer, bool Intensity>
void Scanline(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    ScanlineRows<Form>(left, right, endRow,
                       Attributes(Textured, Perspective, ZBuffer, Intensity) & ~kEdgeZOnly, Perspective,
                       ZBuffer);
}

struct Pair {
    RasterPolygonRoutine polygon;
    RasterScanlineRoutine scanline;
};

template <FanSetup Fan, class Form, bool Textured, bool Perspective, bool ZBuffer, bool Intensity>
constexpr Pair MakePair() {
    return {Polygon<Fan, Textured, Perspective, ZBuffer, Intensity>,
            Scanline<Form, Textured, Perspective, ZBuffer, Intensity>};
}

// The pair of a row by its flags: record 0's depth-only pair, else by z, FastPerspective and Gouraudmono.
template <FanSetup Fan, class Form> Pair PairOf(std::uint32_t flags) {
    if (flags == kDepthOnlyState)
        return MakePair<Fan, Form, false, false, true, false>();
    const bool z = (flags & kStateZBuffer) != 0;
    const bool perspective = (flags & kStateFastPerspective) != 0;
    const bool gouraud = (flags & kStateGouraudmono) != 0;
    static const Pair pairs[8] = {
        MakePair<Fan, Form, true, false, false, false>(), MakePair<Fan, Form, true, false, false, true>(),
        MakePair<Fan, Form, true, true, false, false>(),  MakePair<Fan, Form, true, true, false, true>(),
        MakePair<Fan, Form, true, false, true, false>(),  MakePair<Fan, Form, true, false, true, true>(),
        MakePair<Fan, Form, true, true, true, false>(),   MakePair<Fan, Form, true, true, true, true>(),
    };
    return pairs[(z ? 4 : 0) | (perspective ? 2 : 0) | (gouraud ? 1 : 0)];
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
    std::vector<std::uint32_t> flags{kDepthOnlyState};
    for (const std::uint32_t kind : kKinds)
        for (const std::uint32_t blend : (kind & kStateZBuffer) != 0 ? kOrderZ : kOrderPlain) {
            flags.push_back(kind | blend);
            flags.push_back(kind | blend | kPerspectiveBits);
        }
    return flags;
}

// The span of a row: the MMX record and the Pentium II record of a mode share it.
RasterSpanRoutine SpanOf(std::uint32_t flags) {
    if (flags == kDepthOnlyState)
        return Zi32b15Span;
    return (flags & kStateTexture8) != 0 ? PentiumTexture8Span(flags) : PentiumTexture16Span(flags);
}

// One group's rows; names holds the labels the rows point into.
template <FanSetup Fan, class Form>
std::vector<RasterMode> GroupRows(std::uint32_t id, std::vector<std::string>& names) {
    const std::vector<std::uint32_t> flags = RowFlags();
    names.assign(1, "Zi32b15AsmMMX3");
    for (const std::string label : kLabels)
        names.push_back(id == kMMXId ? label : label.substr(0, label.size() - 2) + "II");
    std::vector<RasterMode> rows;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const Pair pair = PairOf<Fan, Form>(flags[i]);
        rows.push_back({id, flags[i], pair.polygon, pair.scanline, SpanOf(flags[i]), names[i].c_str()});
    }
    return rows;
}

} // namespace

std::span<const RasterMode> MMXModeRows() {
    static std::vector<std::string> names;
    static const std::vector<RasterMode> rows = GroupRows<DrawFanMX, FormMX>(kMMXId, names);
    return rows;
}

std::span<const RasterMode> PentiumIIModeRows() {
    static std::vector<std::string> names;
    static const std::vector<RasterMode> rows = GroupRows<DrawFanII, FormII>(kPentiumIIId, names);
    return rows;
}

} // namespace Velkgen
