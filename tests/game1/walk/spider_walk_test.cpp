// The walks into the spider web (Toile.wam) from the tower's floor. walk-spider.txt plays the first stage:
// in by the entrance 199, cell by cell to the centre for the caterpillar while the small spider walks the
// web, and out by the entrance 200, which ends the stage. walk-spider-caught.txt clicks towards the cell the
// spider walks to: the move is refused, the spider comes on and threatens, and the catch plays its video
// and puts the player back at the entrance 200. Checked: the views entered in order, the script lines of
// the pickup, the flight and the catch, the variable dumps and bags, the caterpillar in hand in a frame at
// the centre and the spider drawn over the panorama as it comes.
//
// The later stages start from a save at the web's approach that the test writes: walk-spider-stage2.txt
// fetches the grasshopper past the small spider and the second one that comes once the first reaches
// ring 1 with the player; walk-spider-stage3.txt lays the feather, which draws the large spider away once,
// takes the sword, strikes the spider with it twice (a blow towards its cell, then a click on it) and
// takes the skull from the centre; walk-spider-stage4.txt replays the grasshopper's stage by the other
// entrance. Each way was planned on the spiders' rules: a spider that moved otherwise would bar a move or
// catch the player, and the views entered would differ.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"
#include "tools/araig/araig_web.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Starting;

// The centre, a frame after the caterpillar is taken.
constexpr int kStageFramesEvery = 1650;
constexpr int kCentreFrame = 1651;
// The catch: the spider on its cell ahead, then come to the player and threatening.
constexpr int kCaughtFramesEvery = 120;
constexpr int kSpiderAheadFrame = 721;
constexpr int kSpiderThreatFrame = 841;

std::string WarpLine(const char* panorama) {
    return std::string("------- Warp ") + panorama + " ------- chapter 1 --";
}

// The warp lines up to the tower and the approach of the web with its entrance 199.
std::vector<std::string> WarpsToTheFirstCell() {
    return {WarpLine("tv0001.hnm"), WarpLine("tv0003.hnm"), WarpLine("yu0198.hnm"), WarpLine("yu0198.hnm"),
            WarpLine("yu0201.hnm")};
}

