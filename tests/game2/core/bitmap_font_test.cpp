/*
 * Checks the bitmap font from end to end: how character codes become glyph numbers, how text is
 * laid out, wrapped and split into links, how it is drawn, and what loading says about good,
 * damaged and oversized files. Most tests build a font in memory, write it into a temporary folder
 * that is also the working folder, load it by its bare name, then compare widths, cursors, pixels
 * or messages. Messages come by two channels: the trace sink, which the fixture collects for Has,
 * and the debug sink, which single tests redirect into a local string. Sinks, working folder,
 * registered TrueType fonts and GameFonts are shared by the whole process, so a test that changes
 * one has to put it back before the next runs.
 */
#include "game2/core/bitmap_font.h"

#include "game2/core/trace.h"
#include "platform/debug_sink.h"
#include "platform/file_bounds.h"
#include "platform/font.h"
#include "tests/game2/core/font_fixtures.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/code_page_oracle.h"
#include "tests/platform/system_fonts.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/peak_memory.h"
#include "tools/vkf/vkf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Velkgen::Tools;
using testing_files::TempFolder;
using testing_files::WorkingFolder;
using testing_fonts::GuardedSurface;
using testing_fonts::PixelFont;

// The trace sink captures nothing, so it reaches the collected messages through this static. The
// list outlives each test, which is why SetUp empties it first.
std::vector<std::string>& Traces() {
    static std::vector<std::string> traces;
    return traces;
}

// Gives each test an empty folder as working folder and a fresh list of trace messages.
class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        Traces().clear();
        // Each message is copied into a std::string, so the list does not depend on how long the
        // caller's buffer lives.
        SetTraceSink([](const char* message) { Traces().push_back(message); });
    }
    void TearDown() override { SetTraceSink(nullptr); }

    // Writes a font into the test's folder and returns its name for Load. With table false an
    // older .vki of the same name stays where it is, so a test that reuses a name must delete that
    // table itself, or the new font would be read with the old font's offsets.
    std::string Write(const std::string& name, const VkfFont& font, bool table = false,
                      const VkfDamage& damage = {}) {
        // EXPECT rather than ASSERT: a fatal assertion can stand only in a function returning
        // void.
        EXPECT_TRUE(WriteVkf(folder_ / name, font, table, damage));
        return name; // data names are relative to the working folder
    }
    // The ASSERT here leaves this helper, not the calling test, which would then go on with an
    // unloaded font.
    void LoadPixelFont(BitmapFont& font) {
        ASSERT_TRUE(font.Load(Write("pixel.vkf", PixelFont()).c_str(), BitmapFont::European));
    }
    // Compares whole messages byte for byte, so the expected text needs its final line feed and
    // its accented letters as single bytes.
    bool Has(const std::string& trace) const {
        for (const std::string& t : Traces())
            if (t == trace)
                return true;
        return false;
    }

    // working_ is built from folder_.Path(), so folder_ must be declared first. Members are
    // destroyed in reverse order, so the working folder is given up before the folder object goes.
    TempFolder folder_;
    WorkingFolder working_{folder_.Path()};
};

// Glyph numbers through the code intervals of each character-set type.
TEST_F(BitmapFontTest, GlyphNumberingOverTheFourTypes) {
    // One file serves for all the types: the interval rules and the glyph count follow the type
    // given to Load, not the file.
    const std::string path = Write("one.vkf", PixelFont(1));
    struct Case {
        std::int32_t type;
        std::int32_t code;
        std::int32_t glyph;
    };
    // Glyph numbers run on without gaps across the valid intervals. In type 1, codes 32 to 127
    // give 0 to 95 and 160 to 223 give 96 to 159; then each lead byte adds 192 trails from 0x40.
    // So 0x8140 is 160 + 1 * 192 + 0 = 352, and 0xE040 follows straight after 0x9FFF as 160 + 32 *
    // 192. Type 2 has no upper single-byte interval, so its pairs start at 96. A line feed gives
    // -2, to tell it from a code without a glyph, which gives -1.
    const Case cases[] = {
        {0, 10, -2},
        {0, 31, -1},
        {0, 32, 0},
        {0, 255, 223},
        {0, 256, -1},
        {0, 0x8140, -1},
        {1, 10, -2},
        {1, 31, -1},
        {1, 32, 0},
        {1, 127, 95},
        {1, 128, -1},
        {1, 159, -1},
        {1, 160, 96},
        {1, 223, 159},
        {1, 224, -1},
        {1, 0x803F, -1},
        {1, 0x8040, 160},
        {1, 0x80FF, 351},
        {1, 0x8140, 352},
        {1, 0x9F40, 160 + 31 * 192},
        {1, 0x9FFF, 159 + 32 * 192},
        {1, 0xA040, -1},
        {1, 0xDFFF, -1},
        {1, 0xE040, 160 + 32 * 192},
        {1, 0xFFFF, 12447},
        {2, 127, 95},
        {2, 128, -1},
        {2, 160, -1},
        {2, 0x8040, 96},
        {2, 0xA040, 96 + 32 * 192},
        {2, 0xFFFF, 24671},
        {2, 0x80FF, 287},
        {3, 65, -1},
        {3, 10, -2},
        {3, 0x8140, -1},
    };
    // Each count is one more than the highest glyph number above: 223, 12447 and 24671. Type 3 has
    // no valid code, so no glyphs.
    const std::int32_t counts[] = {224, 12448, 24672, 0};
    for (std::int32_t type = 0; type < 4; ++type) {
        BitmapFont font;
        ASSERT_TRUE(font.Load(path.c_str(), type)) << type;
        EXPECT_EQ(font.GlyphCount(), counts[type]) << type;
        // The blank is the glyph of code 32, number 0 wherever that code is valid; type 3 has
        // none.
        EXPECT_EQ(font.BlankGlyph(), type == 3 ? -1 : 0);
        for (const Case& c : cases) {
            if (c.type == type) {
                EXPECT_EQ(font.CodeToGlyph(c.code), c.glyph) << type << " " << std::hex << c.code;
            }
        }
    }
    BitmapFont font;
    // 4 is the first number past the known types: the load fails although the file itself is good.
    EXPECT_FALSE(font.Load(path.c_str(), 4));
    EXPECT_TRUE(Has("Type de caract\xe8res inconnus\n"));
}

