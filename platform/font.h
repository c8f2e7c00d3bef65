// TrueType fonts, shaped like the system's font calls: files installed for the run of the program, fonts
// created by typeface name and size, text measured and drawn without anti-aliasing into 16-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Dots per inch of the screen, for the point-to-pixel rule.
inline constexpr int kLogPixelsY = 96;

// Installs the TrueType file (a data name) for the run of the program; every installation counts. The
// number of faces it added, 0 when it does not open or is not a font; then, when `why` is given, it is set
// to the reason (missing, empty, a table past the file's end, not a font...).
int AddFontResource(std::string_view dataName, std::string* why = nullptr);

// Takes back one installation of the file; false when it was not installed.
bool RemoveFontResource(std::string_view dataName);

// Width and height of a run of text, in pixels.
struct TextExtent {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

// Rows of 16-bit pixels: what a font draws into.
struct PixelTarget16 {
    std::uint16_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0; // pixels from one row to the next
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One character as the font draws it: its ink cell placed from the pen and the baseline.
struct GlyphBitmap {
    std::int32_t advance = 0;
    std::int32_t left = 0; // from the pen to the first column
    std::int32_t top = 0;  // from the baseline up to the first row
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> ink; // width x rows bytes, row by row, 1 where a pixel is set
};

class Font {
public:
    // A font whose character height (the em) is the given number of pixels, with the average character
    // width (0 for the face's own proportions). The face is the installed one whose family name is the
    // typeface, compared without regard to ASCII case, the regular style preferred; when no installed face
    // has that name, the first face of the fallback file (which must be installed). Null when there is
    // no such face or the sizes are refused.
    static std::unique_ptr<Font> Create(std::int32_t characterHeight, std::int32_t averageWidth,
                                        std::string_view typeface, std::string_view fallbackFile);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The family name of the face it uses.
    const std::string& FamilyName() const;
    // Cell height (ascent and descent) and ascent, in pixels.
    std::int32_t Height() const;
    std::int32_t Ascent() const;

    // The sum of the characters' advance widths, and the cell height. No kerning.
    TextExtent Measure(std::u32string_view text);

    // The character as Draw sets its pixels, and its advance as Measure counts it.
    const GlyphBitmap& GlyphOf(char32_t c);

    // Draws the text with the top of its cell at (x, y), set pixels only: the background stays. Clipped
    // to the target.
    void Draw(const PixelTarget16& target, std::int32_t x, std::int32_t y, std::u32string_view text,
              std::uint16_t pixel);

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
