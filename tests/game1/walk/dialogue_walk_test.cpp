// The dialogue walk through the sample world (tools/world1/data/walk-dialogue.txt), end to end as the
// walk is: in the hall the player turns to Mara, clicks her, picks her greeting from the subject grid, and
// the script's DIAL starts the dialogue. The hero's reply on screen (his body video, his face, two
// subtitle lines over the panorama) ends with its voice, Mara's reply through her face's second camera is
// skipped by a click, and the hero's voice over the panorama ends the dialogue. Checked: the log (the
// condition, the replies' videos, the loop types), the rest of the script line run once the dialogue is
// over, the camera facing Mara again with its field of view (her figure where and as large as it was
// before the dialogue), and the frames against their golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites
// them).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using walk_testing::Lines;
using walk_testing::Starting;
using walk_testing::World;

constexpr int kDialogueFramesEvery = 5;
// Facing Mara before the click; her subject grid; the hero on screen; Mara through her second camera; the
// hero's voice over the panorama; facing Mara after the dialogue.
constexpr int kFacingMara = 131 + walk_testing::kPlayerPageFrames;
constexpr int kGrid = 161 + walk_testing::kPlayerPageFrames;
constexpr int kHeroOnScreen = 251 + walk_testing::kPlayerPageFrames;
constexpr int kMaraOnScreen = 446 + walk_testing::kPlayerPageFrames;
constexpr int kHeroVoiceOver = 506 + walk_testing::kPlayerPageFrames;
constexpr int kFacingMaraAfter = 671 + walk_testing::kPlayerPageFrames;
const std::vector<int> kDialogueGoldenFrames = {kFacingMara,   kGrid,          kHeroOnScreen,
                                                kMaraOnScreen, kHeroVoiceOver, kFacingMaraAfter};

// Who a frame shows by the colour low in its middle: the hero's blue body, Mara's red one, or the
// panorama's brown wall.
enum class Shown { Hero, Mara, Panorama };

Shown Who(const testing_golden::RgbPicture& picture) {
    const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(420) * picture.width + 320) * 3];
    if (p[2] > p[0])
        return Shown::Hero;
    return p[0] > 2 * p[1] ? Shown::Mara : Shown::Panorama;
}

// Where Mara's red figure lies in a frame.
struct Extent {
    int left = 640, right = -1, top = 480, bottom = -1;
};

Extent RedExtent(const testing_golden::RgbPicture& picture) {
    Extent e;
    for (int y = 0; y < static_cast<int>(picture.height); ++y)
        for (int x = 0; x < static_cast<int>(picture.width); ++x) {
            const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            if (p[0] > 2 * p[1]) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
        }
    return e;
}

using walk_testing::FrameName;

class DialogueWalkTest : public walk_testing::WalkFixture {
protected:
    testing::AssertionResult Frame(int frame, testing_golden::RgbPicture& picture) {
        if (testing_golden::ReadPng((frames_ / FrameName(frame)).string(), picture))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no frame " << FrameName(frame);
    }
};

