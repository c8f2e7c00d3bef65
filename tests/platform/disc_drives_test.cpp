/*
 * Checks how the list of disc folders is found, split and turned into drive letters, and how free
 * disc space is read, against real files in a temporary folder. The list comes from an environment
 * variable or, when that is unset, from the disc-drives line of settings.conf; relative entries
 * are made absolute, and mounting gives the folders letters from D on. The start folder, the debug
 * sink and the mounted drives outlive a single call, so the tests that change them put them back
 * before they end.
 */
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "platform/file.h"
#include "platform/system_info.h"
#include "tests/platform/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using testing::ElementsAre;
using testing_files::ScopedEnvironment;
using testing_files::TempFolder;
using testing_files::WorkingFolder;
using testing_files::WriteFile;

// The order of the fields matters: work_ and config_ are built from folder_, so it must be
// declared before them. Passing std::nullopt for drives_ starts each test without the variable,
// whatever the shell that runs the tests has set.
class DiscDrivesTest : public testing::Test {
protected:
    DiscDrivesTest()
        : work_(folder_.Path()), config_("XDG_CONFIG_HOME", folder_ / "config"),
          drives_(platform::kDiscDrivesVariable, std::nullopt) {}
    TempFolder folder_;
    WorkingFolder work_;
    ScopedEnvironment config_;
    ScopedEnvironment drives_;
};

// The game stops without its discs: a settings file it went on without for its size, which would have
// named them, is told again then as one it cannot go on without, before the words of the stop.
TEST_F(DiscDrivesTest, ASettingsFileLeftOutForItsSizeIsToldAsNeededWhenNoDiscIsSet) {
    const std::filesystem::path file = std::filesystem::path(platform::GameConfigFolder()) / "settings.conf";
    WriteFile(file, "disc-drives = /discs\n");
    // This is 4294967297 bytes, which cut to 32 bits would be 1 and pass for a tiny file, so the
    // size must be carried in 64 bits all the way to the warning.
    const std::uint64_t size = (std::uint64_t{1} << 32) + 1;
    std::filesystem::resize_file(file, size);
    std::string told;
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    EXPECT_TRUE(platform::ReadDiscDriveSetting().empty());
    // The sink hears both calls in order: reading the setting gives the first warning, describing
    // the folders gives the second. The sink holds a reference to told, so it is replaced before
    // told goes away.
    const std::string words = platform::DescribeDiscFolders();
    platform::SetDebugSink(previous);
    EXPECT_THAT(words, testing::StartsWith("No disc folder is set: "));
    const std::string goesOn =
        "warning: " + platform::TooLargeWarning(file.string(), size, platform::bounds::kSettings);
    std::string needed;
    {
        // The wording of TooLargeWarning depends on whether a NeededFiles object is alive, so
        // goesOn is built outside this scope and needed inside it.
        const platform::NeededFiles scope;
        needed = "warning: " + platform::TooLargeWarning(file.string(), size, platform::bounds::kSettings);
    }
    EXPECT_EQ(told, goesOn + "\n" + needed + "\n");
    EXPECT_THAT(needed, testing::EndsWith("the game cannot go on without it"));
    EXPECT_EQ(std::filesystem::file_size(file), size);
}

