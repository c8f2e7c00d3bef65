// The walks through the souls' labyrinth and the octopus's view (Abimes.wam), end to end. The souls and
// the strikes come at random moments, so the walks do not depend on the draws: walk-random.txt waits in
// LA 2 until a soul has shown up and faded, and shoots in turn at the places where the two living
// tentacles strike until the octopus is beaten; walk-random-lost.txt faces the octopus without shooting
// until its strikes have taken the player's one point of energy and one more. Checked: the views entered,
// the puzzles' commands in the log and their order, a soul in a captured frame of LA 2 against the empty
// corridor, the variable dump and the bag.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using walk_testing::FrameName;
using walk_testing::Lines;
using walk_testing::Repeated;
using walk_testing::Starting;

constexpr int kRandomFramesEvery = 30;
// LA 1, facing the way on just before the move to LA 2 (entered at about frame 433, where the same
// corridor lies ahead; a soul may show up there within a few frames, so LA 2 has no frame sure to be
// empty), and the last frame kept before the walk goes on to LA 3.
constexpr int kEmptyCorridorFrame = 421;
constexpr int kLastFrameInLa2 = 1441;

// The pixels of a soul (a pale blue figure) in the picture that the other picture does not have there.
int SoulPixelsNotIn(const testing_golden::RgbPicture& picture, const testing_golden::RgbPicture& other) {
    int count = 0;
    for (std::size_t i = 0; i + 2 < picture.rgb.size() && i + 2 < other.rgb.size(); i += 3) {
        const int r = picture.rgb[i], g = picture.rgb[i + 1], b = picture.rgb[i + 2];
        const bool pale = b >= 180 && g >= 150 && r >= 130 && b > r;
        const int difference =
            std::abs(r - other.rgb[i]) + std::abs(g - other.rgb[i + 1]) + std::abs(b - other.rgb[i + 2]);
        if (pale && difference > 90)
            ++count;
    }
    return count;
}

// The views of both walks: the tower's floor leads into LA 1, the ways on through both edge rows to the
// octopus.
std::vector<std::string> ExpectedWarps() {
    std::vector<std::string> warps = {"------- Warp tv0001.hnm ------- chapter 1 --",
                                      "------- Warp tv0003.hnm ------- chapter 1 --"};
    for (int id : {1, 2, 3, 4, 5, 31, 32, 33, 34, 35}) {
        char line[64];
        std::snprintf(line, sizeof line, "------- Warp la%04d.hnm ------- chapter 1 --", id);
        warps.push_back(line);
    }
    warps.push_back("------- Warp at0016.hnm ------- chapter 1 --");
    return warps;
}

// The position of the first line equal to the text, or the log's size.
std::size_t Find(const std::vector<std::string>& log, const std::string& text, std::size_t from = 0) {
    const auto at =
        std::find(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(), text);
    return static_cast<std::size_t>(at - log.begin());
}

class RandomWalkTest : public walk_testing::WalkFixture {
protected:
    // The frames are kept every kRandomFramesEvery, or only the first when the walk's pictures are not
    // looked at.
    std::vector<std::string> Play(const char* walk, int framesEvery = kRandomFramesEvery) {
        const testing_files::ChildResult result = walk_testing::PlayWalk(Folders(), walk, framesEvery);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        walk_testing::ExpectQuietWalk(result, work_);
        return Lines(testing_files::ReadFile(work_ / kTolLogFile));
    }

    bool ReadFrame(int frame, testing_golden::RgbPicture& picture) const {
        return testing_golden::ReadPng((frames_ / FrameName(frame)).string(), picture);
    }
};

