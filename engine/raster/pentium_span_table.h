// The 52 spans of one texel kind of the Pentium MMX and Pentium II groups, found by a row's flags: every
// blend of the groups' rows, Linear and FastPerspective, with and without the 32-bit z-buffer. Each texel
// kind instantiates its table in a file of its own.
#pragma once

#include "engine/raster/group_spans.h"

#include <array>
#include <utility>

namespace Velkgen::PentiumSpanTable {

using GroupSpans::Blend;
using GroupSpans::GroupMMX;

// The blends of the rows, each with and without z.
inline constexpr Blend kBlends[] = {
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

inline constexpr std::uint32_t kPerspective = kStateFastPerspective | kStateInterpolateW;

// The Linear flags of a kind before the blend bits: a Texture8 row is its Texture16 twin with the Texture8
// bit.
constexpr std::uint32_t KindFlags(bool texture8, bool zBuffer) {
    return kStateTextured | (zBuffer ? kStateInterpolateW | kStateZBuffer | kStateDepthZi32 : 0u) |
           (texture8 ? kStateTexture8 : 0u);
}

template <bool Texture8, bool Perspective, bool ZBuffer, Blend B> constexpr Entry Make() {
    return {KindFlags(Texture8, ZBuffer) | (Perspective ? kPerspective : 0u) | GroupSpans::StateBits(B),
            GroupSpans::TexturedSpan<GroupMMX, Texture8, Perspective, ZBuffer, B>};
}

template <bool Texture8, std::size_t... I> constexpr auto Table(std::index_sequence<I...>) {
    constexpr std::size_t n = std::size(kBlends);
    return std::array<Entry, 4 * n>{Make<Texture8, (I / n) % 2 == 1, (I / n) / 2 == 1, kBlends[I % n]>()...};
}

// The span of the row with these flags (with or without kStateLinearSibling), or null.
template <bool Texture8> RasterSpanRoutine Find(std::uint32_t flags) {
    static constexpr auto kSpans = Table<Texture8>(std::make_index_sequence<4 * std::size(kBlends)>());
    static_assert(kSpans.size() == 52);
    flags &= ~kStateLinearSibling;
    for (const Entry& e : kSpans)
        if (e.flags == flags)
            return e.span;
    return nullptr;
}

} // namespace Velkgen::PentiumSpanTable
