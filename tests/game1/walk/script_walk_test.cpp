// The chapter script's commands on the stage (tools/world1/data/walk-script.txt), from a save in view 25
// of Tolvaren.wam whose timer passes run. Checked: Mara's subject grid after ENABLESUJ, DISABLESUJ and
// KILLSUJ, and none after CLEARSUJ; the frames the animation commands set, seen by the script's timer
// passes; the actor and the horse hidden and shown, and handed over to their second animations; the rat
// demon's special event (its squeak, its end at frame 60 and the rewind) and the dog demon's, which ends
// at once in another view and puts the key in hand in the next; the priest's event in view 123; the camera
// pitched by the script; the field of view narrowing on the way to view 123 after ZoomStart and the view
// rolling on the way back after ZoomPsychoStart; a sound of the second disc between two disc changes; the
// long message on two lines; the second chapter's init section, which ends the game.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using walk_testing::FrameName;
using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kScriptFramesEvery = 6;

using walk_testing::Rgb;

// The door's brown (a door zone of the sample world's faces) on the screen: its bounding box.
struct Box {
    int pixels = 0;
    int left = 640, top = 480, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};
bool DoorBrown(const std::uint8_t* c) {
    return c[0] > 50 && c[0] < 95 && c[1] > 25 && c[1] < 55 && c[2] < 35;
}

// Close to a figure's colour (tools/world1/data/world.txt: the stage's figures).
bool Near(const std::uint8_t* c, Rgb colour) {
    return std::abs(c[0] - colour[0]) < 24 && std::abs(c[1] - colour[1]) < 24 &&
           std::abs(c[2] - colour[2]) < 24;
}
constexpr Rgb kActor = {250, 120, 200}, kActorSecond = {40, 80, 240};
constexpr Rgb kHorse = {230, 210, 40}, kHorseSecond = {40, 210, 210};

// What a frame shows of the stage's figures and of the door.
struct Seen {
    int frame = 0;
    int actor = 0, actorSecond = 0, horse = 0, horseSecond = 0;
    Box door;
};

