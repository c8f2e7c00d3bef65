// The walk over every click zone of the views the sample world's descriptions make
// (tools/world1/data/walk-every-zone.txt), from a new game in the hall: the chest, the stair down to the
// reading room and its way out, the passage to the canoe's view and its way back, the doors to the tower
// and back, the door to the court, the court's balcony, the key and the guard there (whom no script
// answers: their clicks take no zone) and its door back, the annex's passages to the tower,
// to the gallery and back, the garden's well and path into the greenhouse, the greenhouse's door, the way
// back to the annex, and the stage's lectern and doors. Checked: stderr is empty, every click takes its zone
// (the script's departure pass runs once a click), and the views are entered in the walk's order.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Starting;

// Nothing is looked at in the frames: the first alone is written.
constexpr int kEveryZoneFramesEvery = 100000;
// The zones the walk clicks, each taken once a click, some twice (the greenhouse's door sticks at the
// first): the chest, the stair, the way out and the stair back of the reading room, the passage to the
// canoe's view and its way back, the doors to the tower and back, the door to the court, the balcony and
// the door back, the door to the court again and the passage to the annex; the annex's passage to the
// tower, the tower's door to the hall, the hall's door to the court and its passage to the annex; the
// passages to the gallery and back and to the gallery again, its way into the garden; the well and the
// path, the greenhouse's door twice, the garden's way back; the passage to the stage, the lectern, the
// doors to the priest's room and back.
constexpr int kZoneClicks = 30;

class EveryZoneWalkTest : public walk_testing::WalkFixture {};

TEST_F(EveryZoneWalkTest, EveryZoneIsClickedAndTheGameSaysNothing) {
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-every-zone.txt", kEveryZoneFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());
    // Each click found its zone under the cross: the departure pass runs once for each.
    EXPECT_EQ(std::count(log.begin(), log.end(), "# CtrlScenarOUT #"), kZoneClicks);
    std::vector<std::string> views;
    for (const std::string& line : Starting(log, "------- Warp "))
        views.push_back(line.substr(13, line.find(' ', 13) - 13));
    EXPECT_EQ(views, (std::vector<std::string>{
                         "tv0001.hnm", "ir0010.hnm", "tv0001.hnm", "yu0402.hnm", "tv0001.hnm",
                         "tv0003.hnm", "tv0001.hnm", "tv0002.hnm", "tv0001.hnm", "tv0002.hnm",
                         "an0004.hnm", "tv0003.hnm", "tv0001.hnm", "tv0002.hnm", "an0004.hnm",
                         "tv0091.hnm", "an0004.hnm", "tv0091.hnm", "tv0092.hnm", "tv0093.hnm",
                         "tv0092.hnm", "an0004.hnm", "tv0025.hnm", "tv0123.hnm", "tv0025.hnm"}));
    // The script zones' groups run: the balcony's (once the chest is open), the path's sent on, the
    // greenhouse's door that sticks, the lectern's first step.
    const std::vector<std::string> conditions = Starting(log, "Condition verifiée:/con (VUE=");
    for (const char* group :
         {"Condition verifiée:/con (VUE=1)", "Condition verifiée:/con (VUE=2)&(CLICZONE=BALCON)",
          "Condition verifiée:/con (VUE=92)&(DEPARTVUE=96)",
          "Condition verifiée:/con (VUE=93)&(DEPARTVUE=92)&(SERRE_VUE=2)",
          "Condition verifiée:/con (VUE=25)&(CLICZONE=PUPITRE)&(ETAPE_SCENE=0)"})
        EXPECT_NE(std::find(conditions.begin(), conditions.end(), group), conditions.end()) << group;
}

} // namespace
