/*
 * Keeps a registry of fonts defined by a list file and prints text with them on 16-bit and 24-bit
 * surfaces. TolFont_MainInit loads the file and passes its text to TolFont_ReadFontList, which
 * empties the registry and refills it block by block through add_font. Printing happens in a
 * bracket: TolFont_PrintBeginOn chooses font, colour and surface and takes the lock,
 * TolFont_PrintAt and TolFont_GetTextSize work with them, and TolFont_PrintEnd gives the lock
 * back. The bracket is a single global, so just one can be open. Partition codes from the list
 * decide which byte pairs count as one character.
 */
#include "engine/base/tol_font.h"

#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/direct_draw_surface.h"
#include "platform/code_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

namespace {

// Owns the fonts. An open bracket holds a bare pointer to one of them, so the registry must be
// emptied between brackets.
std::map<std::string, TolFont> g_fonts;
// In list order, duplicates included. Codes from 0x8000 up name a byte pair; lower ones name a
// single byte.
std::vector<std::uint16_t> g_partitionCodes;
// Kept after the bracket ends, so that TolFont_GetHeight can still answer for the font last
// chosen.
std::string g_currentFontName;
// The list's block being installed, named by the fatal reports of a font it names, so that a damaged
// list is found; empty outside the list's reading.
std::string g_listPlace;

// The bracket of TolFont_PrintBeginOn and TolFont_PrintEnd. The lock stands for the surface's device
// context: it is what lets the pixels be written.
struct PrintContext {
    // Tells a missing bracket, which is a fatal error when printing, from an open one without lock
    // or font, which prints nothing.
    bool begun = false;
    Velkgen::CSurface* surface = nullptr;
    // Empty when the lock failed, when it gave no pixels, or when the surface was already locked
    // at the start of the bracket.
    std::optional<Velkgen::SurfaceLock> lock;
    platform::Font* font = nullptr;
    std::uint32_t colour = 0;
};
PrintContext g_print;

// MulDiv: the product over the divisor, rounded half away from zero; -1 when it does not fit.
std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) {
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t{number} * numerator;
    std::int64_t quotient = product / denominator;
    const std::int64_t remainder = product % denominator;
    // The division truncates toward zero, so the quotient moves one step away from zero when twice
    // the remainder reaches the divisor. 11 * 96 / 72 is 14 with remainder 48, and 96 >= 72 makes
    // it 15; -7 / 2 is -3 with remainder -1 and becomes -4.
    if (2 * (remainder < 0 ? -remainder : remainder) >=
        (denominator < 0 ? -std::int64_t{denominator} : denominator))
        quotient += (product < 0) == (denominator < 0) ? 1 : -1;
    if (quotient > INT32_MAX || quotient < INT32_MIN)
        return -1;
    return static_cast<std::int32_t>(quotient);
}

bool IsTwoByteCode(unsigned char lead, unsigned char trail) {
    // The first byte is the high one: 0x81 followed by 0x40 is code 0x8140.
    const std::uint16_t code = static_cast<std::uint16_t>(lead << 8 | trail);
    for (std::uint16_t c : g_partitionCodes)
        if (c >= 0x8000 && c == code)
            return true;
    return false;
}

// The bytes as characters: Windows-1252, and a byte pair named by a two-byte partition code as one
// character this code page cannot show.
std::u32string Characters(const char* text, std::size_t length) {
    std::u32string characters;
    characters.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length test keeps the pair inside the counted bytes, so a lead byte at the end is
        // converted alone.
        if ((lead & 0x80) != 0 && i + 1 < length &&
            IsTwoByteCode(lead, static_cast<unsigned char>(text[i + 1]))) {
            characters += U'\uFFFD';
            ++i;
        } else {
            characters += platform::AnsiCodePageToUnicode(lead);
        }
    }
    return characters;
}

// A hexadecimal number, "0x" allowed in front; its low 16 bits.
std::optional<std::uint16_t> ParseHex(const std::string& token) {
    // The prefix needs something after it: a bare "0x" is read from its first character and
    // refused at the 'x'.
    std::size_t i = token.size() > 2 && token[0] == '0' && (token[1] | 0x20) == 'x' ? 2 : 0;
    if (i == token.size())
        return std::nullopt;
    std::uint16_t value = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        else
            return std::nullopt;
        // The cast drops what is shifted above 16 bits, so "18140" gives 0x8140.
        value = static_cast<std::uint16_t>(value << 4 | digit);
    }
    return value;
}

