// The second game's sample world: its texts as the game reads them, its scripts run without an error, its
// wait picture as libjpeg reads it, and a modder's mistakes refused naming their description's line.
#include "tools/nelom_script/nelom_script.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class World2Test : public testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = fs::temp_directory_path() / ("world2_" + std::to_string(getpid()));
        const char* source = VELKGEN_SOURCE_ROOT;
        Velkgen::World2::BuildWorld(Velkgen::World2::DescriptionFolder(source != nullptr ? source : "."),
                                    out_.string());
    }
    static void TearDownTestSuite() { fs::remove_all(out_); }
    static fs::path Game() { return out_ / "install" / "Data" / "Game"; }
    static inline fs::path out_;
};

TEST_F(World2Test, TextsAreWindows1252WithCrLf) {
    EXPECT_EQ(Velkgen::World2::ToGameText("N\u00e9lom \u2026 \u20ac\n\u00d7\r\n"),
              "N\xe9lom \x85 \x80\r\n\xd7\r\n");
    EXPECT_THROW(Velkgen::World2::ToGameText("\u4e00"), std::runtime_error);
    const std::string msg = Read(Game() / "Nelom.msg");
    EXPECT_NE(msg.find("[500]\r\nN\xe9lom\r\n"), std::string::npos);
    EXPECT_EQ(msg.find("\n", msg.find('\n') + 1) - 1, msg.find("\r\n", msg.find('\n') + 1));
    for (const char* name : {"Data/Nelom.CD", "Data/Warp", "Data/Spw", "Data/FMV", "Data/Special"})
        EXPECT_TRUE(fs::exists(out_ / "disc" / name)) << name;
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(fs::exists(out_ / "install" / "Data" / "Font" / ("font0" + std::to_string(n) + ".vkf")));
    // One font at the memory limit, so it is read glyph by glyph; some with their table.
    EXPECT_GE(fs::file_size(out_ / "install" / "Data" / "Font" / "font06.vkf"), 64000u);
    EXPECT_LT(fs::file_size(out_ / "install" / "Data" / "Font" / "font01.vkf"), 64000u);
    EXPECT_TRUE(fs::exists(out_ / "install" / "Data" / "Font" / "font01.vki"));
    EXPECT_FALSE(fs::exists(out_ / "install" / "Data" / "Font" / "font02.vki"));
}

TEST_F(World2Test, ScriptsRunWithoutAnError) {
    // Data names are relative to the current folder.
    const fs::path previous = fs::current_path();
    fs::current_path(Game());
    for (const char* script : {"Nelom.scp", "NelomDlg.scp"}) {
        SCOPED_TRACE(script);
        ScriptRunOptions options;
        options.script = script;
        options.varFile = "Nelom.var";
        options.defFile = "Nelom.def";
        std::string transcript;
        ASSERT_TRUE(RunScript(options, transcript)) << transcript;
        EXPECT_EQ(transcript.find("error"), std::string::npos) << transcript;
    }
    ScriptRunOptions options;
    options.script = "Nelom.scp";
    options.varFile = "Nelom.var";
    options.defFile = "Nelom.def";
    std::string transcript;
    ASSERT_TRUE(RunScript(options, transcript));
    fs::current_path(previous);
    EXPECT_NE(transcript.find("SCORE= 2"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("changed COINS = 11"), std::string::npos) << transcript;
}

// The glyph header (rows, columns, x offset, y offset, advance) of a character of a font file.
std::array<std::int16_t, 5> GlyphHeader(const std::string& font, unsigned char code) {
    const auto number = [&](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(font.at(at)) << 8 |
                                         static_cast<unsigned char>(font.at(at + 1)));
    };
    const int subtype = font.at(8), rowBits = 8 << font.at(9);
    std::size_t at = 48;
    for (int glyph = 32;; ++glyph) {
        const std::array<std::int16_t, 5> header = {number(at), number(at + 2), number(at + 4),
                                                    number(at + 6), number(at + 8)};
        if (glyph == code)
            return header;
        const std::size_t row =
            subtype == 0 ? static_cast<std::size_t>(header[1])
                         : static_cast<std::size_t>((header[1] + rowBits - 1) / rowBits * rowBits / 8);
        at += 10 + row * static_cast<std::size_t>(header[0]);
    }
}

