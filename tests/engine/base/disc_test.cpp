/*
 * Exercises the disc services against folders that play the part of drives, each holding marker
 * files that say which discs it contains. A test builds its folders, mounts them through the
 * drives variable, which also scans them, and then identifies, selects or requires a disc. The
 * hooks report to and read from a single GameState, through which tests see menus opened and
 * scripts resumed. The AutoRun tests follow a registry value that the scan changes and
 * TolCD_RestoreAutoRun writes back, so values and flags must be set before mounting.
 */
#include "engine/base/disc.h"
#include "engine/base/paths.h"
#include "platform/registry.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using base_testing::BaseTest;
using base_testing::Fatal;
using testing_files::ScopedEnvironment;
using testing_files::WriteFile;

struct GameState {
    bool windows98 = false;
    bool inCommand = false;
    bool resumePending = false;
    int resumes = 0;
    int menus = 0;
};

// The hooks capture nothing, so they reach the state through this one static object; SetUp resets
// it for each test.
GameState& Game() {
    static GameState state;
    return state;
}

class DiscTest : public BaseTest {
protected:
    // The base fixture goes first, as it starts the log and clears the drives; TearDown undoes the
    // two in reverse.
    void SetUp() override {
        BaseTest::SetUp();
        Game() = GameState();
        TolCDHooks hooks;
        hooks.isWindows98orLater = [] { return Game().windows98; };
        hooks.isInterpreterInCommand = [] { return Game().inCommand; };
        hooks.isResumePending = [] { return Game().resumePending; };
        hooks.setResumePending = [](bool pending) { Game().resumePending = pending; };
        hooks.resumeScript = [] { ++Game().resumes; };
        hooks.startChangeDiscMenu = [] { ++Game().menus; };
        previousHooks_ = TolCD_SetHooks(hooks);
    }
    void TearDown() override {
        TolCD_SetHooks(previousHooks_);
        BaseTest::TearDown();
    }

    // A folder standing for a drive, holding the markers of the listed discs.
    std::string Drive(const std::string& name, std::initializer_list<int> discs) {
        const std::string folder = folder_ / name;
        std::filesystem::create_directories(folder);
        for (int disc : discs)
            AddMarker(folder, disc);
        return folder;
    }
    // Discs count from 1 and the marker table from 0. The content matters, because an empty marker
    // counts as missing.
    static void AddMarker(const std::string& folder, int disc) {
        WriteFile(std::filesystem::path(folder) / "Datas_T2/SPF" / kTolDiscMarkers[disc - 1], "marker");
    }
    void Mount(const std::vector<std::string>& folders) {
        std::string value;
        for (const std::string& folder : folders)
            value += folder + ":";
        // emplace destroys the previous setting before making the new one, so a test may mount
        // more than once.
        mounted_.emplace(platform::kDiscDrivesVariable, value);
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_EQ(TolCD_ScanDrives(), !folders.empty());
    }
    std::vector<int> Discs() const {
        std::vector<int> discs;
        for (const CdDrive& drive : TolCD_GetDrives())
            discs.push_back(drive.disc);
        return discs;
    }

    // Destroyed before the base fixture's drives_, so the two settings of the same variable end in
    // reverse order.
    std::optional<ScopedEnvironment> mounted_;
    TolCDHooks previousHooks_;
};

TEST_F(DiscTest, EveryCombinationOfMarkersGivesTheHighestDisc) {
    std::vector<std::string> folders;
    std::vector<int> expected;
    // Bit disc - 1 of the mask stands for a disc: mask 5 holds discs 1 and 3 and must read as 3,
    // and mask 0 must read as 0.
    for (int mask = 0; mask < 16; ++mask) {
        std::string folder = Drive("combination" + std::to_string(mask), {});
        int highest = 0;
        for (int disc = 1; disc <= 4; ++disc) {
            if (mask & (1 << (disc - 1))) {
                AddMarker(folder, disc);
                highest = disc;
            }
        }
        folders.push_back(folder);
        expected.push_back(highest);
    }
    Mount(folders);
    ASSERT_EQ(TolCD_GetDrives().size(), 16u);
    // Letters are given in mounting order from d, so the sixteenth drive is s.
    EXPECT_EQ(TolCD_GetDrives()[0].root, "d:\\");
    EXPECT_EQ(TolCD_GetDrives()[15].root, "s:\\");
    EXPECT_TRUE(TolCD_IdentifyDiscs());
    EXPECT_EQ(Discs(), expected);
    // Identifying leaves no drive current.
    EXPECT_EQ(TolCD_GetDiscPath(), nullptr);
    EXPECT_EQ(TolCD_GetCurrentDisc(), 0);
}