TEST_F(BitmapFontTest, CodeLengthAndReadCodeOnBothSidesOfEveryEdge) {
    const std::string path = Write("one.vkf", PixelFont(1));
    struct Case {
        std::int32_t type;
        unsigned char byte;
        std::int32_t length;
    };
    // Each pair of neighbours stands on either side of an interval's edge. A length of -1 marks a
    // byte that starts no character, the line feed included.
    const Case cases[] = {
        {0, 31, -1}, {0, 32, 1},  {0, 127, 1}, {0, 128, 1},  {0, 255, 1}, {0, 10, -1},
        {1, 31, -1}, {1, 32, 1},  {1, 127, 1}, {1, 128, 2},  {1, 159, 2}, {1, 160, 1},
        {1, 223, 1}, {1, 224, 2}, {1, 255, 2}, {2, 31, -1},  {2, 32, 1},  {2, 127, 1},
        {2, 128, 2}, {2, 255, 2}, {3, 32, -1}, {3, 200, -1},
    };
    for (std::int32_t type = 0; type < 4; ++type) {
        BitmapFont font;
        ASSERT_TRUE(font.Load(path.c_str(), type));
        for (const Case& c : cases) {
            if (c.type != type)
                continue;
            EXPECT_EQ(font.CodeLength(c.byte), c.length) << type << " " << int(c.byte);
            // A valid trail byte follows in every case, so a one-byte character shows that it
            // leaves the next byte alone.
            const char text[] = {static_cast<char>(c.byte), '\x41', '\0'};
            std::int32_t length = 0;
            const std::int32_t code = font.ReadCode(text, length);
            EXPECT_EQ(length, c.length);
            // The lead byte is the high half: byte 128 in type 1 gives 128 * 256 + 0x41 = 0x8041.
            // A byte of length -1 still comes back as its own code, so callers must look at the
            // length or the glyph number to reject it.
            EXPECT_EQ(code, c.length == 2 ? c.byte * 256 + 0x41 : c.byte);
        }
    }
}

// Every double-byte character of code page 932 has a glyph of its own in a Japanese font.
TEST_F(BitmapFontTest, EveryCodePage932CharacterHasItsOwnGlyph) {
    const std::string path = Write("one.vkf", PixelFont(1));
    // IsLeadByte takes no code page argument, so the page is set for the length of the test;
    // ScopedCodePage limits the change to this scope.
    testing_code_pages::ScopedCodePage page(932);
    ASSERT_TRUE(page.ok());
    BitmapFont font;
    ASSERT_TRUE(font.Load(path.c_str(), BitmapFont::Japanese));
    std::set<std::int32_t> seen;
    int valid = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const auto unicode = testing_code_pages::ToUnicode(bytes, 932);
            // Passes over pairs that are not one double-byte character: those that do not decode,
            // those that decode to two characters, and those whose first byte is no lead byte.
            if (!unicode || unicode->size() != 1 || !platform::IsLeadByte(static_cast<unsigned char>(lead)))
                continue;
            ++valid;
            std::int32_t length = 0;
            const std::int32_t glyph = font.CodeToGlyph(font.ReadCode(bytes.c_str(), length));
            EXPECT_EQ(length, 2);
            EXPECT_GE(glyph, 0) << std::hex << lead << " " << trail;
            // insert reports false when the number is already in the set, so two characters
            // sharing a glyph fail here.
            EXPECT_TRUE(seen.insert(glyph).second);
        }
    // Without a lower bound the test would pass even if the filter above skipped every pair.
    EXPECT_GT(valid, 7000);
}

