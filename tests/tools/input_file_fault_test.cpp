// The words both world builders use for a file a line names that they cannot take.
#include "tools/command_line/command_line.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// What stands where a file is named, named as what it is; a file named in UTF-8 taken as it is.
TEST(InputFileFault, NamesWhatStandsThere) {
    testing_files::TempFolder folder;
    testing_files::WriteFile(folder / "a.png", "bytes");
    testing_files::WriteFile(folder / "empty.wav", "");
    testing_files::WriteFile(folder / "visage-\u00e9t\u00e9.tga", "bytes");
    fs::create_directories(folder.Path() / "art");
    testing_files::WriteFile(folder.Path() / "art" / "mon visage.tga", "bytes");
    ASSERT_EQ(mkfifo((folder.Path() / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink(folder.Path() / "gone.png", folder.Path() / "link.png");
    const struct {
        const char* name;
        const char* fault;
    } cases[] = {
        {"a.png", ""},
        {"empty.wav", ""},
        {"visage-\u00e9t\u00e9.tga", ""},
        {"absent.png", "there is no such file"},
        {"a.png/b.png", "there is no such file"},
        {"art", "it is a folder, not a file"},
        {"pipe.wav", "it is a named pipe, not a file"},
        {"link.png", "it is a link to nothing"},
        {"art/mon",
         "there is no such file (\"mon visage.tga\" has a blank in its name, and a line's words end at "
         "a blank: rename it without one)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Velkgen::Tools::InputFileFault(folder.Path() / c.name), c.fault) << c.name;
    EXPECT_EQ(Velkgen::Tools::InputFileFault("/dev/null"), "it is a device, not a file");
}

// Only a user the permissions bind finds a file without them unreadable.
TEST(InputFileFault, NamesAFileThatCannotBeRead) {
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root";
    testing_files::TempFolder folder;
    testing_files::WriteFile(folder / "a.png", "bytes");
    fs::permissions(folder.Path() / "a.png", fs::perms::none);
    EXPECT_EQ(Velkgen::Tools::InputFileFault(folder.Path() / "a.png"), "it cannot be read (no permission)");
}

} // namespace
