/*
 * Checks the font list reader and the text printer against small Font.txt files, real font files
 * and surfaces in memory. A test loads its list through InitWith, then looks at the registry, the
 * log, or the pixels that printing leaves. Printing is a bracket: TolFont_PrintBeginOn picks
 * surface, font and colour, TolFont_PrintAt and TolFont_GetTextSize work inside it, and
 * TolFont_PrintEnd closes it. Registry and bracket outlive a single call, so they are cleared with
 * TolFont_EndAll between lists and after each test. Fatal reports are only recorded here, so
 * loading goes on after them.
 */
#include "engine/3d/surface.h"
#include "engine/base/tol_font.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/platform/system_fonts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace {

using base_testing::BaseTest;
using base_testing::Fatal;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Velkgen::CPixelFormat;
using Velkgen::CSystemMemorySurface;
using Velkgen::SurfaceLock;

// The first game's fonts are Debian's, copied under the names "Font.txt" gives.
class TolFontTest : public BaseTest {
protected:
    // A block without a Name line uses Arial.ttf, so that file has to be in place before a list is
    // loaded. Its contents are Liberation Sans, which is why the expected family differs from the
    // file name.
    void SetUp() override {
        BaseTest::SetUp();
        testing_files::CopyFont(testing_files::kLiberationSans, folder_ / "loc/Arial.ttf");
        testing_files::CopyFont(testing_files::kDejaVuSans, folder_ / "loc/DejaVu.ttf");
    }
    void TearDown() override {
        TolFont_EndAll();
        BaseTest::TearDown();
    }

    // The registry is emptied first because a NameID that is already registered keeps its first
    // entry; a font left from the list before would hide the new one.
    void InitWith(const std::string& fontList) {
        TolFont_EndAll();
        testing_files::WriteFile(folder_ / "loc/Font.txt", fontList);
        TolFont_MainInit();
    }

    // What the test sees of a registered font.
    struct Registered {
        std::string path;
        std::int32_t height;
        // The face name the list asks for, which need not exist: without a Type line it is a
        // NameID.
        std::string typeface;
        std::string family;
        bool operator==(const Registered&) const = default;
        // googletest finds this through the argument type and uses it to print the registry when a
        // comparison fails.
        friend void PrintTo(const Registered& r, std::ostream* out) {
            *out << "{" << r.path << ", " << r.height << ", " << r.typeface << ", " << r.family << "}";
        }
    };
    static std::map<std::string, Registered> Registry() {
        std::map<std::string, Registered> out;
        for (const auto& [id, font] : TolFont_GetRegistry())
            out[id] = {font.path, font.height, font.typeface, font.font ? font.font->FamilyName() : "<none>"};
        return out;
    }

    // Keeps the warnings and takes off their frame: the prefix is 13 characters and the closing "
    // >>>" is 4, so 17 are subtracted from the length. Fatal lines say ERREUR in capitals and do
    // not match.
    static std::vector<std::string> Warnings(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.starts_with("<<< erreur : "))
                out.push_back(line.substr(13, line.size() - 17));
        return out;
    }
};