// Packs a colour as a surface of that format stores it, dropping the low bits. (200, 150, 90)
// becomes 25, 37, 11 in R5G6B5, which is 0xCCAB, and 25, 18, 11 in R5G5B5, which is 0x664B: green
// keeps six bits in the first and five in the second.
std::uint16_t Pixel(std::uint32_t formatId, int r, int g, int b) {
    return formatId == Velkgen::kFormatR5G6B5
               ? static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
               : static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// The TrueType renderer takes UTF-32 while the bitmap font takes bytes, so the same line has to be
// converted. The cast to unsigned char matters: where char is signed, \xe9 would otherwise be
// passed on as a negative number.
std::u32string Unicode(const std::string& text) {
    std::u32string out;
    for (char c : text)
        out += platform::AnsiCodePageToUnicode(static_cast<unsigned char>(c));
    return out;
}

// A line written as a font and drawn by it equals the same line drawn by the TrueType renderer.
TEST_F(BitmapFontTest, WrittenFontsDrawLikeTheTrueTypeRenderer) {
    testing_files::CopyFont(testing_files::kLiberationSans, folder_.Path() / "sans.ttf");
    testing_files::CopyFont(testing_files::kDejaVuSans, folder_.Path() / "dejavu.ttf");
    const std::string line = "Wij \xe9t\xe9 \xe0 l'\xeele: \"Quo\xef?\" {gy\xdf} 0123 \xa9\xb5\xff";
    struct Coding {
        std::uint8_t subtype;
        std::uint8_t depth;
    };
    const Coding codings[] = {{0, 1}, {2, 0}, {2, 1}, {2, 2}};
    for (const char* file : {"sans.ttf", "dejavu.ttf"}) {
        // The name is relative to the working folder. The font must be registered before
        // Font::Create can find it, and is removed at the end of its round.
        ASSERT_GT(platform::AddFontResource(file), 0);
        for (const std::int32_t size : {11, 17}) {
            auto face = platform::Font::Create(size, 0, "", file);
            ASSERT_TRUE(face);
            for (const Coding& coding : codings)
                for (const bool table : {false, true}) {
                    // Every round writes the same file name, and a round with a table comes just
                    // before the next coding's round without one. The leftover table is therefore
                    // deleted below, so that this load has to compute the offsets from the font.
                    const std::string path =
                        Write("font.vkf", VkfFromTrueType(*face, coding.subtype, coding.depth), table);
                    if (!table)
                        std::filesystem::remove(folder_.Path() / "font.vki");
                    BitmapFont font;
                    ASSERT_TRUE(font.Load(path.c_str(), BitmapFont::European));
                    for (const std::uint32_t format : {Velkgen::kFormatR5G6B5, Velkgen::kFormatR5G5B5}) {
                        SCOPED_TRACE(std::string(file) + " size " + std::to_string(size) + " subtype " +
                                     std::to_string(coding.subtype) + " depth " +
                                     std::to_string(coding.depth) + (table ? " table" : "") + " format " +
                                     std::to_string(format));
                        // Both surfaces start out alike, so comparing all their pixels also
                        // catches a renderer that touches a pixel the other leaves alone.
                        GuardedSurface ours(400, 40, format, 0x0421);
                        GuardedSurface theirs(400, 40, format, 0x0421);
                        // Our fonts' pen stands on the baseline, the renderer's at the top of the cell.
                        ASSERT_TRUE(
                            font.DrawText(line.c_str(), 3, 5 + face->Ascent(), 200, 150, 90, ours, true, -1));
                        platform::PixelTarget16 target{theirs.Base(), theirs.Stride(), 400, 40};
                        face->Draw(target, 3, 5, Unicode(line), Pixel(format, 200, 150, 90));
                        EXPECT_EQ(ours.Pixels(), theirs.Pixels());
                        EXPECT_TRUE(ours.GuardsIntact());
                        // The surface is locked and unlocked once for the whole text, not once for
                        // each glyph.
                        EXPECT_EQ(ours.locks, 1);
                        EXPECT_EQ(ours.unlocks, 1);
                    }
                    // The width must agree as well as the pixels: it is the sum of advances, and a
                    // wrong advance on the last glyph would not show in the picture.
                    EXPECT_EQ(font.GetTextWidth(line.c_str()), face->Measure(Unicode(line)).cx);
                }
        }
        EXPECT_TRUE(platform::RemoveFontResource(file));
    }
}

// Two lines of each family, kept as a picture for a person to look at.
TEST_F(BitmapFontTest, TwoLinesMatchTheirGoldenPicture) {
    testing_files::CopyFont(testing_files::kLiberationSans, folder_.Path() / "sans.ttf");
    ASSERT_GT(platform::AddFontResource("sans.ttf"), 0);
    auto face = platform::Font::Create(16, 0, "", "sans.ttf");
    ASSERT_TRUE(face);
    const std::string path = Write("font.vkf", VkfFromTrueType(*face, 2, 0));
    BitmapFont font;
    ASSERT_TRUE(font.Load(path.c_str(), BitmapFont::European));
    GuardedSurface surface(320, 48, Velkgen::kFormatR5G6B5, Pixel(Velkgen::kFormatR5G6B5, 16, 16, 32));
    // The pen is given on the baseline, so adding Ascent() to 4 puts the top of the first line's
    // cell at row 4.
    ASSERT_TRUE(font.DrawText("Le vieux portail grince.\nD\xe9j\xe0 l'aube: \xab fl\xe2nerie \xbb ?", 6,
                              4 + face->Ascent(), 208, 224, 240, surface, true, -1));
    testing_golden::RgbPicture picture{320, 48, {}};
    // Widens each R5G6B5 pixel to three bytes and leaves the low bits at 0, so white 0xFFFF
    // becomes (248, 252, 248). The golden picture holds values widened in this way; another rule
    // here would make every frame differ.
    for (std::uint16_t p : surface.Pixels()) {
        picture.rgb.push_back(static_cast<std::uint8_t>((p >> 11) << 3));
        picture.rgb.push_back(static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2));
        picture.rgb.push_back(static_cast<std::uint8_t>((p & 0x1F) << 3));
    }
    EXPECT_EQ(testing_golden::CompareWithGolden(picture, VELKGEN_GOLDEN_DIR "/font_two_lines.png"), "");
    EXPECT_TRUE(platform::RemoveFontResource("sans.ttf"));
}

