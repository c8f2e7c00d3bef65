// The walk through the gallery, the garden and the greenhouse (tools/world1/data/walk-moves.txt), from a
// save in the annex: the passage into the gallery (Galerie.wam); the gallery's exit into the garden, a view
// of another scene file, whose record sets the aim flag: the camera turns to the record's direction, the
// garden's file is loaded when the turn ends, the travel video plays with the guard's overlay (found in the
// gallery's file) and the garden is entered facing the record's arrival direction; a click on the well, a
// move to a view that no file holds: the camera turns to it and the player stays; the path, whose move the
// chapter script sends on (NEXTVUE) to the greenhouse, a view without a panorama file whose faces are TGA
// files; there the chapter's video plays with dialogue 20 over it (its subtitle on the video's frames) and
// then DS speaks in dialogue 21, looked at with the camera pitched up. Checked: the files opened and the
// views entered in order, the script's lines, the dialogues' opening and closing, and frames against their
// golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Starting;

// Frames of a turn's end and of the short travel video are looked at: one in five is written.
constexpr int kMovesFramesEvery = 5;
// The annex's back wall, where the passage to the gallery is.
constexpr float kFacingTheBackWall = -1.570796f;

class MovesWalkTest : public walk_testing::WalkFixture {};

TEST_F(MovesWalkTest, AnAimedExitIntoAnotherSceneFileAViewOfTgaFacesAndTheDialoguesOfTheGreenhouse) {
    walk_testing::WriteSave(work_, {"Annexe.wam", 4, {}, {}, kFacingTheBackWall});
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-moves.txt", kMovesFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());
    // The well is no view: no view is entered between the garden and the greenhouse. The greenhouse's door
    // leads back to the garden at its second click.
    EXPECT_EQ(Starting(log, "------- Warp"),
              (std::vector<std::string>{"------- Warp an0004.hnm ------- chapter 1 --",
                                        "------- Warp tv0091.hnm ------- chapter 1 --",
                                        "------- Warp tv0092.hnm ------- chapter 1 --",
                                        "------- Warp tv0093.hnm ------- chapter 1 --",
                                        "------- Warp tv0092.hnm ------- chapter 1 --"}));

    // What the moves read, in order. A file opened is logged with the number it got, which is not the
    // walk's. Into the garden: the guard's overlay for the pair of views, found in the gallery's file
    // before the garden's is loaded, then the garden's file, its panorama and the travel video its record
    // names. Into the greenhouse: no panorama file, so its six TGA faces in the reader's order; its video
    // with its sound, the dialogue over it with its voice, then DS's face, body and voice.
    const auto files = [&](const std::vector<std::string>& wanted) {
        std::vector<std::string> found;
        for (const std::string& line : log) {
            if (line.rfind("TOL OPEN R (", 0) != 0)
                continue;
            const std::string file = line.substr(12, line.find(')') - 12);
            const std::string result = line.substr(line.find(") = ") + 4);
            if (std::find(wanted.begin(), wanted.end(), file) != wanted.end() &&
                (found.empty() || found.back().rfind(file, 0) != 0))
                found.push_back(file + (result == "FFFFFFFF" ? " missing" : ""));
        }
        return found;
    };
    EXPECT_EQ(
        files({"wam\\Galerie.wam", "d:\\datas_t2\\spf\\gd091092.spr", "wam\\Jardin.wam",
               "d:\\datas_t2\\warp\\tv0092.hnm", "d:\\datas_t2\\hnm\\traj9192.hnm"}),
        (std::vector<std::string>{"wam\\Galerie.wam", "d:\\datas_t2\\spf\\gd091092.spr", "wam\\Jardin.wam",
                                  "d:\\datas_t2\\warp\\tv0092.hnm", "d:\\datas_t2\\hnm\\traj9192.hnm",
                                  "d:\\datas_t2\\warp\\tv0092.hnm"}));
    EXPECT_EQ(
        files({"d:\\datas_t2\\warp\\tv0093.hnm", "d:\\datas_t2\\warp\\tvft0093.tga",
               "d:\\datas_t2\\warp\\tvbk0093.tga", "d:\\datas_t2\\warp\\tvup0093.tga",
               "d:\\datas_t2\\warp\\tvdn0093.tga", "d:\\datas_t2\\warp\\tvrt0093.tga",
               "d:\\datas_t2\\warp\\tvlf0093.tga"}),
        (std::vector<std::string>{"d:\\datas_t2\\warp\\tv0093.hnm missing",
                                  "d:\\datas_t2\\warp\\tvft0093.tga", "d:\\datas_t2\\warp\\tvbk0093.tga",
                                  "d:\\datas_t2\\warp\\tvup0093.tga", "d:\\datas_t2\\warp\\tvdn0093.tga",
                                  "d:\\datas_t2\\warp\\tvrt0093.tga", "d:\\datas_t2\\warp\\tvlf0093.tga"}));

    // The greenhouse's script, its video and the dialogues.
    std::vector<std::string> greenhouse;
    for (const std::string& line : log)
        if (line.rfind("interp: SET (", 0) == 0 || line.rfind("DIALOG: Initialisation", 0) == 0 ||
            line.rfind("DIALOG: Fermeture", 0) == 0 || line.rfind("Condition verifi", 0) == 0 ||
            line.rfind("TOL OPEN R (d:\\datas_t2\\hnm\\cine011.hnm)", 0) == 0 ||
            line.rfind("TOL OPEN R (d:\\datas_t2\\apc\\dial\\", 0) == 0)
            greenhouse.push_back(
                line.substr(0, line.find(") = ") == std::string::npos ? line.size() : line.find(") = ") + 1));
    greenhouse.erase(std::unique(greenhouse.begin(), greenhouse.end()), greenhouse.end());
    EXPECT_EQ(
        greenhouse,
        (std::vector<std::string>{
            "Condition verifiée:/con (VUE=92)&(DEPARTVUE=96)", "interp: SET (NEXTVUE=93)",
            "Condition verifiée:/con (VUE=93)&(ARRIVEEVUE>0)&(SERRE_VUE=0)", "interp: SET (SERRE_VUE=1)",
            "interp: SET (CINEMA=11,20)", "TOL OPEN R (d:\\datas_t2\\hnm\\cine011.hnm)",
            "DIALOG: Initialisation (dial:20)", "TOL OPEN R (d:\\datas_t2\\apc\\dial\\020001.apc)",
            "DIALOG: Fermeture du mode dialogue.", "interp: SET (DIAL=21)",
            "DIALOG: Initialisation (dial:21)", "TOL OPEN R (d:\\datas_t2\\apc\\dial\\021001.apc)",
            "DIALOG: Fermeture du mode dialogue.", "interp: SET (SERRE_VUE=2)",
            "Condition verifiée:/con (VUE=93)&(DEPARTVUE=92)&(SERRE_VUE=2)", "interp: SET (SERRE_VUE=3)",
            "interp: SET (ABORTDEPART=1)"}));
    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    EXPECT_NE(std::find(variables.begin(), variables.end(), "VUE=92"), variables.end());
    EXPECT_NE(std::find(variables.begin(), variables.end(), "LASTVUE=93"), variables.end());
    EXPECT_NE(std::find(variables.begin(), variables.end(), "SERRE_VUE=3"), variables.end());

    ExpectGolden({{261, "the end of the gallery's aimed turn: left and up, to the arcades and the vault, "
                        "not to the passage clicked"},
                  {271, "the travel video with the guard's blue overlay"},
                  {281, "the garden entered facing the record's arrival direction: the well, a little down"},
                  {316, "the camera turned down to the well, in the garden still"},
                  {456, "the greenhouse's video with dialogue 20's subtitle"},
                  {516, "DS on screen, the greenhouse's TGA face behind pitched up, with its label"},
                  {716, "the greenhouse's door on its TGA face"}},
                 kMovesFramesEvery, "moves-walk-");
}

} // namespace