// The figures' pixels and the door's box on frame n, in one pass over its pixels.
Seen Look(int n, const testing_golden::RgbPicture& p) {
    Seen seen;
    seen.frame = n;
    const std::uint8_t* c = p.rgb.data();
    for (int y = 0; y < static_cast<int>(p.height); ++y)
        for (int x = 0; x < static_cast<int>(p.width); ++x, c += 3) {
            seen.actor += Near(c, kActor);
            seen.actorSecond += Near(c, kActorSecond);
            seen.horse += Near(c, kHorse);
            seen.horseSecond += Near(c, kHorseSecond);
            if (DoorBrown(c)) {
                Box& box = seen.door;
                ++box.pixels;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    return seen;
}

// The actor and the horse along the frames: both shown, then both gone for five frames or more (hidden),
// both shown again, and only after that their second animations, each in place of its first; "" when so.
std::string HiddenShownAndHandedOver(const std::vector<Seen>& frames) {
    const auto firstOf = [&](int Seen::*colour) {
        return std::find_if(frames.begin(), frames.end(), [&](const Seen& s) { return s.*colour > 100; });
    };
    const auto actorSecond = firstOf(&Seen::actorSecond), horseSecond = firstOf(&Seen::horseSecond);
    if (actorSecond == frames.end() || horseSecond == frames.end())
        return "a second animation never shows";
    const auto handedOver = std::min(actorSecond, horseSecond);
    const auto both = [](const Seen& s) { return s.actor > 100 && s.horse > 100; };
    const auto hidden =
        std::find_if(frames.begin(), handedOver, [](const Seen& s) { return s.actor == 0 && s.horse == 0; });
    if (hidden == handedOver || hidden == frames.begin() || !both(*(hidden - 1)))
        return "never hidden, or not shown before";
    const auto shown = std::find_if(hidden, handedOver, both);
    if (shown == handedOver)
        return "never shown again before the second animations, hidden at " + std::to_string(hidden->frame);
    if (shown - hidden < 5)
        return "hidden for less than five frames, at " + std::to_string(hidden->frame);
    if (actorSecond->actor != 0 || horseSecond->horse != 0)
        return "a first animation still shows beside its second";
    return "";
}

class ScriptWalkTest : public walk_testing::WalkFixture {};

// The frames of the walk (one in kScriptFramesEvery), by their number.
constexpr int kGridOfFour = 259;  // Mara's grid after ENABLESUJ: four icons
constexpr int kGridOfThree = 445; // after DISABLESUJ and KILLSUJ: three, the second faded
constexpr int kNoGrid = 613;      // after CLEARSUJ: a click on her opens no grid
constexpr int kMessage = 1759;    // the long message, on two lines
// Windows of frames looked at: the figures from before they are hidden to their second animations; the
// way to view 123 and the way back.
constexpr int kFiguresFrom = 931, kFiguresTo = 1393;
constexpr int kToPriestFrom = 1393, kToPriestTo = 1513;
constexpr int kBackFrom = 1513, kBackTo = 1633;

TEST_F(ScriptWalkTest, TheStagesCommandsSubjectsAnimationsSpecialEventsCameraAndDiscs) {
    walk_testing::WriteSave(work_, {"Tolvaren.wam", 25, {{"TESTTIME1", 1}}, {"CLE"}});
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-script.txt", kScriptFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());
    EXPECT_EQ(Starting(log, "------- Warp"),
              (std::vector<std::string>{"------- Warp tv0025.hnm ------- chapter 1 --",
                                        "------- Warp tv0123.hnm ------- chapter 1 --",
                                        "------- Warp tv0025.hnm ------- chapter 1 --"}));
    const auto in = [&](const std::string& line) { return std::find(log.begin(), log.end(), line); };

    // What the script's passes saw: the frames set (VU_FRAMES), the actor frozen at his frame 15 until the
    // next click (VU_FIGE), the horse running over all its frames once pushed past its end (VU_CHEVAL), the
    // rat demon rewound to its first frame when its event ended (DEMON_VU), the camera pitched (VU_PITCH),
    // the key in hand on arrival in view 123 (CLE_EN_MAIN), the priest's event ended (CHAC_VU); the second
    // chapter's init section (SCENE_VUE).
    // The horse's frame (FRAMECHEVAL) is left out.
    std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    std::erase_if(variables, [](const std::string& v) { return v.rfind("FRAMECHEVAL=", 0) == 0; });
    EXPECT_EQ(variables, (std::vector<std::string>{"VUE=25",
                                                   "LASTVUE=123",
                                                   "CHAPTER=2",
                                                   "MONDE=1",
                                                   "SUJET=-2",
                                                   "NUMFRAMEOBJET=30",
                                                   "LIMITEANGLEWARPX=-1",
                                                   "LIMITEANGLEWARPY=70",
                                                   "TESTTIME1=1",
                                                   "SPECIALEVENTDONE=7",
                                                   "EXIT=1",
                                                   "NEARW77=6",
                                                   "ETAPE_SCENE=12",
                                                   "SCENE_VUE=2",
                                                   "VU_FRAMES=1",
                                                   "VU_FIGE=1",
                                                   "VU_CHEVAL=1",
                                                   "VU_PITCH=1",
                                                   "DEMON_VU=1",
                                                   "CLE_EN_MAIN=1",
                                                   "CHAC_VU=1"}));
    EXPECT_NE(in("Condition verifiée:/con (ETAPE_SCENE=12)"), log.end()) << "the second chapter's init";

    // The rat demon squeaks at its frame 51, before its event ends; the dog demon's ends at once.
    const auto squeak = in("interp: SET(NewSound=203)");
    EXPECT_NE(squeak, log.end()) << "no squeak";
    EXPECT_LT(in("interp: SET (TestSpecialEvent=1)"), squeak);
    EXPECT_LT(squeak, in("interp: SET(SpecialEventDone=1)"));
    const auto dog = in("interp: SET (TestSpecialEvent=2)");
    ASSERT_NE(dog, log.end());
    EXPECT_EQ(*(dog + 1), "interp: SET (AngleWarpYNow=10)");
    EXPECT_EQ(std::count(log.begin(), log.end(), "interp: SET(SpecialEventDone=1)"), 2);
    EXPECT_NE(in("interp: SET(SpecialEventDone=7)"), log.end());

    // The music from one of the two marks the script names.
    const auto music = in("interp: SET (STARTMUSIK=1-1,1-2)");
    ASSERT_NE(music, log.end());
    const auto chosen = std::find_if(music, log.end(), [](const std::string& line) {
        return line.rfind("Interp_SelectMusic() : mus 1, marque ", 0) == 0;
    });
    ASSERT_NE(chosen, log.end());
    EXPECT_TRUE(*chosen == "Interp_SelectMusic() : mus 1, marque 1, loop 0" ||
                *chosen == "Interp_SelectMusic() : mus 1, marque 2, loop 0")
        << *chosen;

    // The second disc's sound, opened from the second drive between the two disc changes.
    const auto second = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("TOL OPEN R (e:\\datas_t2\\apc\\sound003.apc) = ", 0) == 0;
    });
    EXPECT_NE(second, log.end()) << "the second disc's sound never opened";
    EXPECT_LT(in("interp: SET (CHANGECD=3)"), second);
    EXPECT_GT(in("interp: SET (CHANGECD=2)"), second);

    testing_golden::RgbPicture picture;
    const auto look = [&](int from, int to) {
        std::vector<Seen> frames;
        for (int n = from; n <= to; n += kScriptFramesEvery) {
            EXPECT_TRUE(testing_golden::ReadPng((frames_ / FrameName(n)).string(), picture)) << FrameName(n);
            frames.push_back(Look(n, picture));
        }
        return frames;
    };

    // The actor and the horse hidden (both gone for a while), shown again, then their second animations.
    EXPECT_EQ(HiddenShownAndHandedOver(look(kFiguresFrom, kFiguresTo)), "");

    // On the way to view 123 the field of view narrows: the door grows wider frame by frame, to more than
    // twice its width, and the view then changes at once.
    {
        const std::vector<Seen> frames = look(kToPriestFrom, kToPriestTo);
        std::size_t best = 0, run = 0, bestEnd = 0;
        for (std::size_t i = 1; i < frames.size(); ++i) {
            run = frames[i].door.Width() > frames[i - 1].door.Width() ? run + 1 : 0;
            if (run > best)
                best = run, bestEnd = i;
        }
        EXPECT_GE(best, 5u) << "the door never grows over six frames in a row";
        const Seen& first = frames[bestEnd - best];
        const Seen& last = frames[bestEnd];
        EXPECT_GT(last.door.Width(), 2 * first.door.Width()) << first.frame << " to " << last.frame;
    }

    // On the way back the view rolls as it zooms in: the tall door is seen lying, wider than it is tall.
    {
        const std::vector<Seen> frames = look(kBackFrom, kBackTo);
        const auto lying = std::find_if(frames.begin(), frames.end(), [](const Seen& s) {
            return s.door.pixels > 20000 && s.door.Width() * 10 > s.door.Height() * 12;
        });
        EXPECT_NE(lying, frames.end()) << "the door never seen lying";
        const Seen& before = frames.front();
        EXPECT_GT(before.door.Height(), before.door.Width()) << "standing at first, " << before.frame;
    }

    ExpectGolden({{kGridOfFour, "Mara's grid: her greeting, the river, the blackbird and the song"},
                  {kGridOfThree, "her greeting, the river faded, the song"},
                  {kNoGrid, "no grid once her subjects are cleared"},
                  {kMessage, "the curtain's message, on two lines"}},
                 kScriptFramesEvery, "script-");
}

