// The walks through the puzzles' views of the sample world, end to end as a player plays them.
// tools/world1/data/walk-puzzles.txt: from the tower a passage leads into Enigmes.wam, where the chest is
// opened and its chopstick taken, the statuettes are put on their places and the five discs put on the
// axle in both orders. tools/world1/data/walk-boards.txt, from a save in front of the first Maya board:
// the three boards written, the statue of Tezcatl clicked, a relic put on the skull, the skull seen again
// in another view, and the cross hung on the wall. Checked: the views entered, the puzzles' commands in
// the log (sounds, videos, the statue's character click), the variable dump and the bag, and the frames
// against their golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using walk_testing::Containing;
using walk_testing::Lines;
using walk_testing::Starting;

// One frame in a second is written: the golden frames are among them.
constexpr int kPuzzleFramesEvery = 60;

class PuzzleWalkTest : public walk_testing::WalkFixture {};

TEST_F(PuzzleWalkTest, TheChestTheStatuettesAndTheAxleAreSolved) {
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-puzzles.txt", kPuzzleFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(
        Starting(log, "------- Warp"),
        (std::vector<std::string>{
            "------- Warp tv0001.hnm ------- chapter 1 --", "------- Warp tv0003.hnm ------- chapter 1 --",
            "------- Warp ss0005.hnm ------- chapter 1 --", "------- Warp ss0006.hnm ------- chapter 1 --",
            "------- Warp ss0007.hnm ------- chapter 1 --", "------- Warp ss0012.hnm ------- chapter 1 --",
            "------- Warp ss0013.hnm ------- chapter 1 --"}));
    // The puzzles' commands: the chest's four steps; statuette 1 picked up, statuette 2 picked up as 1 is
    // put on place 4, 2 put on place 3, the puzzle solved; the drawbridge's two videos.
    EXPECT_EQ(Starting(log, "interp: SET("),
              (std::vector<std::string>{
                  "interp: SET(NewSound=211)", "interp: SET(NewSound=212)", "interp: SET(NewSound=213)",
                  "interp: SET(NewSound=214)", "interp: SET(pos_statue1=0)", "interp: SET(pos_statue2=0)",
                  "interp: SET(NewSound=202)", "interp: SET(pos_statue1=4)", "interp: SET(NewSound=202)",
                  "interp: SET(pos_statue2=3)", "interp: SET(etat5statues=1)", "interp: SET(cinema=24)",
                  "interp: SET(cinema=25)"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    ASSERT_FALSE(variables.empty());
    EXPECT_EQ(variables, (std::vector<std::string>{"VUE=13",
                                                   "LASTVUE=12",
                                                   "CHAPTER=1",
                                                   "MONDE=1",
                                                   "SUJET=-2",
                                                   "LIMITEANGLEWARPX=-1",
                                                   "LIMITEANGLEWARPY=70",
                                                   "NEARW77=6",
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
                                                   "BAGUETTE_PRISE=1"}));
    // The bag: the chopstick; the discs went onto the axle.
    EXPECT_EQ(walk_testing::Bag(log),
              (std::vector<std::string>{"nbobjtotal=1", "*BAGUETTE (monde 1, spr 12)"}));

    ExpectGolden({{541 + walk_testing::kPlayerPageFrames, "the chest open, its chopstick in hand"},
                  {961 + walk_testing::kPlayerPageFrames,
                   "the altar: the six statuettes on their own places, rising and falling"},
                  {2521 + walk_testing::kPlayerPageFrames,
                   "the axle: the discs in the order 5-3-1-4-2, the drawbridge down"}},
                 kPuzzleFramesEvery, "puzzle-walk-");
}

class PuzzleBoardsWalkTest : public PuzzleWalkTest {};

TEST_F(PuzzleBoardsWalkTest, TheThreeBoardsTheStatueTheSkullAndTheCrossAreSolved) {
    walk_testing::WriteSave(work_, {"Enigmes.wam", 55, {}, {"BAGUETTE"}});
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-boards.txt", kPuzzleFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(
        Starting(log, "------- Warp"),
        (std::vector<std::string>{
            "------- Warp yu0055.hnm ------- chapter 1 --", "------- Warp yu0064.hnm ------- chapter 1 --",
            "------- Warp yu0075.hnm ------- chapter 1 --", "------- Warp yu0122.hnm ------- chapter 1 --",
            "------- Warp ir0040.hnm ------- chapter 1 --", "------- Warp ir0042.hnm ------- chapter 1 --",
            "------- Warp ir0041.hnm ------- chapter 1 --", "------- Warp ir0002.hnm ------- chapter 1 --"}));
    // The relic on the skull; the cross hung on place 3, taken down by a click on it, hung on place 1,
    // whose script pass rings once.
    EXPECT_EQ(Starting(log, "interp: SET("),
              (std::vector<std::string>{"interp: SET(NewSound=7)", "interp: SET(NewSound=8)",
                                        "interp: SET(NewSound=9)", "interp: SET(NewSound=9)",
                                        "interp: SET(NewSound=8)", "interp: SET(NewSound=9)"}));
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
    EXPECT_EQ(variables, (std::vector<std::string>{"VUE=2", "LASTVUE=41", "CHAPTER=1", "MONDE=1", "SUJET=-2",
                                                   "LIMITEANGLEWARPX=-1", "LIMITEANGLEWARPY=70", "NEARW77=6",
                                                   "FINMAYA1=1", "FINMAYA2=1", "FINMAYA3=1", "FINCROIX=1",
                                                   "CROIX_SONNEE=1", "TEZ_SALUEE=1"}));
    // The bag: the chopstick of the save and the relic, which stays for the game's script; the cross went
    // onto the wall.
    EXPECT_EQ(walk_testing::Bag(log), (std::vector<std::string>{"nbobjtotal=2", "*BAGUETTE (monde 1, spr 12)",
                                                                "*CRANE_CROIX (monde 1, spr 13)"}));

    ExpectGolden({{481, "the first board solved: a bar and four marbles in its first column"},
                  {1141, "the second board solved: the marble back in the first column, four in the second"},
                  {2281, "the third board solved: 0000155500350001"},
                  {2581, "the statue of Tezcatl clicked as a character, its subject grid open"},
                  {2761, "the skull with its first two frames"},
                  {3001, "the skull with its first relic, the relic still in hand"},
                  {3241, "the skull seen again from IR 41, with its relic"},
                  {3721, "the cross hung on the first place of the wall"}},
                 kPuzzleFramesEvery, "puzzle-boards-walk-");
}

} // namespace