// The script's lines (the puzzle's own and the chapter's) from the first line that starts with the prefix.
std::vector<std::string> ScriptLinesFrom(const std::vector<std::string>& log, const std::string& prefix) {
    const auto at = std::find_if(log.begin(), log.end(),
                                 [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    std::vector<std::string> lines;
    for (auto line = at; line != log.end(); ++line)
        if (line->rfind("interp: SET", 0) == 0 || line->rfind("------- Warp", 0) == 0)
            lines.push_back(*line);
    return lines;
}

// The bag's objects in the dump the end hook writes.
std::vector<std::string> Bag(const std::vector<std::string>& log) {
    const auto objects = std::find(log.begin(), log.end(), "---- Objets ----");
    std::vector<std::string> bag;
    for (auto line = objects; line != log.end() && *line != "---- Var Glob ----"; ++line)
        if (line->rfind("*", 0) == 0)
            bag.push_back(*line);
    return bag;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

testing_golden::RgbPicture Frame(const walk_testing::WalkFolders& folders, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", number);
    testing_golden::RgbPicture picture;
    EXPECT_TRUE(testing_golden::ReadPng((folders.frames / name).string(), picture)) << name;
    return picture;
}

class SpiderWalkTest : public walk_testing::WalkFixture {};

TEST_F(SpiderWalkTest, TheCaterpillarIsFetchedFromTheCentreAndTheFirstStageEndsAtAnEntrance) {
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-spider.txt", kStageFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    // 213 230 213 214 231 248 249, the centre, 252 235 218 201 216 215, then the entrance 200: once as the
    // flight leaves it (nothing loaded) and once as the script carries the player into it.
    std::vector<std::string> warps = WarpsToTheFirstCell();
    warps.insert(warps.end(), 6, WarpLine("yu0201.hnm"));
    warps.push_back(WarpLine("yu0265.hnm"));
    warps.insert(warps.end(), 6, WarpLine("yu0201.hnm"));
    warps.insert(warps.end(), 2, WarpLine("yu0198.hnm"));
    EXPECT_EQ(Starting(log, "------- Warp"), warps);

    // From the centre on: the pickup and its sound, the flight, the chapter script's move into the
    // entrance, and the stage's end.
    std::vector<std::string> events;
    for (const std::string& line : ScriptLinesFrom(log, WarpLine("yu0265.hnm")))
        if (line != WarpLine("yu0201.hnm"))
            events.push_back(line);
    EXPECT_EQ(events, (std::vector<std::string>{WarpLine("yu0265.hnm"), "interp: SET(sacados=CHENILLE)",
                                                "interp: SET(NewSound=104)", "interp: SET(FuiteToileAraig=1)",
                                                "interp: SET(NextWarpInvalide=1)", WarpLine("yu0198.hnm"),
                                                "interp: SET (FuiteToileAraig=0)", "interp: SET (VUE=200)",
                                                WarpLine("yu0198.hnm"), "interp: SET(finaraign1=1)"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    for (const char* expected : {"VUE=200", "FINARAIGN1=1"})
        EXPECT_TRUE(Has(variables, expected)) << expected;
    for (const std::string& v : variables)
        EXPECT_NE(v.rfind("FUITETOILEARAIG=", 0), 0u) << "the flight is forgotten: " << v;
    EXPECT_EQ(Bag(log), (std::vector<std::string>{"*CHENILLE (monde 1, spr 9)"}));
    EXPECT_TRUE(Has(log, "num_puz_araig=2"));

    // At the centre the caterpillar's picture stands for the cross: the object is in hand.
    const testing_golden::RgbPicture centre = Frame(Folders(), kCentreFrame);
    ASSERT_GT(centre.width, 0u);
    const std::size_t at = ((centre.height / 2 + 5) * std::size_t{centre.width} + centre.width / 2 + 5) * 3;
    const int r = centre.rgb[at];
    const int g = centre.rgb[at + 1];
    const int b = centre.rgb[at + 2];
    EXPECT_TRUE(g > r + 50 && g > b + 30) << "centre pixel " << r << "," << g << "," << b;
}

TEST_F(SpiderWalkTest, AMoveTowardsTheSpiderIsRefusedAndTheSpiderCatchesThePlayer) {
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-spider-caught.txt", kCaughtFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    // 213 and 230; the click towards 247 moves nothing; the catch puts the player at the entrance 200.
    std::vector<std::string> warps = WarpsToTheFirstCell();
    warps.push_back(WarpLine("yu0201.hnm"));
    warps.push_back(WarpLine("yu0198.hnm"));
    EXPECT_EQ(Starting(log, "------- Warp"), warps);
    const std::vector<std::string> caught = ScriptLinesFrom(log, WarpLine("yu0201.hnm"));
    EXPECT_EQ(caught, (std::vector<std::string>{WarpLine("yu0201.hnm"), WarpLine("yu0201.hnm"),
                                                "interp: SET(sacados=NOT_CHENILLE)", "interp: SET(cinema=46)",
                                                WarpLine("yu0198.hnm")}));
    // The catch's video is opened (the file's number depends on what the program inherits).
    const std::vector<std::string> video = Starting(log, "TOL OPEN R (d:\\datas_t2\\hnm\\cine046.hnm) = ");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].find("FFFFFFFF"), std::string::npos) << video[0];
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    EXPECT_TRUE(Has(variables, "VUE=200"));
    for (const std::string& v : variables)
        EXPECT_NE(v.rfind("FINARAIGN1=", 0), 0u) << "the stage goes on: " << v;
    EXPECT_EQ(Bag(log), std::vector<std::string>{});
    EXPECT_TRUE(Has(log, "num_puz_araig=1"));

    // The same view, the camera still: the spider has come from its cell ahead to the player, and the
    // lower middle of the picture changed where it stands.
    const testing_golden::RgbPicture ahead = Frame(Folders(), kSpiderAheadFrame);
    const testing_golden::RgbPicture threat = Frame(Folders(), kSpiderThreatFrame);
    ASSERT_EQ(ahead.width, threat.width);
    ASSERT_EQ(ahead.height, threat.height);
    ASSERT_GT(ahead.width, 0u);
    int changed = 0;
    for (std::size_t y = ahead.height * 3 / 4; y < ahead.height; ++y)
        for (std::size_t x = ahead.width * 3 / 8; x < ahead.width * 5 / 8; ++x) {
            const std::size_t p = (y * ahead.width + x) * 3;
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference += std::abs(ahead.rgb[p + c] - threat.rgb[p + c]);
            if (difference > 60)
                ++changed;
        }
    EXPECT_GT(changed, 500) << "the spider in front of the player";
}

// The views a stage's walk enters from the approach, in order; the last, an entrance, is entered twice (as
// the flight leaves for it, and as the script carries the player into it).
const std::vector<int> kSecondStageWay = {199, 213, 230, 213, 214, 215, 216, 201, 202, 203, 204,
                                          205, 206, 207, 208, 209, 210, 211, 212, 213, 230, 213,
                                          214, 215, 216, 217, 234, 251, 234, 233, 232, 215, 200};
const std::vector<int> kThirdStageWay = {199, 213, 214, 213, 230, 247, 264, 265, 264, 247, 230, 213, 199};
const std::vector<int> kFourthStageWay = {200, 215, 214, 213, 230, 213, 214, 215, 216, 201, 202, 203,
                                          204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 230, 213,
                                          214, 215, 216, 217, 234, 251, 234, 233, 232, 215, 200};

// The panorama a view of the web shows: the approach and its entrances share one, as do the cells.
const char* PanoramaOf(int view) {
    if (view <= 200)
        return "yu0198.hnm";
    return view < araig_tool::kWebCentre ? "yu0201.hnm" : "yu0265.hnm";
}

std::vector<std::string> WarpsFromTheApproach(const std::vector<int>& way) {
    std::vector<std::string> warps = {WarpLine("yu0198.hnm")};
    for (int view : way)
        warps.push_back(WarpLine(PanoramaOf(view)));
    warps.push_back(WarpLine(PanoramaOf(way.back())));
    return warps;
}

// The script's commands from the first one given on, without the warp lines.
std::vector<std::string> CommandsFrom(const std::vector<std::string>& log, const std::string& first) {
    std::vector<std::string> commands;
    for (const std::string& line : ScriptLinesFrom(log, first))
        if (line.rfind("------- Warp", 0) != 0)
            commands.push_back(line);
    return commands;
}

// The lines of the end dump's flags.
std::vector<std::string> Flags(const std::vector<std::string>& log) {
    const auto dump = std::find(log.begin(), log.end(), "---- Variables ----<OnTerminate()>");
    const auto flags = std::find(dump, log.end(), "---- Flags ----");
    if (flags == log.end())
        return {};
    return std::vector<std::string>(flags + 1, std::find(flags, log.end(), "---- Objets ----"));
}

class SpiderStagesWalkTest : public walk_testing::WalkFixture {
protected:
    // Plays a stage's walk from a save at the approach, facing the entrance the walk takes first, with the
    // stages before won and the variables and bag given; the log.
    std::vector<std::string> PlayStage(const char* walk, int framesEvery, int entrance, int won,
                                       std::map<std::string, int> variables, std::vector<std::string> bag) {
        for (int stage = 1; stage <= won; ++stage)
            variables["finaraign" + std::to_string(stage)] = 1;
        const Velkgen::Vec3 from = araig_tool::WebViewPosition(araig_tool::kWebApproach);
        const Velkgen::Vec3 to = araig_tool::WebViewPosition(entrance);
        walk_testing::WriteSave(work_, {"Toile.wam", araig_tool::kWebApproach, variables, bag,
                                        std::atan2(to.y - from.y, to.x - from.x)});
        const testing_files::ChildResult result = walk_testing::PlayWalk(Folders(), walk, framesEvery);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        walk_testing::ExpectQuietWalk(result, work_);
        const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));
        EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
        EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());
        return log;
    }
};

// A suite a walk, so that the walks run side by side.
class SpiderStage2WalkTest : public SpiderStagesWalkTest {};
class SpiderStage3WalkTest : public SpiderStagesWalkTest {};
class SpiderStage4WalkTest : public SpiderStagesWalkTest {};

TEST_F(SpiderStage2WalkTest, TheGrasshopperIsFetchedPastTwoSpidersAndTheSecondStageEnds) {
    constexpr int kFramesEvery = 60;
    const std::vector<std::string> log =
        PlayStage("walk-spider-stage2.txt", kFramesEvery, 199, 1, {}, {"CHENILLE"});
    EXPECT_EQ(Starting(log, "------- Warp"), WarpsFromTheApproach(kSecondStageWay));
    // From the grasshopper's cell on: its pickup and sound, the flight, the script's move into the entrance,
    // the stage's end, and the rule of leaving of the third stage, now the stage.
    EXPECT_EQ(CommandsFrom(log, "interp: SET(sacados=SAUTERELLE)"),
              (std::vector<std::string>{"interp: SET(sacados=SAUTERELLE)", "interp: SET(NewSound=105)",
                                        "interp: SET(FuiteToileAraig=1)", "interp: SET(NextWarpInvalide=1)",
                                        "interp: SET (FuiteToileAraig=0)", "interp: SET (VUE=200)",
                                        "interp: SET(finaraign2=1)", "interp: SET(sacados=NOT_EPEE)"}));
    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    for (const char* expected : {"VUE=200", "FINARAIGN1=1", "FINARAIGN2=1"})
        EXPECT_TRUE(Has(variables, expected)) << expected;
    EXPECT_EQ(walk_testing::Bag(log), (std::vector<std::string>{"nbobjtotal=2", "*CHENILLE (monde 1, spr 9)",
                                                                "*SAUTERELLE (monde 1, spr 10)"}));
    EXPECT_TRUE(Has(log, "num_puz_araig=3"));
    ExpectGolden({{241, "the small spider leaving the centre, the grasshopper at 251 beyond"},
                  {2641, "the second small spider come to 247, right ahead, the grasshopper beyond it"},
                  {3481, "the grasshopper in hand"}},
                 kFramesEvery, "spider-stage2-walk-");
}

TEST_F(SpiderStage3WalkTest, TheFeatherAndTheSwordHoldTheLargeSpiderWhileTheSkullIsTaken) {
    // Every third of a second, for the click on the spider.
    constexpr int kFramesEvery = 20;
    const std::vector<std::string> log =
        PlayStage("walk-spider-stage3.txt", kFramesEvery, 199, 2, {{"PLUME_DONNEE", 1}}, {"PLUME"});
    // The moves: the feather laid and the sword's blow took a click each and moved nothing.
    EXPECT_EQ(Starting(log, "------- Warp"), WarpsFromTheApproach(kThirdStageWay));
    // The stage's set-up, the feather laid, the sword taken, its blow and video, the skull, the flight, and
    // the stage's end as the player leaves with the skull.
    EXPECT_EQ(CommandsFrom(log, "interp: SET(flag92=1)"),
              (std::vector<std::string>{
                  "interp: SET(flag92=1)", "interp: SET(enablesuj=CHAUVE_SOURIS,DEESSE_ARAIGNEE)",
                  "interp: SET(enablesuj=PRETRESSE,DEESSE_ARAIGNEE)", "interp: SET(sacados=NOT_plume)",
                  "interp: SET(objetenmain=0)", "interp: SET(sacados=EPEE)", "interp: SET(cinema=48)",
                  "interp: SET(sacados=CRANE_ARAIG2)", "interp: SET(FuiteToileAraig=1)",
                  "interp: SET(NextWarpInvalide=1)", "interp: SET (FuiteToileAraig=0)",
                  "interp: SET (VUE=199)", "interp: SET(sacados=NOT_EPEE)", "interp: SET(finaraign3=1)"}));
    const std::vector<std::string> video = Starting(log, "TOL OPEN R (d:\\datas_t2\\hnm\\cine048.hnm) = ");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].find("FFFFFFFF"), std::string::npos) << video[0];
    EXPECT_EQ(Flags(log), std::vector<std::string>{"flag92=1"});
    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    for (const char* expected : {"VUE=199", "FINARAIGN3=1"})
        EXPECT_TRUE(Has(variables, expected)) << expected;
    EXPECT_EQ(walk_testing::Bag(log),
              (std::vector<std::string>{"nbobjtotal=1", "*CRANE_ARAIG2 (monde 1, spr 11)"}));
    EXPECT_TRUE(Has(log, "num_puz_araig=4"));
    ExpectGolden({{421, "the feather laid on 214, seen from 213"},
                  {1081, "the large spider struck by the sword's blow, on its back on 248"},
                  {1301, "the cross on the struck spider, in its red ring, the sword in hand; the feather "
                         "beyond"},
                  {1381, "the centre, the skull in hand"}},
                 kFramesEvery, "spider-stage3-walk-");
}

