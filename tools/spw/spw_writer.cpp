/*
 * Turns per-frame, per-face RGBA pictures into animation-bank files, names and packs such files,
 * and damages good ones on purpose. BuildSpw encodes the faces first through one shared palette,
 * storing equal records once, then lays out magic, flags, palette blocks, directory, offset
 * tables, records, padding and an optional trailer. Offsets are relative to the table that holds
 * them, except the trailer's, which counts from the start of the file. Damage walks the same
 * structure back from the flags word, so a change to the layout written by BuildSpw or EncodeFace
 * has to be followed there.
 */
#include "tools/spw/spw_writer.h"

#include "tools/lz/lz_writer.h"
#include <cstdio>

#include "engine/media/spr_format.h"
#include "engine/scene/wam.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace Velkgen::SpwTool {

namespace {

constexpr int kFaces = 6;
constexpr int kMaxRun = 63;
constexpr std::uint8_t kOpaqueRun = 0x40;
constexpr std::uint8_t kTranslucentRun = 0x80;
constexpr std::size_t kTailPadding = 16; // a zone record leaves this many bytes before the bank's end

// Low byte first. The value goes through an unsigned type so that negative numbers shift as plain
// bit patterns.
void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Keeps the low 16 bits, so one function serves unsigned sizes up to 65535 and signed positions
// alike.
void PutInt16(std::vector<std::uint8_t>& out, int value) {
    const auto v = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Overwrites four bytes already in the buffer, with no bounds check: the caller must have resized
// it past at + 4.
void SetInt32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
    SprWriteInt32(out.data() + at, value);
}

struct Layout {
    int colourClass; // 3 the 32-bit palette, 2 the 16-bit palette, 0 colour words
    bool alpha;
    bool runs;
    bool Palette() const { return colourClass != 0; }
};

// Has to agree with SpwFlags, which gives the same nine variants their flags word. BuildSpw calls
// this one first, so an unknown variant throws here before its zero flags word is used.
Layout LayoutOf(int variant) {
    switch (variant) {
    case 3:
        return {3, false, false};
    case 4:
        return {0, false, false};
    case 14:
        return {2, true, false};
    case 15:
        return {3, true, false};
    case 27:
        return {3, false, true};
    case 28:
        return {0, false, true};
    case 38:
        return {2, true, true};
    case 39:
        return {3, true, true};
    case 40:
        return {0, true, true};
    default:
        throw std::invalid_argument("not an animation layout: " + std::to_string(variant));
    }
}

// The pixel as a layout keeps it: clear, opaque, or translucent of a level.
SpwPixel Classify(const std::uint8_t* rgba, const Layout& layout) {
    if (layout.alpha)
        return ToSpwPixel(rgba);
    // Layouts without alpha: at least half covered is opaque, in its own colour.
    if (rgba[3] < 128)
        return {};
    const auto c = [&](int i) { return static_cast<std::uint16_t>(SprTool::To5(rgba[i])); };
    // Visible pixels all come out at level 31 and opaque, so a run layout without alpha holds
    // clear and opaque runs but no translucent ones.
    return {31, static_cast<std::uint16_t>(c(0) << 10 | c(1) << 5 | c(2)), true};
}

// The colours of the bank's palette: index 0 stays clear, the others in order of first use; past 255
// colours a pixel takes the nearest.
class Palette {
public:
    // An index never changes once given, so records encoded early stay right while later faces add
    // colours.
    std::uint8_t IndexOf(std::uint16_t colour) {
        const auto found = index_.find(colour);
        if (found != index_.end())
            return found->second;
        if (colours_.size() < 256) {
            colours_.push_back(colour);
            return index_[colour] = static_cast<std::uint8_t>(colours_.size() - 1);
        }
        // The palette is full: take the smallest sum of squared differences over the three 5-bit
        // components. One step off in red and two in blue gives 1 + 4 = 5. The search starts at 1
        // so that a visible colour never lands on the clear index, and a tie keeps the earlier
        // entry.
        int best = 1;
        long bestDistance = -1;
        for (std::size_t i = 1; i < colours_.size(); ++i) {
            long d = 0;
            for (int shift : {10, 5, 0}) {
                const long a = (colour >> shift) & 31, b = (colours_[i] >> shift) & 31;
                d += (a - b) * (a - b);
            }
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        return static_cast<std::uint8_t>(best);
    }
    // Entries not yet used read as 0, which lets the caller write a full block of 256 whatever
    // number of colours there are.
    std::uint16_t Colour(int index) const {
        return static_cast<std::size_t>(index) < colours_.size() ? colours_[static_cast<std::size_t>(index)]
                                                                 : 0;
    }

private:
    // The clear entry is not in index_, so a black pixel, also colour 0, gets an index of its own
    // instead of turning clear.
    std::vector<std::uint16_t> colours_{0};
    std::map<std::uint16_t, std::uint8_t> index_;
};

void PutPixel(std::vector<std::uint8_t>& out, const SpwPixel& pixel, const Layout& layout, Palette& palette) {
    if (layout.Palette())
        out.push_back(palette.IndexOf(pixel.colour));
    else
        PutInt16(out, pixel.colour);
}

// One face's zone record, or nothing when the picture has no visible pixel.
std::vector<std::uint8_t> EncodeFace(const SpwFacePicture& face, const Layout& layout, Palette& palette) {
    const RgbaPicture& picture = face.picture;
    // The box starts inside out, and the first visible pixel pulls all four sides to itself. If x1
    // is still -1 after the scan, nothing was visible.
    int x0 = picture.width, y0 = picture.height, x1 = -1, y1 = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (Classify(picture.At(x, y), layout).level != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return {};
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const int left = face.left + x0, top = face.top + y0;
    // The position is stored negated in a signed 16-bit field, hence the lopsided range: 32768
    // becomes -32768, which fits, while -32768 would become 32768, which does not.
    if (w > 0xFFFF || h > 0xFFFF || left < -32767 || left > 32768 || top < -32767 || top > 32768)
        throw std::invalid_argument("a face picture does not fit a zone record");
    std::vector<std::uint8_t> out;
    PutInt16(out, w);
    PutInt16(out, h);
    // A picture placed at left 10 whose first visible column is 2 starts at 12, and the field
    // holds -12.
    PutInt16(out, -left); // the record's top-left lies at (-x, -y)
    PutInt16(out, -top);
    auto at = [&](int x, int y) { return Classify(picture.At(x0 + x, y0 + y), layout); };
    if (!layout.runs) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                SpwPixel pixel = at(x, y);
                // Clear pixels keep their level byte and colour here too, so pixels sit at a fixed
                // stride and can be found by multiplication.
                if (layout.alpha) {
                    out.push_back(static_cast<std::uint8_t>(pixel.level));
                    PutPixel(out, pixel, layout, palette);
                } else if (pixel.level == 0) {
                    layout.Palette() ? out.push_back(0) : PutInt16(out, 0);
                } else {
                    // A clear colour word reads as transparent: opaque black is kept just off it.
                    if (!layout.Palette() && pixel.colour == 0)
                        pixel.colour = 1;
                    PutPixel(out, pixel, layout, palette);
                }
            }
        return out;
    }
    // One 32-bit offset per row, reserved now and filled in as each row is reached, since a row's
    // packed length is not known beforehand. Offsets count from the end of this table, so row 0
    // has offset 0.
    const std::size_t table = out.size();
    out.resize(out.size() + 4 * static_cast<std::size_t>(h));
    const std::size_t rows = out.size();
    for (int y = 0; y < h; ++y) {
        SetInt32(out, table + 4 * static_cast<std::size_t>(y), static_cast<std::int32_t>(out.size() - rows));
        int x = 0;
        while (x < w) {
            const SpwPixel first = at(x, y);
            // The opaque mark decides, not the level: a translucent pixel of level 31 still goes
            // into a translucent run.
            const int kind = first.level == 0 ? 0 : first.opaque ? 1 : 2;
            int n = 1;
            // The length shares its byte with the two kind bits, leaving six bits for it. A clear
            // stretch of 100 pixels becomes runs of 63 and 37.
            while (x + n < w && n < kMaxRun) {
                const SpwPixel next = at(x + n, y);
                if ((next.level == 0 ? 0 : next.opaque ? 1 : 2) != kind)
                    break;
                ++n;
            }
            // A clear run is its control byte alone. It is written at the end of a row as well, so
            // the lengths in a row add up to exactly w, which Damage counts on to find the row's
            // end.
            if (kind == 0) {
                out.push_back(static_cast<std::uint8_t>(n));
            } else if (kind == 1) {
                // Five opaque pixels give 0x45, then five colours without level bytes.
                out.push_back(static_cast<std::uint8_t>(kOpaqueRun | n));
                for (int i = 0; i < n; ++i)
                    PutPixel(out, at(x + i, y), layout, palette);
            } else {
                // Three translucent pixels give 0x83, then three pairs of level and colour.
                out.push_back(static_cast<std::uint8_t>(kTranslucentRun | n));
                for (int i = 0; i < n; ++i) {
                    const SpwPixel pixel = at(x + i, y);
                    out.push_back(static_cast<std::uint8_t>(pixel.level));
                    PutPixel(out, pixel, layout, palette);
                }
            }
            x += n;
        }
    }
    return out;
}

// Where the directory of a bank file starts (the frame count), from its flags.
std::size_t DirectoryAt(const std::vector<std::uint8_t>& file) {
    // The palette blocks have a size that depends on the flags, so the flags word must be present
    // before the directory can be found.
    if (file.size() < kSprBankHeaderSize + 4)
        throw std::invalid_argument("not a bank file");
    const auto flags = static_cast<std::uint32_t>(SprReadInt32(file.data() + kSprBankHeaderSize));
    return kSprBankHeaderSize + 4 + SprPaletteBytes(flags);
}

} // namespace

