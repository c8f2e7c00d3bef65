/*
 * Turns bitmap glyphs into the bytes of a .vkf font and its .vki offset table. Glyphs come from an
 * installed TrueType face or from a generated pattern, and both sources end by fitting the font's
 * width and line height to what they made. The encoder then writes a fixed header and one record a
 * glyph, noting where each record starts, and those offsets become the table. Deliberate damage is
 * applied only while encoding, so the font in memory stays as it was.
 */
#include "tools/vkf/vkf_writer.h"

#include "platform/code_page.h"
#include "platform/font.h"
#include "platform/paths.h"
#include "tools/input_bounds.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Velkgen::Tools {

namespace {

// High byte first, the low 16 bits only; a negative value goes out in two's complement, so -3
// gives ff fd.
void Put16(std::vector<std::uint8_t>& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
}

void Put32(std::vector<std::uint8_t>& out, std::int32_t value) {
    Put16(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(value) >> 16));
    Put16(out, value & 0xffff);
}

// Both sizes are at least 1, even for a font without glyphs, and a glyph taller than the given
// line height raises it.
void Fit(VkfFont& font, std::int32_t lineHeight) {
    std::int32_t width = 1;
    std::int32_t height = std::max(lineHeight, 1);
    for (const VkfGlyph& glyph : font.glyphs) {
        width = std::max<std::int32_t>(width, glyph.columns);
        height = std::max<std::int32_t>(height, glyph.rows);
    }
    font.maxWidth = static_cast<std::int16_t>(width);
    font.lineHeight = static_cast<std::int16_t>(height);
}

// A failed open leaves the stream in its failed state, so the one test at the end covers that too.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The current folder changed to another while it lives.
class InFolder {
public:
    // The current folder belongs to the whole process, so relative paths used anywhere resolve
    // against the new one until the destructor runs.
    explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path(error_)) {
        if (!error_)
            std::filesystem::current_path(folder, error_);
        platform::ClearResolvedPaths();
    }
    // Goes back only if the constructor met no error; a separate error code keeps the destructor
    // from throwing.
    ~InFolder() {
        std::error_code ignored;
        if (!error_)
            std::filesystem::current_path(previous_, ignored);
        platform::ClearResolvedPaths();
    }
    bool Failed() const { return static_cast<bool>(error_); }

private:
    // Must stay declared before previous_, whose initializer already passes it to current_path.
    std::error_code error_;
    std::filesystem::path previous_;
};

} // namespace

VkfFace::VkfFace(std::string file) {
    // Made absolute while the caller's folder is still current, since a relative name would mean
    // another place after the change below.
    const std::filesystem::path path = std::filesystem::absolute(file);
    folder_ = path.parent_path().string();
    name_ = path.filename().string();
    try {
        CheckBoundedFile(file, input_bounds::kFont);
    } catch (const InputTooLarge& e) {
        tooLarge_ = e.what();
        return;
    } catch (const std::runtime_error&) {
        // The font calls name what stands there.
    }
    const InFolder in(folder_);
    installed_ = !in.Failed() && platform::AddFontResource(name_) != 0;
}

VkfFace::~VkfFace() {
    if (!installed_)
        return;
    // The font was added by its bare name, so it is removed by that name from the same folder.
    const InFolder in(folder_);
    platform::RemoveFontResource(name_);
}

std::unique_ptr<platform::Font> VkfFace::Create(std::int32_t size) const {
    if (!installed_)
        return nullptr;
    // Lives until the returned font has been made, so the name is looked up in the face's folder.
    const InFolder in(folder_);
    return in.Failed() ? nullptr : platform::Font::Create(size, 0, "", name_);
}

std::int32_t VkfGlyphCount(std::int32_t type) {
    switch (type) {
    case 0:
        return 224;
    case 1:
        return 96 + 64 + 64 * 192;
    case 2:
        return 96 + 128 * 192;
    // Zero makes VkfSynthetic return a font with no glyphs.
    default:
        return 0;
    }
}

VkfFont VkfFromTrueType(platform::Font& font, std::uint8_t subtype, std::uint8_t depth) {
    VkfFont out;
    out.subtype = subtype;
    out.depth = depth;
    // Glyph numbers start at 0 for code 32, so code 65 becomes glyph 33.
    for (std::int32_t code = 32; code <= 255; ++code) {
        const platform::GlyphBitmap& bitmap =
            font.GlyphOf(platform::AnsiCodePageToUnicode(static_cast<unsigned char>(code)));
        VkfGlyph glyph;
        glyph.rows = static_cast<std::int16_t>(bitmap.rows);
        glyph.columns = static_cast<std::int16_t>(bitmap.width);
        glyph.xOffset = static_cast<std::int16_t>(bitmap.left);
        // The sign turns because offsets here grow downward: a top 12 pixels above the baseline is
        // stored as -12.
        glyph.yOffset = static_cast<std::int16_t>(-bitmap.top);
        glyph.advance = static_cast<std::int16_t>(bitmap.advance);
        glyph.ink = bitmap.ink;
        out.glyphs.push_back(std::move(glyph));
    }
    Fit(out, font.Height());
    return out;
}

