// The second game's sample world: its texts as the game reads them, its scripts run without an error, and
// its wait picture as libjpeg reads it.
#include "tools/nelom_script/nelom_script.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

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
    // One font larger than the memory limit, so it is read glyph by glyph; some with their table.
    EXPECT_GT(fs::file_size(out_ / "install" / "Data" / "Font" / "font06.vkf"), 64000u);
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