std::uint32_t SpwFlags(int variant) {
    switch (variant) {
    case 3:
        return 0x48;
    case 4:
        return 0x80;
    case 14:
        return 0x54;
    case 15:
        return 0x58;
    case 27:
        return 0x68;
    case 28:
        return 0xA0;
    case 38:
        return 0x74;
    case 39:
        return 0x78;
    case 40:
        return 0xB0;
    default:
        return 0;
    }
}

SpwPixel ToSpwPixel(const std::uint8_t* rgba) {
    const int alpha = rgba[3];
    if (alpha < 8)
        return {}; // below the first level
    // Premultiplied and rounded to 5 bits in one step, as the sprite encoder does.
    auto component = [&](int c) { return (c * alpha * 31 + 255 * 255 / 2) / (255 * 255); };
    // Red 200 at alpha 128 gives (200 * 128 * 31 + 32512) / 65025 = 12. Rounding can lift a
    // component above alpha >> 3: white at alpha 23 gives 3 where the shift gives 2, and the level
    // is then raised to 3.
    const int r = component(rgba[0]), g = component(rgba[1]), b = component(rgba[2]);
    const auto colour = static_cast<std::uint16_t>(r << 10 | g << 5 | b);
    // Alpha 248 to 254 also reaches level 31 but is not marked opaque.
    if (alpha == 255)
        return {31, colour, true};
    // A level is eight steps of alpha; no component may pass it, or the blend would carry into the next.
    return {std::max({alpha >> 3, r, g, b}), colour, false};
}