// One line of "Font.txt", with where it starts for the warnings.
struct ListLine {
    TextScanner text;
    std::int32_t number = 0;
    std::int32_t offset = 0;
};

bool ReadListLine(TextScanner& list, ListLine& line) {
    if (list.IsEnd())
        return false;
    // Taken before the read moves the position, so it is the offset of the line's first byte. Line
    // numbers start at 1.
    line.offset = list.GetPos();
    ++line.number;
    list.ReadLine(line.text);
    return true;
}

bool IsSkipped(const TextScanner& line) {
    // A line of blanks is not skipped here, but its first token is empty and matches no key.
    return line.Equals("") || line.GetText()[0] == ';';
}

void ReadPartitionCodes(ListLine& line) {
    // The "[PartitionCode]" word is already consumed, so the codes are what remains of the line. A
    // token that is not hexadecimal is told and the ones after it are still read.
    for (std::string token = line.text.NextToken(); !token.empty(); token = line.text.NextToken()) {
        if (const auto code = ParseHex(token))
            g_partitionCodes.push_back(*code);
        else
            TolDebug_OwnWarning("%s line %d (byte %d): partition code \"%s\" is not hexadecimal",
                                kTolFontList, line.number, line.offset, token.c_str());
    }
}

// The keys of one block, up to "[EndFont]"; NameID and Type stay from the block before.
void ReadFontBlock(TextScanner& list, ListLine& line, std::string& nameId, std::string& type) {
    // The line object moves on with the block, so the place where the block began is kept for the
    // messages.
    const std::int32_t startNumber = line.number, startOffset = line.offset;
    // These start afresh in each block and stand for the keys it leaves out.
    std::string name = "Arial.ttf";
    std::int32_t height = kTolFontDefaultHeight, width = 0;
    for (;;) {
        if (!ReadListLine(list, line)) {
            TolDebug_OwnWarning("%s line %d (byte %d): [Font] without [EndFont], left out", kTolFontList,
                                startNumber, startOffset);
            return;
        }
        // The whole line is compared, so a blank after the word keeps the block open, whereas
        // "[Font]" is recognised by its first token.
        if (line.text.Equals("[EndFont]"))
            break;
        if (IsSkipped(line.text))
            continue;
        // NameID and Name take one token, but Type takes the rest of the line, so "Type Times New
        // Roman" keeps its blanks. An unknown key is passed over silently.
        const std::string key = line.text.NextToken();
        if (key == "NameID")
            line.text.ReadTokenString(nameId);
        else if (key == "Name")
            line.text.ReadTokenString(name);
        else if (key == "Type")
            type = line.text.IsEnd() ? "" : line.text.CharAt(line.text.GetPos());
        else if (key == "Height")
            line.text.ReadInt(height);
        else if (key == "Width")
            line.text.ReadInt(width);
    }
    // The string belongs to the caller, so the name filled in here also serves later blocks that
    // have no Type.
    if (type.empty())
        type = nameId;
    g_listPlace = " (" + std::string(kTolFontList) + " line " + std::to_string(startNumber) + ", byte " +
                  std::to_string(startOffset) + ")";
    add_font(width, height, TolFile_GetPathLoc(name).c_str(), nameId.c_str(), type.c_str());
    g_listPlace.clear();
}

const TolFont* Find(const std::string& nameId) {
    const auto found = g_fonts.find(nameId);
    // Map entries do not move when others are added, so the pointer holds until its entry is
    // erased.
    return found != g_fonts.end() ? &found->second : nullptr;
}

// Changes nothing when no bracket is open, so callers need not test first.
void EndBracket() {
    g_print.lock.reset();
    g_print.begun = false;
    g_print.surface = nullptr;
    g_print.font = nullptr;
    g_print.colour = 0;
}

} // namespace

