// The view animations' own blitter: one frame's record on one face copied into a 16-bit face image,
// clipped to a window, with transparent, opaque and translucent runs; and the conversion of the stored
// RGB555 colours to the display's format.
#include "engine/base/report.h"
#include "engine/media/spw_directory.h"
#include "engine/media/tol_spw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>

namespace Velkgen {

namespace {

constexpr std::uint8_t kRunTranslucent = 0x80;
constexpr std::uint8_t kRunOpaque = 0x40;
constexpr std::uint8_t kRunLength = 63;
constexpr int kMaxLevel = 31;
constexpr std::uint32_t kFlagNotDrawn = 0x200;

struct DisplayColours {
    bool rgb565 = true;
    int loss[3] = {3, 2, 3};   // red, green, blue
    int shift[3] = {11, 5, 0}; // red, green, blue
};
DisplayColours gDisplay;

// Scale-down tables: the destination component read from byte j, times (32 - i) / 32, in its place.
std::int32_t gScaleDown[3][32][256];

// The three components of a pixel spread apart in a 32-bit word (red and blue in the low half, green in
// the high half) leave room for a factor of 32 each: one multiplication scales them all, with the
// results of the scale-down tables bit for bit (the tests hold them to it).
std::uint32_t gSpread = 0x07E0F81Fu;

// Set by a draw whose record runs past the end of its bank (a cut file), so that the bank is named.
bool gLeftBank = false;

// Levels above 31 would index past the tables: they count as 31.
inline int TableLevel(std::uint8_t byte) {
    return byte > kMaxLevel ? kMaxLevel : byte;
}

inline std::uint16_t Blend(int level, std::uint16_t colour, std::uint16_t destination, std::uint32_t spread) {
    const std::uint32_t d = (destination | static_cast<std::uint32_t>(destination) << 16) & spread;
    const std::uint32_t kept = ((d * static_cast<std::uint32_t>(32 - level)) >> 5) & spread;
    return static_cast<std::uint16_t>(colour + (kept | kept >> 16));
}

inline std::uint16_t Word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// How a pixel names its colour: an index into the palette, taken as 256 display words, or a colour word.
struct PaletteIndex {
    static constexpr std::size_t kBytes = 1;
    std::uint16_t words[256];
    // entryBytes: 4 for the 1024-byte block, 2 for the 512-byte one.
    PaletteIndex(const std::uint8_t* palette, std::size_t entryBytes) {
        for (std::size_t i = 0; i < 256; ++i)
            words[i] = palette != nullptr ? Word(palette + entryBytes * i) : 0;
    }
    std::uint16_t operator()(const std::uint8_t* p) const { return words[*p]; }
    static bool Clear(const std::uint8_t* p) { return *p == 0; }
};
struct DirectColour {
    static constexpr std::size_t kBytes = 2;
    std::uint16_t operator()(const std::uint8_t* p) const { return Word(p); }
    static bool Clear(const std::uint8_t* p) { return Word(p) == 0; }
};

// The destination rectangle of a record after clipping: rows [row0, row1) and columns [col0, col1) of
// the record, drawn at (originX + column, originY + row).
struct Placement {
    std::int64_t originX = 0, originY = 0;
    int row0 = 0, row1 = 0, col0 = 0, col1 = 0;
};

bool Place(const SpwZoneRecord& record, const TolSpwFaceImage& image, Placement& place) {
    // The window never reaches outside the face.
    const int left = std::max(image.left, 0), right = std::min(image.right, image.width);
    const int top = std::max(image.top, 0), bottom = std::min(image.bottom, image.height);
    place.originX = -std::int64_t{record.x};
    place.originY = -std::int64_t{record.y};
    place.row0 = static_cast<int>(std::clamp<std::int64_t>(top - place.originY, 0, record.height));
    place.row1 = static_cast<int>(std::clamp<std::int64_t>(bottom - place.originY, 0, record.height));
    place.col0 = static_cast<int>(std::clamp<std::int64_t>(left - place.originX, 0, record.width));
    place.col1 = static_cast<int>(std::clamp<std::int64_t>(right - place.originX, 0, record.width));
    return place.row0 < place.row1 && place.col0 < place.col1;
}

// The destination row of a record row; index it with originX + column.
inline std::uint16_t* RowOf(const TolSpwFaceImage& image, const Placement& place, int row) {
    return image.pixels + (place.originY + row) * std::int64_t{image.pitch};
}

// Plain layout: width x height pixels. Without alpha a clear index or colour word is transparent; with
// alpha each pixel is a level byte and then the pixel, level 0 clear and 31 opaque.
template <class Form, bool kAlpha>
bool DrawPlain(const SpwDirectory& bank, const SpwZoneRecord& record, const TolSpwFaceImage& image,
               const Form& form) {
    constexpr std::size_t kStride = Form::kBytes + (kAlpha ? 1 : 0);
    const std::size_t rowBytes = std::size_t(record.width) * kStride;
    if (!bank.Holds(record.data, rowBytes * std::size_t(record.height))) {
        gLeftBank = true;
        return false;
    }
    const std::uint32_t spread = gSpread;
    Placement place;
    if (!Place(record, image, place))
        return true;
    for (int row = place.row0; row < place.row1; ++row) {
        const std::uint8_t* p = record.data + std::size_t(row) * rowBytes;
        std::uint16_t* const line = RowOf(image, place, row);
        for (int x = place.col0; x < place.col1; ++x) {
            const std::uint8_t* pixel = p + std::size_t(x) * kStride;
            std::uint16_t& out = line[place.originX + x];
            if constexpr (kAlpha) {
                const int level = TableLevel(pixel[0]);
                if (level == kMaxLevel)
                    out = form(pixel + 1);
                else if (level != 0)
                    out = Blend(level, form(pixel + 1), out, spread);
            } else if (!Form::Clear(pixel)) {
                out = form(pixel);
            }
        }
    }
    return true;
}

// n colour words (n at most 63) copied in 16-byte pieces, the last one overlapping: no call in the loop.
inline void CopyWords(std::uint16_t* out, const std::uint8_t* p, int n) {
    auto* d = reinterpret_cast<std::uint8_t*>(out);
    const std::size_t bytes = 2 * std::size_t(n);
    if (bytes >= 16) {
        for (std::size_t i = 0; i + 16 < bytes; i += 16)
            std::memcpy(d + i, p + i, 16);
        std::memcpy(d + bytes - 16, p + bytes - 16, 16);
    } else if (bytes >= 8) {
        std::memcpy(d, p, 8);
        std::memcpy(d + bytes - 8, p + bytes - 8, 8);
    } else {
        for (std::size_t i = 0; i < bytes; i += 2)
            std::memcpy(d + i, p + i, 2);
    }
}

template <class Form>
inline void CopyRun(std::uint16_t* out, const std::uint8_t* p, int n, const Form& form) {
    if constexpr (std::is_same_v<Form, DirectColour> && std::endian::native == std::endian::little) {
        CopyWords(out, p, n);
    } else {
        for (int i = 0; i < n; ++i)
            out[i] = form(p + std::size_t(i) * Form::kBytes);
    }
}

template <class Form>
inline void BlendRun(std::uint16_t* out, const std::uint8_t* p, int n, const Form& form,
                     std::uint32_t spread) {
    // The run's levels and colours are taken apart first, so that the blend itself runs over plain
    // arrays and vectorises.
    constexpr std::size_t kStride = 1 + Form::kBytes;
    std::uint32_t keep[kRunLength], colour[kRunLength];
    for (int i = 0; i < n; ++i, p += kStride) {
        keep[i] = static_cast<std::uint32_t>(32 - TableLevel(p[0]));
        colour[i] = form(p + 1);
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t d = (out[i] | static_cast<std::uint32_t>(out[i]) << 16) & spread;
        const std::uint32_t kept = ((d * keep[i]) >> 5) & spread;
        out[i] = static_cast<std::uint16_t>(colour[i] + (kept | kept >> 16));
    }
}

// Run-length layout: a table of row offsets (counted from the table's end), then rows of runs. A run
// past the record's width is cut there; a run that leaves the bank ends the row.
template <class Form, bool kAlpha>
bool DrawRuns(const SpwDirectory& bank, const SpwZoneRecord& record, const TolSpwFaceImage& image,
              const Form& form) {
    constexpr std::size_t kStride = 1 + Form::kBytes;
    const std::size_t tableBytes = 4 * std::size_t(record.height);
    if (!bank.Holds(record.data, tableBytes)) {
        gLeftBank = true;
        return false;
    }
    Placement place;
    if (!Place(record, image, place))
        return true;
    const std::uint8_t* rows = record.data + tableBytes;
    const std::uint8_t* end = bank.End();
    const int width = record.width;
    const std::uint32_t spread = gSpread;
    const bool wholeRows = place.col0 == 0 && place.col1 == width;
    for (int row = place.row0; row < place.row1; ++row) {
        const std::int32_t offset = SprReadInt32(record.data + 4 * std::size_t(row));
        if (offset < 0 || offset > end - rows) {
            gLeftBank = true;
            continue;
        }
        const std::uint8_t* p = rows + offset;
        std::uint16_t* const line = RowOf(image, place, row);
        int x = 0;
        if (wholeRows) {
            // Every column visible: no clipping in the loop.
            std::uint16_t* const out = line + place.originX;
            while (x < width && p < end) {
                const std::uint8_t control = *p++;
                const int n = std::min<int>(control & kRunLength, width - x);
                if (control & kRunTranslucent) {
                    if (!kAlpha || std::size_t(n) * kStride > std::size_t(end - p))
                        break;
                    BlendRun(out + x, p, n, form, spread);
                    p += std::size_t(n) * kStride;
                } else if (control & kRunOpaque) {
                    if (std::size_t(n) * Form::kBytes > std::size_t(end - p))
                        break;
                    CopyRun(out + x, p, n, form);
                    p += std::size_t(n) * Form::kBytes;
                }
                x += n;
            }
            gLeftBank |= x < width; // a run that leaves the bank ended the row early
            continue;
        }
        // Runs left of the window are consumed, the one at its right edge is cut and ends the row.
        while (x < width && x < place.col1 && p < end) {
            const std::uint8_t control = *p++;
            const int n = std::min<int>(control & kRunLength, width - x);
            const int from = std::max(place.col0 - x, 0), to = std::min(n, place.col1 - x);
            if (control & kRunTranslucent) {
                if (!kAlpha || std::size_t(n) * kStride > std::size_t(end - p))
                    break;
                if (from < to)
                    BlendRun(line + (place.originX + x + from), p + std::size_t(from) * kStride, to - from,
                             form, spread);
                p += std::size_t(n) * kStride;
            } else if (control & kRunOpaque) {
                if (std::size_t(n) * Form::kBytes > std::size_t(end - p))
                    break;
                if (from < to)
                    CopyRun(line + (place.originX + x + from), p + std::size_t(from) * Form::kBytes,
                            to - from, form);
                p += std::size_t(n) * Form::kBytes;
            }
            x += n;
        }
        gLeftBank |= x < width && x < place.col1;
    }
    return true;
}

// Walks the colour words of one record of a direct-colour bank (the layout by the flags).
template <class Visit>
void ForEachColourWord(const SpwDirectory& bank, const SpwZoneRecord& record, Visit&& visit) {
    const std::uint32_t flags = bank.Flags();
    const bool alpha = (flags & kSprAlpha) != 0;
    const std::size_t w = std::size_t(record.width), h = std::size_t(record.height);
    if (!(flags & kSprRunLength)) {
        const std::size_t stride = alpha ? 3 : 2;
        if (!bank.Holds(record.data, w * h * stride))
            return;
        for (std::size_t i = 0; i < w * h; ++i)
            visit(const_cast<std::uint8_t*>(record.data + i * stride + (alpha ? 1 : 0)));
        return;
    }
    if (!bank.Holds(record.data, 4 * h))
        return;
    const std::uint8_t* rows = record.data + 4 * h;
    const std::uint8_t* end = bank.End();
    for (std::size_t row = 0; row < h; ++row) {
        const std::int32_t offset = SprReadInt32(record.data + 4 * row);
        if (offset < 0 || offset > end - rows)
            continue;
        const std::uint8_t* p = rows + offset;
        std::size_t x = 0;
        while (x < w && p < end) {
            const std::uint8_t control = *p++;
            const std::size_t n = std::min<std::size_t>(control & kRunLength, w - x);
            if (control & kRunTranslucent) {
                if (!alpha || n * 3 > std::size_t(end - p))
                    break;
                for (std::size_t i = 0; i < n; ++i)
                    visit(const_cast<std::uint8_t*>(p + 3 * i + 1));
                p += 3 * n;
            } else if (control & kRunOpaque) {
                if (n * 2 > std::size_t(end - p))
                    break;
                for (std::size_t i = 0; i < n; ++i)
                    visit(const_cast<std::uint8_t*>(p + 2 * i));
                p += 2 * n;
            }
            x += n;
        }
    }
}

// RGB555 to the display: each component widened by (3 - its loss) bits and put in its place.
std::uint16_t ToDisplay(std::uint16_t c) {
    const int fields[3] = {(c >> 10) & 31, (c >> 5) & 31, c & 31};
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k)
        out |= static_cast<std::uint32_t>(fields[k] << (3 - gDisplay.loss[k])) << gDisplay.shift[k];
    return static_cast<std::uint16_t>(out);
}

int ColourClass(std::uint32_t flags) {
    if (flags & kSprPalette1024)
        return 3;
    if (flags & kSprPalette512)
        return 2;
    return (flags & 0x02) ? 1 : 0;
}

} // namespace