std::vector<std::uint8_t> BuildSpw(const std::vector<SpwFrame>& frames, const SpwOptions& options) {
    const Layout layout = LayoutOf(options.variant);
    std::uint32_t flags = SpwFlags(options.variant);
    if (options.bothPalettes && layout.colourClass == 3)
        flags |= kSprPalette512;
    // The frame count is a 16-bit field, and this limit keeps it positive when read as signed.
    if (frames.size() > 0x7FFF)
        throw std::invalid_argument("too many frames");

    // Records first, so that the palette is complete before it is written.
    Palette palette;
    std::vector<std::uint8_t> records;
    // Keyed by the whole record, size and position included, so equal pixels at another place on a
    // face are stored again.
    std::unordered_map<std::string, std::size_t> stored; // record bytes to their place
    std::vector<std::array<std::int64_t, kFaces>> recordAt(frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (int face = 0; face < kFaces; ++face) {
            // -1 stands for no record, because 0 is the place of the first one.
            recordAt[f][static_cast<std::size_t>(face)] = -1;
            const SpwFacePicture& picture = frames[f].faces[static_cast<std::size_t>(face)];
            if (!picture.present)
                continue;
            std::vector<std::uint8_t> record = EncodeFace(picture, layout, palette);
            if (record.empty())
                continue;
            // The place offered is the current end of records, which is where the bytes go if the
            // record is new. For a known record, emplace leaves the map alone and returns the
            // earlier place.
            auto [it, added] = stored.emplace(std::string(record.begin(), record.end()), records.size());
            if (added)
                records.insert(records.end(), record.begin(), record.end());
            recordAt[f][static_cast<std::size_t>(face)] = static_cast<std::int64_t>(it->second);
        }

    std::vector<std::uint8_t> file = {'S', 'P', 'W', 'V', 'E', 'L', 'K', ' '};
    PutInt32(file, static_cast<std::int32_t>(flags));
    // With both flags set, the 16-bit block comes before the 32-bit one, and both list the same
    // colours in the same order.
    if (flags & kSprPalette512)
        for (int i = 0; i < 256; ++i)
            PutInt16(file, palette.Colour(i));
    if (flags & kSprPalette1024)
        for (int i = 0; i < 256; ++i)
            PutInt32(file, palette.Colour(i));
    PutInt16(file, static_cast<int>(frames.size()));
    PutInt16(file, 0);
    // With two frames the frame table takes 8 bytes and the face tables 24 each, so the records
    // start 56 bytes after the table.
    const std::size_t table = file.size();
    const std::size_t faceTables = table + 4 * frames.size();
    const std::size_t recordsAt = faceTables + 4 * kFaces * frames.size();
    file.resize(recordsAt);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::size_t faceTable = faceTables + 4 * kFaces * f;
        SetInt32(file, table + 4 * f, static_cast<std::int32_t>(faceTable - table));
        for (std::size_t face = 0; face < kFaces; ++face) {
            const std::int64_t at = recordAt[f][face];
            // Offsets count from this frame's own face table, so two frames sharing a record hold
            // different numbers for it. Records lie after all the face tables, which leaves 0 free
            // to mean no record.
            SetInt32(
                file, faceTable + 4 * face,
                at < 0 ? 0 : static_cast<std::int32_t>(recordsAt + static_cast<std::size_t>(at) - faceTable));
        }
    }
    file.insert(file.end(), records.begin(), records.end());
    file.resize(file.size() + kTailPadding);

    if (options.trailer) {
        // Per frame and face {left, top, right, bottom}, all 0 for nothing.
        const std::size_t rectangles = file.size();
        for (std::size_t f = 0; f < frames.size(); ++f)
            for (std::size_t face = 0; face < kFaces; ++face) {
                const std::int64_t at = recordAt[f][face];
                if (at < 0) {
                    for (int i = 0; i < 4; ++i)
                        PutInt16(file, 0);
                    continue;
                }
                const std::uint8_t* head = records.data() + at;
                const int w = SprReadWord(head), h = SprReadWord(head + 2);
                // The stored position is negated, so -x is the left edge and w - x the right one,
                // just past the last column: x = -12 and w = 5 give 12 and 17.
                const int x = SprReadInt16(head + 4), y = SprReadInt16(head + 6);
                PutInt16(file, -x);
                PutInt16(file, -y);
                PutInt16(file, w - x);
                PutInt16(file, h - y);
            }
        for (char c : std::string("SPWMORE "))
            file.push_back(static_cast<std::uint8_t>(c));
        // The file ends with eight letters and this offset, twelve bytes that Damage looks for
        // from the end.
        PutInt32(file, static_cast<std::int32_t>(rectangles));
    }
    return file;
}