TEST_F(DialogueWalkTest, MaraAnswersAndTheCameraTurnsBack) {
    // A fixed date, so that the faces blink at the same times on every run.
    const testing_files::ChildResult result = walk_testing::PlayWalk(
        Folders(), "walk-dialogue.txt", kDialogueFramesEvery, {{"VELKGEN_DATE", "2026-12-13 12:00:00"}});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    // The greeting chosen in the hall starts dialogue 1.
    const std::vector<std::string> conditions = Starting(log, "Condition verifi");
    EXPECT_NE(std::find(conditions.begin(), conditions.end(),
                        "Condition verifiée:/con (VUE=1)&(CLICPERSO=MARA)&(SUJET=BONJOUR)"),
              conditions.end());
    EXPECT_EQ(Starting(log, "DIALOG: Initialisation"),
              std::vector<std::string>{"DIALOG: Initialisation (dial:1)"});
    EXPECT_EQ(Starting(log, "DIALOG: Fermeture"),
              std::vector<std::string>{"DIALOG: Fermeture du mode dialogue."});
    // The replies on screen open their body videos: the hero's first camera, Mara's second.
    std::vector<std::string> videos;
    for (const std::string& line : Starting(log, "void HnmStream::Open(string) : Ouverture HNM"))
        videos.push_back(line.substr(line.find_last_of("\\/") + 1));
    EXPECT_EQ(videos, (std::vector<std::string>{"H1s1c1.hnm OK.", "Mas1c2.hnm OK."}));
    // The view's loop type gives way to the dialogue's and comes back after it (before the end hook, whose
    // closing of the menus sets it once more).
    std::vector<std::string> loopTypes;
    const std::vector<std::string> played(
        log.begin(), std::find(log.begin(), log.end(), "---- Variables ----<OnTerminate()>"));
    for (const std::string& line : Starting(played, "TolDisplay_EnableRenderWarp800("))
        if (const auto at = line.find("TolMain_SetLoopType("); at != std::string::npos)
            loopTypes.push_back(line.substr(at));
    ASSERT_GE(loopTypes.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(loopTypes.end() - 2, loopTypes.end()),
              (std::vector<std::string>{"TolMain_SetLoopType(2))", "TolMain_SetLoopType(0))"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    // The rest of the DIAL line ran once the dialogue was over; the subject grid and the dialogue left
    // CLICPERSO and SUJET as they were.
    const std::vector<std::string> variables = walk_testing::VariableDump(log);
    ASSERT_FALSE(variables.empty());
    for (const char* expected : {"VUE=1", "SUJET=-2", "PARLE_MARA=1"})
        EXPECT_NE(std::find(variables.begin(), variables.end(), expected), variables.end()) << expected;
    for (const std::string& variable : variables)
        EXPECT_NE(variable.rfind("CLICPERSO=", 0), 0u) << variable;

    // The camera faces Mara again with the view's field of view: she stands in the middle at the size she
    // had before the dialogue (her height moves as she bobs), and above her the panorama is the same but
    // for lines moved by a pixel (turning by pi twice is not exact in floats).
    testing_golden::RgbPicture before, after;
    ASSERT_TRUE(Frame(kFacingMara, before));
    ASSERT_TRUE(Frame(kFacingMaraAfter, after));
    const Extent mara = RedExtent(before);
    const Extent again = RedExtent(after);
    EXPECT_NEAR(mara.left, 320 - 62, 3);
    EXPECT_NEAR(mara.right, 320 + 62, 3);
    EXPECT_NEAR(again.left, mara.left, 2);
    EXPECT_NEAR(again.right, mara.right, 2);
    EXPECT_NEAR(again.bottom - again.top, mara.bottom - mara.top, 2);
    constexpr std::size_t kRowsAbove = 150;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < kRowsAbove * before.width * 3; i += 3)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(before.rgb[i + c] - after.rgb[i + c]) > 8) {
                ++differing;
                break;
            }
    EXPECT_LT(differing, kRowsAbove * before.width / 50);

    // The hero's reply runs until its voice ends, well before the click; Mara's ends at the click (at 8.6
    // seconds), though her voice would go on for two seconds more.
    const struct {
        int frame;
        Shown shown;
    } replies[] = {{176, Shown::Hero}, {416, Shown::Hero},     {431, Shown::Mara},
                   {461, Shown::Mara}, {476, Shown::Panorama}, {626, Shown::Panorama}};
    for (const auto& r : replies) {
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(Frame(r.frame + walk_testing::kPlayerPageFrames, picture));
        EXPECT_EQ(Who(picture), r.shown) << FrameName(r.frame + walk_testing::kPlayerPageFrames);
    }

    for (int frame : kDialogueGoldenFrames) {
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(Frame(frame, picture));
        const std::string difference = testing_golden::CompareWithGolden(
            picture, std::string(VELKGEN_GOLDEN_DIR) + "/dialogue-walk-" + FrameName(frame));
        EXPECT_EQ(difference, "");
    }
}

} // namespace
