// The words both world builders use for a file a line names that they cannot take.
#include "tools/command_line/command_line.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(InputFileFault, NamesAMissingFileAndAFolder) {
    testing_files::TempFolder folder;
    testing_files::WriteFile(folder / "a.png", "bytes");
    testing_files::WriteFile(folder / "empty.wav", "");
    fs::create_directories(folder.Path() / "art");
    EXPECT_EQ(Velkgen::Tools::InputFileFault(folder.Path() / "a.png"), "");
    EXPECT_EQ(Velkgen::Tools::InputFileFault(folder.Path() / "empty.wav"), "");
    EXPECT_EQ(Velkgen::Tools::InputFileFault(folder.Path() / "absent.png"), "there is no such file");
    EXPECT_EQ(Velkgen::Tools::InputFileFault(folder.Path() / "art"), "there is no such file");
    EXPECT_EQ(Velkgen::Tools::InputFileFault(folder.Path() / "a.png" / "b.png"), "there is no such file");
}

// Only a user the permissions bind finds a file without them unreadable.
TEST(InputFileFault, NamesAFileThatCannotBeRead) {
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root";
    testing_files::TempFolder folder;
    testing_files::WriteFile(folder / "a.png", "bytes");
    fs::permissions(folder.Path() / "a.png", fs::perms::none);
    EXPECT_EQ(Velkgen::Tools::InputFileFault(folder.Path() / "a.png"), "it cannot be read");
}

} // namespace