// Layout and wrapping on a font of one-pixel glyphs: the lines as text, joined by '|'.
TEST_F(BitmapFontTest, WrappingAndLineMoves) {
    BitmapFont font;
    LoadPixelFont(font);
    struct Case {
        const char* text;
        std::int32_t width;
        const char* lines;
    };
    // Each glyph advances one pixel, so a width is a number of characters. "aaa bbb ccc" at 5 fits
    // "aaa b", then goes back to the last space, which stays at the end of its line. A word longer
    // than the line is cut: "a bcdefg" at 3 gives "a ", "bcd", "efg". Line feeds and carriage
    // returns take no width and each ends a line, so "\r\n" makes two breaks and a final "\n"
    // leaves an empty last line. The empty text has no lines at all.
    const Case cases[] = {
        {"aaa bbb ccc", 5, "aaa |bbb |ccc"},
        {"aaa bbbb", 4, "aaa |bbbb"},
        {"abcdefghij", 4, "abcd|efgh|ij"},
        {"ab\r\ncd", 10, "ab\r|\n|cd"},
        {"ab\ncd", 1, "a|b\n|c|d"},
        {"ab\n", 5, "ab\n|"},
        {"", 5, ""},
        {"abc", 0, "a|b|c"},
        {"a bcdefg", 3, "a |bcd|efg"},
        {"xy\nabcdef gh", 4, "xy\n|abcd|ef |gh"},
        {"aa bb", 100, "aa bb"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(font.Layout(c.text));
        std::vector<std::int32_t> starts;
        const std::int32_t lines = font.BreakLines(c.text, c.width, starts);
        std::string shown;
        // starts holds one more entry than there are lines: line i runs from entry i to entry i +
        // 1, and the last entry is the end of the text. For the empty text that end mark is the
        // sole entry.
        const std::vector<std::int32_t> bytes = starts; // one byte a character here
        for (std::int32_t i = 0; i < lines; ++i) {
            if (i > 0)
                shown += '|';
            shown += std::string(c.text + bytes[i], c.text + bytes[i + 1]);
        }
        EXPECT_EQ(shown, c.lines) << c.text << " at " << c.width;
        EXPECT_EQ(starts.back(), static_cast<std::int32_t>(std::strlen(c.text)));
        // CountLines must agree with BreakLines, or a caller that reserves room by the one and
        // draws by the other would be off.
        EXPECT_EQ(font.CountLines(c.text, c.width, true), lines) << c.text;
    }
    // A glyph wider than the width still takes a line of its own, so every wrapping ends.
    VkfFont wide = PixelFont();
    // The header's widest glyph is raised together with the advances, so that the font stays
    // consistent in itself.
    wide.maxWidth = 8;
    for (VkfGlyph& glyph : wide.glyphs)
        glyph.advance = 8;
    const std::string widePath = Write("wide.vkf", wide);
    BitmapFont big;
    ASSERT_TRUE(big.Load(widePath.c_str(), BitmapFont::European));
    // No glyph of 8 pixels fits into 5, yet each of the three gets a line.
    EXPECT_EQ(big.CountLines("abc", 5, true), 3);
    const char* text = "ab cd";
    const char* cursor = text;
    std::vector<std::string> pieces;
    // SkipLine puts the cursor at the start of the next line and returns false at the end of the
    // text, which ends this loop. The space after "b" goes with that line although it does not
    // fit, so five characters give four lines.
    while (big.SkipLine(cursor, 5))
        pieces.push_back(cursor);
    EXPECT_EQ(pieces, (std::vector<std::string>{"b cd", "cd", "d", ""}));
}

TEST_F(BitmapFontTest, FitCountWidthUpToAndCursorMoves) {
    BitmapFont font;
    LoadPixelFont(font);
    struct Case {
        const char* text;
        std::int32_t width;
        std::int32_t fit;
        std::int32_t widthUpTo;
        const char* after; // the cursor after SkipLine
    };
    // The count and the width stop before the space where the line breaks, while the cursor passes
    // all the spaces there: "ab  cd" at 3 counts 3 and lands on "cd". A line feed does not break a
    // line in these calls: in "x\nab cd" at 4 the characters x, \n, a and b count as 4 but measure
    // 3. A width too small for anything, even -5, still yields one character.
    const Case cases[] = {
        {"abc", 5, 3, 3, ""},        {"abc def", 5, 3, 3, "def"}, {"abcdef", 4, 4, 4, "ef"},
        {"ab  cd", 3, 3, 3, "cd"},   {"abc", -5, 1, 1, "bc"},     {"x\nab cd", 4, 4, 3, "cd"},
        {"ab cd ef", 6, 5, 5, "ef"}, {"a", 0, 1, 1, ""},
    };
    for (const Case& c : cases) {
        // FitCount gets no text: it works on what the last Layout stored, so Layout must run just
        // before it.
        ASSERT_TRUE(font.Layout(c.text));
        EXPECT_EQ(font.FitCount(c.width), c.fit) << c.text << " at " << c.width;
        EXPECT_EQ(font.GetWidthUpTo(c.text, c.width), c.widthUpTo) << c.text;
        const char* cursor = c.text;
        ASSERT_TRUE(font.SkipLine(cursor, c.width));
        EXPECT_STREQ(cursor, c.after) << c.text;
        GuardedSurface surface(20, 4, Velkgen::kFormatR5G6B5);
        const char* drawn = c.text;
        ASSERT_TRUE(font.DrawLine(drawn, 0, 0, 255, 255, 255, surface, true, c.width));
        // DrawLine must leave its cursor where SkipLine does, so that a caller can measure with
        // one and draw with the other.
        EXPECT_EQ(drawn, cursor);
    }
    EXPECT_EQ(font.GetWidthUpTo("", 5), 0);
    const char* empty = "";
    // False with the cursor on the final zero is the signal that the text is finished.
    EXPECT_FALSE(font.SkipLine(empty, 5));
    const char* all = "abc def";
    // -1 is a special value, unlike -5 above: the whole text counts as one line, and SkipLine
    // succeeds without moving the cursor. A loop on its result has to be given a real width.
    ASSERT_TRUE(font.SkipLine(all, -1));
    EXPECT_STREQ(all, "abc def");
}

TEST_F(BitmapFontTest, CarriageReturnAndLineFeedStartLinesWhenDrawn) {
    BitmapFont font;
    LoadPixelFont(font);
    GuardedSurface surface(8, 6, Velkgen::kFormatR5G6B5);
    // Starts at column 1 of row 1 with lines one pixel high. The carriage return moves to row 2
    // and the line feed to row 3, so "cd" appears in row 3 with an empty row between.
    ASSERT_TRUE(font.DrawText("ab\r\ncd", 1, 1, 255, 255, 255, surface, false, -1));
    std::string rows;
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 4; ++x)
            rows += surface.At(x, y) != 0 ? '#' : '.';
        rows += '/';
    }
    EXPECT_EQ(rows, "..../.##./..../.##./..../..../");
    // The width of a text with several lines is that of its widest line, here 2, not the sum of 4.
    EXPECT_EQ(font.GetTextWidth("ab\r\ncd"), 2);
    EXPECT_EQ(font.GetTextWidth("abc"), 3);
}

