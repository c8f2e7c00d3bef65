/*
 * Runs the VKF_WRITE command through the shell in a temporary folder and checks what it leaves
 * there. Its files are compared byte for byte with those the library writes from the same face, or
 * loaded through BitmapFont, damaged ones included. The command and the loader share the working
 * folder, so both use bare file names.
 */
#include "game2/core/bitmap_font.h"
#include "platform/font.h"
#include "tests/platform/system_fonts.h"
#include "tests/platform/temp_folder.h"
#include "tools/vkf/vkf_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

using testing_files::ReadFile;
using testing_files::TempFolder;
using testing_files::WorkingFolder;

class VkfWriteTest : public ::testing::Test {
protected:
    // The wait status is unpacked into the exit code; -1 stands for a shell that did not exit
    // normally. Error output is discarded, so the refusals tested below stay quiet.
    static int Run(const std::string& arguments) {
        const int status = std::system((std::string(VKF_WRITE) + " " + arguments + " 2>/dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder folder_;
    // Must stay declared after folder_: it is built from its path, and is destroyed before it.
    WorkingFolder working_{folder_.Path()};
};

TEST_F(VkfWriteTest, TheCommandWritesWhatTheLibraryWrites) {
    testing_files::CopyFont(testing_files::kDejaVuSans, folder_.Path() / "face.ttf");
    ASSERT_EQ(Run("--ttf face.ttf --size 13 --subtype 2 --depth 1 --table cmd.vkf"), 0);
    ASSERT_GT(platform::AddFontResource("face.ttf"), 0);
    auto face = platform::Font::Create(13, 0, "", "face.ttf");
    ASSERT_TRUE(face);
    ASSERT_TRUE(
        Velkgen::Tools::WriteVkf(folder_ / "lib.vkf", Velkgen::Tools::VkfFromTrueType(*face, 2, 1), true));
    EXPECT_EQ(ReadFile(folder_.Path() / "cmd.vkf"), ReadFile(folder_.Path() / "lib.vkf"));
    EXPECT_EQ(ReadFile(folder_.Path() / "cmd.vki"), ReadFile(folder_.Path() / "lib.vki"));
    EXPECT_EQ(ReadFile(folder_.Path() / "cmd.vki").size(), 224u * 4);
    platform::RemoveFontResource("face.ttf");
}

TEST_F(VkfWriteTest, SyntheticDamagedAndPaddedFonts) {
    ASSERT_EQ(Run("--synthetic 1 --size 2 japanese.vkf"), 0);
    BitmapFont japanese;
    ASSERT_TRUE(japanese.Load("japanese", BitmapFont::Japanese));
    EXPECT_EQ(japanese.GlyphCount(), 12448);
    EXPECT_EQ(japanese.GetTextWidth("\xfc\xfc"), 3);

    ASSERT_EQ(Run("--synthetic 0 --size 4 --pad 70000 padded.vkf"), 0);
    EXPECT_EQ(ReadFile(folder_.Path() / "padded.vkf").size(), 70000u);
    BitmapFont padded;
    ASSERT_TRUE(padded.Load("padded", 0));
    EXPECT_TRUE(padded.HasCache());

    struct Case {
        const char* arguments;
        bool loads;
    };
    // The command exits with 0 for each case, damage being what was asked for; only the loader's
    // answer differs: a cut at 47 is refused, one at 100 still loads.
    const Case cases[] = {
        {"--synthetic 0 --size 4 --line-height -3 bad.vkf", false},
        {"--synthetic 0 --size 4 --max-width 32767 --line-height 32767 bad.vkf", false},
        {"--synthetic 0 --size 4 --cut 47 bad.vkf", false},
        {"--synthetic 0 --size 4 --cut 100 bad.vkf", true},
        {"--synthetic 0 --size 4 --table --table-offset 33:999999 bad.vkf", true},
        {"--synthetic 0 --size 4 --glyph-rows 3:-1 bad.vkf", true},
    };
    for (const Case& c : cases) {
        // A table left by the --table case would otherwise lie beside the next case's font.
        std::remove("bad.vki");
        ASSERT_EQ(Run(c.arguments), 0) << c.arguments;
        BitmapFont font;
        EXPECT_EQ(font.Load("bad", 0), c.loads) << c.arguments;
    }
    // Loads the bad.vkf of the last case above, --glyph-rows 3:-1, so that case must stay last.
    BitmapFont offsets;
    ASSERT_TRUE(offsets.Load("bad", 0));
    EXPECT_EQ(offsets.GetTextWidth("\x22"), 5);
    EXPECT_EQ(offsets.GetTextWidth("\x23"), 0); // no header past the walk's end

    // Unusable arguments give 2, such as no font source or subtype 3; a proper command whose font
    // file is missing gives 1.
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Run("--size 4 out.vkf"), 2);
    EXPECT_EQ(Run("--synthetic 0 --size 4 --subtype 3 out.vkf"), 2);
    EXPECT_EQ(Run("--ttf missing.ttf --size 4 out.vkf"), 1);
}

} // namespace
