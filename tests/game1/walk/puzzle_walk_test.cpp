// The walk through the puzzles' views of the sample world (tools/world1/data/walk-puzzles.txt), end to end
// as the walk is: from the tower a passage leads into Enigmes.wam, where the chest is opened and its
// chopstick taken, the statuettes are put on their places, the five discs put on the axle in both orders,
// the first Maya board written, the statue of Tezcatl clicked, a relic put on the skull and the cross hung
// on the wall. Checked: the views entered, the puzzles' commands in the log (sounds, videos, the statue's
// character click), the variable dump and the bag, and the frames against their golden pictures
// (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kFramesEvery = 10;

struct GoldenFrame {
    int frame;
    const char* shows;
};
const GoldenFrame kGoldenFrames[] = {
    {541 + walk_testing::kPlayerPageFrames, "the chest open, its chopstick in hand"},
    {961 + walk_testing::kPlayerPageFrames,
     "the altar: the six statuettes on their own places, rising and falling"},
    {2521 + walk_testing::kPlayerPageFrames,
     "the axle: the discs in the order 5-3-1-4-2, the drawbridge down"},
    {3041 + walk_testing::kPlayerPageFrames,
     "the first Maya board solved: a bar and four marbles in its first column"},
    {3241 + walk_testing::kPlayerPageFrames, "the statue of Tezcatl clicked as a character"},
    {3361 + walk_testing::kPlayerPageFrames, "the skull with its first two frames"},
    {3661 + walk_testing::kPlayerPageFrames, "the skull with its first relic, the relic still in hand"},
    {4141 + walk_testing::kPlayerPageFrames, "the cross hung on the first place of the wall"},
};

std::string FrameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

// The lines that contain the text, in order.
std::vector<std::string> Containing(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

class PuzzleWalkTest : public walk_testing::WalkFixture {};

TEST_F(PuzzleWalkTest, EveryPuzzleOfTheWayIsSolved) {
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-puzzles.txt", kFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(
        Starting(log, "------- Warp"),
        (std::vector<std::string>{
            "------- Warp tv0001.hnm ------- chapter 1 --", "------- Warp tv0003.hnm ------- chapter 1 --",
            "------- Warp ss0005.hnm ------- chapter 1 --", "------- Warp ss0006.hnm ------- chapter 1 --",
            "------- Warp ss0007.hnm ------- chapter 1 --", "------- Warp ss0012.hnm ------- chapter 1 --",
            "------- Warp ss0013.hnm ------- chapter 1 --", "------- Warp yu0055.hnm ------- chapter 1 --",
            "------- Warp yu0122.hnm ------- chapter 1 --", "------- Warp ir0040.hnm ------- chapter 1 --",
            "------- Warp ir0042.hnm ------- chapter 1 --", "------- Warp ir0002.hnm ------- chapter 1 --"}));
    // The puzzles' commands: the chest's four steps; statuette 1 picked up, statuette 2 picked up as 1 is
    // put on place 4, 2 put on place 3, the puzzle solved; the drawbridge's two videos; the relic on the
    // skull; the cross hung on place 3, taken down by a click on it, hung on place 1, whose script pass
    // rings once.
    EXPECT_EQ(Starting(log, "interp: SET("),
              (std::vector<std::string>{
                  "interp: SET(NewSound=211)", "interp: SET(NewSound=212)", "interp: SET(NewSound=213)",
                  "interp: SET(NewSound=214)", "interp: SET(pos_statue1=0)", "interp: SET(pos_statue2=0)",
                  "interp: SET(NewSound=202)", "interp: SET(pos_statue1=4)", "interp: SET(NewSound=202)",
                  "interp: SET(pos_statue2=3)", "interp: SET(etat5statues=1)", "interp: SET(cinema=24)",
                  "interp: SET(cinema=25)", "interp: SET(NewSound=7)", "interp: SET(NewSound=8)",
                  "interp: SET(NewSound=9)", "interp: SET(NewSound=9)", "interp: SET(NewSound=8)",
                  "interp: SET(NewSound=9)"}));
    // The statue's zone clicked: CLICPERSO becomes TEZ_STATUE's number; its greeting, chosen by a click in
    // its subject grid, is the subject the script answers.
    EXPECT_EQ(Containing(log, "Interp_WriteVar(CLICPERSO,"),
              std::vector<std::string>{"Interp_WriteVar(CLICPERSO,15)"});
    EXPECT_EQ(Containing(log, "(SUJET=BONJOUR)"),
              std::vector<std::string>{
                  "Condition verifiée:/con (VUE=122)&(CLICPERSO=TEZ_STATUE)&(SUJET=BONJOUR)&(TEZ_SALUEE=0)"});
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Condition verifiée:/con (VUE=2)&(FINCROIX=1)&(CROIX_SONNEE=0)"),
        log.end());
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    ASSERT_FALSE(variables.empty());
    EXPECT_EQ(variables, (std::vector<std::string>{"VUE=2",
                                                   "LASTVUE=42",
                                                   "CHAPTER=1",
                                                   "MONDE=1",
                                                   "SUJET=-2",
                                                   "LIMITEANGLEWARPX=-1",
                                                   "LIMITEANGLEWARPY=70",
                                                   "NEARW77=6",
                                                   "FINMAYA1=1",
                                                   "POS_ROUE1=5",
                                                   "POS_ROUE2=3",
                                                   "POS_ROUE3=1",
                                                   "POS_ROUE4=4",
                                                   "POS_ROUE5=2",
                                                   "FINDISQUE1=1",
                                                   "FINDISQUE2=1",
                                                   "POS_STATUE1=4",
                                                   "POS_STATUE2=3",
                                                   "POS_STATUE3=5",
                                                   "POS_STATUE4=1",
                                                   "POS_STATUE5=2",
                                                   "POS_STATUE6=6",
                                                   "ETAT5STATUES=1",
                                                   "FRAME_COFFRE_CHINE=4",
                                                   "BAGUETTE_PRISE=1",
                                                   "FINCROIX=1",
                                                   "CROIX_SONNEE=1",
                                                   "TEZ_SALUEE=1"}));
    // The bag: the chopstick and the relic, which stays for the game's script; the discs went onto the
    // axle and the cross onto the wall.
    const auto objects = std::find(log.begin(), log.end(), "---- Objets ----");
    ASSERT_NE(objects, log.end());
    EXPECT_EQ(std::vector<std::string>(objects + 1, std::min(objects + 4, log.end())),
              (std::vector<std::string>{"nbobjtotal=2", "*BAGUETTE (monde 1, spr 12)",
                                        "*CRANE_CROIX (monde 1, spr 13)"}));

    for (const GoldenFrame& golden : kGoldenFrames) {
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(testing_golden::ReadPng((frames_ / FrameName(golden.frame)).string(), picture))
            << FrameName(golden.frame);
        const std::string difference = testing_golden::CompareWithGolden(
            picture, std::string(VELKGEN_GOLDEN_DIR) + "/puzzle-walk-" + FrameName(golden.frame));
        EXPECT_EQ(difference, "") << golden.shows;
    }
}

} // namespace