void WriteSpw(const std::string& path, const std::vector<SpwFrame>& frames, const SpwOptions& options) {
    // Built before the file is opened, so a refused variant or picture does not truncate a file
    // already there.
    const std::vector<std::uint8_t> file = BuildSpw(frames, options);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string SpwFileName(const std::string& prefix, char state, int number, int view, int previousView) {
    objet_spw object{};
    animation anim{};
    // The structure starts zeroed and the last byte is left out of the copy, so a long prefix is
    // cut but still terminated.
    std::strncpy(object.prefix, prefix.c_str(), sizeof object.prefix - 1);
    anim.state = static_cast<unsigned char>(state);
    anim.number = number;
    anim.vueId = view;
    anim.previousVueId = previousView;
    char name[64];
    wam_build_spw_name(name, sizeof name, &object, &anim);
    return name;
}

std::string SpwFileName2(const std::string& prefix, char state, int number, int view, int previousView,
                         bool threeDigits, bool packed) {
    char name[96];
    // Prefix AB, state W, number 1, views 12 and 0 give ABW11200.spw, or ABW1012000.spw with three
    // digits.
    std::snprintf(name, sizeof name, threeDigits ? "%s%c%d%03d%03d.sp%c" : "%s%c%d%02d%02d.sp%c",
                  prefix.c_str(), state, number, view, previousView, packed ? 'z' : 'w');
    return name;
}

std::vector<std::uint8_t> PackSpw(const std::vector<std::uint8_t>& file, bool literalsOnly,
                                  std::int32_t sizeShift) {
    std::vector<std::uint8_t> packed =
        LzTool::PackLzFile(file, literalsOnly ? LzTool::LzMode::Literals : LzTool::LzMode::Greedy);
    // The size field is written over even when sizeShift is 0, and then holds the file's true
    // size.
    SetInt32(packed, 0, static_cast<std::int32_t>(file.size()) + sizeShift);
    return packed;
}

// Works on its own copy of the file. The trailer kinds come first because they are found from the
// end and need no directory.
std::vector<std::uint8_t> Damage(std::vector<std::uint8_t> file, SpwDamage damage) {
    if (damage == SpwDamage::TrailerOutside || damage == SpwDamage::TableCutShort ||
        damage == SpwDamage::TrailerLowCase || damage == SpwDamage::RectsOutsideFace) {
        if (file.size() < 12 + kSprBankHeaderSize ||
            std::memcmp(file.data() + file.size() - 12, "SPWMORE ", 8) != 0)
            throw std::invalid_argument("the file has no trailer");
        const std::size_t at = file.size() - 4;
        const auto rectangles = static_cast<std::size_t>(SprReadInt32(file.data() + at));
        switch (damage) {
        case SpwDamage::TrailerOutside:
            SetInt32(file, at, 0x40000000);
            break;
        case SpwDamage::TableCutShort:
            // Leaves 40 bytes before the trailer, less than the 48 that the six rectangles of a
            // single frame take.
            SetInt32(file, at, static_cast<std::int32_t>(file.size() - 12 - 40));
            break;
        case SpwDamage::TrailerLowCase:
            std::memcpy(file.data() + file.size() - 12, "spwmore ", 8);
            break;
        default:
            for (std::size_t face = 0; face < kFaces; ++face) {
                const std::size_t r = rectangles + 8 * face;
                // Two 32-bit reads test all four words at once; all zero marks a face without a
                // record, which is passed over.
                if (SprReadInt32(file.data() + r) != 0 || SprReadInt32(file.data() + r + 4) != 0) {
                    SprWriteWord(file.data() + r, static_cast<std::uint16_t>(-40));
                    SprWriteWord(file.data() + r + 2, static_cast<std::uint16_t>(-40));
                    SprWriteWord(file.data() + r + 4, 600);
                    SprWriteWord(file.data() + r + 6, 600);
                    break;
                }
            }
            break;
        }
        return file;
    }
    const std::size_t directory = DirectoryAt(file);
    const std::size_t table = directory + 4;
    auto faceTable = [&] { return table + static_cast<std::size_t>(SprReadInt32(file.data() + table)); };
    // Run on demand, so the kinds that touch just the header or directory also work on a bank
    // whose frame 0 is empty.
    auto firstRecord = [&]() -> std::size_t {
        const std::size_t faces = faceTable();
        for (int face = 0; face < kFaces; ++face) {
            const std::int32_t offset = SprReadInt32(file.data() + faces + 4 * face);
            if (offset != 0)
                return faces + static_cast<std::size_t>(offset);
        }
        throw std::invalid_argument("frame 0 has no record");
    };
    const auto flags = static_cast<std::uint32_t>(SprReadInt32(file.data() + kSprBankHeaderSize));
    const std::size_t pixelBytes = (flags & kSprDirectColour) ? 2 : 1;
    switch (damage) {
    case SpwDamage::Magic:
        file[7] = '!';
        break;
    case SpwDamage::ShortDirectory:
        // Keeps the frame count whole and ends two bytes into frame 0's offset.
        file.resize(table + 2);
        break;
    case SpwDamage::FrameOffset:
        SetInt32(file, table, 0x40000000);
        break;
    case SpwDamage::FaceOffset: {
        const std::size_t faces = faceTable();
        for (int face = 0; face < kFaces; ++face)
            if (SprReadInt32(file.data() + faces + 4 * face) != 0) {
                SetInt32(file, faces + 4 * face, 0x40000000);
                break;
            }
        break;
    }
    case SpwDamage::RowOffset:
        // Eight bytes of size and position open a record, and in a run layout row 0's offset
        // follows them.
        SetInt32(file, firstRecord() + 8, 0x40000000);
        break;
    case SpwDamage::LongRuns:
    case SpwDamage::HighLevels: {
        const std::size_t record = firstRecord();
        const int w = SprReadWord(file.data() + record), h = SprReadWord(file.data() + record + 2);
        const std::size_t rows = record + 8 + 4 * static_cast<std::size_t>(h);
        if (!(flags & kSprRunLength)) {
            // Plain layouts: only the levels can be damaged.
            if (damage == SpwDamage::HighLevels && (flags & kSprAlpha))
                for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
                    file[record + 8 + i * (1 + pixelBytes)] = 255;
            break;
        }
        for (int y = 0; y < h; ++y) {
            std::size_t p = rows + static_cast<std::size_t>(SprReadInt32(file.data() + record + 8 + 4 * y));
            for (int x = 0; x < w;) {
                const std::uint8_t control = file[p];
                // The length is taken before the control byte is changed, so the walk still steps
                // by the true run. LongRuns keeps the two kind bits: 0x45 becomes 0x7F.
                const int n = control & kMaxRun;
                if (damage == SpwDamage::LongRuns)
                    file[p] = static_cast<std::uint8_t>((control & 0xC0) | kMaxRun);
                ++p;
                if (control & kTranslucentRun) {
                    for (int i = 0; i < n; ++i)
                        if (damage == SpwDamage::HighLevels)
                            file[p + static_cast<std::size_t>(i) * (1 + pixelBytes)] = 255;
                    p += static_cast<std::size_t>(n) * (1 + pixelBytes);
                } else if (control & kOpaqueRun) {
                    p += static_cast<std::size_t>(n) * pixelBytes;
                }
                // The walk ends when the lengths add up to w, as EncodeFace wrote them.
                x += n;
            }
        }
        break;
    }
    case SpwDamage::NegativeCount:
        // Both bytes 0xFF read as -1 in a signed 16-bit count.
        file[directory] = 0xFF;
        file[directory + 1] = 0xFF;
        break;
    default:
        break;
    }
    return file;
}

} // namespace Velkgen::SpwTool