TEST_F(RandomWalkTest, ASoulShowsUpInTheLabyrinthAndTheOctopusIsBeaten) {
    const std::vector<std::string> log = Play("walk-random.txt");
    EXPECT_EQ(Starting(log, "------- Warp"), ExpectedWarps());

    // LA 2: souls show up and one fades before the walk goes on; LA 1 has none.
    const std::size_t la2 = Find(log, "------- Warp la0002.hnm ------- chapter 1 --");
    const std::size_t la3 = Find(log, "------- Warp la0003.hnm ------- chapter 1 --");
    ASSERT_LT(la2, la3);
    const std::vector<std::string> inLa2(log.begin() + static_cast<std::ptrdiff_t>(la2),
                                         log.begin() + static_cast<std::ptrdiff_t>(la3));
    const std::vector<std::string> la2Sounds = Starting(inLa2, "interp: SET(NewSound=22");
    ASSERT_FALSE(la2Sounds.empty());
    EXPECT_EQ(la2Sounds.front(), "interp: SET(NewSound=220)");
    EXPECT_NE(std::find(la2Sounds.begin(), la2Sounds.end(), "interp: SET(NewSound=221)"), la2Sounds.end());
    EXPECT_EQ(Starting(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(la2)),
                       "interp: SET(NewSound=22"),
              std::vector<std::string>{});

    // A captured frame of LA 2 shows a soul where the empty corridor has none.
    testing_golden::RgbPicture empty;
    ASSERT_TRUE(ReadFrame(kEmptyCorridorFrame, empty)) << FrameName(kEmptyCorridorFrame);
    testing_golden::RgbPicture black = empty;
    std::fill(black.rgb.begin(), black.rgb.end(), std::uint8_t{0});
    // Only the view's white label is pale there.
    EXPECT_LT(SoulPixelsNotIn(empty, black), 100) << "the empty corridor holds something pale";
    int soulFrame = 0;
    for (int frame = kEmptyCorridorFrame + kRandomFramesEvery; frame <= kLastFrameInLa2 && soulFrame == 0;
         frame += kRandomFramesEvery) {
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(ReadFrame(frame, picture)) << FrameName(frame);
        if (SoulPixelsNotIn(picture, empty) >= 100)
            soulFrame = frame;
    }
    EXPECT_NE(soulFrame, 0) << "no captured frame of LA 2 shows a soul";

    // The octopus: the crystal and one point of energy given in LA 33; twelve hits, six on each of the
    // two living tentacles, the first death's sound, and the second death wins; no strike lands.
    const std::size_t at16 = Find(log, "------- Warp at0016.hnm ------- chapter 1 --");
    ASSERT_LT(Find(log, "interp: SET (SACADOS=CRISTAL_ENGLOUTI)"), at16);
    const std::vector<std::string> fight(
        log.begin() + static_cast<std::ptrdiff_t>(std::min(at16, log.size())), log.end());
    const std::vector<std::string> deaths = Starting(fight, "Interp_WriteVar(BigTenta");
    ASSERT_EQ(deaths.size(), 2u);
    EXPECT_NE(deaths[0], deaths[1]);
    // Hits before the first death: its six, and up to five on the other tentacle.
    const std::vector<std::string> commands = Starting(fight, "interp: SET(");
    const auto died = std::find(commands.begin(), commands.end(), "interp: SET(NewSound=304)");
    ASSERT_NE(died, commands.end());
    const long before = died - commands.begin();
    EXPECT_GE(before, 6);
    EXPECT_LE(before, 11);
    std::vector<std::string> expected = Repeated("interp: SET(NewSound=301)", static_cast<int>(before));
    expected.push_back("interp: SET(NewSound=304)");
    for (const std::string& hit : Repeated("interp: SET(NewSound=301)", 12 - static_cast<int>(before)))
        expected.push_back(hit);
    expected.push_back("interp: SET(chapter=200)");
    EXPECT_EQ(commands, expected);
    // The chapter of the outcome runs at once: its init ends the game.
    const std::size_t won = Find(log, "interp: SET(chapter=200)");
    EXPECT_LT(won, Find(log, "# CtrlScenarIN #", won));
    EXPECT_LT(won, Find(log, "interp: SET (EXIT=1)", won));
    EXPECT_LT(Find(log, "interp: SET (EXIT=1)", won), log.size());

    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());
    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    EXPECT_EQ(variables, (std::vector<std::string>{
                             "VUE=16", "LASTVUE=35", "CHAPTER=200", "MONDE=1", "SUJET=-2",
                             "LIMITEANGLEWARPX=-1", "LIMITEANGLEWARPY=70", "EXIT=1", "VISITES=1",
                             "CRISTAL_DONNE=1", "ENERGIEJOUEUR=1", "BIGTENTA1DIED=1", "BIGTENTA2DIED=1",
                             "BIGTENTA3DIED=1", "BIGTENTA4DIED=1", "BIGTENTA5DIED=1", "BIGTENTA6DIED=1"}));
    // The crystal is kept, in the world the octopus's view gives it.
    const auto objects = std::find(log.begin(), log.end(), "---- Objets ----");
    ASSERT_NE(objects, log.end());
    EXPECT_EQ(std::vector<std::string>(objects + 1, std::min(objects + 3, log.end())),
              (std::vector<std::string>{"nbobjtotal=1", "CRISTAL_ENGLOUTI (monde 123, spr 15)"}));
}

// A suite of its own, so that each walk is a test of its own.
class RandomLostWalkTest : public RandomWalkTest {};

TEST_F(RandomLostWalkTest, TheOctopusWinsAgainstAPlayerWhoDoesNotShoot) {
    const std::vector<std::string> log = Play("walk-random-lost.txt", 999999);
    EXPECT_EQ(Starting(log, "------- Warp"), ExpectedWarps());

    // Energy 1; the first strike that lands leaves 0, the second loses.
    const std::size_t given = Find(log, "interp: SET (EnergieJoueur=1)");
    const std::size_t at16 = Find(log, "------- Warp at0016.hnm ------- chapter 1 --");
    ASSERT_LT(given, at16);
    const std::vector<std::string> fight(
        log.begin() + static_cast<std::ptrdiff_t>(std::min(at16, log.size())), log.end());
    EXPECT_EQ(Starting(fight, "interp: SET("),
              (std::vector<std::string>{"interp: SET(NewSound=303)", "interp: SET(NewSound=303)",
                                        "interp: SET(chapter=201)"}));
    const std::size_t first = Find(log, "interp: SET(NewSound=303)", at16);
    const std::size_t spent = Find(log, "Interp_AddVar(EnergieJoueur,-1) := 0", at16);
    const std::size_t second = Find(log, "interp: SET(NewSound=303)", first + 1);
    const std::size_t lost = Find(log, "interp: SET(chapter=201)", at16);
    EXPECT_LT(first, spent);
    EXPECT_LT(spent, second);
    EXPECT_LT(second, lost);
    EXPECT_LT(lost, Find(log, "interp: SET (EXIT=1)", lost));
    EXPECT_EQ(Starting(fight, "Interp_AddVar("),
              std::vector<std::string>{"Interp_AddVar(EnergieJoueur,-1) := 0"});

    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());
    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    EXPECT_EQ(variables,
              (std::vector<std::string>{"VUE=16", "LASTVUE=35", "CHAPTER=201", "MONDE=1", "SUJET=-2",
                                        "LIMITEANGLEWARPX=-1", "LIMITEANGLEWARPY=70", "EXIT=1", "VISITES=1",
                                        "CRISTAL_DONNE=1", "BIGTENTA3DIED=1", "BIGTENTA4DIED=1",
                                        "BIGTENTA5DIED=1", "BIGTENTA6DIED=1"}));
}

} // namespace