void TolSpw_SetDisplayFormat(bool rgb565) {
    gDisplay =
        rgb565 ? DisplayColours{true, {3, 2, 3}, {11, 5, 0}} : DisplayColours{false, {3, 3, 3}, {10, 5, 0}};
    gSpread = rgb565 ? 0x07E0F81Fu : 0x03E07C1Fu;
}

bool TolSpw_DisplayIsRgb565() {
    return gDisplay.rgb565;
}

void TolSpw_BuildScaleDownTables() {
    const int rgb555 = gDisplay.rgb565 ? 0 : 1;
    for (int k = 0; k < 3; ++k) {
        const int max = 255 >> gDisplay.loss[k];
        const int s = max == 63 ? 1 : 0;
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 256; ++j) {
                const int value = k == 0 ? (j >> (3 - rgb555)) & max : j & max;
                gScaleDown[k][i][j] = (value * (max + 1 - (i << s)) / (max + 1)) << gDisplay.shift[k];
            }
    }
}

std::int32_t TolSpw_ScaleDown(int component, int level, int index) {
    return gScaleDown[component][level][index];
}

void TolSpw_ConvPal16(SpwBankData* data) {
    SpwDirectory bank;
    if (!bank.Open(data))
        return;
    if (auto* p = const_cast<std::uint8_t*>(bank.Palette512()))
        for (int i = 0; i < 256; ++i)
            SprWriteWord(p + 2 * i, ToDisplay(Word(p + 2 * i)));
    // The 1024-byte block's entries are int32: their low 16 bits are the colour.
    if (auto* p = const_cast<std::uint8_t*>(bank.Palette1024()))
        for (int i = 0; i < 256; ++i)
            SprWriteWord(p + 4 * i, ToDisplay(Word(p + 4 * i)));
}