TEST_F(BitmapFontTest, LinksAreLaidOutColouredAndRecorded) {
    BitmapFont font;
    LoadPixelFont(font);
    // The marks "@12(", "@3 (" and ")" are taken out, along with the space between a number and
    // its bracket. What remains is "ab c de", seven characters, each tagged with its link or with
    // 0 for plain text.
    ASSERT_TRUE(font.LayoutWithLinks("@12(ab) c @3 (de)"));
    std::vector<int> links;
    for (std::int32_t i = 0; i < font.LaidOutCount(); ++i)
        links.push_back(font.LaidOutLink(i));
    EXPECT_EQ(links, (std::vector<int>{12, 12, 0, 0, 0, 3, 3}));
    // A number without an opening bracket after it makes the layout fail, whereas a closing
    // bracket outside a link, as in the next text, is an ordinary character.
    EXPECT_FALSE(font.LayoutWithLinks("@12 x"));
    ASSERT_TRUE(font.LayoutWithLinks("a) b"));
    EXPECT_EQ(font.LaidOutCount(), 4);

    struct Zone {
        std::int32_t xFrom, xTo, y, link;
        bool operator==(const Zone&) const = default;
    };
    struct Case {
        const char* text;
        std::int32_t width;
        std::vector<Zone> zones;
    };
    // Zones are in surface coordinates with the right edge excluded, and the drawing starts at
    // (10, 7). In "x @1(ab) @2(c)" the x takes column 10 and the space 11, so link 1 spans 12 to
    // 14 and link 2 spans 15 to 16. A link that goes over a line break gets one zone for each line
    // under the same number: "aa @9(bb cc)" at 5 gives 13 to 16 in row 7, the space after "bb"
    // included, and 10 to 12 in row 8.
    const Case cases[] = {
        {"x @1(ab) @2(c)", -1, {{12, 14, 7, 1}, {15, 16, 7, 2}}},
        {"end @7(zz)", -1, {{14, 16, 7, 7}}},
        {"@4(ab)@5(cd)", -1, {{10, 12, 7, 4}, {12, 14, 7, 5}}},
        {"aa @9(bb cc)", 5, {{13, 16, 7, 9}, {10, 12, 8, 9}}},
        {"@1(a\nb)", -1, {{10, 11, 7, 1}, {10, 11, 8, 1}}},
        {"@1(x) @2(y) @3(z)", -1, {{10, 11, 7, 1}, {12, 13, 7, 2}, {14, 15, 7, 3}}},
    };
    for (const Case& c : cases) {
        GuardedSurface surface(40, 12, Velkgen::kFormatR5G6B5);
        ASSERT_TRUE(
            font.DrawLinkText(c.text, 10, 7, {255, 255, 255}, {0, 255, 0}, surface, true, c.width, true));
        const BitmapFont::LinkZone* zones = nullptr;
        const std::int32_t count = font.GetLinkZones(zones);
        std::vector<Zone> got;
        for (std::int32_t i = 0; i < count; ++i)
            got.push_back({zones[i].xFrom, zones[i].xTo, zones[i].y, zones[i].link});
        EXPECT_EQ(got, c.zones) << c.text;
        // A zone with link 0 closes the table, so it can be walked without the count. This also
        // keeps 0 from serving as a link's number.
        EXPECT_EQ(zones[count].link, 0);
    }
    // Link characters in the link colour, the rest in the text colour.
    GuardedSurface surface(10, 2, Velkgen::kFormatR5G6B5);
    ASSERT_TRUE(font.DrawLinkText("a@1(b)c", 0, 0, {255, 255, 255}, {0, 255, 0}, surface, true, -1, false));
    // The marks take no room, so a, b and c stand in columns 0, 1 and 2. 0x07E0 is full green in
    // R5G6B5.
    EXPECT_EQ(surface.At(0, 0), 0xFFFF);
    EXPECT_EQ(surface.At(1, 0), 0x07E0);
    EXPECT_EQ(surface.At(2, 0), 0xFFFF);

    // Seventeen links: sixteen zones, and the end mark stays in the table.
    std::string many;
    for (int i = 1; i <= 17; ++i)
        many += "@" + std::to_string(i) + "(x) ";
    GuardedSurface wide(200, 4, Velkgen::kFormatR5G6B5);
    // Each link draws an "x" and a space, two pixels, so the sixteenth starts at column 15 * 2 =
    // 30. The seventeenth is still text but gets no zone, and the entry after the last zone must
    // hold the end mark.
    ASSERT_TRUE(font.DrawLinkText(many.c_str(), 0, 0, {255, 255, 255}, {0, 255, 0}, wide, true, -1, true));
    const BitmapFont::LinkZone* zones = nullptr;
    ASSERT_EQ(font.GetLinkZones(zones), 16);
    EXPECT_EQ(zones[15].link, 16);
    EXPECT_EQ(zones[15].xFrom, 30);
    EXPECT_EQ(zones[16].link, 0);
}

TEST_F(BitmapFontTest, MemoryAndStreamedFontsDrawTheSame) {
    const VkfFont source = VkfSynthetic(224, 9, 0, 1);
    const std::int32_t natural = static_cast<std::int32_t>(EncodeVkf(source).size());
    // Both files are brought to their size by padding, so the font must be shorter than the
    // smaller one to begin with.
    ASSERT_LT(natural, 63999);
    std::vector<std::uint16_t> drawn[2];
    // The two sizes stand on either side of the limit: a file of 63999 bytes is held in memory
    // whole, one of 64000 is read glyph by glyph through the cache.
    for (const std::int32_t size : {63999, 64000}) {
        VkfDamage pad;
        pad.padTo = size;
        const std::string path = Write("pad" + std::to_string(size) + ".vkf", source, false, pad);
        BitmapFont font;
        ASSERT_TRUE(font.Load(path.c_str(), BitmapFont::European));
        EXPECT_EQ(font.IsInMemory(), size == 63999);
        EXPECT_EQ(font.HasCache(), size == 64000);
        GuardedSurface surface(300, 40, Velkgen::kFormatR5G6B5);
        ASSERT_TRUE(font.DrawText("The quick brown fox jumps over the lazy dog 0123456789 \xe9\xe8\xff", 0, 0,
                                  255, 255, 255, surface, true, 290));
        // Turns the size into an index: 63999 gives 0 and 64000 gives 1.
        drawn[size - 63999] = surface.Pixels();
        if (size == 63999) {
            EXPECT_EQ(font.FileReads(), 0);
        }
    }
    EXPECT_EQ(drawn[0], drawn[1]);
}