TEST_F(DiscTest, AnEmptyMarkerCountsAsMissing) {
    const std::string folder = Drive("empty", {2});
    // The empty file sits beside disc 2's real marker, and the drive must still read as disc 2.
    WriteFile(std::filesystem::path(folder) / "Datas_T2/SPF/bousier.spr", "");
    Mount({folder});
    EXPECT_TRUE(TolCD_IdentifyDiscs());
    EXPECT_EQ(Discs(), std::vector<int>{2});
}

TEST_F(DiscTest, NoDrivesAndNoDiscs) {
    Mount({});
    EXPECT_FALSE(TolCD_IdentifyDiscs());
    Mount({Drive("blank", {})});
    EXPECT_FALSE(TolCD_IdentifyDiscs());
    // With no disc anywhere this ends in the fatal report; the recorded quit hook returns, so the
    // test can look at the count and the log.
    TolCD_SelectAnyDisc();
    EXPECT_EQ(Fatal().quits, 1);
    EXPECT_THAT(LogLines(), testing::Contains("<<< ERREUR : ### ERREUR #### Plus aucun CD d'Tolvaren2 n'est "
                                              "actuellement présent dans un Lecteur. >>>"));
}

TEST_F(DiscTest, RequireTakesTheLastDriveAndSelectAnyTheFirst) {
    // The four folders become d, e, f and g in this order, with disc 2 in both e and f.
    Mount({Drive("none", {}), Drive("two a", {2}), Drive("two b", {2}), Drive("three", {3})});
    EXPECT_EQ(TolCD_GetDiscPath(), nullptr);

    TolCD_SelectAnyDisc();
    EXPECT_STREQ(TolCD_GetDiscPath(), "e:\\");
    EXPECT_EQ(TolCD_GetCurrentDisc(), 2);

    // Disc 2 is already current on e, yet requiring it searches again and settles on f, the last
    // drive that holds it.
    EXPECT_TRUE(TolCD_RequireDisc(2, 1));
    EXPECT_STREQ(TolCD_GetDiscPath(), "f:\\");
    EXPECT_TRUE(TolCD_RequireDisc(3, 1));
    EXPECT_STREQ(TolCD_GetDiscPath(), "g:\\");
    EXPECT_EQ(TolCD_GetCurrentDisc(), 3);
    EXPECT_FALSE(TolCD_IsDiscRequested());
    EXPECT_EQ(Game().menus, 0);
    EXPECT_EQ(TolFile_GetPathWarp("v.hnm"), "g:\\datas_t2\\warp\\v.hnm");
}

TEST_F(DiscTest, AMissingDiscOpensTheMenuUntilItComes) {
    const std::string drive = Drive("drive", {1});
    Mount({drive});
    TolCD_SelectAnyDisc();

    // The script is marked for resuming only when the caller asks for it and the interpreter is
    // not inside a command.
    const struct {
        int resume;
        bool inCommand;
        bool marksResume;
    } cases[] = {{1, false, true}, {0, false, false}, {1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "resume " << c.resume << (c.inCommand ? " in command" : ""));
        // The first case leaves the flag set, so it is cleared before each call.
        Game().resumePending = false;
        Game().inCommand = c.inCommand;
        const int menus = Game().menus;
        EXPECT_TRUE(TolCD_RequireDisc(4, c.resume));
        EXPECT_EQ(Game().menus, menus + 1);
        EXPECT_TRUE(TolCD_IsDiscRequested());
        EXPECT_EQ(Game().resumePending, c.marksResume);
        // The current disc is the number asked for, even though no drive holds it yet.
        EXPECT_EQ(TolCD_GetCurrentDisc(), 4);
        EXPECT_FALSE(TolCD_CheckRequestedDisc());
        EXPECT_TRUE(TolCD_IsDiscRequested());
    }

    // The player changes the disc: the menu's poll finds it, and the waiting script action resumes once
    // the disc is required again.
    std::filesystem::remove_all(std::filesystem::path(drive) / "Datas_T2");
    // The same folder now holds disc 4 alone; no new scan of the drives is needed for the poll to
    // notice.
    AddMarker(drive, 4);
    // The last case above left the flag clear, so it is set by hand.
    Game().resumePending = true;
    EXPECT_TRUE(TolCD_CheckRequestedDisc());
    EXPECT_FALSE(TolCD_IsDiscRequested());
    EXPECT_STREQ(TolCD_GetDiscPath(), "d:\\");
    // Finding the disc only ends the request. The next TolCD_RequireDisc resumes the script and
    // clears the flag, so a further call does not resume it twice.
    EXPECT_EQ(Game().resumes, 0);
    EXPECT_TRUE(TolCD_RequireDisc(4, 1));
    EXPECT_EQ(Game().resumes, 1);
    EXPECT_FALSE(Game().resumePending);
    EXPECT_TRUE(TolCD_RequireDisc(4, 1));
    EXPECT_EQ(Game().resumes, 1);
}