VkfFont VkfSynthetic(std::int32_t glyphCount, std::int16_t size, std::uint8_t subtype, std::uint8_t depth) {
    VkfFont out;
    out.subtype = subtype;
    out.depth = depth;
    out.glyphs.reserve(static_cast<std::size_t>(std::max(glyphCount, 0)));
    for (std::int32_t n = 0; n < glyphCount; ++n) {
        VkfGlyph glyph;
        glyph.rows = size;
        glyph.columns = size;
        glyph.advance = static_cast<std::int16_t>(size + 1);
        glyph.ink.resize(static_cast<std::size_t>(size) * size);
        // A frame with the glyph number's bits inside, so that no two glyphs look alike.
        const std::uint32_t bits = static_cast<std::uint32_t>(n) * 2654435761u;
        for (std::int32_t r = 0; r < size; ++r)
            for (std::int32_t c = 0; c < size; ++c) {
                const bool frame = r == 0 || c == 0 || r == size - 1 || c == size - 1;
                // Pixel (r, c) inside the frame shows bit (r * size + c) % 32: at size 8, pixel
                // (2, 3) shows bit 19. Glyph 0 has no bits set and is a bare frame.
                glyph.ink[static_cast<std::size_t>(r) * size + c] =
                    frame || ((bits >> ((r * size + c) % 32)) & 1);
            }
        out.glyphs.push_back(std::move(glyph));
    }
    Fit(out, size);
    return out;
}

std::vector<std::uint8_t> EncodeVkf(const VkfFont& font, std::vector<std::int32_t>* offsets,
                                    const VkfDamage& damage) {
    std::vector<std::uint8_t> out(std::begin("ZEZOVUVI"), std::begin("ZEZOVUVI") + 8);
    out.push_back(font.subtype);
    out.push_back(font.depth);
    Put16(out, font.version);
    Put16(out, damage.maxWidth.value_or(font.maxWidth));
    Put16(out, damage.lineHeight.value_or(font.lineHeight));
    // The fields above take 16 bytes; zeros fill the header to 48, where the first glyph record
    // starts.
    out.resize(48, 0);
    if (offsets != nullptr)
        offsets->clear();
    // Rows of subtype 2 are padded to 8, 16 or 32 bits for depth 0, 1 or 2.
    const std::int32_t rowBits = 8 << font.depth;
    for (std::size_t n = 0; n < font.glyphs.size(); ++n) {
        const VkfGlyph& glyph = font.glyphs[n];
        // Taken before the record is written. With subtype 0, an 8 x 8 glyph takes 10 + 64 bytes,
        // so a first one at 48 puts the second at 122.
        if (offsets != nullptr)
            offsets->push_back(static_cast<std::int32_t>(out.size()));
        // A damaged row count changes the record's header only; the pixels below still follow
        // glyph.rows. The last entry for a glyph wins.
        std::int16_t rows = glyph.rows;
        for (const auto& [which, value] : damage.glyphRows)
            if (which == static_cast<std::int32_t>(n))
                rows = value;
        Put16(out, rows);
        Put16(out, glyph.columns);
        Put16(out, glyph.xOffset);
        Put16(out, glyph.yOffset);
        Put16(out, glyph.advance);
        const auto ink = [&](std::int32_t r, std::int32_t c) {
            return glyph.ink[static_cast<std::size_t>(r) * glyph.columns + c] != 0;
        };
        if (font.subtype == 2) {
            // Rounds up to whole units: 17 columns at depth 1 need two 16-bit units, 4 bytes.
            const std::int32_t rowBytes = (glyph.columns + rowBits - 1) / rowBits * rowBits / 8;
            for (std::int32_t r = 0; r < glyph.rows; ++r) {
                const std::size_t start = out.size();
                out.resize(start + static_cast<std::size_t>(rowBytes), 0);
                // The leftmost pixel is the highest bit: column 10 sets 0x20 in the row's second
                // byte.
                for (std::int32_t c = 0; c < glyph.columns; ++c)
                    if (ink(r, c))
                        out[start + static_cast<std::size_t>(c >> 3)] |=
                            static_cast<std::uint8_t>(0x80 >> (c & 7));
            }
        } else {
            for (std::int32_t r = 0; r < glyph.rows; ++r)
                for (std::int32_t c = 0; c < glyph.columns; ++c)
                    out.push_back(ink(r, c) ? 1 : 0);
        }
    }
    if (damage.padTo > static_cast<std::int32_t>(out.size()))
        out.resize(static_cast<std::size_t>(damage.padTo), 0);
    // Cutting comes after padding, so a pad to 100 with a cut at 60 leaves 60 bytes. Zero empties
    // the file and a negative value cuts nothing.
    if (damage.cutAt >= 0 && damage.cutAt < static_cast<std::int32_t>(out.size()))
        out.resize(static_cast<std::size_t>(damage.cutAt));
    // Replaced last, so the records stay where they are and only the table disagrees with them;
    // numbers of glyphs the font lacks are passed over.
    if (offsets != nullptr)
        for (const auto& [which, value] : damage.tableOffsets)
            if (which >= 0 && which < static_cast<std::int32_t>(offsets->size()))
                (*offsets)[static_cast<std::size_t>(which)] = value;
    return out;
}

// There is no header: glyph n's offset stands at byte 4 * n, high byte first.
std::vector<std::uint8_t> EncodeVki(const std::vector<std::int32_t>& offsets) {
    std::vector<std::uint8_t> out;
    out.reserve(offsets.size() * 4);
    for (std::int32_t offset : offsets)
        Put32(out, offset);
    return out;
}

bool WriteVkf(const std::string& path, const VkfFont& font, bool withTable, const VkfDamage& damage) {
    std::vector<std::int32_t> offsets;
    // Encoding also fills the offsets the table needs. If the font cannot be written no table is
    // tried, while a failed table leaves the font file in place.
    if (!WriteBytes(path, EncodeVkf(font, &offsets, damage)))
        return false;
    if (!withTable)
        return true;
    std::string table = path;
    // "a.vkf" gives "a.vki"; a name with another ending keeps it, so "a.bin" gives "a.bin.vki".
    if (table.size() >= 4 && table.compare(table.size() - 4, 4, ".vkf") == 0)
        table.resize(table.size() - 4);
    return WriteBytes(table + ".vki", EncodeVki(offsets));
}

} // namespace Velkgen::Tools