void TolFont_MainInit() {
    const std::string path = TolFile_GetPathLoc(kTolFontList);
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr) {
        TolDebug_Fatal("void TolFont_MainInit(void) ERREUR: le fichier \"Font.txt\" est introuvalbe");
        return;
    }
    // A list past what the game reads whole is named, and no font is defined.
    if (!TolFile_WithinLimit(file, platform::bounds::kFontList)) {
        TolFile_Close(file);
        return;
    }
    const std::uint32_t size = TolFile_GetSize(file);
    // The extra byte leaves room for the terminator, which goes right after the bytes actually
    // read, so that a short or empty read still gives a valid C string.
    std::vector<char> buffer(std::size_t{size} + 1, '\0');
    const std::uint32_t read = size != 0 ? TolFile_Read(file, buffer.data(), size) : 0;
    buffer[read] = '\0';
    TolFile_Close(file);
    // The text ends at its first zero byte, so that what the list loses is told with it.
    const std::size_t length = std::strlen(buffer.data());
    // None of these cases stops the reading: the text that arrived is parsed, and an empty one
    // still clears the registry.
    if (size == 0)
        TolDebug_OwnWarning("%s is empty: it defines no font", path.c_str());
    else if (read < size)
        TolDebug_OwnWarning("%s: %u of its %u bytes could be read", path.c_str(), read, size);
    else if (length < read)
        TolDebug_OwnWarning("%s byte %zu: a zero byte ends its text before its end", path.c_str(), length);
    TextScanner list;
    list.SetText(buffer.data());
    TolFont_ReadFontList(list);
}

void TolFont_CheckGameFonts() {
    std::string missing;
    for (const char* nameId : kTolFontsPrintedWith)
        if (!g_fonts.contains(nameId))
            missing += std::string(missing.empty() ? "" : ", ") + nameId;
    // TolFont_PrintBeginOn puts the default font in the place of a missing one, so whether the
    // default exists decides which consequence is told. The missing names are joined into one
    // warning.
    if (!missing.empty())
        TolDebug_OwnWarning("%s defines no font %s: %s", TolFile_GetPathLoc(kTolFontList).c_str(),
                            missing.c_str(),
                            g_fonts.contains(kTolFontDefault) ? "its texts are printed in TolFT_Default"
                                                              : "no text is printed");
}

void TolFont_ReadFontList(TextScanner& list) {
    // The earlier list goes first, because add_font ignores a name it already knows and the old
    // font would stay.
    g_fonts.clear();
    g_partitionCodes.clear();
    g_currentFontName.clear();
    // Declared outside the loop because blocks hand them on. A block without NameID takes the one
    // before, and add_font ignores it if that name is already defined.
    std::string nameId, type;
    ListLine line;
    while (ReadListLine(list, line)) {
        if (IsSkipped(line.text))
            continue;
        const std::string first = line.text.NextToken();
        // ReadFontBlock goes on reading from the same list and line object, so line numbers stay
        // right after a block. Lines outside a block with another first word are ignored.
        if (first == "[PartitionCode]")
            ReadPartitionCodes(line);
        else if (first == "[Font]")
            ReadFontBlock(list, line, nameId, type);
    }
}

void add_font(std::int32_t width, std::int32_t height, const char* path, const char* nameId,
              const char* typeface) {
    // The first definition of a name wins; the file of a later one is not installed.
    if (g_fonts.contains(nameId))
        return;
    // Checked before the file is installed, so that a refused path leaves nothing installed.
    if (std::strlen(path) > kTolFontPathMax) {
        TolDebug_Fatal("add_font(): font filename too long! : %s%s", path, g_listPlace.c_str());
        return;
    }
    std::string why;
    if (platform::AddFontResource(path, &why) == 0) {
        TolDebug_Fatal("add_font() ERREUR: Problème lors de l'ouverture de la fonte %s: %s%s", path,
                       why.c_str(), g_listPlace.c_str());
        return;
    }
    // Made after both checks, so that a refused font leaves no half-filled entry for
    // TolFont_PrintBeginOn to find.
    TolFont& entry = g_fonts[nameId];
    // Relies on the length check above: the array has to hold kTolFontPathMax characters and the
    // terminator.
    std::strcpy(entry.path, path);
    // Null when creation failed and the fatal report returned; printing and measuring test for it.
    entry.font = TolFont_Create(width, height, typeface, path);
    entry.height = height;
    entry.typeface = typeface;
}

