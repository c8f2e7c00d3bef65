/*
 * Copies pixels between surfaces, converting colour, palette and depth formats, and resizes
 * pictures without converting them. ConvertPixels chooses one path from the two formats and works
 * on the area both surfaces share; unsupported pairs leave the destination as it was. Colour masks
 * become a plan of shifts, which feeds either loops compiled for common layouts, general loops
 * chosen by pixel size, or a 256-entry table for 8-bit sources. The compiled loops and the plan
 * must follow the same rules for alpha and key. ConvertSurface wraps the conversion in surface
 * locks, while the other entry points need the pixels to be accessible already.
 */
#include "engine/3d/convert.h"

#include "platform/x86.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <utility>

namespace Velkgen {

namespace {

// One pixel of B bytes, read and written without alignment or aliasing assumptions.
template <int B> struct Pixel;

template <> struct Pixel<1> {
    static std::uint32_t Load(const std::uint8_t* p) { return *p; }
    static void Store(std::uint8_t* p, std::uint32_t v) { *p = static_cast<std::uint8_t>(v); }
};

template <> struct Pixel<2> {
    static std::uint32_t Load(const std::uint8_t* p) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    static void Store(std::uint8_t* p, std::uint32_t v) {
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(p, &w, 2);
    }
};

// Three bytes, lowest first.
template <> struct Pixel<3> {
    // Touches exactly three bytes, since a fourth may lie beyond the end of the buffer. The 2 and
    // 4 byte forms use the host's byte order, which on x86 is lowest first as well.
    static std::uint32_t Load(const std::uint8_t* p) {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    }
    static void Store(std::uint8_t* p, std::uint32_t v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
    }
};

template <> struct Pixel<4> {
    static std::uint32_t Load(const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void Store(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
};

struct Area {
    std::uint32_t width;
    std::uint32_t height;
};

// Both pictures are aligned at their top left corner, and the smaller size on each axis keeps
// reads and writes inside both.
Area Overlap(const CSurface& a, const CSurface& b) {
    return {std::min(a.width, b.width), std::min(a.height, b.height)};
}

// How one channel moves: (v AND from) shifted right by `right` or left by `left`, then AND to.
struct ChannelMove {
    std::uint32_t from = 0;
    std::uint32_t right = 0;
    std::uint32_t left = 0;
    std::uint32_t to = 0;

    constexpr ChannelMove() = default;
    constexpr ChannelMove(std::uint32_t source, std::uint32_t destination) : from(source), to(destination) {
        // Aligns the highest bits of the two channels, so that narrowing drops low bits. Red
        // 0xff0000 ends at bit 24 and 0xf800 at bit 16, so down is 8: 0xff0000 >> 8 is 0xff00, and
        // the AND leaves 0xf800. The other way, down is -8 and 0xf800 becomes 0xf80000; the new
        // low bits stay zero, so full red widens to 248, not 255.
        const auto down = static_cast<std::int32_t>(MaskShift(source) + MaskWidth(source)) -
                          static_cast<std::int32_t>(MaskShift(destination) + MaskWidth(destination));
        // Counts of 32 only occur with an empty mask on one side, where every shift gives 0 after the AND;
        // the processor took the count modulo 32.
        if (down >= 0)
            right = static_cast<std::uint32_t>(down) & 31;
        else
            left = static_cast<std::uint32_t>(-down) & 31;
    }
    // True for a default move too, so a channel that isn't moved doesn't keep a plan from being
    // still.
    constexpr bool Still() const { return right == 0 && left == 0; }
    // At most one of the two counts is nonzero, so a single expression serves both directions.
    constexpr std::uint32_t Apply(std::uint32_t v) const { return ((v & from) >> right << left) & to; }
};

// Everything a colour loop needs, computed once per call.
struct ColourPlan {
    std::array<ChannelMove, 4> channels; // red, green, blue, alpha (alpha masks 0 when not moved)
    std::uint32_t stillMask = 0;         // when no channel shifts: the bits that pass unchanged
    bool still = false;
    std::uint32_t alphaSet = 0; // ORed into every converted pixel
    bool keyed = false;
    std::uint32_t key = 0;

    std::uint32_t Convert(std::uint32_t v) const {
        // Compares the raw source value, before conversion. The result is 0 in full: alphaSet is
        // left out, so a destination with alpha gets alpha 0 there.
        if (keyed && v == key)
            return 0;
        std::uint32_t out = alphaSet;
        for (const auto& c : channels)
            out |= c.Apply(v);
        return out;
    }
};

ColourPlan PlanColour(const CPixelFormat& destination, const CPixelFormat& source, bool useKey,
                      std::uint32_t key) {
    ColourPlan plan;
    plan.channels[0] = ChannelMove(source.redMask, destination.redMask);
    plan.channels[1] = ChannelMove(source.greenMask, destination.greenMask);
    plan.channels[2] = ChannelMove(source.blueMask, destination.blueMask);
    if (source.Has(kPixelAlpha)) {
        // The key only applies to sources without alpha.
        if (destination.Has(kPixelAlpha))
            plan.channels[3] = ChannelMove(source.alphaMask, destination.alphaMask);
    } else {
        // A source without alpha comes out opaque: x8r8g8b8 0x00123456 becomes 0xff123456 in
        // a8r8g8b8. With source alpha, alphaSet stays 0 and the key is dropped.
        plan.alphaSet = destination.alphaMask;
        plan.keyed = useKey;
        plan.key = key;
    }
    plan.still = true;
    for (const auto& c : plan.channels) {
        plan.still = plan.still && c.Still();
        // Read only when the plan is still; one AND then replaces the separate channel moves,
        // alpha included.
        plan.stillMask |= c.from & c.to;
    }
    return plan;
}

// The row loops. The plan's numbers are copied into locals so that the compiler keeps them in registers
// and can vectorise: stores through the byte pointers cannot change them.
template <int S, int D, bool kStill, bool kAlpha, bool kKeyed>
void ColourRows(CSurface& dst, const CSurface& src, Area area, const ColourPlan& plan) {
    // Has to give the same pixels as ColourPlan::Convert, which fills the table for 8-bit sources.
    const ChannelMove r = plan.channels[0], g = plan.channels[1], b = plan.channels[2], a = plan.channels[3];
    const std::uint32_t stillMask = plan.stillMask, alphaSet = plan.alphaSet, key = plan.key;
    for (std::uint32_t y = 0; y < area.height; ++y) {
        const std::uint8_t* in = src.Row(y);
        std::uint8_t* out = dst.Row(y);
        for (std::size_t x = 0; x < area.width; ++x) {
            const std::uint32_t v = Pixel<S>::Load(in + x * S);
            std::uint32_t w;
            if constexpr (kStill) {
                w = (v & stillMask) | alphaSet;
            } else {
                w = ((v & r.from) >> r.right << r.left & r.to) | ((v & g.from) >> g.right << g.left & g.to) |
                    ((v & b.from) >> b.right << b.left & b.to) | alphaSet;
                if constexpr (kAlpha)
                    w |= (v & a.from) >> a.right << a.left & a.to;
            }
            // Comes last so that a key match also clears the alpha bits ORed in above.
            if constexpr (kKeyed)
                w = v == key ? 0 : w;
            Pixel<D>::Store(out + x * D, w);
        }
    }
}

// The display's formats and the pictures' own: their pairs get loops with the masks and shifts built in,
// which the compiler turns into a few vector instructions per pixel.
struct Layout {
    int bytes;
    std::uint32_t red, green, blue, alpha;
    bool hasAlpha; // the alpha flag

    // The masks, the size and the alpha flag must all agree. A 32-bit format with red and blue
    // exchanged doesn't match and takes the general loops.
    bool Matches(const CPixelFormat& f) const {
        return f.bitsPerPixel == std::uint32_t(bytes) * 8 && f.redMask == red && f.greenMask == green &&
               f.blueMask == blue && f.alphaMask == alpha && f.Has(kPixelAlpha) == hasAlpha;
    }
};

// The position in this list is the index into the function tables. A new entry needs no other
// change, but adds loops for its pairing with every layout, in a plain and a keyed form.
constexpr Layout kFastLayouts[] = {
    {2, 0xf800, 0x07e0, 0x001f, 0, false},         // r5g6b5
    {2, 0x7c00, 0x03e0, 0x001f, 0, false},         // r5g5b5
    {4, 0xff0000, 0xff00, 0xff, 0, false},         // x8r8g8b8
    {4, 0xff0000, 0xff00, 0xff, 0xff000000, true}, // a8r8g8b8
    {3, 0xff0000, 0xff00, 0xff, 0, false},         // r8g8b8
};
// Doubles as the "no match" result of FastLayout.
constexpr std::size_t kFastCount = std::size(kFastLayouts);

// The rules of ColourRows with everything known at compile time; the key only for sources without alpha.
template <Layout From, Layout To, bool kKeyed>
void FixedRows(CSurface& dst, const CSurface& src, Area area, std::uint32_t key) {
    // Static constants can be used in the lambda below without being captured, so the shifts are
    // compiled in.
    static constexpr ChannelMove r(From.red, To.red), g(From.green, To.green), b(From.blue, To.blue);
    constexpr bool kAlphaMoved = From.hasAlpha && To.hasAlpha;
    static constexpr ChannelMove a = kAlphaMoved ? ChannelMove(From.alpha, To.alpha) : ChannelMove();
    // The same rule as in PlanColour: a source without alpha fills the destination's alpha bits.
    static constexpr std::uint32_t alphaSet = From.hasAlpha ? 0 : To.alpha;
    const auto convert = [=](std::uint32_t v) { // the key only in keyed copies
        const std::uint32_t w = r.Apply(v) | g.Apply(v) | b.Apply(v) | a.Apply(v) | alphaSet;
        if constexpr (kKeyed && !From.hasAlpha)
            return v == key ? 0 : w;
        return w;
    };
    for (std::uint32_t y = 0; y < area.height; ++y) {
        const std::uint8_t* in = src.Row(y);
        std::uint8_t* out = dst.Row(y);
        std::size_t x = 0;
        if constexpr (From.bytes == 3) {
            // Four 3-byte pixels from two overlapping 64-bit words; the second word reaches 2 bytes past
            // the four pixels, so the last pixels of a row take the plain loop.
            for (; x + 5 <= area.width; x += 4) {
                // Word w0 covers bytes 0 to 7 and holds pixels 0 and 1; w1 covers bytes 6 to 13
                // and holds pixels 2 and 3. This relies on little-endian loads. A row of 10 pixels
                // runs the loop at x = 0 and x = 4 and leaves the last 2 to the plain loop.
                std::uint64_t w0, w1;
                std::memcpy(&w0, in + x * 3, 8);
                std::memcpy(&w1, in + x * 3 + 6, 8);
                Pixel<To.bytes>::Store(out + x * To.bytes, convert(std::uint32_t(w0) & 0xffffff));
                Pixel<To.bytes>::Store(out + (x + 1) * To.bytes, convert(std::uint32_t(w0 >> 24) & 0xffffff));
                Pixel<To.bytes>::Store(out + (x + 2) * To.bytes, convert(std::uint32_t(w1) & 0xffffff));
                Pixel<To.bytes>::Store(out + (x + 3) * To.bytes, convert(std::uint32_t(w1 >> 24) & 0xffffff));
            }
        }
        // Finishes the row after the 3-byte loop, and handles the whole row for the other sizes.
        for (; x < area.width; ++x)
            Pixel<To.bytes>::Store(out + x * To.bytes, convert(Pixel<From.bytes>::Load(in + x * From.bytes)));
    }
}

using RowsFunction = void (*)(CSurface&, const CSurface&, Area, std::uint32_t);

template <bool kKeyed, std::size_t... N>
constexpr std::array<RowsFunction, sizeof...(N)> FixedTable(std::index_sequence<N...>) {
    // Entry N converts layout N / kFastCount to layout N % kFastCount: with five layouts, 13 is
    // x8r8g8b8 to a8r8g8b8. ConvertColour computes its index the same way, so the two must change
    // together.
    return {&FixedRows<kFastLayouts[N / kFastCount], kFastLayouts[N % kFastCount], kKeyed>...};
}

constexpr auto kFixedPlain = FixedTable<false>(std::make_index_sequence<kFastCount * kFastCount>());
constexpr auto kFixedKeyed = FixedTable<true>(std::make_index_sequence<kFastCount * kFastCount>());

std::size_t FastLayout(const CPixelFormat& f) {
    std::size_t i = 0;
    while (i < kFastCount && !kFastLayouts[i].Matches(f))
        ++i;
    return i;
}

// The table already holds destination pixels. Its index is one source byte, so it can't pass 255.
template <int D>
void LookupRows(CSurface& dst, const CSurface& src, Area area, const std::array<std::uint32_t, 256>& table) {
    for (std::uint32_t y = 0; y < area.height; ++y) {
        const std::uint8_t* in = src.Row(y);
        std::uint8_t* out = dst.Row(y);
        for (std::size_t x = 0; x < area.width; ++x)
            Pixel<D>::Store(out + x * D, table[in[x]]);
    }
}

// Chooses the destination size once, outside the loops; a size other than these four writes
// nothing.
void LookupRows(CSurface& dst, const CSurface& src, Area area, const std::array<std::uint32_t, 256>& table) {
    switch (dst.format.bitsPerPixel) {
    case 8:
        return LookupRows<1>(dst, src, area, table);
    case 16:
        return LookupRows<2>(dst, src, area, table);
    case 24:
        return LookupRows<3>(dst, src, area, table);
    case 32:
        return LookupRows<4>(dst, src, area, table);
    default:
        return;
    }
}

template <int S, int D>
void ColourRowsFor(CSurface& dst, const CSurface& src, Area area, const ColourPlan& plan) {
    // Empty masks on either side mean there is no alpha to move, so the cheaper loop will do.
    const bool alpha = plan.channels[3].to != 0 && plan.channels[3].from != 0;
    // A keyed plan comes from a source without alpha, so the keyed loops never need the alpha
    // move.
    if (plan.keyed) {
        if (plan.still)
            ColourRows<S, D, true, false, true>(dst, src, area, plan);
        else
            ColourRows<S, D, false, false, true>(dst, src, area, plan);
    } else if (plan.still) {
        // Tested before alpha because stillMask already contains the alpha bits that pass.
        ColourRows<S, D, true, false, false>(dst, src, area, plan);
    } else if (alpha) {
        ColourRows<S, D, false, true, false>(dst, src, area, plan);
    } else {
        ColourRows<S, D, false, false, false>(dst, src, area, plan);
    }
}

template <int S> void ColourRowsFrom(CSurface& dst, const CSurface& src, Area area, const ColourPlan& plan) {
    switch (dst.format.bitsPerPixel) {
    case 8:
        return ColourRowsFor<S, 1>(dst, src, area, plan);
    case 16:
        return ColourRowsFor<S, 2>(dst, src, area, plan);
    case 24:
        return ColourRowsFor<S, 3>(dst, src, area, plan);
    case 32:
        return ColourRowsFor<S, 4>(dst, src, area, plan);
    default:
        return;
    }
}

// The sizes that a Pixel type exists for, one to four whole bytes.
bool IsPixelDepth(std::uint32_t bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void ConvertColour(CSurface& dst, const CSurface& src, Area area, bool useKey, std::uint32_t key) {
    if (!IsPixelDepth(src.format.bitsPerPixel) || !IsPixelDepth(dst.format.bitsPerPixel))
        return;
    const ColourPlan plan = PlanColour(dst.format, src.format, useKey, key);
    const std::size_t from = FastLayout(src.format), to = FastLayout(dst.format);
    // Uses plan.keyed rather than useKey: for a source with alpha the plan has already dropped the
    // key, and the plain table is taken.
    if (from < kFastCount && to < kFastCount)
        return (plan.keyed ? kFixedKeyed : kFixedPlain)[from * kFastCount + to](dst, src, area, key);
    switch (src.format.bitsPerPixel) {
    case 8: {
        // 256 source values: convert each once.
        std::array<std::uint32_t, 256> table;
        // The key is applied here, while the table is filled, so the row loop needs no test. A key
        // above 255 matches nothing.
        for (std::uint32_t v = 0; v < 256; ++v)
            table[v] = plan.Convert(v);
        return LookupRows(dst, src, area, table);
    }
    case 16:
        return ColourRowsFrom<2>(dst, src, area, plan);
    case 24:
        return ColourRowsFrom<3>(dst, src, area, plan);
    // Can only be 32 bits, as the check at the top turned other sizes away.
    default:
        return ColourRowsFrom<4>(dst, src, area, plan);
    }
}

std::uint32_t LoadEntry(const std::uint8_t* p, std::uint32_t bytes) {
    switch (bytes) {
    case 2:
        return Pixel<2>::Load(p);
    case 3:
        return Pixel<3>::Load(p);
    // ConvertPixels admits tables of 16, 24 or 32 bits, so this is the 32-bit case.
    default:
        return Pixel<4>::Load(p);
    }
}

// Each index becomes its table entry, converted once per call. Indices beyond the table's first row read
// as entry 0: a short table is padded, never read past its end.
void ConvertPaletted(CSurface& dst, const CSurface& src, const CSurface& table, Area area, bool useKey,
                     std::uint32_t key) {
    const std::uint32_t entryBytes = table.format.BytesPerPixel();
    // With equal formats and no key, entries pass bit for bit, their alpha included. Otherwise
    // they go through the plan.
    const bool copy = table.format == dst.format && !useKey;
    // The table is described as plain RGB with no alpha mask, so its own alpha is ignored and the
    // destination's alpha bits are all set. The key stays off here because for a paletted source
    // it is an index, not a colour.
    const ColourPlan plan =
        PlanColour(dst.format,
                   CPixelFormat(table.format.bitsPerPixel, kPixelRgb, 0, table.format.redMask,
                                table.format.greenMask, table.format.blueMask, 0),
                   false, 0);
    const auto* row0 = static_cast<const std::uint8_t*>(table.pixels);
    std::array<std::uint32_t, 256> lookup;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // With a 16-entry table, index 20 reads as 0; a plan into a format with alpha turns that
        // into opaque black.
        const std::uint32_t entry =
            i < table.width ? LoadEntry(row0 + std::size_t{i} * entryBytes, entryBytes) : 0;
        lookup[i] = copy ? entry : plan.Convert(entry);
    }
    // The key names a palette index, and pixels with that index become 0. The bound keeps a larger
    // key from writing past the table.
    if (useKey && key < 256)
        lookup[key] = 0;
    LookupRows(dst, src, area, lookup);
}

void CopySameFormat(CSurface& dst, const CSurface& src, Area area) {
    const std::size_t rowBytes = std::size_t{area.width} * src.BytesPerPixel();
    if (rowBytes == 0 || area.height == 0)
        return;
    // When both pitches equal the copied width, the rows follow each other without gaps and one
    // move covers them all. Otherwise the bytes between rows must be skipped, so each row moves
    // alone.
    if (static_cast<std::int64_t>(src.pitch) == area.width &&
        static_cast<std::int64_t>(dst.pitch) == area.width) {
        std::memmove(dst.pixels, src.pixels, rowBytes * area.height);
        return;
    }
    for (std::uint32_t y = 0; y < area.height; ++y)
        std::memmove(dst.Row(y), src.Row(y), rowBytes);
}

std::uint16_t PackedDepth(float f) {
    // Packs a depth as 5 bits of exponent over 11 bits of fraction, which keeps finer steps near
    // zero. For 0.75, v is 0x60000000 and its top bit e is 30; v >> 19 is 3072, whose low 11 bits
    // are 1024, so the result is 30 * 2048 + 1024 = 62464. A depth of 0.5 gives 61440, so the
    // order of depths is kept.
    const auto v = static_cast<std::uint32_t>(x86::TruncToInt32(static_cast<double>(f) * 2147483648.0));
    // Zero has no top bit: e would come out as -1.
    if (v == 0)
        return 0;
    const int e = 31 - std::countl_zero(v);
    // Brings the bit below the top one to position 10, whichever side of bit 11 the top bit is on;
    // the mask then removes the top bit, which e already tells.
    const std::uint32_t below = e >= 11 ? v >> (e - 11) : v << (11 - e);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(e) * 2048 + (below & 0x7ff));
}

float LoadFloat(const std::uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

} // namespace

// Checks the formats and both pixel pointers itself, as it can be called without going through
// ConvertPixels. An unsupported pair returns before anything is written.
void ConvertDepthPixels(CSurface& destination, const CSurface& source) {
    // Only float depth converts: into fixed-point depth of 32 or 16 bits, or into the packed 16-bit depth.
    enum class Into { Nothing, Fixed32, Fixed16, Packed16 };
    const bool integer = destination.format.Has(kPixelInteger);
    const std::uint32_t bits = destination.format.bitsPerPixel;
    Into into = Into::Nothing;
    if (!source.format.Has(kPixelInteger) && source.format.bitsPerPixel == 32) {
        if (integer && bits == 32)
            into = Into::Fixed32;
        else if (integer && bits == 16)
            into = Into::Fixed16;
        else if (!integer && bits == 16)
            into = Into::Packed16;
    }
    if (into == Into::Nothing || destination.pixels == nullptr || source.pixels == nullptr)
        return;
    // Depth surfaces of different sizes convert just their common part.
    const Area area = Overlap(destination, source);
    // One loop per kind, so that the compiler keeps the choice out of the pixel loop.
    const auto rows = [&](std::size_t outBytes, auto convert) {
        for (std::uint32_t y = 0; y < area.height; ++y) {
            const std::uint8_t* in = source.Row(y);
            std::uint8_t* out = destination.Row(y);
            for (std::size_t x = 0; x < area.width; ++x)
                convert(out + x * outBytes, static_cast<double>(LoadFloat(in + x * 4)));
        }
    };
    switch (into) {
    case Into::Fixed32:
        // The factor is 2 to the power 31, so a depth of 0.5 becomes 0x40000000.
        rows(4, [](std::uint8_t* out, double f) {
            Pixel<4>::Store(out, static_cast<std::uint32_t>(x86::TruncToInt32(f * 2147483648.0)));
        });
        break;
    case Into::Fixed16:
        // The factor is 65535, not 65536, so that 1.0 still fits in 16 bits; 0.5 gives 32767.5 and
        // is cut to 32767.
        rows(2, [](std::uint8_t* out, double f) {
            Pixel<2>::Store(out, static_cast<std::uint32_t>(x86::TruncToInt32(f * 65535.0)));
        });
        break;
    default:
        rows(2,
             [](std::uint8_t* out, double f) { Pixel<2>::Store(out, PackedDepth(static_cast<float>(f))); });
        break;
    }
}

void ConvertPixels(CSurface& destination, const CSurface& source, const CSurface* colorTable, bool useKey,
                   std::uint32_t key) {
    if (destination.pixels == nullptr || source.pixels == nullptr)
        return;
    const Area area = Overlap(destination, source);
    const CPixelFormat& d = destination.format;
    const CPixelFormat& s = source.format;
    // The order of the cases matters. Equal formats without a key are copied, whatever their kind,
    // paletted indices and integer depth included. Equal RGB formats with a key go on to
    // ConvertColour, since the matching pixels have to be cleared.
    if (d == s && !useKey) {
        CopySameFormat(destination, source, area);
    } else if (s.Has(kPixelRgb) && d.Has(kPixelRgb)) {
        ConvertColour(destination, source, area, useKey, key);
    } else if (colorTable != nullptr && colorTable->format.Has(kPixelRgb) && s.Has(kPixelPaletted) &&
               s.bitsPerPixel == 8 && d.Has(kPixelRgb)) {
        // A table of another size or without pixels ends the call with the destination unchanged,
        // as does a null table for a paletted source.
        const std::uint32_t tableBits = colorTable->format.bitsPerPixel;
        if ((tableBits == 16 || tableBits == 24 || tableBits == 32) && IsPixelDepth(d.bitsPerPixel) &&
            colorTable->pixels != nullptr)
            ConvertPaletted(destination, source, *colorTable, area, useKey, key);
    } else if (s.Has(kPixelDepth) && d.Has(kPixelDepth)) {
        // The key has no meaning for depth and isn't passed on.
        ConvertDepthPixels(destination, source);
    }
}

void ScalePixels(CSurface& destination, const CSurface& source) {
    // No format is converted: the surfaces need only agree in bytes per pixel, and the bytes are
    // copied as they are. An empty source is turned away because there would be no pixel to
    // sample.
    const std::size_t bytes = source.BytesPerPixel();
    if (destination.pixels == nullptr || source.pixels == nullptr || bytes == 0 ||
        destination.BytesPerPixel() != bytes || source.width == 0 || source.height == 0)
        return;
    // Takes the nearest source pixel at or before the scaled position: 4 pixels stretched to 8
    // read columns 0, 0, 1, 1, 2, 2, 3, 3. As y stays below the destination height, the source row
    // stays below the source height. The product is formed in 64 bits so that large sizes can't
    // overflow, and an empty destination never reaches the division.
    for (std::uint32_t y = 0; y < destination.height; ++y) {
        const std::uint8_t* in =
            source.Row(static_cast<std::uint32_t>(std::uint64_t(y) * source.height / destination.height));
        std::uint8_t* out = destination.Row(y);
        for (std::uint32_t x = 0; x < destination.width; ++x)
            std::memcpy(out + x * bytes, in + std::uint64_t(x) * source.width / destination.width * bytes,
                        bytes);
    }
}

void ConvertSurface(CSurface& destination, CSurface& source, bool useKey, std::uint32_t key) {
    // Both locks are taken before ConvertPixels looks at the pixel pointers, and held until it has
    // returned.
    SurfaceLock destinationLock = SurfaceLock::IfUnlocked(destination, kSurfaceLockWrite);
    SurfaceLock sourceLock = SurfaceLock::IfUnlocked(source, kSurfaceLockRead);
    // No colour table is passed, so a paletted source can only be copied to its own format here;
    // for RGB output, call ConvertPixels with a table.
    ConvertPixels(destination, source, nullptr, useKey, key);
    destinationLock.Unlock();
    sourceLock.Unlock();
}

} // namespace Velkgen