// A text of 300 glyphs through the 256-entry cache: the second draw reads only what the cache lost.
TEST_F(BitmapFontTest, TheGlyphCacheKeepsWhatItCan) {
    const std::string path = Write("japanese.vkf", VkfSynthetic(12448, 3, 2, 0));
    BitmapFont font;
    ASSERT_TRUE(font.Load(path.c_str(), BitmapFont::Japanese));
    ASSERT_TRUE(font.HasCache());
    std::string text;
    // Makes 300 different characters: trail bytes 0x40 to 0xD5 after lead 0x81, then the same
    // trails after 0x82. No character repeats within the text, so none of the first pass's cache
    // hits come from repetition.
    for (int i = 0; i < 300; ++i) {
        text += static_cast<char>(0x81 + i / 150);
        text += static_cast<char>(0x40 + i % 150);
    }
    std::vector<std::uint16_t> drawn[2];
    std::int64_t reads[2];
    for (int pass = 0; pass < 2; ++pass) {
        // Counted before the draw, since drawing itself changes what the cache holds.
        std::int32_t lost = 0;
        for (int i = 0; i < 300; ++i)
            lost += font.IsCached(font.CodeToGlyph((0x81 + i / 150) * 256 + 0x40 + i % 150)) ? 0 : 1;
        GuardedSurface surface(400, 60, Velkgen::kFormatR5G6B5);
        // FileReads runs on over the font's life, so each pass is measured as a difference.
        const std::int64_t before = font.FileReads();
        ASSERT_TRUE(font.DrawText(text.c_str(), 0, 0, 255, 255, 255, surface, true, 399));
        reads[pass] = font.FileReads() - before;
        drawn[pass] = surface.Pixels();
        EXPECT_TRUE(surface.GuardsIntact());
        if (pass == 1) {
            // 44 is the least that 256 entries can lose out of 300 glyphs, so this also shows that
            // no entry stayed empty or was filled twice over.
            EXPECT_EQ(lost, 300 - 256);
            // The 255 glyphs that kept their entries are not read again; the others at most twice (layout
            // and drawing), the entry of the last glyph going to the first.
            EXPECT_LE(reads[1], 2 * (300 - 255));
        }
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    // Without this, a cache that never helped but stayed within the bound would go unnoticed.
    EXPECT_LT(reads[1], reads[0]);
}

// Damaged fonts load as their traces say and never draw outside the surface.
TEST_F(BitmapFontTest, DamagedFontsAreRefusedOrDrawInside) {
    const VkfFont source = VkfSynthetic(224, 6, 2, 1);
    struct Case {
        const char* name;
        VkfDamage damage;
        bool table;
        bool loads;
        const char* trace;
    };
    std::vector<Case> cases;
    // Builds one case: change edits a fresh VkfDamage, table says whether a .vki is written too,
    // loads is the result expected from Load, and trace is a message to look for, or null where
    // none is checked.
    const auto add = [&](const char* name, auto change, bool table, bool loads, const char* trace) {
        Case c{name, {}, table, loads, trace};
        change(c.damage);
        cases.push_back(c);
    };
    add(
        "negative height", [](VkfDamage& d) { d.lineHeight = -6; }, false, false,
        "Header du fichier non valide\n");
    add(
        "zero width", [](VkfDamage& d) { d.maxWidth = 0; }, false, true, nullptr);
    add(
        "zero height", [](VkfDamage& d) { d.lineHeight = 0; }, false, true, nullptr);
    add(
        "sizes past the maximum",
        [](VkfDamage& d) {
            d.maxWidth = 32767;
            d.lineHeight = 32767;
        },
        false, false, "Header du fichier non valide\n");
    add(
        "small buffer",
        [](VkfDamage& d) {
            d.maxWidth = 2;
            d.lineHeight = 2;
        },
        false, true, nullptr);
    // Glyph numbers are codes less 32, so 33 is "A" and, below, 40 is "H" and 33 to 36 are "A" to
    // "D". The texts drawn further down contain them all, so each damaged glyph is really used.
    add(
        "negative rows",
        [](VkfDamage& d) {
            d.glyphRows = {{33, -3}};
        },
        false, true, "Header du caract\xe8re non valide.\n");
    add(
        "rows past the buffer",
        [](VkfDamage& d) {
            d.glyphRows = {{40, 3000}};
        },
        true, true, nullptr);
    // Four kinds of wrong offset: far past the end, negative, inside the 48-byte header, and a
    // large one.
    add(
        "offsets outside",
        [](VkfDamage& d) {
            d.tableOffsets = {{33, 1 << 30}, {34, -5}, {35, 3}, {36, 40000}};
        },
        true, true, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the cases run in one test, so a message from an earlier case would otherwise satisfy
        // Has.
        Traces().clear();
        const std::string path = Write("damaged.vkf", source, c.table, c.damage);
        if (!c.table)
            std::filesystem::remove(folder_.Path() / "damaged.vki");
        BitmapFont font;
        EXPECT_EQ(font.Load(path.c_str(), BitmapFont::European), c.loads);
        if (c.trace != nullptr) {
            // Checked before anything is drawn, so the message has to come from the load.
            EXPECT_TRUE(Has(c.trace));
        }
        GuardedSurface surface(64, 16, Velkgen::kFormatR5G5B5);
        // The two draws hang over opposite corners of the surface, to exercise clipping on all
        // four sides. Their results are not looked at, since a refused font is drawn with too;
        // what counts is that the guards stay whole.
        font.DrawText("ABCDEFGH ab\xe9", -3, -2, 255, 255, 255, surface, true, -1);
        font.DrawText("ABCDEFGH ab\xe9", 50, 12, 255, 255, 255, surface, true, 30);
        EXPECT_TRUE(surface.GuardsIntact());
    }
    // A glyph data size of 0 is refused too.
    VkfDamage flat;
    flat.lineHeight = 0;
    const std::string flatPath = Write("flat.vkf", PixelFont(), false, flat);
    Traces().clear();
    BitmapFont font;
    EXPECT_FALSE(font.Load(flatPath.c_str(), BitmapFont::European));
    EXPECT_TRUE(Has("Header du fichier non valide\n"));
    // A line height of 0 that still leaves a glyph buffer loads, and is named: its lines would overlap.
    {
        VkfDamage low;
        low.lineHeight = 0;
        const std::string lowPath = Write("low.vkf", source, false, low);
        std::string told;
        // The sink holds a reference to told, so the previous sink must be back before this block
        // ends and told is destroyed.
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        BitmapFont lowFont;
        EXPECT_TRUE(lowFont.Load(lowPath.c_str(), BitmapFont::European));
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, "Warning: font " + lowPath + " cannot be read: its line height is 0\n");
    }
    // A widest glyph of 0 (or any width too small) leaves the glyphs no room: told once, naming a glyph.
    {
        VkfDamage narrow;
        narrow.maxWidth = 0;
        const std::string narrowPath = Write("narrow.vkf", source, false, narrow);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        BitmapFont narrowFont;
        EXPECT_TRUE(narrowFont.Load(narrowPath.c_str(), BitmapFont::European));
        GuardedSurface surface(64, 16, Velkgen::kFormatR5G5B5);
        // The message is gathered over both the load and the draw, so the single line feed counted
        // below shows that neither repeats it.
        narrowFont.DrawText("ABCDEFGH", 0, 0, 255, 255, 255, surface, true, -1);
        platform::SetDebugSink(previous);
        EXPECT_TRUE(told.starts_with("Warning: font " + narrowPath + " cannot be read: glyph ")) << told;
        EXPECT_TRUE(told.ends_with("bytes, more than its header's widest glyph (0) and line height (" +
                                   std::to_string(source.lineHeight) + ") leave room for\n"))
            << told;
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    }

    // Every cut length loads or is refused, and drawing stays inside.
    const std::vector<std::uint8_t> whole = EncodeVkf(source);
    // Goes byte by byte up to 120, past the end of the 48-byte header where the outcome changes,
    // then in steps of 37 to keep the number of files small.
    for (std::int32_t cut = 0; cut < static_cast<std::int32_t>(whole.size()); cut += cut < 120 ? 1 : 37) {
        VkfDamage damage;
        damage.cutAt = cut;
        const std::string path = Write("cut.vkf", source, false, damage);
        BitmapFont font;
        // A complete header is enough to load: glyphs that the cut took away do not make the load
        // fail.
        EXPECT_EQ(font.Load(path.c_str(), BitmapFont::European), cut >= BitmapFont::kHeaderSize) << cut;
        GuardedSurface surface(64, 16, Velkgen::kFormatR5G6B5);
        font.DrawText("ABC abc \xfe\xff", 60, 14, 255, 255, 255, surface, true, -1);
        EXPECT_TRUE(surface.GuardsIntact()) << cut;
    }
}

