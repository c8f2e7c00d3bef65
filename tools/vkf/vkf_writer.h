// Writes the second game's bitmap fonts (".vkf") and their glyph-offset tables (".vki"): from a TrueType
// face through platform/font, or synthetic glyphs drawn from the glyph number for the double-byte
// character sets, with options that pad the file or damage it on purpose for the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Font;
}

namespace Velkgen::Tools {

struct VkfGlyph {
    std::int16_t rows = 0;
    std::int16_t columns = 0;
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    std::int16_t advance = 0;
    std::vector<std::uint8_t> ink; // rows x columns, row by row, non-zero where a pixel is set
};

struct VkfFont {
    std::uint8_t subtype = 0; // 0: a byte per pixel; 2: a bit per pixel
    std::uint8_t depth = 1;   // subtype 0: 1; subtype 2: rows padded to 8 << depth bits
    std::int16_t version = 1;
    std::int16_t maxWidth = 0;
    std::int16_t lineHeight = 0;
    std::vector<VkfGlyph> glyphs; // in glyph-number order
};

// Ways to spoil or pad a written font.
struct VkfDamage {
    std::optional<std::int16_t> maxWidth;                            // written instead of the font's
    std::optional<std::int16_t> lineHeight;                          // written instead of the font's
    std::vector<std::pair<std::int32_t, std::int32_t>> tableOffsets; // glyph, offset written in the table
    std::vector<std::pair<std::int32_t, std::int16_t>> glyphRows;    // glyph, rows written in its header
    std::int32_t padTo = 0;                                          // zero bytes appended up to this size
    std::int32_t cutAt = -1;                                         // the file cut to this many bytes
};

// A TrueType file named by any path, installed for the font calls (which take data names under the
// current folder) from its own folder while it lives; fonts of its first face made from it.
class VkfFace {
public:
    explicit VkfFace(std::string file);
    ~VkfFace();
    VkfFace(const VkfFace&) = delete;
    VkfFace& operator=(const VkfFace&) = delete;

    // Whether the file is a font and installed.
    bool Installed() const { return installed_; }
    // Why a file past a font's bound is refused ("PATH: it holds N bytes, ..."); empty for another.
    const std::string& TooLarge() const { return tooLarge_; }
    // A font whose em is the given number of pixels; null when the size is refused or nothing is
    // installed.
    std::unique_ptr<platform::Font> Create(std::int32_t size) const;

private:
    std::string folder_;
    std::string name_;
    bool installed_ = false;
    std::string tooLarge_;
};

// Glyph counts of character-set types 0 to 3.
std::int32_t VkfGlyphCount(std::int32_t type);

// The 224 glyphs of codes 32-255 of Windows-1252 as the font draws them: ink where it sets a pixel,
// placed from the baseline (the pen's y), advances as it measures them. Line height and width cover
// them all.
VkfFont VkfFromTrueType(platform::Font& font, std::uint8_t subtype, std::uint8_t depth);

// Glyphs of a size with a pattern drawn from each glyph number.
VkfFont VkfSynthetic(std::int32_t glyphCount, std::int16_t size, std::uint8_t subtype, std::uint8_t depth);

// The font file's bytes; the offset of each glyph record into offsets when given.
std::vector<std::uint8_t> EncodeVkf(const VkfFont& font, std::vector<std::int32_t>* offsets = nullptr,
                                    const VkfDamage& damage = {});
// The offset table's bytes.
std::vector<std::uint8_t> EncodeVki(const std::vector<std::int32_t>& offsets);

// Writes path (".vkf") and, with a table, the ".vki" beside it; false when a file cannot be written.
bool WriteVkf(const std::string& path, const VkfFont& font, bool withTable, const VkfDamage& damage = {});

} // namespace Velkgen::Tools
