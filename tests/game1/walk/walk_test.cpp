// The walk through the sample world, end to end: the program tolvaren2 started as a child on the headless
// back end, its virtual clock paced at 60 Hz, playing the walk's input events (tools/world1/data/walk.txt)
// on the world that the test world1.build wrote. The intros play, the hall's chest is clicked and gives a
// key and a form with a message, the bar at the bottom puts the key in hand and opens the form in
// close-up, the mouse turns to the door of the court, the travel video plays, the court shows a picture,
// a link leads into the second scene file, from there into the gallery and the garden (a travel video the
// guard crosses), the path to the greenhouse (its video and DS speaking), back by the garden to the annex
// and to the tower, whose way out changes the world and ends the game. Checked: the exit code, the log (the
// views entered, the script's conditions, the variable dump), the settings file, the music copied to the hard
// disk, and the frames, pixel by pixel against the golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "engine/base/log.h"
#include "game1/scene/tol_config.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using walk_testing::Lines;
using walk_testing::Starting;
using walk_testing::World;

// The frames the walk's golden pictures keep: the title card, the sunrise, the hall facing the chest, the
// message, the bar with the key's name, the form in close-up, the door of the court, the travel video
// with the guard, the court's picture, the court, the annex and the tower.
constexpr int kWalkFramesEvery = 10;
const std::vector<int> kWalkGoldenFrames = {11,  21,  91,  141, 181, 221, 291, 351, 381,
                                            431, 481, 541, 601, 721, 901, 961, 1441};

class WalkTest : public walk_testing::WalkFixture {
protected:
    testing_files::ChildResult Play() {
        return walk_testing::PlayWalk(Folders(), "walk.txt", kWalkFramesEvery);
    }
};