// Mara asked on the stage about each subject the lectern gave her: the chapter answers each with her
// message.
TEST_F(ScriptWalkTest, MarasSubjectsOnTheStageAreAnswered) {
    walk_testing::WriteSave(work_, {"Tolvaren.wam", 25, {}, {"CLE"}});
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-stage-subject.txt", kScriptFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));
    // Each subject chosen, in her group, then the message screen.
    std::vector<std::string> answers;
    for (auto line = log.begin(); line != log.end(); ++line) {
        if (line->rfind("Condition verifiée:/con (SUJET=", 0) == 0 && line != log.begin() &&
            *std::prev(line) == "Condition verifiée:/con (VUE=25)&(CLICPERSO=MARA)")
            answers.push_back(line->substr(line->find("(SUJET=")));
        else if (line->find("TolMain_SetLoopType(10)") != std::string::npos && !answers.empty())
            answers.back() += " shown";
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"(SUJET=BONJOUR) shown", "(SUJET=FLEUVE) shown",
                                                 "(SUJET=MERLE) shown", "(SUJET=CHANT) shown"}));
}

// tools/world1/data/walk-script-way.txt: the stage is reached in play, by the passage on the annex's left
// wall.
class ScriptWayWalkTest : public walk_testing::WalkFixture {};

TEST_F(ScriptWayWalkTest, TheStageIsReachedFromTheAnnex) {
    walk_testing::WriteSave(work_, {"Annexe.wam", 4, {}, {}});
    const testing_files::ChildResult result = walk_testing::PlayWalk(Folders(), "walk-script-way.txt", 60);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "------- Warp"),
              (std::vector<std::string>{"------- Warp an0004.hnm ------- chapter 1 --",
                                        "------- Warp tv0025.hnm ------- chapter 1 --"}));
}

} // namespace
