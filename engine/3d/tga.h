// TGA reader: colour-mapped and true-colour pictures, raw or run-length (image types 1, 2, 9 and 10).
//
// Callers run the steps in order on one stream opened without text translation: TgaReadHeader, pick the
// surface formats with TgaPixelFormat (and TgaColorMapFormat), TgaReadColorMap into the colour table,
// TgaRead into the locked picture. Bad data throws CException naming the source, the record and its byte
// offset; nothing is ever written outside the table or the picture.
#pragma once

#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace Velkgen {

inline constexpr int kTgaHeaderBytes = 18;

// Image types.
enum TgaImageType : std::uint8_t {
    kTgaColorMapped = 1,
    kTgaTrueColor = 2,
    kTgaColorMappedRle = 9,
    kTgaTrueColorRle = 10,
};

// Descriptor bit: the first stored row is the top row.
inline constexpr std::uint8_t kTgaTopDown = 0x20;

struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t colorMapType = 0; // non-zero: a colour map is present
    std::uint8_t imageType = 0;
    std::uint16_t firstEntryIndex = 0;
    std::uint16_t colorMapLength = 0;
    std::uint8_t colorMapEntrySize = 0; // bits
    std::uint16_t xOrigin = 0;
    std::uint16_t yOrigin = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixelDepth = 0; // bits
    std::uint8_t imageDescriptor = 0;

    // Not stored in the file: the name used in messages, and the bytes read from the stream so far.
    std::string source;
    std::uint64_t position = 0;
};

// Reads the 18 header bytes and skips the ID field. Throws when the stream ends inside the header, and,
// when the stream can tell its size, when the colour map and pixels of a picture it reads cannot be in the
// bytes left: raw pixels must all be there, run-length ones need one packet byte and one pixel per 128
// pixels. So no caller makes a surface for a picture the file cannot hold.
void TgaReadHeader(std::istream& stream, TgaHeader& header, std::string_view source = "TGA stream");

// The picture's format by pixel depth: 8 "palette8"; 15 and 16 "palette16" with a colour map, else
// "r5g5b5"; 24 "r8g8b8"; 32 "a8r8g8b8"; any other depth the all-zero format.
CPixelFormat TgaPixelFormat(const TgaHeader& header);
// The colour-map entries' format by entry size: 8 "r3g3b2"; 15 and 16 "r5g5b5"; 24 "r8g8b8";
// 32 "a8r8g8b8"; any other size the all-zero format.
CPixelFormat TgaColorMapFormat(const TgaHeader& header);

// For colour-mapped pictures: the entries go to the first row of the table from the first entry index
// on; the other entries of that row become 0. Throws when the entries do not fit the row or their size
// is not the table's. Other image types read nothing.
void TgaReadColorMap(std::istream& stream, TgaHeader& header, CSurface& table);

// Reads the pixels into the locked picture, which must be at least the header's size with the bytes per
// pixel of TgaPixelFormat. A stream that ends early (one that cannot tell its size) leaves the rest of the
// picture as it was (raw) or 0 (run-length). Throws for image types and depths it does not read, and for
// run-length packets that run past the end of the picture.
// After the pixels, bytes the header does not account for (a header that says 16 bits over 24-bit
// pixels leaves a third of them) are told once per file as a warning naming it; the areas a file of the
// format's second version keeps before its footer are its own.
void TgaRead(std::istream& stream, TgaHeader& header, CSurface& image);

// Whether these last 26 bytes of a file are the footer of the format's second version.
bool TgaIsFooter(const std::uint8_t* last26);

// The warning for bytes left after a picture: the file, how many, where, and the picture the header
// says.
std::string TgaSurplusWarning(std::string_view source, std::uint64_t surplus, std::uint64_t offset,
                              std::uint32_t width, std::uint32_t height, std::uint32_t bits);

} // namespace Velkgen