TEST_F(WalkTest, TheWalkGoesThroughTheWorldAndOutByItsWayOut) {
    const testing_files::ChildResult result = Play();
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    // The views, in the order the walk enters them: a door, a link into the second scene file, links on
    // into the gallery and the garden, the path sent on to the greenhouse, its door back to the garden, a
    // link back to the annex and one back to the tower.
    EXPECT_EQ(
        Starting(log, "------- Warp"),
        (std::vector<std::string>{
            "------- Warp tv0001.hnm ------- chapter 1 --", "------- Warp tv0002.hnm ------- chapter 1 --",
            "------- Warp an0004.hnm ------- chapter 1 --", "------- Warp tv0091.hnm ------- chapter 1 --",
            "------- Warp tv0092.hnm ------- chapter 1 --", "------- Warp tv0093.hnm ------- chapter 1 --",
            "------- Warp tv0092.hnm ------- chapter 1 --", "------- Warp an0004.hnm ------- chapter 1 --",
            "------- Warp tv0003.hnm ------- chapter 1 --"}));
    // The script: the chest clicked in the hall, the court entered with it open, the way out.
    EXPECT_EQ(Starting(log, "Condition verifi"),
              (std::vector<std::string>{
                  "Condition verifiée:/con (VUE=1)",                                  // arrival in the hall
                  "Condition verifiée:/con (VUE=1)",                                  // the chest clicked
                  "Condition verifiée:/con (CLICZONE=COFFRE)&(COFFRE_OUVERT=0)",      //
                  "Condition verifiée:/con (VUE=1)",                                  // the door: departure
                  "Condition verifiée:/con (VUE=1)",                                  // and click passes
                  "Condition verifiée:/con (VUE=2)&(ARRIVEEVUE>0)&(COFFRE_OUVERT>0)", // arrival in the court
                  "Condition verifiée:/con (VUE=92)&(DEPARTVUE=96)",                  // the garden's path
                  "Condition verifiée:/con (VUE=93)&(ARRIVEEVUE>0)&(SERRE_VUE=0)",    // the greenhouse
                  "Condition verifiée:/con (VUE=93)&(DEPARTVUE=92)&(SERRE_VUE=2)",    // its door sticks
                  "Condition verifiée:/con (VUE=3)&(CLICZONE=SORTIE)"}));             // the way out
    EXPECT_EQ(Starting(log, "Interp: EXIT"), std::vector<std::string>{"Interp: EXIT demande (1)"});
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    // The message screen and the big-sprite view came and went.
    std::vector<std::string> loopTypes;
    for (const std::string& line : Starting(log, "TolDisplay_EnableRenderWarp800("))
        if (line.find("TolMain_SetLoopType(10)") != std::string::npos ||
            line.find("TolMain_SetLoopType(11)") != std::string::npos)
            loopTypes.push_back(line.substr(line.find("TolMain_SetLoopType")));
    EXPECT_EQ(loopTypes, (std::vector<std::string>{"TolMain_SetLoopType(10))", "TolMain_SetLoopType(11))"}));
    // The warnings: the intro chain ends where no third intro is; each world's hero has all eight stands.
    EXPECT_EQ(
        Starting(log, "<<< erreur"),
        (std::vector<std::string>{
            "<<< erreur : ### ERREUR lecture impossible fichier : d:\\datas_t2\\apc\\intro02.apc >>>"}));

    // The variable dump of the end hook.
    const auto dump = std::find(log.begin(), log.end(), "---- Variables ----<OnTerminate()>");
    ASSERT_NE(dump, log.end());
    const auto flags = std::find(dump, log.end(), "---- Flags ----");
    EXPECT_EQ(std::vector<std::string>(dump + 1, flags),
              (std::vector<std::string>{
                  "VUE=3", "CHAPTER=1", "MONDE=2", "SUJET=-2", "LIMITEANGLEWARPX=-1", "LIMITEANGLEWARPY=70",
                  "ANGLEWARPX=89", "ANGLEWARPY=2", "RANDOM=83", "TIME1=27", "TIME2=27", "EXIT=1", "NEARW77=6",
                  "ENABLEZONECLICNWNAMEZ=2", "COFFRE_OUVERT=1", "VISITES=1", "SERRE_VUE=3"}));
    // The bag: the two objects of the chest, of the first world (the world is now the second).
    const auto objects = std::find(flags, log.end(), "---- Objets ----");
    ASSERT_NE(objects, log.end());
    EXPECT_EQ(std::vector<std::string>(objects + 1, std::min(objects + 4, log.end())),
              (std::vector<std::string>{"nbobjtotal=2", "CLE (monde 1, spr 1)",
                                        "FORMULAIRE_VIDE (monde 1, spr 4)"}));

    // The settings of a first start, written at the end: 35 bytes of the defaults.
    const std::string settings = testing_files::ReadFile(work_ / kTolConfigFile);
    ASSERT_EQ(settings.size(), walk_testing::kDefaultSettings.size());
    EXPECT_EQ(std::memcmp(settings.data(), walk_testing::kDefaultSettings.data(), settings.size()), 0);

    // The music the script started was copied from the disc to the hard disk.
    EXPECT_EQ(testing_files::ReadFile(work_ / "music/muzik01.apc"),
              testing_files::ReadFile(World() / "disc1/datas_t2/apc/music/muzik01.apc"));

    // Something was heard: the intros' sounds, the music, the river and the script's sound.
    const std::vector<std::int16_t> sound =
        walk_testing::WavSamples(testing_files::ReadFile(folder_.Path() / "sound.wav"));
    ASSERT_GT(sound.size(), 22050u * 2 * 5) << "at least five seconds of stereo";
    std::int64_t level = 0;
    for (std::int16_t sample : sound)
        level += std::abs(static_cast<int>(sample));
    EXPECT_GT(level / static_cast<std::int64_t>(sound.size()), 1000);

    // The frames, against their golden pictures.
    for (int frame : kWalkGoldenFrames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(testing_golden::ReadPng((frames_ / name).string(), picture)) << name;
        const std::string difference =
            testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR) + "/walk-" + name);
        EXPECT_EQ(difference, "");
    }
}

} // namespace