TEST_F(BitmapFontTest, OffsetsOutsideTheFileLeaveGlyphsBlank) {
    const VkfFont source = VkfSynthetic(224, 4, 0, 1);
    VkfDamage damage;
    // "B" gets an offset far past the end and "C" one inside the header, so that both limits of
    // the valid range are tried.
    damage.tableOffsets = {{'B' - 32, 1 << 30}, {'C' - 32, 10}};
    Write("bad.vkf", source, true, damage);
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    BitmapFont font;
    // The name has no extension: Load finds both bad.vkf and bad.vki from it.
    ASSERT_TRUE(font.Load("bad", BitmapFont::European));
    EXPECT_TRUE(Has("Fichier bad.vki existant : on transf\xe8re la table...\n"));
    EXPECT_EQ(font.GetTextWidth("A"), 5);
    EXPECT_EQ(font.GetTextWidth("B"), 0);
    EXPECT_EQ(font.GetTextWidth("C"), 0);
    // A and D bring 5 each, B and C nothing: a glyph that cannot be read takes no room, and those
    // after it are still drawn.
    EXPECT_EQ(font.GetTextWidth("ABCD"), 10);
    // Told once, with the first entry outside the font.
    EXPECT_EQ(told, "Warning: font table bad.vki cannot be read: entry 34 (offset 136) points outside the " +
                        std::to_string(std::filesystem::file_size(folder_.Path() / "bad.vkf")) +
                        " bytes of bad.vkf\n");

    // A table cut short, and a font whose header is not valid.
    told.clear();
    const std::filesystem::path table = folder_.Path() / "bad.vki";
    // Ten bytes hold two whole entries of four, so entry 2 is the first one missing. The load
    // succeeds all the same, while a font cut inside its header, as below, is refused.
    std::filesystem::resize_file(table, 10);
    BitmapFont cut;
    ASSERT_TRUE(cut.Load("bad", BitmapFont::European));
    std::filesystem::resize_file(folder_.Path() / "bad.vkf", 5);
    BitmapFont header;
    EXPECT_FALSE(header.Load("bad", BitmapFont::European));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: font table bad.vki cannot be read: it ends at entry 2 of 224\n"
                    "Warning: font bad.vkf cannot be read: its header is not valid\n");
}

// A table entry inside the font but not where its glyph begins is told with where the glyph lies; the
// glyph read from there is then told too.
TEST_F(BitmapFontTest, ATableEntryBesideItsGlyphIsTold) {
    const VkfFont source = VkfSynthetic(224, 4, 0, 1);
    VkfDamage damage;
    // Glyph 0 begins right after the 48-byte header, so this entry points one byte too far: inside
    // the file, yet wrong.
    damage.tableOffsets = {{0, BitmapFont::kHeaderSize + 1}};
    Write("off.vkf", source, true, damage);
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    BitmapFont font;
    ASSERT_TRUE(font.Load("off", BitmapFont::European));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "Warning: font table off.vki cannot be read: entry 0 (offset 0) points to 49, where glyph 0 of "
              "off.vkf begins at 48\n"
              "Warning: font off.vkf cannot be read: glyph 0 runs past its end\n");
}