TEST_F(DiscDrivesTest, TheListIsSplitAtColonsIntoAbsoluteFolders) {
    const std::string here = folder_.Path().string();
    // Blanks round an entry are trimmed, empty entries dropped, doubled and trailing slashes
    // removed, and dots resolved by name alone: disc2 need not exist for ./disc2/../disc3 to give
    // disc3. The root keeps its slash.
    const struct {
        const char* value;
        std::vector<std::string> folders;
    } cases[] = {
        {"", {}},
        {"/a/b", {"/a/b"}},
        {"/a/b/:/c//d/", {"/a/b", "/c/d"}},
        {" :: /x : ", {"/x"}},
        {"disc1:./disc2/../disc3", {here + "/disc1", here + "/disc3"}},
        {"/", {"/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::ParseDiscDriveList(c.value), c.folders);
    }
}

// A game leaves the folder it was started in for its own: the folders stay those of the start.
TEST_F(DiscDrivesTest, RelativeFoldersAreTakenFromTheStartFolder) {
    const std::filesystem::path start = folder_.Path();
    std::filesystem::create_directories(start / "program");
    platform::SetStartFolder(start.string());
    {
        // The current folder is now start/program, so an entry resolved against it would give
        // start/program/disc1 instead of start/disc1.
        WorkingFolder program(start / "program");
        EXPECT_THAT(platform::ParseDiscDriveList("disc1:../up:/abs"),
                    ElementsAre((start / "disc1").string(), start.parent_path().string() + "/up", "/abs"));
    }
    platform::SetStartFolder("");
    WorkingFolder program(start / "program");
    EXPECT_THAT(platform::ParseDiscDriveList("disc1"), ElementsAre((start / "program/disc1").string()));
}

TEST_F(DiscDrivesTest, TheVariableWinsOverTheSettingsFile) {
    EXPECT_TRUE(platform::ReadDiscDriveSetting().empty());
    EXPECT_EQ(platform::GameConfigFolder(), folder_ / "config/velkgen/tolvaren2");
    const std::string here = folder_.Path().string();
    for (const char* disc : {"old", "one", "two", "three"})
        std::filesystem::create_directory(folder_.Path() / disc);
    // Of two disc-drives lines the last one counts, replacing the first rather than adding to it.
    // Blanks before the key and after the value are ignored.
    WriteFile(folder_ / "config/velkgen/tolvaren2/settings.conf", "# drives\n"
                                                                  "other = 1\n"
                                                                  "disc-drives = old\n"
                                                                  "  disc-drives=one:" +
                                                                      here + "/two  \n");
    EXPECT_THAT(platform::ReadDiscDriveSetting(), ElementsAre(here + "/one", here + "/two"));
    ScopedEnvironment variable(platform::kDiscDrivesVariable, "three");
    EXPECT_THAT(platform::ReadDiscDriveSetting(), ElementsAre(here + "/three"));
    // An empty variable counts as unset.
    ScopedEnvironment empty(platform::kDiscDrivesVariable, "");
    EXPECT_THAT(platform::ReadDiscDriveSetting(), ElementsAre(here + "/one", here + "/two"));
}

TEST_F(DiscDrivesTest, FoldersBecomeDrivesFromDOn) {
    std::string value;
    for (int i = 0; i < 25; ++i) {
        std::filesystem::create_directory(folder_.Path() / ("disc" + std::to_string(i)));
        value += "disc" + std::to_string(i) + ":";
    }
    // Folder i gets the letter i places after D, so disc1 is E and disc22 is Z; disc23 and disc24
    // are left over.
    ScopedEnvironment variable(platform::kDiscDrivesVariable, value);
    platform::MountDiscDrives();
    EXPECT_FALSE(platform::IsCdRomDrive('c'));
    EXPECT_TRUE(platform::IsCdRomDrive('d'));
    EXPECT_TRUE(platform::IsCdRomDrive('D'));
    EXPECT_EQ(platform::DiscDriveFolder('e'), folder_ / "disc1");
    EXPECT_EQ(platform::DiscDriveFolder('Z'), folder_ / "disc22"); // the 24th folder and later have no letter
    EXPECT_FALSE(platform::IsCdRomDrive('?'));

    ScopedEnvironment none(platform::kDiscDrivesVariable, "");
    // Mounting again replaces the earlier drives, so D is gone.
    platform::MountDiscDrives();
    EXPECT_FALSE(platform::IsCdRomDrive('d'));
}

TEST_F(DiscDrivesTest, FreeSpaceInSixtyFourBits) {
    const auto free = platform::FreeDiskSpace(".");
    ASSERT_TRUE(free.has_value());
    const auto expected = std::filesystem::space(".").available;
    const std::uint64_t slack = std::uint64_t{64} << 20; // other programs write meanwhile
    EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected), static_cast<double>(slack));
    // A failed query gives no value rather than zero, which would read as a full disc; the reason
    // is left in the last system error.
    EXPECT_FALSE(platform::FreeDiskSpace("no/such/folder").has_value());
    EXPECT_EQ(platform::GetLastSystemError(), ENOENT);
}

} // namespace
