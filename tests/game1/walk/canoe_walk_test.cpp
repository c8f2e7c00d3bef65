// The walk to the canoe (tools/world1/data/walk-canoe.txt): from the hall a passage leads into
// Pirogue.wam, whose script allows the canoe; a click on the boat starts it, the board is solved by
// mouse and the canoe launched. Checked: the loop type 9 while the canoe runs and the view's after, the
// seven stones' sounds in order, the end written to the script variables, and one frame of the run against
// its golden picture (VELKGEN_UPDATE_GOLDEN=1 rewrites it). Played a second time in the same folders, the
// game reads the settings file and the canoe's depth caches that the first game wrote.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using walk_testing::Containing;
using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kCanoeFramesEvery = 600;
// The canoe on the ring, three stones passed.
constexpr int kRunFrame = 1201;

// The log's lines from the first that starts with the prefix on (none when it is missing).
std::vector<std::string> From(const std::vector<std::string>& log, const std::string& prefix) {
    const auto at = std::find_if(log.begin(), log.end(),
                                 [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    return std::vector<std::string>(at, log.end());
}

class CanoeWalkTest : public walk_testing::WalkFixture {};

TEST_F(CanoeWalkTest, TheBoardIsSolvedByMouseAndTheCanoeRunsToItsEnd) {
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-canoe.txt", kCanoeFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(Starting(log, "------- Warp"),
              (std::vector<std::string>{"------- Warp tv0001.hnm ------- chapter 1 --",
                                        "------- Warp yu0402.hnm ------- chapter 1 --"}));
    // In the canoe's view: the script's permission, the start, the run and the end.
    const std::vector<std::string> canoe = From(log, "------- Warp yu0402.hnm");
    std::vector<std::string> events;
    for (const std::string& line : canoe)
        if (line.find("TolMain_SetLoopType(") != std::string::npos || line.rfind("interp: SET", 0) == 0 ||
            line.rfind("Interp_WriteVar(", 0) == 0)
            events.push_back(line);
    // Up to the loop type the canoe gives back (the program's own end follows).
    const auto back =
        std::find(events.begin(), events.end(), "TolDisplay_EnableRenderWarp800(1, TolMain_SetLoopType(0))");
    ASSERT_NE(back, events.end());
    EXPECT_EQ(std::vector<std::string>(events.begin(), back + 1),
              (std::vector<std::string>{
                  "interp: SET (enable_pz_pirog=1)", "interp: SET(flag103=1)",
                  "TolDisplay_EnableRenderWarp800(0, TolMain_SetLoopType(9))", "interp: SET(NewSound=107)",
                  "interp: SET(NewSound=108)", "interp: SET(NewSound=109)", "interp: SET(NewSound=106)",
                  "interp: SET(NewSound=107)", "interp: SET(NewSound=108)", "interp: SET(NewSound=109)",
                  "Interp_WriteVar(finpirogue,1)", "Interp_WriteVar(Pirogue_JustFinished,1)",
                  "TolDisplay_EnableRenderWarp800(1, TolMain_SetLoopType(0))"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    for (const char* expected : {"VUE=402", "ENABLE_PZ_PIROG=1", "FINPIROGUE=1", "PIROGUE_JUSTFINISHED=1"})
        EXPECT_NE(std::find(variables.begin(), variables.end(), expected), variables.end()) << expected;

    ExpectGolden({{kRunFrame, "the canoe on the ring"}}, kCanoeFramesEvery, "canoe-walk-");
}

class CanoeSecondGameWalkTest : public walk_testing::WalkFixture {};

TEST_F(CanoeSecondGameWalkTest, TheSettingsAndTheDepthCachesOfTheFirstGameAreReadBack) {
    // The first game finds no settings file and cuts the depths from the renders, writing their caches
    // and, at its end, the settings.
    ASSERT_EQ(walk_testing::PlayWalk(Folders(), "walk-canoe.txt", kCanoeFramesEvery).exitCode, 0);
    const std::vector<std::string> first = Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_FALSE(Containing(first, "TolFile_Open(tolvar2.cfg) : erreur systeme").empty());
    EXPECT_FALSE(Containing(first, "pz_pirog\\zbf\\pzA10001.zbf").empty());
    ASSERT_TRUE(fs::exists(work_ / "tolvar2.cfg"));
    fs::remove_all(frames_);
    fs::create_directories(frames_);

    // The second, in the same working and cache folders, reads both back: no render is opened, and the
    // canoe runs over the same depths.
    const testing_files::ChildResult second =
        walk_testing::PlayWalk(Folders(), "walk-canoe.txt", kCanoeFramesEvery);
    ASSERT_EQ(second.exitCode, 0) << second.standardError;
    walk_testing::ExpectQuietWalk(second, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(Containing(log, "tolvar2.cfg) : erreur"), std::vector<std::string>{});
    EXPECT_EQ(Containing(log, ".zbf"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());
    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    EXPECT_NE(std::find(variables.begin(), variables.end(), "FINPIROGUE=1"), variables.end());
    ExpectGolden({{kRunFrame, "the canoe on the ring"}}, kCanoeFramesEvery, "canoe-walk-");
}

} // namespace
