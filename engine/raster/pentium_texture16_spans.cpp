// The 52 Texture16 and Zi32Texture16 spans of the Pentium MMX and Pentium II groups: every blend of the
// groups' rows, Linear and FastPerspective, with and without the 32-bit z-buffer.
#include "engine/raster/pentium_spans.h"

#include "engine/raster/group_spans.h"

#include <array>
#include <utility>

namespace Velkgen {

namespace {

using GroupSpans::Blend;
using GroupSpans::GroupMMX;

// The blends of the rows, each with and without z.
constexpr Blend kBlends[] = {
    Blend::Plain,
    Blend::Opacity,
    Blend::Gouraudmono,
    Blend::OpacityGouraudmono,
    Blend::Add,
    Blend::AddGouraudmono,
    Blend::SrcSubDest,
    Blend::DestSubSrc,
    Blend::AddVar,
    Blend::SrcSubDestVar,
    Blend::DestSubSrcVar,
    Blend::VarGouraudmono,
    Blend::VarOpacityGouraudmono,
};

struct Entry {
    std::uint32_t flags; // without kStateLinearSibling
    RasterSpanRoutine span;
};

constexpr std::uint32_t kTexture16 = kStateTextured;
constexpr std::uint32_t kZi32Texture16 =
    kStateTextured | kStateInterpolateW | kStateZBuffer | kStateDepthZi32;
constexpr std::uint32_t kPerspective = kStateFastPerspective | kStateInterpolateW;

template <bool Perspective, bool ZBuffer, Blend B> constexpr Entry Make() {
    return {(ZBuffer ? kZi32Texture16 : kTexture16) | (Perspective ? kPerspective : 0u) |
                GroupSpans::StateBits(B),
            GroupSpans::TexturedSpan<GroupMMX, false, Perspective, ZBuffer, B>};
}

template <std::size_t... I> constexpr auto Table(std::index_sequence<I...>) {
    constexpr std::size_t n = std::size(kBlends);
    return std::array<Entry, 4 * n>{Make<(I / n) % 2 == 1, (I / n) / 2 == 1, kBlends[I % n]>()...};
}

constexpr auto kSpans = Table(std::make_index_sequence<4 * std::size(kBlends)>());
static_assert(kSpans.size() == 52);

} // namespace

RasterSpanRoutine PentiumTexture16Span(std::uint32_t flags) {
    flags &= ~kStateLinearSibling;
    for (const Entry& e : kSpans)
        if (e.flags == flags)
            return e.span;
    return nullptr;
}

} // namespace Velkgen