std::unique_ptr<platform::Font> TolFont_Create(std::int32_t width, std::int32_t height, const char* typeface,
                                               const char* ownFile) {
    // As the system's font call takes a size: 0 is the default, and the sign does not matter.
    const std::int64_t points = height == 0 ? kTolFontDefaultHeight : std::abs(std::int64_t{height});
    // A point is 1/72 inch, so points times pixels per inch over 72 gives pixels: at 96 per inch,
    // 12 points are 16 pixels.
    const std::int32_t pixels = MulDiv(static_cast<std::int32_t>(std::min<std::int64_t>(points, INT32_MAX)),
                                       platform::kLogPixelsY, 72);
    std::unique_ptr<platform::Font> font = platform::Font::Create(pixels, width, typeface, ownFile);
    if (font == nullptr)
        TolDebug_Fatal("TolFont_Create() Problème lors de la création de la fonte.%s", g_listPlace.c_str());
    return font;
}

bool TolFont_IsPartitionCode(const char* text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    if ((b0 & 0x80) != 0) {
        // A lead byte is never the terminator, so the byte after it can be read.
        return IsTwoByteCode(b0, static_cast<unsigned char>(text[1]));
    }
    // Reached just for a first byte below 0x80. The low byte of the code decides, so 0x0020 and
    // 0x0120 both match a blank.
    for (std::uint16_t c : g_partitionCodes)
        if (c < 0x8000 && (c & 0xff) == b0)
            return true;
    return false;
}

void TolFont_PrintBeginOn(Velkgen::CSurface& surface, const std::string& nameId, std::uint32_t colour) {
    // A bracket left open is closed, so that its surface does not stay locked.
    EndBracket();
    // The name actually used is stored, so TolFont_GetHeight also follows the fall back to the
    // default.
    g_currentFontName = g_fonts.contains(nameId) ? nameId : kTolFontDefault;
    const TolFont* entry = Find(g_currentFontName);
    if (entry == nullptr)
        TolDebug_OwnWarning("TolFont_PrintBegin(%s): %s missing", nameId.c_str(), kTolFontDefault);

    // The bracket opens even without a font or a lock, so the caller's later print calls do
    // nothing instead of raising the fatal report.
    g_print.begun = true;
    g_print.surface = &surface;
    g_print.font = entry != nullptr ? entry->font.get() : nullptr;
    g_print.colour = colour;
    if (!surface.IsLocked()) {
        // A refused lock becomes an empty optional, so the test below covers it together with a
        // surface that was already locked.
        try {
            g_print.lock.emplace(surface, Velkgen::kSurfaceLockWrite);
        } catch (const std::exception&) {
            g_print.lock.reset();
        }
    }
    // A lock that gave no pixels is dropped here, so a held lock means to TolFont_PrintAt that the
    // pixels can be written.
    if (!g_print.lock || surface.pixels == nullptr) {
        g_print.lock.reset();
        TolDebug_Warning("TolFont_PrintBegin(): current_HDC=NULL");
    }
}

void TolFont_PrintBegin(const std::string& nameId, std::uint32_t colour) {
    TolFont_PrintBeginOn(TolDisplay_GetDDSurface(), nameId, colour);
}

// The font's set pixels onto a 24-bit surface (blue, green, red in memory), clipped to it.
static void DrawText24(platform::Font& font, Velkgen::CSurface& surface, std::int32_t x, std::int32_t y,
                       std::u32string_view text, std::uint32_t argb) {
    const std::int64_t width = surface.width;
    const std::int64_t height = surface.height;
    // y is the top of the text line, and a glyph's top is counted upward from the baseline: with y
    // 10, ascent 12 and top 9, the glyph's first row is 13. Sums are in 64 bits so that far
    // positions are clipped and do not overflow.
    const std::int64_t baseline = std::int64_t{y} + font.Ascent();
    std::int64_t pen = x;
    for (char32_t ch : text) {
        const platform::GlyphBitmap& g = font.GlyphOf(ch);
        const std::int64_t left = pen + g.left;
        const std::int64_t top = baseline - g.top;
        for (std::int32_t row = 0; row < g.rows; ++row) {
            const std::int64_t ty = top + row;
            if (ty < 0 || ty >= height)
                continue;
            // Asked for after the clip test, so the row lies inside the surface.
            std::uint8_t* line = surface.Row(static_cast<std::uint32_t>(ty));
            const std::uint8_t* ink =
                g.ink.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width);
            for (std::int32_t column = 0; column < g.width; ++column) {
                const std::int64_t tx = left + column;
                // A nonzero ink byte sets the pixel in full; there is no blending with what is
                // beneath.
                if (!ink[column] || tx < 0 || tx >= width)
                    continue;
                std::uint8_t* p = line + tx * 3;
                p[0] = static_cast<std::uint8_t>(argb);
                p[1] = static_cast<std::uint8_t>(argb >> 8);
                p[2] = static_cast<std::uint8_t>(argb >> 16);
            }
        }
        // Also added for a glyph clipped away, so that the characters after it keep their places.
        pen += g.advance;
    }
}

