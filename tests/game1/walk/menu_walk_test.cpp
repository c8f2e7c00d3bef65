// The menu walk through the sample world (tools/world1/data/walk-menu.txt), end to end as the walk is:
// the player page picks a player without saves and a new game starts; Escape opens the main menu, whose
// tool box shows its tooltip and slides open the options (subtitles and crosshair switched off), whose
// speaker opens the sound page (the master volume dragged down), and whose disc opens the load/save panel
// for a save; Escape again, the load page lists the save and a click on it brings the game back; Escape,
// exit, yes: the credits run and a click ends the program; the cursor rests on the first player and on
// yes at both questions until their texts show. Checked: the exit code, the menu screens and
// views in the log, the settings file, the save file, and the frames against their golden pictures
// (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "engine/base/log.h"
#include "game1/scene/tol_config.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kMenuFramesEvery = 10;
// What a player reads: the first player's name beside its button; the options page's switches, each with
// its name and state; the save question and the quit question in their yes/no box; the credits' first
// page, centred on the right within the screen.
const std::vector<int> kMenuGoldenFrames = {131, 351, 641, 1031, 1091};

class MenuWalkTest : public walk_testing::WalkFixture {};

TEST_F(MenuWalkTest, ThePlayerPageTheMenusASaveItsLoadAndTheCreditsToTheEnd) {
    // The save's date and its text on the load page are the same on every run.
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-menu.txt", kMenuFramesEvery,
                               {{"VELKGEN_DATE", "2026-12-13 10:00:00"}, {"LC_ALL", "C"}});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    // The screens: the player page, the music copy's wait page, the main menu three times (the save,
    // the load, the exit), the credits, and the end hook's closing.
    EXPECT_EQ(Starting(log, "TolMenu_"),
              (std::vector<std::string>{
                  "TolMenu_start_Player()", "TolMenu_stop()", "TolMenu_start_PleaseWait()", "TolMenu_stop()",
                  "TolMenu_start()", "TolMenu_stop()", "TolMenu_start()", "TolMenu_stop()", "TolMenu_start()",
                  "TolMenu_stop()", "TolMenu_start_Credits()", "TolMenu_stop()"}));
    // The new game's view, then the same view restored by the load.
    EXPECT_EQ(Starting(log, "------- Warp"),
              (std::vector<std::string>{"------- Warp tv0001.hnm ------- chapter 1 --",
                                        "------- Warp tv0001.hnm ------- chapter 1 --"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});

    // The settings the options and sound pages changed, written at the end: subtitles and crosshair off,
    // the master volume at 44 of 256 and the music's maximum rescaled with it.
    const std::string settings = testing_files::ReadFile(work_ / kTolConfigFile);
    ASSERT_EQ(settings.size(), kTolConfigSize);
    EXPECT_EQ(settings[9], 0) << "subtitles";
    EXPECT_EQ(settings[10], 0) << "crosshair";
    std::int32_t global = 0;
    std::int32_t music = 0;
    std::memcpy(&global, settings.data() + 11, 4);
    std::memcpy(&music, settings.data() + 19, 4);
    EXPECT_EQ(global, 44);
    EXPECT_EQ(music, 17);

    // The save: player 0, the first slot, packed.
    const std::string save = testing_files::ReadFile(work_ / "save" / "TOL00_00.SAV");
    EXPECT_EQ(save.rfind("ZAPFILE 1.0", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(work_ / "save" / "TOL00_01.SAV"));

    for (int frame : kMenuGoldenFrames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(testing_golden::ReadPng((frames_ / name).string(), picture)) << name;
        EXPECT_EQ(testing_golden::CompareWithGolden(picture,
                                                    std::string(VELKGEN_GOLDEN_DIR) + "/menu-walk-" + name),
                  "");
    }
}

} // namespace
