// The view animations as a player sees them (tools/world1/data/walk-animations.txt), every frame kept:
// Mara's animation at rest in the hall changes its picture at each tick of the frame clock and holds it
// between ticks; the cursor at the screen centre is the plain cross over the bare wall and changes over
// her, a character; her soft edge is blended with the wall behind her.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using walk_testing::FrameName;

// The cross on the bare wall, an eighth of a turn from the chest; facing Mara from this frame on (the
// turn has settled), up to the last frame looked at.
constexpr int kBareWallFrame = 150;
constexpr int kFacingMara = 240;
constexpr int kLastFrame = 320;

using Rgb = std::array<int, 3>;
Rgb At(const testing_golden::RgbPicture& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

// Pixels that differ in the 200 x 200 square around the centre, where Mara stands.
int ChangedAroundTheCentre(const testing_golden::RgbPicture& a, const testing_golden::RgbPicture& b) {
    int changed = 0;
    for (int y = 140; y < 340; ++y)
        for (int x = 220; x < 420; ++x)
            changed += At(a, x, y) != At(b, x, y);
    return changed;
}

// The cursor's green cross, which the plain cursor does not have, in the 24 x 24 square at the centre.
int GreenAtTheCentre(const testing_golden::RgbPicture& p) {
    int green = 0;
    for (int y = 228; y < 252; ++y)
        for (int x = 308; x < 332; ++x) {
            const Rgb c = At(p, x, y);
            green += c[1] > 200 && c[0] < 60 && c[2] < 60;
        }
    return green;
}

class AnimationWalkTest : public walk_testing::WalkFixture {
protected:
    testing_golden::RgbPicture Frame(int n) {
        testing_golden::RgbPicture picture;
        EXPECT_TRUE(testing_golden::ReadPng((frames_ / FrameName(n)).string(), picture)) << FrameName(n);
        return picture;
    }
};

TEST_F(AnimationWalkTest, FramesChangeTickByTickTheCursorChangesOverACharacterAndHerEdgeIsSoft) {
    const testing_files::ChildResult result = walk_testing::PlayWalk(Folders(), "walk-animations.txt", 1);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;

    // The frame clock ticks every fifth frame at 60 frames a second: Mara's picture changes at a tick,
    // and between ticks no more than the cursor's ball, which turns round its ring.
    std::vector<int> ticks;
    testing_golden::RgbPicture before = Frame(kFacingMara);
    for (int n = kFacingMara + 1; n <= kLastFrame; ++n) {
        const testing_golden::RgbPicture now = Frame(n);
        const int changed = ChangedAroundTheCentre(before, now);
        if (changed > 4000)
            ticks.push_back(n);
        else
            EXPECT_LT(changed, 100) << FrameName(n) << " between two ticks";
        before = now;
    }
    ASSERT_GE(ticks.size(), 12u);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - ticks[i - 1], 5) << FrameName(ticks[i]);

    // The cursor: the plain cross over the wall, the character's over Mara.
    EXPECT_EQ(GreenAtTheCentre(Frame(kBareWallFrame)), 0);
    EXPECT_GT(GreenAtTheCentre(Frame(kFacingMara)), 8);

    // Her edge, along the row through her middle: from her colour to the wall's by small steps, every
    // pixel a blend of the two, none as far as a hard edge would jump.
    const testing_golden::RgbPicture mara = Frame(kFacingMara);
    const Rgb inside = At(mara, 340, 240), wall = At(mara, 420, 240);
    int blends = 0, largestStep = 0;
    for (int x = 340; x < 420; ++x) {
        const Rgb c = At(mara, x, 240), next = At(mara, x + 1, 240);
        bool between = true, apart = false;
        for (int k = 0; k < 3; ++k) {
            between &= c[k] >= std::min(inside[k], wall[k]) && c[k] <= std::max(inside[k], wall[k]);
            apart |= c[k] != inside[k] && c[k] != wall[k];
            largestStep = std::max(largestStep, std::abs(next[k] - c[k]));
        }
        blends += between && apart;
    }
    EXPECT_GE(blends, 20);
    EXPECT_LE(largestStep, 24);

    const std::vector<std::string> log = walk_testing::Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(walk_testing::Starting(log, "<<< ERREUR"), std::vector<std::string>{});
}

} // namespace