void TolFont_PrintAt(std::int32_t x, std::int32_t y, const char* text) {
    if (!g_print.begun) {
        TolDebug_Fatal("TolFont_PrintAt() : TolFont_PrintBegin() missing");
        return;
    }
    Velkgen::CSurface* surface = g_print.surface;
    // Silent, because TolFont_PrintBeginOn has already warned of a missing lock or font.
    if (!g_print.lock || g_print.font == nullptr || text == nullptr)
        return;
    // COLORREF to the surface's pixel: red is in its low byte.
    const std::uint32_t c = g_print.colour;
    // Red and blue change places and green stays: 0x00112233 becomes 0x00332211.
    const std::uint32_t argb = (c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff);
    if (surface->BytesPerPixel() == 3) {
        DrawText24(*g_print.font, *surface, x, y, Characters(text, std::strlen(text)), argb);
        return;
    }
    // Other pixel sizes are left unprinted without a warning.
    if (surface->BytesPerPixel() != 2)
        return;
    const auto pixel = static_cast<std::uint16_t>(Velkgen::PackColor(surface->format, argb));
    const platform::PixelTarget16 target{static_cast<std::uint16_t*>(surface->pixels), surface->pitch,
                                         static_cast<std::int32_t>(surface->width),
                                         static_cast<std::int32_t>(surface->height)};
    g_print.font->Draw(target, x, y, Characters(text, std::strlen(text)), pixel);
}

void TolFont_GetTextSize(const char* text, std::int32_t length, platform::TextExtent& size) {
    // Cleared before the tests, so that an early return leaves a zero-initialised extent and not
    // the caller's old one.
    size = platform::TextExtent();
    if (!g_print.begun) {
        TolDebug_Fatal("TolFont_GetTextSize() : TolFont_PrintBegin() missing");
        return;
    }
    // No lock is asked for, so text can be measured even when the surface could not be locked.
    if (g_print.font == nullptr || text == nullptr)
        return;
    const std::size_t available = std::strlen(text);
    // A length of 0 or less measures nothing, and one past the terminator is cut: 10 for "abc"
    // counts 3. A length that splits a byte pair measures its lead byte as a character of its own.
    const std::size_t count =
        length <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), available);
    size = g_print.font->Measure(Characters(text, count));
}

void TolFont_SetTextColor(std::uint32_t colour) {
    // Ignored outside a bracket, where the next TolFont_PrintBeginOn would replace the colour
    // anyway.
    if (g_print.begun)
        g_print.colour = colour;
}

std::int32_t TolFont_GetHeight() {
    const TolFont* entry = Find(g_currentFontName.empty() ? std::string(kTolFontDefault) : g_currentFontName);
    // The height as add_font was given it, in points and with its sign, not the pixel size; 0 when
    // the font is not defined.
    return entry != nullptr ? entry->height : 0;
}

void TolFont_PrintEnd() {
    EndBracket();
}

void TolFont_EndAll() {
    // Closed first, because the bracket points at a font destroyed below.
    EndBracket();
    // The entries stay with null fonts, so their names are still found, but printing with them
    // draws nothing.
    for (auto& [nameId, entry] : g_fonts) {
        platform::RemoveFontResource(entry.path);
        entry.font.reset();
    }
}

// Refers to the live registry, so its contents change when a list is read again.
const std::map<std::string, TolFont>& TolFont_GetRegistry() {
    return g_fonts;
}
const std::vector<std::uint16_t>& TolFont_GetPartitionCodes() {
    return g_partitionCodes;
}