// NameID and Type carry over from one block to the next, while Name goes back to Arial.ttf. The
// typeface decides before the file does: block B names DejaVu.ttf but inherits the Type Liberation
// Sans, and gets that family. When the inherited typeface is "A", which no installed font bears, B
// gets the face of its own file.
TEST_F(TolFontTest, FontListCases) {
    using R = Registered;
    const std::string liberation = "Liberation Sans", dejavu = "DejaVu Sans";
    const struct {
        const char* name;
        std::string text;
        std::map<std::string, Registered> fonts;
        std::vector<std::uint16_t> codes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a block of a NameID alone takes Arial.ttf at 16 points, the NameID as typeface",
         "[Font]\r\nNameID TolFT_Default\r\n[EndFont]\r\n",
         {{"TolFT_Default", R{"loc\\Arial.ttf", 16, "TolFT_Default", liberation}}},
         {},
         {}},
        {"every key, a typeface with blanks, comments and other lines",
         "; the fonts\n\nsomething else\n[Font]\n; Name Nothing.ttf\nNameID TolFT_Dialog\nName DejaVu.ttf\n"
         "Type DejaVu Sans\nHeight 12\nWidth 7\nColour 3\n\n[EndFont]\n",
         {{"TolFT_Dialog", R{"loc\\DejaVu.ttf", 12, "DejaVu Sans", dejavu}}},
         {},
         {}},
        {"the Type of the block before carries over",
         "[Font]\nNameID A\nType Liberation Sans\n[EndFont]\n"
         "[Font]\nNameID B\nName DejaVu.ttf\n[EndFont]\n",
         {{"A", R{"loc\\Arial.ttf", 16, liberation, liberation}},
          {"B", R{"loc\\DejaVu.ttf", 16, liberation, liberation}}},
         {},
         {}},
        {"without any Type, the first NameID is the typeface of both",
         "[Font]\nNameID A\n[EndFont]\n[Font]\nNameID B\nName DejaVu.ttf\n[EndFont]\n",
         {{"A", R{"loc\\Arial.ttf", 16, "A", liberation}}, {"B", R{"loc\\DejaVu.ttf", 16, "A", dejavu}}},
         {},
         {}},
        {"a NameID registered before, or carried over, changes nothing",
         "[Font]\nNameID A\nHeight 10\n[EndFont]\n[Font]\nNameID A\nName DejaVu.ttf\n[EndFont]\n"
         "[Font]\nHeight 30\n[EndFont]\n",
         {{"A", R{"loc\\Arial.ttf", 10, "A", liberation}}},
         {},
         {}},
        {"partition codes, one and two bytes, duplicates kept, a bad one left out",
         "[PartitionCode] 2C 8141 zz 0x2e 12C,2C\n",
         {},
         {0x2C, 0x8141, 0x2E, 0x12C, 0x2C},
         {"Font.txt line 1 (byte 0): partition code \"zz\" is not hexadecimal"}},
        {"[EndFont] ends a block only when alone on its line (CR LF dropped)",
         "[Font]\nNameID A\n [EndFont]\n[EndFont] \nName DejaVu.ttf\n[EndFont]\r\n[Font]\nNameID "
         "B\n[EndFont]\r\n",
         {{"A", R{"loc\\DejaVu.ttf", 16, "A", dejavu}}, {"B", R{"loc\\Arial.ttf", 16, "A", liberation}}},
         {},
         {}},
        {"a ';' after a blank starts a key line, not a comment",
         "[Font]\nNameID A\n;Name Missing.ttf\n ;Name DejaVu.ttf\n[EndFont]\n",
         {{"A", R{"loc\\DejaVu.ttf", 16, "A", dejavu}}},
         {},
         {}},
        {"a block the text ends in is left out",
         "[Font]\nNameID A\n[EndFont]\n\n[Font]\nNameID B\n",
         {{"A", R{"loc\\Arial.ttf", 16, "A", liberation}}},
         {},
         {"Font.txt line 5 (byte 27): [Font] without [EndFont], left out"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Throws away what was logged before this case, so that the warnings read below are its
        // own.
        NewLogLines();
        InitWith(c.text);
        EXPECT_EQ(Registry(), c.fonts);
        EXPECT_EQ(TolFont_GetPartitionCodes(), c.codes);
        EXPECT_EQ(Warnings(NewLogLines()), c.warnings);
        EXPECT_EQ(Fatal().quits, 0);
    }
}

TEST_F(TolFontTest, WhatTheListLosesIsTold) {
    const std::string all = "[Font]\nNameID TolFT_Default\n[EndFont]\n[Font]\nNameID TolFT_Dialog\n[EndFont]\n"
                            "[Font]\nNameID TolFT_POPUP\n[EndFont]\n[Font]\nNameID TolFT_Big_Default\n"
                            "[EndFont]\n";
    // The zero byte replaces byte 40. The first block is 7 + 21 + 10 = 38 bytes long, so the text
    // now ends two characters into the second [Font]. Only TolFT_Default is left, and since "[F"
    // opens no block there is no warning about a missing [EndFont].
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> warnings;
    } cases[] = {
        {"every font the game prints with", all, {}},
        {"an empty list",
         "",
         {"loc\\Font.txt is empty: it defines no font",
          "loc\\Font.txt defines no font TolFT_Default, TolFT_Dialog, TolFT_POPUP, TolFT_Big_Default: no "
          "text is printed"}},
        {"a zero byte ends the text",
         all.substr(0, 40) + '\0' + all.substr(41),
         {"loc\\Font.txt byte 40: a zero byte ends its text before its end",
          "loc\\Font.txt defines no font TolFT_Dialog, TolFT_POPUP, TolFT_Big_Default: its texts are "
          "printed in TolFT_Default"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewLogLines();
        InitWith(c.text);
        // Loading alone does not tell which of the game's fonts are absent; this separate call
        // does, and it has to come after the list is loaded.
        TolFont_CheckGameFonts();
        EXPECT_EQ(Warnings(NewLogLines()), c.warnings);
        EXPECT_EQ(Fatal().quits, 0);
    }
}

TEST_F(TolFontTest, FailuresToReadOrInstallAreFatal) {
    // Called directly because InitWith would write the Font.txt that has to be missing here.
    TolFont_MainInit();
    EXPECT_THAT(
        NewLogLines(),
        Contains(
            "<<< ERREUR : void TolFont_MainInit(void) ERREUR: le fichier \"Font.txt\" est introuvalbe >>>"));
    EXPECT_EQ(Fatal().quits, 1);

    // An empty list registers nothing and reads nothing.
    InitWith("");
    EXPECT_THAT(Registry(), IsEmpty());
    EXPECT_EQ(Fatal().quits, 1);

    // Missing.ttf does not exist and this file exists but holds no font, so the two ways of
    // failing get different reasons in the log. The first block is 7 + 9 + 17 + 10 = 43 bytes, the
    // position given for the second.
    testing_files::WriteFile(folder_ / "loc/Broken.ttf", "no font here");
    InitWith("[Font]\nNameID A\nName Missing.ttf\n[EndFont]\n[Font]\nNameID B\nName Broken.ttf\n[EndFont]\n");
    EXPECT_THAT(
        NewLogLines(),
        testing::IsSupersetOf({"<<< ERREUR : add_font() ERREUR: Problème lors de l'ouverture de la fonte "
                               "loc\\Missing.ttf: it cannot be opened: No such file or directory "
                               "(Font.txt line 1, byte 0) >>>",
                               "<<< ERREUR : add_font() ERREUR: Problème lors de l'ouverture de la fonte "
                               "loc\\Broken.ttf: it holds no scalable font FreeType can open (Font.txt "
                               "line 5, byte 43) >>>"}));
    EXPECT_THAT(Registry(), IsEmpty());
    // One report for the missing list and one for each of the two bad files.
    EXPECT_EQ(Fatal().quits, 3);

    // 63 characters are allowed; at 64 the path is refused before the file is installed.
    const std::string name59(59 - 4, 'f'), name60(60 - 4, 'f');
    testing_files::CopyFont(testing_files::kLiberationSans, folder_ / ("loc/" + name59 + ".ttf"));
    testing_files::CopyFont(testing_files::kLiberationSans, folder_ / ("loc/" + name60 + ".ttf"));
    InitWith("[Font]\nNameID A\nName " + name59 + ".ttf\n[EndFont]\n[Font]\nNameID B\nName " + name60 +
             ".ttf\n[EndFont]\n");
    EXPECT_THAT(Registry(), ElementsAre(testing::Key("A")));
    // The second block starts after 36 bytes of fixed text and the 55 letters of the first name,
    // at byte 91.
    EXPECT_THAT(NewLogLines(),
                Contains("<<< ERREUR : add_font(): font filename too long! : loc\\" + name60 +
                         ".ttf (Font.txt line 5, byte " + std::to_string(36 + name59.size()) + ") >>>"));
    // Removing a font that was never installed fails, so false shows that the length is checked
    // before the installation.
    EXPECT_FALSE(platform::RemoveFontResource("loc\\" + name60 + ".ttf")) << "it was installed";
    EXPECT_EQ(Fatal().quits, 4);

    // A size the platform refuses: the font cannot be made, and the entry holds none.
    InitWith("[Font]\nNameID A\nHeight 100000\n[EndFont]\n");
    EXPECT_THAT(NewLogLines(),
                Contains("<<< ERREUR : TolFont_Create() Problème lors de la création de la fonte. "
                         "(Font.txt line 1, byte 0) >>>"));
    // Unlike a file that cannot be opened, which leaves no entry, a font that cannot be made
    // leaves its entry without a font object. Code that uses the registry therefore has to test
    // the pointer.
    EXPECT_EQ(Registry().at("A").family, "<none>");
    EXPECT_EQ(Fatal().quits, 5);
}

// A height of 0 (or a Height line without a number) is the default size, 16 points; a negative height is
// its absolute value. The registry keeps the height as written.
TEST_F(TolFontTest, HeightsOfZeroAndBelowStillMakeAFont) {
    InitWith("[Font]\nNameID Zero\nHeight 0\n[EndFont]\n[Font]\nNameID Bare\nHeight\n[EndFont]\n"
             "[Font]\nNameID Sixteen\nHeight 16\n[EndFont]\n[Font]\nNameID Minus12\nHeight -12\n[EndFont]\n"
             "[Font]\nNameID Twelve\nHeight 12\n[EndFont]\n");
    EXPECT_EQ(Fatal().quits, 0);
    const auto& fonts = TolFont_GetRegistry();
    // An entry can exist without a font, and the comparisons below dereference it, so the test
    // stops here if one is missing.
    for (const char* id : {"Zero", "Bare", "Sixteen", "Minus12", "Twelve"})
        ASSERT_NE(fonts.at(id).font, nullptr) << id;
    const auto cell = [&](const char* id) { return fonts.at(id).font->Height(); };
    EXPECT_EQ(cell("Zero"), cell("Sixteen"));
    EXPECT_EQ(cell("Bare"), cell("Sixteen"));
    EXPECT_EQ(cell("Minus12"), cell("Twelve"));
    // Shows that the height has an effect at all; without it the equalities above would also hold
    // if every font came out at one size.
    EXPECT_LT(cell("Twelve"), cell("Sixteen"));
    EXPECT_EQ(fonts.at("Zero").height, 0);
    EXPECT_EQ(fonts.at("Minus12").height, -12);
}

TEST_F(TolFontTest, PartitionCodesMarkBreaksAndTwoByteCharacters) {
    InitWith("[PartitionCode] 2C 8141 12E\n[Font]\nNameID TolFT_Default\n[EndFont]\n");
    // A two-byte code matches only in its own order: 81 41 is 0x8141, while 41 81 and 81 42 are
    // not in the list.
    const struct {
        const char* text;
        bool partition;
    } cases[] = {
        {",", true},         {".", true} /* 0x12E: the high byte is not compared */,
        {"A", false},        {"\x81\x41", true},
        {"\x81\x42", false}, {"\x41\x81", false},
        {"", false},         {"\x81", false} /* a lead byte before the end: its trail is the terminator */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(TolFont_IsPartitionCode(c.text), c.partition) << testing::PrintToString(c.text);

    // The marked pair is one character (one the code page cannot show); other bytes are Windows-1252.
    CSystemMemorySurface surface;
    surface.Create(8, 8, CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    // The same font object the bracket prints with, so measuring the expected characters directly
    // gives the width the byte string has to reach.
    platform::Font& font = *TolFont_GetRegistry().at("TolFT_Default").font;
    TolFont_PrintBeginOn(surface, "TolFT_Default", 0);
    // 0x81 followed by 0x42 is no listed pair, so each byte stands for itself. In the last text
    // the A is taken first and the pair after it, giving two characters, not three.
    const struct {
        const char* bytes;
        std::u32string characters;
    } texts[] = {
        {"\x81\x41", U"\uFFFD"},
        {"\x81\x42", U"\u0081B"},
        {"\x80 caf\xe9", U"\u20AC caf\u00e9"},
        {"\x93quoted\x94", U"\u201Cquoted\u201D"},
        {"\x41\x81\x41", U"A\uFFFD"},
    };
    for (const auto& t : texts) {
        platform::TextExtent size;
        // Measuring needs an open bracket, because that is where the current font is set. Only
        // widths are compared, so the tiny surface is enough.
        TolFont_GetTextSize(t.bytes, static_cast<std::int32_t>(std::strlen(t.bytes)), size);
        EXPECT_EQ(size.cx, font.Measure(t.characters).cx) << testing::PrintToString(t.bytes);
    }
    TolFont_PrintEnd();
}

TEST_F(TolFontTest, PrintingFallsBackToTheDefaultFont) {
    InitWith("[Font]\nNameID TolFT_Default\nHeight 12\n[EndFont]\n[Font]\nNameID TolFT_Dialog\nHeight "
             "20\n[EndFont]\n");
    EXPECT_EQ(TolFont_GetHeight(), 12) << "before any print: the default font";
    CSystemMemorySurface surface;
    surface.Create(64, 32, CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    // Heights are in points and cells in pixels: 12 points at 96 dots per inch is a 16-pixel em in
    // a 17-pixel cell, 20 points about 26.7 pixels in a cell of 30. TolFT_POPUP is not in the list
    // and has to show the figures of TolFT_Default.
    const struct {
        const char* nameId;
        std::int32_t height;
        std::int32_t cellPixels;
    } cases[] = {{"TolFT_Dialog", 20, 30}, {"TolFT_POPUP", 12, 17}, {"TolFT_Default", 12, 17}};
    for (const auto& c : cases) {
        TolFont_PrintBeginOn(surface, c.nameId, 0);
        EXPECT_EQ(TolFont_GetHeight(), c.height) << c.nameId;
        platform::TextExtent size;
        TolFont_GetTextSize("x", 1, size);
        EXPECT_EQ(size.cy, c.cellPixels) << c.nameId;
        TolFont_PrintEnd();
        EXPECT_EQ(TolFont_GetHeight(), c.height) << "the name stays after the bracket";
    }
    // Falling back to a default that exists is silent; a warning comes only when TolFT_Default is
    // missing too.
    EXPECT_THAT(Warnings(NewLogLines()), IsEmpty());

    // Without TolFT_Default the fallback is reported, and nothing is drawn or measured.
    InitWith("[Font]\nNameID TolFT_Dialog\n[EndFont]\n");
    EXPECT_EQ(TolFont_GetHeight(), 0);
    TolFont_PrintBeginOn(surface, "TolFT_Big_Default", 0x00ffffff);
    EXPECT_THAT(Warnings(NewLogLines()),
                ElementsAre("TolFont_PrintBegin(TolFT_Big_Default): TolFT_Default missing"));
    EXPECT_EQ(TolFont_GetHeight(), 0);
    // The bracket counts as open although it has no font, so these calls do nothing instead of
    // reporting a missing TolFont_PrintBegin.
    TolFont_PrintAt(0, 0, "nothing");
    // Starts at 5 so that the zero below must have been written by the call.
    platform::TextExtent size{5, 5};
    TolFont_GetTextSize("nothing", 7, size);
    EXPECT_EQ(size.cx, 0);
    TolFont_PrintEnd();
    EXPECT_EQ(TolFont_GetRegistry().size(), 1u) << "no entry is made for the missing name";
    EXPECT_EQ(Fatal().quits, 0);
}

TEST_F(TolFontTest, TheBracketHoldsTheSurface) {
    InitWith("[Font]\nNameID TolFT_Default\n[EndFont]\n");
    platform::TextExtent size;
    // No bracket is open yet, so this call and the next each make one fatal report, the two
    // counted below.
    TolFont_PrintAt(0, 0, "x");
    TolFont_GetTextSize("x", 1, size);
    EXPECT_THAT(
        NewLogLines(),
        testing::IsSupersetOf({"<<< ERREUR : TolFont_PrintAt() : TolFont_PrintBegin() missing >>>",
                               "<<< ERREUR : TolFont_GetTextSize() : TolFont_PrintBegin() missing >>>"}));
    EXPECT_EQ(Fatal().quits, 2);

    CSystemMemorySurface a, b;
    a.Create(32, 32, CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    b.Create(32, 32, CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    TolFont_PrintBeginOn(a, "TolFT_Default", 0);
    EXPECT_TRUE(a.IsLocked());
    // Opening a bracket closes the one before it, so the lock on the first surface is given back
    // and not leaked.
    TolFont_PrintBeginOn(b, "TolFT_Default", 0); // the first bracket was left open
    EXPECT_FALSE(a.IsLocked());
    EXPECT_TRUE(b.IsLocked());
    TolFont_PrintEnd();
    EXPECT_FALSE(b.IsLocked());
    TolFont_PrintEnd(); // twice is harmless

    // A surface the caller still holds locked gives no context: a warning, nothing drawn, the lock kept.
    {
        SurfaceLock held(a, Velkgen::kSurfaceLockWrite);
        // The surface is 32 by 32 at two bytes a pixel. Clearing it lets the check below find any
        // pixel that was drawn.
        std::memset(a.pixels, 0, 32 * 32 * 2);
        TolFont_PrintBeginOn(a, "TolFT_Default", 0x00ffffff);
        EXPECT_THAT(Warnings(NewLogLines()), ElementsAre("TolFont_PrintBegin(): current_HDC=NULL"));
        TolFont_PrintAt(0, 0, "WWW");
        TolFont_GetTextSize("WWW", 3, size);
        EXPECT_GT(size.cx, 0) << "measuring needs no surface";
        TolFont_PrintEnd();
        // The lock belongs to the SurfaceLock above; TolFont_PrintEnd may release only a lock that
        // its own bracket took.
        EXPECT_TRUE(a.IsLocked());
        EXPECT_TRUE(std::all_of(static_cast<std::uint16_t*>(a.pixels),
                                static_cast<std::uint16_t*>(a.pixels) + 32 * 32,
                                [](std::uint16_t p) { return p == 0; }));
    }
    EXPECT_EQ(Fatal().quits, 2);
}

TEST_F(TolFontTest, LengthsAreHeldToTheText) {
    InitWith("[Font]\nNameID TolFT_Default\n[EndFont]\n");
    CSystemMemorySurface surface;
    surface.Create(8, 8, CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    TolFont_PrintBeginOn(surface, "TolFT_Default", 0);
    // Each measurement also checks the height, so a length of 0 or below still has to give the
    // full 23-pixel cell with a width of 0.
    auto width = [](const char* text, std::int32_t length) {
        platform::TextExtent size;
        TolFont_GetTextSize(text, length, size);
        EXPECT_EQ(size.cy, 23) << "16 points at 96 dots per inch is a 21-pixel em";
        return size.cx;
    };
    const std::int32_t whole = width("Bonjour", 7);
    EXPECT_GT(whole, 0);
    EXPECT_EQ(width("Bonjour", 1000), whole);
    // The largest length would overflow if it were added to an offset or scaled before being held
    // to the seven characters.
    EXPECT_EQ(width("Bonjour", INT32_MAX), whole);
    EXPECT_EQ(width("Bonjour", 3), width("Bon", 3));
    EXPECT_EQ(width("Bonjour", 0), 0);
    EXPECT_EQ(width("Bonjour", -5), 0);
    TolFont_PrintEnd();
}

// Measurements of ImageMagick's FreeType for the same face and size: the sum of the hinted black-and-white
// advance widths ("origin" of its metrics), for text without kerning pairs.
int ImageMagickAdvance(const std::string& font, int pixels, const std::string& text) {
    // Font path and text go into a shell command between single quotes, so neither may contain
    // one. The debug output is written to stderr, and 2>&1 brings it into the pipe.
    const std::string command = std::string("'") + VELKGEN_IMAGEMAGICK_CONVERT +
                                "' -debug annotate +antialias -font '" + font + "' -pointsize " +
                                std::to_string(pixels) + " label:'" + text + "' null: 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string output;
    char buffer[4096];
    // Reads until the end of the output, however long it is, so that the program is not left
    // blocked on a full pipe when pclose waits for it.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    pclose(pipe);
    const std::size_t at = output.find("origin: ");
    // "origin: " is 8 characters long; atoi starts behind it and stops at the first character that
    // is no digit, which gives the horizontal part. -1 means that no metrics were found.
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 8);
}

// The picture goes beside the test program, for a person to look at.
std::filesystem::path OutputFolder() {
    // /proc/self/exe is the link Linux keeps to the running program, so the folder does not depend
    // on the current directory.
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "test_output";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST_F(TolFontTest, ALineOfTextDrawnAndMeasuredAsImageMagickMeasuresIt) {
    ASSERT_TRUE(std::filesystem::exists(VELKGEN_IMAGEMAGICK_CONVERT)) << VELKGEN_IMAGEMAGICK_CONVERT;
    InitWith(
        "[Font]\nNameID TolFT_Default\n[EndFont]\n[Font]\nNameID TolFT_Dialog\nName DejaVu.ttf\nType DejaVu "
        "Sans\nHeight 12\n[EndFont]\n");
    const std::string line = "Le sphinx de quartz noir juge mon voeu, puis dit: bienvenue!";
    // Colours have red in the low byte: 0x0000ffff is full red and green, 31 << 11 | 63 << 5 =
    // 0xffe0. 0x00ff8000 is full blue with green 0x80, which is 32 in six bits, so 32 << 5 | 31 =
    // 0x041f. The tops are 40 rows apart so that the two lines do not overlap.
    const struct {
        const char* nameId;
        std::filesystem::path file;
        int pixels;
        std::uint32_t colour; // 0x00BBGGRR
        std::uint16_t pixel;  // in r5g6b5
        int top;
    } runs[] = {{"TolFT_Default", testing_files::kLiberationSans, 21, 0x0000ffff, 0xffe0, 10},
                {"TolFT_Dialog", testing_files::kDejaVuSans, 16, 0x00ff8000, 0x041f, 50}};

    // Differs from both inks and from 0, so a stray write of either colour or of zero shows up.
    constexpr std::uint16_t kBackground = 0x2104;
    CSystemMemorySurface surface;
    surface.Create(640, 80, CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    {
        // The lock has to end with this block: a surface that is still locked gives the bracket no
        // context and nothing would be drawn.
        SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        std::fill_n(static_cast<std::uint16_t*>(surface.pixels), 640 * 80, kBackground);
    }
    for (const auto& run : runs) {
        SCOPED_TRACE(run.nameId);
        TolFont_PrintBeginOn(surface, run.nameId, run.colour);
        platform::TextExtent size;
        TolFont_GetTextSize(line.c_str(), static_cast<std::int32_t>(line.size()), size);
        const int expected = ImageMagickAdvance(run.file.string(), run.pixels, line);
        // One pixel of difference is allowed between the two ways of adding up the advances.
        EXPECT_NEAR(size.cx, expected, 1);
        TolFont_PrintAt(8, run.top, line.c_str());
        TolFont_PrintEnd();

        // Ink of the one colour, inside the measured box; everything else untouched.
        int inkLeft = 640, inkRight = -1, inkTop = 80, inkBottom = -1;
        std::set<std::uint16_t> colours;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 640; ++x) {
                // No pitch was given to Create, so a row is taken to be 640 pixels, the width.
                const std::uint16_t p = static_cast<std::uint16_t*>(surface.pixels)[y * 640 + x];
                colours.insert(p);
                if (p == run.pixel) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
            }
        EXPECT_TRUE(colours.contains(run.pixel));
        EXPECT_GE(inkLeft, 8);
        EXPECT_LE(inkRight, 8 + size.cx);
        // The ink has to cover more than nine tenths of the measured width, which a line that was
        // cut short or squeezed would not.
        EXPECT_GT(inkRight - inkLeft, size.cx * 9 / 10);
        EXPECT_GE(inkTop, run.top);
        EXPECT_LT(inkBottom, run.top + size.cy);
    }
    std::set<std::uint16_t> all(static_cast<std::uint16_t*>(surface.pixels),
                                static_cast<std::uint16_t*>(surface.pixels) + 640 * 80);
    EXPECT_EQ(all, (std::set<std::uint16_t>{kBackground, runs[0].pixel, runs[1].pixel}))
        << "no anti-aliasing";

    // Out through ImageMagick as PNG.
    std::string ppm = "P6\n640 80\n255\n";
    // The P6 format wants three bytes a pixel, red first. Each channel is stretched to 255 by its
    // own maximum: 0x041f becomes 0, 32 * 255 / 63 = 129 and 255.
    for (int i = 0; i < 640 * 80; ++i) {
        const std::uint16_t p = static_cast<std::uint16_t*>(surface.pixels)[i];
        ppm += static_cast<char>((p >> 11) * 255 / 31);
        ppm += static_cast<char>((p >> 5 & 63) * 255 / 63);
        ppm += static_cast<char>((p & 31) * 255 / 31);
    }
    testing_files::WriteFile(folder_ / "line.ppm", ppm);
    const std::string png = (OutputFolder() / "font_line.png").string();
    const std::string command =
        std::string("'") + VELKGEN_IMAGEMAGICK_CONVERT + "' '" + (folder_ / "line.ppm") + "' '" + png + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::printf("line of text: %s\n", png.c_str());
}

TEST_F(TolFontTest, ColoursFollowTheSurfaceFormat) {
    InitWith("[Font]\nNameID TolFT_Default\n[EndFont]\n");
    // The 15-bit format has five bits for green as well, so white is 0x7fff and the top bit stays
    // clear.
    const struct {
        std::uint32_t format;
        std::uint32_t colour;
        std::uint16_t pixel;
    } cases[] = {{Velkgen::kFormatR5G6B5, 0x000000ff, 0xf800},
                 {Velkgen::kFormatR5G6B5, 0x0000ff00, 0x07e0},
                 {Velkgen::kFormatR5G5B5, 0x00ff0000, 0x001f},
                 {Velkgen::kFormatR5G5B5, 0x00ffffff, 0x7fff}};
    for (const auto& c : cases) {
        CSystemMemorySurface surface;
        // The last argument makes a row 48 pixels long in memory for a width of 40, which is why
        // the fill and the scan cover 48 * 30.
        surface.Create(40, 30, CPixelFormat().SetNamed(c.format), 48);
        // Begins with another colour on purpose: the expected pixel can only come from
        // TolFont_SetTextColor.
        TolFont_PrintBeginOn(surface, "TolFT_Default", 0x00123456);
        TolFont_SetTextColor(c.colour);
        std::fill_n(static_cast<std::uint16_t*>(surface.pixels), 48 * 30, 0);
        TolFont_PrintAt(2, 2, "M");
        std::set<std::uint16_t> seen(static_cast<std::uint16_t*>(surface.pixels),
                                     static_cast<std::uint16_t*>(surface.pixels) + 48 * 30);
        // Exactly two values may occur, the background and the ink, so a blend between them or a
        // wrong channel order fails.
        EXPECT_EQ(seen, (std::set<std::uint16_t>{0, c.pixel})) << std::hex << c.colour;
        TolFont_PrintEnd();
    }
}

} // namespace

namespace {

// On an r8g8b8 surface the text sets the same pixels as on a 16-bit one, in the full colour.
TEST_F(TolFontTest, TextOnR8G8B8SurfacesSetsTheSamePixelsInFullColour) {
    // The 16-bit surface serves as the mask: wherever it has ink the 24-bit one must hold the full
    // colour, and zero elsewhere. The row lengths differ, 60 pixels against 64, so a printer that
    // mixes up width and pitch would be noticed.
    InitWith("[Font]\nNameID TolFT_Default\n[EndFont]\n");
    CSystemMemorySurface reference;
    reference.Create(60, 30, CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    CSystemMemorySurface rgb;
    rgb.Create(60, 30, CPixelFormat().SetNamed(Velkgen::kFormatR8G8B8), 64);
    ASSERT_EQ(rgb.BytesPerPixel(), 3u);
    std::fill_n(static_cast<std::uint16_t*>(reference.pixels), 60 * 30, 0);
    std::fill_n(static_cast<std::uint8_t*>(rgb.pixels), 64 * 30 * 3, 0);
    for (Velkgen::CSurface* surface :
         {static_cast<Velkgen::CSurface*>(&reference), static_cast<Velkgen::CSurface*>(&rgb)}) {
        TolFont_PrintBeginOn(*surface, "TolFT_Default", 0x00123456);
        // Clipped at every edge.
        TolFont_PrintAt(-3, -4, "Mg");
        // The 23-pixel cell starts at row 20 of 30 and runs over the bottom, as the text above
        // runs over the left and top.
        TolFont_PrintAt(40, 20, "WW");
        TolFont_PrintEnd();
    }
    int ink = 0;
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 60; ++x) {
            // Testing for zero is enough because the ink is not 0 in 16 bits either: red 0x56
            // becomes 10, green 0x34 becomes 13 and blue 0x12 becomes 2, together 0x51a2.
            const bool set = reinterpret_cast<const std::uint16_t*>(reference.Row(y))[x] != 0;
            const std::uint8_t* p = rgb.Row(y) + x * 3;
            // COLORREF 0x00BBGGRR: red 0x56, green 0x34, blue 0x12; memory order blue, green, red.
            const std::array<std::uint8_t, 3> expected =
                set ? std::array<std::uint8_t, 3>{0x12, 0x34, 0x56} : std::array<std::uint8_t, 3>{0, 0, 0};
            ASSERT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), expected) << x << "," << y;
            ink += set;
        }
    // Two blank surfaces would also agree, so a minimum of ink shows that something was drawn.
    EXPECT_GT(ink, 20);
    // The padding beyond the width stays untouched.
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 60; x < 64; ++x)
            ASSERT_EQ(rgb.Row(y)[x * 3], 0);
}

} // namespace