class AutoRunTest : public DiscTest {
protected:
    // The key is opened afresh on each call, so this reads what is stored at that moment.
    std::optional<platform::RegistryValue> Value() const {
        return platform::RegistryKey::Open(platform::RegistryRoot::CurrentUser, kTolAutoRunKey)
            ->QueryValue(kTolAutoRunValue);
    }
    // Written as Dword while the scan writes Binary, so the type tells which of them wrote last.
    void SetValue(std::vector<std::uint8_t> data) {
        platform::RegistryKey::Open(platform::RegistryRoot::CurrentUser, kTolAutoRunKey)
            ->SetValue(kTolAutoRunValue, platform::RegistryType::Dword, data);
    }
};

TEST_F(AutoRunTest, SavedTurnedOffAndRestored) {
    SetValue({0x91, 0, 0, 0});
    Mount({Drive("drive", {1})});
    ASSERT_TRUE(Value().has_value());
    EXPECT_EQ(Value()->data, (std::vector<std::uint8_t>{0xff, 0, 0, 0}));
    EXPECT_EQ(Value()->type, platform::RegistryType::Binary);
    TolCD_RestoreAutoRun();
    EXPECT_EQ(Value()->data, (std::vector<std::uint8_t>{0x91, 0, 0, 0}));
}

TEST_F(AutoRunTest, AMissingValueIsLeftAloneThenWrittenAs0x95) {
    Mount({Drive("drive", {1})});
    EXPECT_FALSE(Value().has_value());
    // Nothing may be written during the scan, not even an empty registry file.
    EXPECT_FALSE(std::filesystem::exists(platform::RegistryFilePath()));
    TolCD_RestoreAutoRun();
    ASSERT_TRUE(Value().has_value());
    EXPECT_EQ(Value()->data, (std::vector<std::uint8_t>{0x95, 0, 0, 0}));
}

// Five bytes do not fit the four expected. The scan leaves them alone, and restoring replaces them
// with the same 0x95 as for a missing value.
TEST_F(AutoRunTest, ALongerValueReadsAsMissing) {
    SetValue({1, 2, 3, 4, 5});
    Mount({Drive("drive", {1})});
    EXPECT_EQ(Value()->data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    TolCD_RestoreAutoRun();
    EXPECT_EQ(Value()->data, (std::vector<std::uint8_t>{0x95, 0, 0, 0}));
}

TEST_F(AutoRunTest, Windows98LeavesTheRegistryAlone) {
    SetValue({0x91, 0, 0, 0});
    // Must be set before mounting, because the scan asks the hook. The unchanged Dword type below
    // shows that the value was not even rewritten.
    Game().windows98 = true;
    Mount({Drive("drive", {1})});
    EXPECT_EQ(Value()->data, (std::vector<std::uint8_t>{0x91, 0, 0, 0}));
    EXPECT_EQ(Value()->type, platform::RegistryType::Dword);
    TolCD_RestoreAutoRun();
    EXPECT_EQ(Value()->data, (std::vector<std::uint8_t>{0x91, 0, 0, 0}));
    EXPECT_EQ(Value()->type, platform::RegistryType::Dword);
}

TEST_F(DiscTest, FreeSpaceOfTheInstallInSixtyFourBits) {
    const std::uint64_t free = TolCD_GetFreeDiskSpace();
    const std::uint64_t expected = std::filesystem::space(".").available;
    // Other programs may write to the disk between the two readings, so 64 MiB of difference is
    // allowed.
    const double slack = 64.0 * 1024 * 1024;
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(expected), slack);
    EXPECT_STREQ(TolCD_GetInstallPath(), "");
}

} // namespace