TEST_F(World2Test, TheFontsPlaceTheirGlyphsFromTheBaseline) {
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const std::string font =
            Read(out_ / "install" / "Data" / "Font" / ("font0" + std::to_string(n) + ".vkf"));
        // A capital stands on the baseline: its top row lies its height above the pen; a descender
        // reaches below it; both fit the line.
        const auto capital = GlyphHeader(font, 'H'), descender = GlyphHeader(font, 'p');
        EXPECT_GT(capital[0], 4);
        EXPECT_EQ(capital[3], -capital[0]);
        EXPECT_LT(descender[3], 0);
        EXPECT_GT(descender[3] + descender[0], 0);
        const std::int16_t lineHeight = static_cast<std::int16_t>(static_cast<unsigned char>(font[14]) << 8 |
                                                                  static_cast<unsigned char>(font[15]));
        EXPECT_GE(lineHeight, capital[0] + descender[3] + descender[0]);
    }
}

TEST_F(World2Test, TheWaitPictureDecodes) {
    const std::string jpeg = Read(out_ / "install" / "Data" / "Spr" / "Wait.jpg");
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.image_width, 640u);
    EXPECT_EQ(cinfo.image_height, 480u);
    EXPECT_EQ(cinfo.num_components, 3);
    jpeg_destroy_decompress(&cinfo);
}

} // namespace

// A description the game's texts cannot hold stops the build before anything is written, naming its file
// and line; the world it was to replace stays.
TEST(World2Build, ADescriptionsFaultNamesItsFileAndLine) {
    const struct {
        const char* text;
        const char* error;
    } kCases[] = {
        {"[500]\n\nN\u00e9lom \u4e00\n", "line 3: the character U+4E00 is not in Windows-1252"},
        {"[500]\r\n\xff\r\n", "line 2: the description is not UTF-8"},
    };
    const fs::path folder = fs::temp_directory_path() / ("world2_errors_" + std::to_string(getpid()));
    const fs::path descriptions = folder / "world";
    const fs::path out = folder / "out";
    fs::create_directories(descriptions);
    fs::create_directories(out / "install");
    std::ofstream(out / "install" / "old.txt") << "old";
    for (const auto& c : kCases) {
        std::ofstream(descriptions / "Nelom.msg", std::ios::binary) << c.text;
        std::string error = "no error";
        try {
            Velkgen::World2::BuildWorld(descriptions.string(), out.string());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, (descriptions / "Nelom.msg").string() + " " + c.error);
        EXPECT_EQ(Read(out / "install" / "old.txt"), "old");
        EXPECT_FALSE(fs::exists(folder / "out.building"));
    }
    fs::remove_all(folder);
}