// A font cut inside its last glyph's pixels keeps the glyph's header: told once at the load, naming it.
TEST_F(BitmapFontTest, AFontCutInsideAGlyphIsTold) {
    Write("cut.vkf", VkfSynthetic(224, 4, 0, 1), true);
    const std::filesystem::path font = folder_.Path() / "cut.vkf";
    // One byte less is the smallest cut there is, and the table written beside the font still
    // gives the offsets of the whole file.
    std::filesystem::resize_file(font, std::filesystem::file_size(font) - 1);
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    BitmapFont cut;
    ASSERT_TRUE(cut.Load("cut", BitmapFont::European));
    platform::SetDebugSink(previous);
    EXPECT_TRUE(told.starts_with("Warning: font cut.vkf cannot be read: glyph ")) << told;
    EXPECT_TRUE(told.ends_with(" runs past its end\n")) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
}

TEST_F(BitmapFontTest, LoadTracesAndGameFonts) {
    const std::string path = Write("plain.vkf", PixelFont());
    BitmapFont font;
    // An unloaded font answers 0 for its line height.
    EXPECT_EQ(font.GetLineHeight(), 0);
    EXPECT_FALSE(font.Load("missing", 0));
    EXPECT_TRUE(Has("Impossible d'ouvrir le fichier missing.vkf\n"));
    // The name is taken whatever its case and with its extension already there, and the failed
    // load just before does not keep the font from being used.
    ASSERT_TRUE(font.Load("PLAIN.VKF", 0));
    EXPECT_TRUE(Has("Fichier plain.vki inexistant : on recalcule la table...\n"));
    EXPECT_EQ(font.GetLineHeight(), 1);
    // A loaded font refuses a second Load until Unload is called, even for the same file.
    EXPECT_FALSE(font.Load("plain", 0));
    // The literal is split because a hex escape takes in every hex digit that follows: "\xe9e"
    // would be read as one number.
    EXPECT_TRUE(Has("Une font est d\xe9j\xe0 charg\xe9"
                    "e !!\n"));
    font.Unload();
    EXPECT_FALSE(font.IsLoaded());

    std::vector<std::uint8_t> bytes = EncodeVkf(PixelFont());
    struct Case {
        std::size_t at;
        std::uint8_t value;
        const char* trace;
    };
    // Each case spoils one header byte of a good font, and each has its own message. The general
    // one about the header must come as well.
    const Case cases[] = {{0, 'X', "Signature du fichier font incorrect\n"},
                          {9, 0, "Soustype de font inconnu\n"},
                          {8, 1, "Type de font inconnu\n"},
                          {11, 2, "Version de la font non reconnue\n"}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> spoilt = bytes;
        spoilt[c.at] = c.value;
        testing_files::WriteFile(folder_.Path() / "spoilt.vkf", std::string(spoilt.begin(), spoilt.end()));
        Traces().clear();
        BitmapFont bad;
        EXPECT_FALSE(bad.Load("spoilt", 0));
        EXPECT_TRUE(Has(c.trace)) << c.trace;
        EXPECT_TRUE(Has("Header du fichier non valide\n"));
    }

    std::filesystem::create_directories(folder_.Path() / "fonts");
    for (int n = 1; n <= 6; ++n)
        if (n != 4)
            Write("fonts/font0" + std::to_string(n) + ".vkf", PixelFont());
    // One missing font makes the result false but does not stop the others from loading: font05
    // and font06 come after the gap. File numbers start at 1 and the array at 0, so font04.vkf
    // belongs to GameFonts[3].
    EXPECT_FALSE(LoadGameFonts("fonts"));
    EXPECT_TRUE(GameFonts[0].IsLoaded());
    EXPECT_FALSE(GameFonts[3].IsLoaded());
    EXPECT_TRUE(GameFonts[5].IsLoaded());
    // Needed before the second try, since a font still loaded would refuse its Load. The fonts are
    // global, so the last unload also keeps them from reaching other tests.
    UnloadGameFonts();
    Write("fonts/font04.vkf", PixelFont());
    EXPECT_TRUE(LoadGameFonts("fonts"));
    UnloadGameFonts();
    EXPECT_FALSE(GameFonts[0].IsLoaded());
}

} // namespace

namespace {

// A font at 1.5 GB, 2 GB, 4 GB and 4 GB + 1, sparse: named once with its size and its kind's bound before
// anything is read, not loaded, and nothing sized by it.
TEST(BitmapFontTooLarge, AHugeFontIsNamedOnceAndNotLoaded) {
    testing_files::TempFolder folder;
    const testing_files::WorkingFolder inside(folder.Path());
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    // Resets the peak before the loop so that the check at the end covers these loads and not what
    // earlier tests used.
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        const std::string name = "big" + std::to_string(size);
        testing_files::WriteFile(folder / (name + ".vkf"), "");
        // Stretching an empty file sets its length without writing its content, so gigabytes cost
        // next to no time or disk where the file system supports sparse files.
        std::filesystem::resize_file(folder / (name + ".vkf"), size);
        told.clear();
        EXPECT_FALSE(BitmapFont().Load(name.c_str(), BitmapFont::European));
        // Loaded twice on purpose, with a new object each time: the warning must still appear
        // once, so it cannot be remembered in the font object. Each size has its own file name, so
        // each gets its own warning.
        EXPECT_FALSE(BitmapFont().Load(name.c_str(), BitmapFont::European));
        EXPECT_EQ(told, "warning: " +
                            platform::TooLargeWarning(name + ".vkf", size, platform::bounds::kBitmapFont) +
                            "\n");
        std::filesystem::remove(folder / (name + ".vkf"));
    }
    platform::SetDebugSink(previous);
    // Even the smallest file is far above this limit, so reading one whole, or reserving memory by
    // its size, would show here.
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace
