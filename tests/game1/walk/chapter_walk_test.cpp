// The walk to the reading room (tools/world1/data/walk-chapter.txt): down from the hall into an IR view of
// id 10, where the chapter script gives the parchment, a ring and a shaman ball, plays its video and goes
// on after it with the fan. The parchment, the ring and the ball are taken from the bar and shown in
// close-up, and the ball, shown over the way out, carries the player on. Checked: the views entered, the
// video opened, the script's lines after it, the close-ups' banks loaded, the journey's script pass, the
// variable dump and the bag, and the close-ups against their golden pictures (VELKGEN_UPDATE_GOLDEN=1
// rewrites them).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kChapterFramesEvery = 10;

class ChapterWalkTest : public walk_testing::WalkFixture {};

TEST_F(ChapterWalkTest, TheReadingRoomsVideoTheParchmentTheRingTheBallAndTheFan) {
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-chapter.txt", kChapterFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(Starting(log, "------- Warp"),
              (std::vector<std::string>{"------- Warp tv0001.hnm ------- chapter 1 --",
                                        "------- Warp ir0010.hnm ------- chapter 1 --"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    // Arriving from the hall: the objects, then the video with its sound, and the lines after it. A file
    // opened is logged with the number it got, which is not the walk's.
    const auto in = [&](const std::string& line) { return std::find(log.begin(), log.end(), line); };
    const auto opened = [&](const std::string& file) {
        return std::find_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind("TOL OPEN R (" + file + ")", 0) == 0;
        });
    };
    const auto video = opened("d:\\datas_t2\\hnm\\cine010.hnm");
    ASSERT_NE(video, log.end()) << "the chapter's video";
    EXPECT_LT(in("interp: SET (SACADOS=BOULE_SHAMAN_IR)"), video);
    EXPECT_LT(opened("d:\\datas_t2\\apc\\cine010.apc"), video);
    EXPECT_GT(in("interp: SET (CINE_VUE=1)"), video) << "the chapter goes on after the video";
    EXPECT_GT(in("interp: SET (SACADOS=EVENTAIL)"), video);

    // The close-ups, in the walk's order: the parchment's own bank, the ring's and the ball's; the ball
    // pointed at the way out starts the journey and the view's script pass, which counts it; the fan's.
    std::vector<std::string> closeUps;
    for (const std::string& line : log) {
        for (const char* bank : {"parchem.spr", "anneau.spr", "boule.spr", "form.spr"})
            if (line.rfind(std::string("TOL OPEN R (spr\\") + bank + ")", 0) == 0)
                closeUps.push_back(line.substr(0, line.find(')') + 1));
        if (line.rfind("interp: SET(SpaceTravel", 0) == 0)
            closeUps.push_back(line);
    }
    EXPECT_EQ(closeUps,
              (std::vector<std::string>{"TOL OPEN R (spr\\parchem.spr)", "TOL OPEN R (spr\\anneau.spr)",
                                        "TOL OPEN R (spr\\boule.spr)", "interp: SET(SpaceTravel=0)",
                                        "interp: SET(SpaceTravel=1)", "TOL OPEN R (spr\\form.spr)"}));
    EXPECT_NE(in("Condition verifiée:/con (VUE=10)&(SpaceTravel=1)"), log.end());

    // The fan, closed, is back in hand.
    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    EXPECT_EQ(variables,
              (std::vector<std::string>{"VUE=10", "LASTVUE=1", "CHAPTER=1", "MONDE=1", "OBJETENMAIN=8",
                                        "SUJET=-2", "LIMITEANGLEWARPX=-1", "LIMITEANGLEWARPY=70", "NEARW77=6",
                                        "SOLUCE_LABY=3", "CINE_VUE=1", "VOYAGES=1"}));
    const auto flags = in("---- Flags ----");
    ASSERT_NE(flags, log.end());
    EXPECT_EQ(*(flags + 1), "flag30=1");
    const auto objects = in("---- Objets ----");
    ASSERT_NE(objects, log.end());
    EXPECT_EQ(std::vector<std::string>(objects + 1, std::min(objects + 6, log.end())),
              (std::vector<std::string>{"nbobjtotal=4", "*PARCHEMIN (monde 1, spr 12)",
                                        "*ANNEAU_GRAVE (monde 1, spr 9)",
                                        "*BOULE_SHAMAN_IR (monde 1, spr 10)", "*EVENTAIL (monde 1, spr 8)"}));

    for (const auto& [frame, what] : {std::pair<int, const char*>{321, "the parchment over its cells"},
                                      {411, "the ring"},
                                      {521, "the ball turning over the way out"},
                                      {641, "the fan with the solution's symbols"}}) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(testing_golden::ReadPng((frames_ / name).string(), picture)) << name;
        EXPECT_EQ(testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR) +
                                                                 "/chapter-walk-" + name),
                  "")
            << what;
    }
}

} // namespace
