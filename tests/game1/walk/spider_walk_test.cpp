// The walks into the spider web (Toile.wam) from the tower's floor. walk-spider.txt plays the first stage:
// in by the entrance 199, cell by cell to the centre for the caterpillar while the small spider walks the
// web, and out by the entrance 200, which ends the stage. walk-spider-caught.txt clicks towards the cell the
// spider walks to: the move is refused, the spider comes on and threatens, and the catch plays its video
// and puts the player back at the entrance 200. Checked: the views entered in order, the script lines of
// the pickup, the flight and the catch, the variable dumps and bags, the caterpillar in hand in a frame at
// the centre and the spider drawn over the panorama as it comes.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