namespace {

// A modder's mistakes in the second world's descriptions: each row changes one line of a copy of them, and
// the build is refused with the description's file and line and what is wrong, leaving the world it was
// to replace as it was.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(World2Mistakes, EachIsRefusedNamingTheDescriptionsFileAndLine) {
    const struct {
        const char* file;
        const char* line; // the line as the descriptions have it
        const char* mistake;
        const char* error; // after "<folder>/<file> ", or after "<folder>/" when it names another file
    } kCases[] = {
        // Ways to views no scene file has.
        {"Garden.wa2.txt", "zclic 1 11 -", "zclic 1 12 -",
         "line 16: the door leads to view 12, which no view of Garden.wa2 has"},
        {"Temple.wa2.txt", "lien 0 1 10 Garden", "lien 0 1 10 Gardens",
         "line 53: the link leads to the scene file Gardens, which no scene item writes"},
        {"Temple.wa2.txt", "lien 0 1 10 Garden", "lien 0 1 12 Garden",
         "line 53: the link leads to view 12, which Garden does not have"},
        {"Temple.wa2.txt", "zclic 2 10 -", "zclic 2 11 -",
         "line 17: the link zone leads to view 11, and no lien record goes there from view 1"},
        {"Temple.wa2.txt", "destination - 2 0 0 999 999 999 999", "destination - 5 0 0 999 999 999 999",
         "line 11: the destination leads to view 5, which no view of Temple.wa2 has"},
        {"Map.scp", "    jump \"Court\" 20 0 0", "    jump \"Court\" 21 0 0",
         "line 19: the jump leads to view 21, which Court.wa2 does not have"},
        // Values out of range, words the list does not take, a file written twice.
        {"world.txt", "view TP0001 jpg 255 200 140", "view TP0001 jpg 300 200 140",
         "line 56: red 300 is outside 0-255"},
        {"world.txt", "view TP0001 jpg 255 200 140", "view TP0001 png 255 200 140",
         "line 56: a view's panorama is jpg, jp6, tga or pano, not png"},
        {"world.txt", "scene Garden.wa2 Garden.wa2.txt", "scene temple.wa2 Garden.wa2.txt",
         "line 58: Data\\Game\\temple.wa2 is written twice"},
        {"Temple.wa2.txt", "zclic 3 40 Altar", "zclic 3 forty Altar", "line 22: not a 32-bit number: forty"},
        // A text the game's code page does not have.
        {"Temple.wa2.txt", "zclic 3 40 Altar", "zclic 3 40 Autel\u4e00",
         "line 22: the character U+4E00 is not in Windows-1252"},
        // Scripts as the game's reader finds them.
        {"Yard.scp", "  showspw \"Ring\" 1 loop", "  automve \"Tomb\"",
         "line 5: \"automve\" is not a command, a block word or a comment: the game stops here with "
         "\"Syntax error\""},
        {"Yard.scp", "  if MOUSE_CLICK = \"Ring\" then", "  if MOUSE_CLICK = \"Ring\"",
         "line 15: \"if\" without \"then\""},
        {"Yard.scp", "    hidespw \"Ring\"\n  endif", "    hidespw \"Ring\"",
         "line 25: \"end\" with the \"if\" of line 15 not closed by \"endif\""},
        {"NelomDlg.scp", "begin", "begin\n  fmv \"Intro\"",
         "line 3: \"fmv\" is not a command, a block word or a comment: the game stops here with "
         "\"Syntax error\""},
        // The encyclopaedia's links and pictures.
        {"Encyclopedia.txt", "Chaque matin il renaît de l'@2(aube).", "Chaque matin il renaît de l'@4(aube).",
         "line 83: link @4 is not among the page's links (link= gives 1, 2, 3)"},
        {"Encyclopedia.txt", "link=1:SOLEIL 2:AUBE 3:LUNE", "link=1:SOLEIL 2:AUBE 3:LUNES",
         "line 74: page SOLEIL: link 3 leads to LUNES, which no page has"},
        {"world.txt", "picture porte.jpg 200 150 120 90 70 PORTE", "",
         "Encyclopedia.txt line 224: page TEMPLE: its picture porte (porte.jpg) is not written by a picture "
         "item"},
        {"Effects.scp", "fmv \"Shrine\"", "fmv \"Shrines\"",
         "line 38: the movie Shrines (Data\\FMV\\Shrines.hns or .hnm) is not written"},
        // Found once the world is written, in its folder beside the old one.
        {"Nelom.scp", "    sound \"bell\"", "    sound \"bells\"",
         "line 52: the sound bells (Data\\Sound\\bells.apc or .wav) is not written"},
    };
    const fs::path folder = fs::temp_directory_path() / ("world2_mistakes_" + std::to_string(getpid()));
    const fs::path descriptions = folder / "world";
    const fs::path out = folder / "out";
    fs::create_directories(folder);
    fs::copy(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT), descriptions,
             fs::copy_options::recursive);
    fs::create_directories(out / "install");
    WriteText(out / "install" / "old.txt", "old");
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.mistake);
        const fs::path path = descriptions / c.file;
        const std::string original = Read(path);
        const std::size_t at = original.find(c.line);
        ASSERT_NE(at, std::string::npos);
        WriteText(path, std::string(original).replace(at, std::string(c.line).size(), c.mistake));
        std::string error = "no error";
        try {
            Velkgen::World2::BuildWorld(descriptions.string(), out.string());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        WriteText(path, original);
        const bool other = std::string(c.error).rfind("line ", 0) != 0;
        EXPECT_EQ(error, other ? (descriptions / c.error).string() : path.string() + " " + c.error);
        EXPECT_EQ(Read(out / "install" / "old.txt"), "old");
    }
    fs::remove_all(folder);
}

} // namespace
