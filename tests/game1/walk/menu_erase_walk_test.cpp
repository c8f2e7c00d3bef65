// The load/save panel's other ways and the load page's erase switch (tools/world1/data/walk-menu-erase.txt),
// end to end, from six saves of the first player that the test writes: the panel slid open and shut by a
// click beside it, the save question answered no, a save that cannot be written (a device that is always
// full lies in its temporary file's place, which the save refuses) and the disk-error page it opens, the load
// page's list scrolled by its slider, a save chosen for erasing and kept (no), another erased (yes), and the
// list built again. Checked: the exit code, the menu screens and the warnings in the log, the save folder's
// files, and the frames against their golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kMenuEraseFramesEvery = 30;

fs::path SaveFile(const fs::path& work, int slot) {
    char name[16];
    std::snprintf(name, sizeof name, "TOL00_%02d.SAV", slot);
    return work / "save" / name;
}

class MenuEraseWalkTest : public walk_testing::WalkFixture {};

TEST_F(MenuEraseWalkTest, ASaveThatCannotBeWrittenTheScrolledListAndASaveErased) {
    // Slot n saved on the (n + 1)th of the month: slot 5 is the newest, which the player page loads, and
    // the list shows slots 5 to 1 until it is scrolled.
    for (int slot = 0; slot < 6; ++slot) {
        walk_testing::SaveStart start{"Tolvaren.wam", 1, {}, {"CLE"}};
        start.slot = slot;
        start.day = slot + 1;
        walk_testing::WriteSave(work_, start);
    }
    // The next save goes to slot 6, written first under a temporary name: a link there leads to a device,
    // which the save never writes into, so the save fails as on a full disk.
    ASSERT_TRUE(fs::is_character_file("/dev/full")) << "the walk needs the always-full device";
    const fs::path full = SaveFile(work_, 6).string() + ".tmp";
    fs::create_symlink("/dev/full", full);

    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-menu-erase.txt", kMenuEraseFramesEvery,
                               {{"VELKGEN_DATE", "2026-12-13 10:00:00"}, {"LC_ALL", "C"}});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    // The player page; the main menu, left for the disk-error page by the save that failed, which its
    // click closes; the main menu again, closed from the load page by Escape; the end hook's closing.
    EXPECT_EQ(Starting(log, "TolMenu_"),
              (std::vector<std::string>{"TolMenu_start_Player()", "TolMenu_stop()", "TolMenu_start()",
                                        "TolMenu_stop()", "TolMenu_start_DiskError()", "TolMenu_stop()",
                                        "TolMenu_start()", "TolMenu_stop()", "TolMenu_stop()"}));
    std::vector<std::string> warnings = walk_testing::FirstWorldWarnings();
    warnings.push_back("<<< erreur : ZapFile::Save(save\\TOL00_06.SAV) >>>");
    EXPECT_EQ(Starting(log, "<<< erreur"), warnings);
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});

    // The save that failed wrote nothing and left what it found where its temporary file goes: the link,
    // which is not its own, still leads to the device. The save kept at the question (slot 3, the third row)
    // and the one the unscrolled list showed on the fifth row (slot 1) are there; slot 0, the fifth row once
    // the list is scrolled to its end, is erased.
    const std::string refused = "TOL00_06.SAV.tmp is a device, not a file: taken as missing\n";
    const std::size_t told = result.standardError.find(refused);
    EXPECT_NE(told, std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardError.find(refused, told + 1), std::string::npos) << "told once";
    EXPECT_TRUE(fs::is_symlink(full));
    EXPECT_EQ(fs::read_symlink(full), "/dev/full");
    EXPECT_FALSE(fs::exists(SaveFile(work_, 6)));
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(fs::exists(SaveFile(work_, slot)), slot != 0) << "slot " << slot;

    ExpectGolden(
        {{391, "the main page after no at the save question: the question gone, the panel slid shut"},
         {601, "the disk-error page over the dimmed menu, its message shown"},
         {1081, "the list scrolled to the oldest save, the erase question asked in its box"},
         {1231, "the list built again with the five saves left, the slider at the end of its track"}},
        kMenuEraseFramesEvery, "menu-erase-walk-");
}

} // namespace
