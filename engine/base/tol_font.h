// The first game's TrueType fonts: the language folder's "Font.txt" names the font files, each installed
// for the run of the program and kept under its NameID (TolFT_Default, TolFT_Dialog, TolFT_POPUP,
// TolFT_Big_Default). Printing is a bracket on a 16-bit surface: TolFont_PrintBeginOn ... TolFont_PrintEnd.
//
// "Font.txt" is read line by line with the rules of TextScanner. A line starting with ';' is a comment.
// "[PartitionCode]" is followed by hexadecimal codes of the characters after which a subtitle may be
// broken; a code of 0x8000 or more is a two-byte character (lead byte high). "[Font]" starts a block of
// key lines (NameID, Name, Type, Height, Width) that ends at the line "[EndFont]"; Name is the file in
// the language folder ("Arial.ttf" unless given), Type the typeface (the NameID unless given), Height
// the size in points at 96 dots per inch (16 unless given) and Width the average character width (0, the
// face's own, unless given). NameID and Type carry over from the block before.
//
// Text is single bytes of Windows-1252, except that a byte pair a partition code names is one character.
#pragma once

#include "engine/base/text_scanner.h"
#include "platform/font.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velkgen {
class CSurface;
}

inline constexpr const char* kTolFontList = "Font.txt";
inline constexpr const char* kTolFontDefault = "TolFT_Default";
// A font file's path holds at most this many characters.
inline constexpr std::size_t kTolFontPathMax = 63;
// The height in points a font block starts with, and the size a height of 0 asks for.
inline constexpr std::int32_t kTolFontDefaultHeight = 16;

struct TolFont {
    std::unique_ptr<platform::Font> font; // null once TolFont_EndAll ran, or when it could not be made
    char path[kTolFontPathMax + 1] = {};  // the installed file
    std::int32_t height = 0;              // in points, as "Font.txt" gives it
    std::string typeface;                 // the name the face was looked up by
};

// The NameIDs the first game prints with; each must be defined by "Font.txt".
inline constexpr const char* kTolFontsPrintedWith[] = {kTolFontDefault, "TolFT_Dialog", "TolFT_POPUP",
                                                       "TolFT_Big_Default"};

// Reads "Font.txt" of the language folder and registers its fonts. A missing file is a fatal report; an
// empty one, one that cannot be read whole, and a zero byte that ends its text early are warned about.
void TolFont_MainInit();

// Warns, naming "Font.txt", about the fonts the game prints with that it did not define.
void TolFont_CheckGameFonts();

// Takes the text of "Font.txt" apart and registers its fonts, starting from an empty registry and
// partition-code list. A block the text ends in, and a partition code that is not hexadecimal, are
// warned about and left out.
void TolFont_ReadFontList(TextScanner& text);

// Installs the file and registers its font under the NameID; nothing when the NameID is registered
// already. A path longer than kTolFontPathMax and a file that cannot be installed are fatal reports.
void add_font(std::int32_t width, std::int32_t height, const char* path, const char* nameId,
              const char* typeface);

// A font of the height in points and the average width; the typeface is looked up among the installed
// files, and the face of ownFile is taken when none has that name. A height of 0 is the default size
// (kTolFontDefaultHeight) and a negative height counts by its absolute value. Null after a fatal report.
std::unique_ptr<platform::Font> TolFont_Create(std::int32_t width, std::int32_t height, const char* typeface,
                                               const char* ownFile);

// True when a subtitle line may be broken after the character at text (one or two bytes).
bool TolFont_IsPartitionCode(const char* text);

// Starts printing on the surface in the font of the NameID, or TolFT_Default when the NameID is not
// registered, and the colour 0x00BBGGRR. The background stays. The surface is held locked until
// TolFont_PrintEnd, so the caller must not hold it locked itself: a surface that is locked, or cannot be,
// is warned about and nothing is drawn until the end of the bracket. 16-bit and r8g8b8 surfaces are
// drawn on.
void TolFont_PrintBeginOn(Velkgen::CSurface& surface, const std::string& nameId, std::uint32_t colour);

// The same on the current draw surface of the display layer.
void TolFont_PrintBegin(const std::string& nameId, std::uint32_t colour);

// Prints the text with the top of its first character cell at (x, y).
void TolFont_PrintAt(std::int32_t x, std::int32_t y, const char* text);

// Width of the first length bytes of the text (held to the text) and the height of the font's cell.
void TolFont_GetTextSize(const char* text, std::int32_t length, platform::TextExtent& size);

void TolFont_SetTextColor(std::uint32_t colour);

// The height in points of the font chosen by the last TolFont_PrintBeginOn (TolFT_Default before the first);
// 0 when it is not registered.
std::int32_t TolFont_GetHeight();

void TolFont_PrintEnd();

// Releases every font and takes its file's installation back; the entries stay registered.
void TolFont_EndAll();

const std::map<std::string, TolFont>& TolFont_GetRegistry();
const std::vector<std::uint16_t>& TolFont_GetPartitionCodes();
