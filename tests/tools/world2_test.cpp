// The second game's sample world: its texts as the game reads them, its scripts run without an error, and
// its wait picture as libjpeg reads it.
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
