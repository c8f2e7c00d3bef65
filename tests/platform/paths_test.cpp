/*
 * Turns names written with backslashes, drive letters and any case into paths that exist on a
 * case-sensitive file system. The fixture builds a small data tree in a temporary folder and makes
 * that the working folder, so plain data names give relative paths. Refusals come back as an empty
 * result, with the reason in the last system error. Resolved paths are cached across calls, so the
 * fixture clears them first, and the last test renames entries behind the cache's back.
 */
#include "platform/disc_drives.h"
#include "platform/paths.h"
#include "platform/system_info.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using testing_files::ScopedEnvironment;
using testing_files::TempFolder;
using testing_files::WorkingFolder;
using testing_files::WriteFile;

class PathsTest : public testing::Test {
protected:
    // The files below have relative names, so they land in the temporary folder only because work_
    // is set up before this body runs.
    PathsTest() : work_(folder_.Path()) {
        platform::ClearResolvedPaths();
        WriteFile("datas_t2/warp/x.hnm", "x");
        WriteFile("wam/Chapi001.CON", "c");
        // These two differ in case alone, so they need a file system that keeps them apart; on one
        // that folds case the second write would replace the first.
        WriteFile("twins/A.txt", "upper");
        WriteFile("twins/a.TXT", "lower");
    }
    // Declared before work_, whose initialiser uses it; the reverse order of destruction also
    // leaves the folder before it goes.
    TempFolder folder_;
    WorkingFolder work_;
};

TEST_F(PathsTest, NamesResolveWithoutRegardToCase) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"DATAS_T2\\Warp\\X.HNM", "datas_t2/warp/x.hnm"},
        {"datas_t2/warp/x.hnm", "datas_t2/warp/x.hnm"},
        {"wam\\chapi001.con", "wam/Chapi001.CON"},
        {"datas_t2\\\\warp\\.\\X.hnm", "datas_t2/warp/x.hnm"},
        {"wam\\..\\DATAS_T2\\warp\\x.HNM", "datas_t2/warp/x.hnm"},
        {"DATAS_T2\\warp", "datas_t2/warp"},
        // A missing entry and what follows it are kept as written, for files about to be made.
        {"Datas_T2\\Warp\\New.Hnm", "datas_t2/warp/New.Hnm"},
        {"DATAS_T2\\Nothing\\New.Hnm", "datas_t2/Nothing/New.Hnm"},
        // Several matches: the first in byte order, whatever order the folder lists them in.
        {"TWINS\\a.txt", "twins/A.txt"},
        {"", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = platform::ResolveDataPath(c.name);
        // A result does not prove that the file exists: the names ending in New.Hnm succeed as
        // well.
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, c.path);
    }
}

TEST_F(PathsTest, NamesLeavingTheDataFoldersAreRefused) {
    // The array holds a NUL in the middle. The table passes its length, less the closing NUL,
    // because a string made from the bare pointer would end at "wam\x" and lose the part that
    // climbs out.
    const char withNul[] = "wam\\x\0\\..\\..\\secret";
    // EACCES is for names that climb above the data folder or start at the root, ENODEV for a
    // drive that is not there, EINVAL for a NUL. Depth is counted part by part: "wam\.\..\..\x"
    // goes 1, 1, 0 and then below 0, so it is refused.
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {"..\\secret", EACCES},
        {"wam\\..\\..\\secret", EACCES},
        {"wam\\.\\..\\..\\x", EACCES},
        {"\\etc\\passwd", EACCES},
        {"/etc/passwd", EACCES},
        {"?:\\datas_t2\\warp\\x.hnm", ENODEV},
        {"q:\\datas_t2\\warp\\x.hnm", ENODEV},
        {std::string(withNul, sizeof withNul - 1), EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that an error left by the case before cannot pass for this one's.
        platform::SetLastSystemError(0);
        EXPECT_FALSE(platform::ResolveDataPath(c.name).has_value());
        EXPECT_EQ(platform::GetLastSystemError(), c.error);
    }
}

// A folder the player names in a setting may be a path from the system's root; data names stay as they are.
TEST_F(PathsTest, AbsoluteNamesResolveFromTheRootWhenAllowed) {
    const std::string here = std::filesystem::current_path().string();
    // Only a leading forward slash means the root; "\etc\passwd" is still refused. Parts below the
    // root are matched without regard to case, as data names are.
    const struct {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {here + "\\DATAS_T2\\Warp\\X.HNM", here + "/datas_t2/warp/x.hnm"},
        {here + "/wam/CHAPI001.con", here + "/wam/Chapi001.CON"},
        {"/", "/"},
        {"wam\\chapi001.con", "wam/Chapi001.CON"},
        {"\\etc\\passwd", std::nullopt},
        {"/..", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ResolveDataOrAbsolutePath(c.name), c.path);
        // The same name must stay refused as a data name, so the wider rule holds only for callers
        // that ask for it.
        if (c.name[0] == '/') {
            EXPECT_FALSE(platform::ResolveDataPath(c.name).has_value());
        }
    }
}

TEST_F(PathsTest, DrivesResolveInTheirFolders) {
    TempFolder disc;
    WriteFile(disc / "Datas_T2/SPF/SPHEX.SPR", "1");
    // The variable has to be set before the drives are mounted. The one folder it lists then
    // answers as D:, in either case, and E: stays without a folder.
    ScopedEnvironment drives(platform::kDiscDrivesVariable, disc.Path().string());
    platform::MountDiscDrives();

    const auto marker = platform::ResolveDataPath("D:\\datas_t2\\spf\\sphex.spr");
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(*marker, disc / "Datas_T2/SPF/SPHEX.SPR");
    EXPECT_EQ(platform::ResolveDataPath("d:\\"), disc.Path().string());
    // A drive's folder is a limit like the data folder: ".." may not climb out of it.
    EXPECT_FALSE(platform::ResolveDataPath("d:\\..\\outside").has_value());
    EXPECT_FALSE(platform::ResolveDataPath("e:\\datas_t2").has_value());
}

TEST_F(PathsTest, ACachedPathIsCheckedBeforeUse) {
    ASSERT_EQ(platform::ResolveDataPath("DATAS_T2\\WARP\\X.HNM"), "datas_t2/warp/x.hnm");
    // The file comes back under another case: the cache must not hand out the old name.
    std::filesystem::rename("datas_t2/warp/x.hnm", "datas_t2/warp/X.Hnm");
    // The path cached by the first call no longer exists, so the folder has to be searched again
    // for the name.
    EXPECT_EQ(platform::ResolveDataPath("DATAS_T2\\WARP\\X.HNM"), "datas_t2/warp/X.Hnm");
    std::filesystem::rename("datas_t2/warp", "datas_t2/WARP");
    // Now a folder on the way has changed case and not the file, so checking the last part alone
    // would not be enough.
    EXPECT_EQ(platform::ResolveDataPath("datas_t2\\warp\\x.hnm"), "datas_t2/WARP/X.Hnm");
}

} // namespace