TEST_F(SpiderStage4WalkTest, TheReplayFetchesTheGrasshopperAgainAndKeepsItsStage) {
    constexpr int kFramesEvery = 60;
    const std::vector<std::string> log =
        PlayStage("walk-spider-stage4.txt", kFramesEvery, 200, 3, {{"PLUME_DONNEE", 1}}, {"CRANE_ARAIG2"});
    EXPECT_EQ(Starting(log, "------- Warp"), WarpsFromTheApproach(kFourthStageWay));
    // The grasshopper, the flight and the script's move into the entrance; the replay ends no stage.
    EXPECT_EQ(CommandsFrom(log, "interp: SET(sacados=SAUTERELLE)"),
              (std::vector<std::string>{"interp: SET(sacados=SAUTERELLE)", "interp: SET(NewSound=105)",
                                        "interp: SET(FuiteToileAraig=1)", "interp: SET(NextWarpInvalide=1)",
                                        "interp: SET (FuiteToileAraig=0)", "interp: SET (VUE=200)"}));
    EXPECT_EQ(walk_testing::Bag(log),
              (std::vector<std::string>{"nbobjtotal=2", "*CRANE_ARAIG2 (monde 1, spr 11)",
                                        "*SAUTERELLE (monde 1, spr 10)"}));
    EXPECT_TRUE(Has(log, "num_puz_araig=4"));
    ExpectGolden({{601, "the small spider come out to 247, right ahead, the grasshopper beyond it"},
                  {2881, "the second small spider come to 247, right ahead"},
                  {3721, "the grasshopper in hand"}},
                 kFramesEvery, "spider-stage4-walk-");
}

} // namespace