void TolSpw_ConvFrames(SpwBankData* data) {
    SpwDirectory bank;
    if (!bank.Open(data) || ColourClass(bank.Flags()) != 0 || !(bank.Flags() & kSprDirectColour))
        return;
    std::set<const std::uint8_t*> done; // a record that frames share is converted once
    for (int frame = 0; frame < bank.FrameCount(); ++frame)
        for (int face = 0; face < kSpwFaceCount; ++face) {
            SpwZoneRecord record;
            if (bank.Face(frame, face, record) != SpwLookup::Found || !done.insert(record.head).second)
                continue;
            ForEachColourWord(bank, record, [](std::uint8_t* p) {
                const std::uint16_t c = Word(p);
                SprWriteWord(p, static_cast<std::uint16_t>(((c & 0x7FE0) << 1) | (c & 0x001F)));
            });
        }
}

int TolSpw_Variant(std::uint32_t flags) {
    return ColourClass(flags) + 12 * static_cast<int>((flags >> 4) & 3) +
           ((flags & 0x100)              ? 8
            : (flags & kSprDirectColour) ? 4
                                         : 0);
}

namespace {

bool DrawRecord(const SpwDirectory& bank, const SpwZoneRecord& record, const TolSpwFaceImage& image) {
    const int variant = TolSpw_Variant(bank.Flags());
    const int colourClass = variant % 4;
    // Indexes name 256 display words: the 1024-byte block's low halves, or the 512-byte block.
    const PaletteIndex palette(colourClass == 3   ? bank.Palette1024()
                               : colourClass == 2 ? bank.Palette512()
                                                  : nullptr,
                               colourClass == 3 ? 4 : 2);
    switch (variant) {
    case 3:
        return DrawPlain<PaletteIndex, false>(bank, record, image, palette);
    case 4:
        return DrawPlain<DirectColour, false>(bank, record, image, DirectColour{});
    case 14:
        return DrawPlain<PaletteIndex, true>(bank, record, image, palette);
    case 15:
        return DrawPlain<PaletteIndex, true>(bank, record, image, palette);
    case 27:
        return DrawRuns<PaletteIndex, false>(bank, record, image, palette);
    case 28:
        return DrawRuns<DirectColour, false>(bank, record, image, DirectColour{});
    case 38:
        return DrawRuns<PaletteIndex, true>(bank, record, image, palette);
    case 39:
        return DrawRuns<PaletteIndex, true>(bank, record, image, palette);
    case 40:
        return DrawRuns<DirectColour, true>(bank, record, image, DirectColour{});
    default:
        return false;
    }
}

} // namespace

bool TolSpw_BlitFrame(const SpwBankData* data, const TolSpwFaceImage& image, std::int32_t frame,
                      std::int32_t face) {
    SpwDirectory bank;
    if (image.pixels == nullptr || image.pitch < image.width || !bank.Open(data) ||
        (bank.Flags() & kFlagNotDrawn))
        return false;
    SpwZoneRecord record;
    if (bank.Face(frame, face, record) != SpwLookup::Found)
        return false;
    gLeftBank = false;
    const bool drawn = DrawRecord(bank, record, image);
    // A cut bank is drawn as far as it goes and named once, not at every draw.
    static std::set<std::string> told;
    if (gLeftBank && told.insert(TolSpw_FileOf(data)).second)
        TolDebug_Warning("#### Fichier .SPW incorrect :%s (image %d, face %d, au-delà de la fin du fichier)",
                         TolSpw_FileOf(data), frame, face);
    return drawn;
}

} // namespace Velkgen
