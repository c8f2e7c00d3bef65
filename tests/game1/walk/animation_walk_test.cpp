// The view animations as a player sees them, every frame kept. tools/world1/data/walk-animations.txt:
// Mara's animation at rest in the hall changes its picture at each tick of the frame clock and holds it
// between ticks; the cursor at the screen centre is the plain cross over the bare wall and changes over
// her, a character; her soft edge is blended with the wall behind her.
// tools/world1/data/walk-animations-paused.txt: the guard's animation at rest in the court, which has a
// pause, plays once, is gone for its pause and comes back.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using walk_testing::FrameName;

// The cross on the bare wall, an eighth of a turn from the chest; facing Mara from this frame on (the
// turn has settled), up to the last frame looked at.
constexpr int kBareWallFrame = 150;
constexpr int kFacingMaraFrame = 240;
constexpr int kLastFrame = 320;

using walk_testing::At;
using walk_testing::Rgb;

// A part of the screen: x from left up to right, y from top up to bottom.
struct Area {
    int left, top, right, bottom;
};
// The 200 x 200 square around the centre, where Mara stands.
constexpr Area kAroundTheCentre = {220, 140, 420, 340};
// The right of the screen, where the guard stands, clear of the cursor at the centre.
constexpr Area kOnTheRight = {340, 160, 640, 470};

// Pixels that differ in the area (compared byte by byte: hundreds of frames are).
int Changed(const testing_golden::RgbPicture& a, const testing_golden::RgbPicture& b, const Area& area) {
    int changed = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        const std::size_t row =
            (static_cast<std::size_t>(y) * a.width + static_cast<std::size_t>(area.left)) * 3;
        const std::uint8_t* p = a.rgb.data() + row;
        const std::uint8_t* q = b.rgb.data() + row;
        for (int x = area.left; x < area.right; ++x, p += 3, q += 3)
            changed += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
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

// A figure's edge along row y, from a point inside it (x from) to the wall beside it (x to): from its
// colour to the wall's by small steps, at least the given number of pixels a blend of the two, none as far
// as a hard edge would jump.
void ExpectASoftEdge(const testing_golden::RgbPicture& p, int from, int to, int y, int blendsAtLeast) {
    const Rgb inside = At(p, from, y), wall = At(p, to, y);
    int blends = 0, largestStep = 0;
    for (int x = from; x < to; ++x) {
        const Rgb c = At(p, x, y), next = At(p, x + 1, y);
        bool between = true, apart = false;
        for (int k = 0; k < 3; ++k) {
            between &= c[k] >= std::min(inside[k], wall[k]) && c[k] <= std::max(inside[k], wall[k]);
            apart |= c[k] != inside[k] && c[k] != wall[k];
            largestStep = std::max(largestStep, std::abs(next[k] - c[k]));
        }
        blends += between && apart;
    }
    EXPECT_GE(blends, blendsAtLeast) << "from " << from << " to " << to << " along row " << y;
    EXPECT_LE(largestStep, 24) << "from " << from << " to " << to << " along row " << y;
}

// The guard of the court (tools/world1/data/tolvaren.wam.txt and world.txt): a red figure on the court's
// green wall, on the right of the screen as the walk's save faces him. His pixels, those far redder than
// green, there, and their middle.
struct Figure {
    int pixels = 0;
    int x = 0, y = 0;
};
Figure TheGuard(const testing_golden::RgbPicture& p) {
    Figure guard;
    long sumX = 0, sumY = 0;
    for (int y = kOnTheRight.top; y < kOnTheRight.bottom; ++y)
        for (int x = kOnTheRight.left; x < kOnTheRight.right; ++x) {
            const Rgb c = At(p, x, y);
            if (c[0] > c[1] + 40) {
                ++guard.pixels;
                sumX += x;
                sumY += y;
            }
        }
    if (guard.pixels > 0) {
        guard.x = static_cast<int>(sumX / guard.pixels);
        guard.y = static_cast<int>(sumY / guard.pixels);
    }
    return guard;
}

// The court's wall, green, in the screen's top left corner (the title cards before it have red).
bool InTheCourt(const testing_golden::RgbPicture& p) {
    const Rgb c = At(p, 20, 20);
    return c[1] > c[0] + 40 && c[1] > c[2] + 20;
}

// Facing the court's left wall, where the guard stands.
constexpr float kFacingTheGuard = 3.141593f;

class AnimationWalkTest : public walk_testing::WalkFixture {
protected:
    testing_golden::RgbPicture Frame(int n) {
        testing_golden::RgbPicture picture;
        Read(n, picture);
        return picture;
    }
    // Frame n into a picture read before, whose buffer it keeps.
    void Read(int n, testing_golden::RgbPicture& picture) {
        EXPECT_TRUE(testing_golden::ReadPng((frames_ / FrameName(n)).string(), picture)) << FrameName(n);
    }
};

TEST_F(AnimationWalkTest, FramesChangeTickByTickTheCursorChangesOverACharacterAndHerEdgeIsSoft) {
    const testing_files::ChildResult result = walk_testing::PlayWalk(Folders(), "walk-animations.txt", 1);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);

    // The frame clock ticks every fifth frame at 60 frames a second: Mara's picture changes at a tick,
    // and between ticks no more than the cursor's ball, which turns round its ring.
    std::vector<int> ticks;
    testing_golden::RgbPicture before = Frame(kFacingMaraFrame), now;
    for (int n = kFacingMaraFrame + 1; n <= kLastFrame; ++n) {
        Read(n, now);
        const int changed = Changed(before, now, kAroundTheCentre);
        if (changed > 4000)
            ticks.push_back(n);
        else
            EXPECT_LT(changed, 100) << FrameName(n) << " between two ticks";
        std::swap(before, now);
    }
    ASSERT_GE(ticks.size(), 12u);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - ticks[i - 1], 5) << FrameName(ticks[i]);

    // The cursor: the plain cross over the wall, the character's over Mara.
    EXPECT_EQ(GreenAtTheCentre(Frame(kBareWallFrame)), 0);
    EXPECT_GT(GreenAtTheCentre(Frame(kFacingMaraFrame)), 8);

    // Her edge, along the row through her middle.
    ExpectASoftEdge(Frame(kFacingMaraFrame), 340, 420, 240, 20);

    const std::vector<std::string> log = walk_testing::Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(walk_testing::Starting(log, "<<< ERREUR"), std::vector<std::string>{});
}

// The guard's animation at rest has 12 frames and a pause value of 20. From the arrival in the court it
// shows its frames one a tick; when they have run out he is gone (his animation shows no frame while it
// waits) for the pause, whose first count is the pause value itself: 20 ticks of the frame clock, a hundred
// frames; then his set goes on (the same animation again or, chosen at random, his walk across the wall).
TEST_F(AnimationWalkTest, APausedCharacterIsGoneForItsPauseAndThenComesBack) {
    walk_testing::WriteSave(work_, {"Tolvaren.wam", 2, {}, {}, kFacingTheGuard});
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-animations-paused.txt", 1);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);

    // Per frame: the guard, and how many pixels of his part of the screen changed from the frame before.
    std::vector<Figure> guard(1);
    std::vector<int> changed(1);
    std::vector<bool> court(1);
    testing_golden::RgbPicture before, now;
    for (int n = 1; std::filesystem::exists(frames_ / FrameName(n)); ++n) {
        Read(n, now);
        guard.push_back(TheGuard(now));
        court.push_back(InTheCourt(now));
        changed.push_back(n == 1 ? 0 : Changed(before, now, kOnTheRight));
        std::swap(before, now);
    }
    const int last = static_cast<int>(guard.size()) - 1;
    const auto shown = [&](int n) { return guard[static_cast<std::size_t>(n)].pixels > 300; };
    int arrival = 1;
    while (arrival <= last && !(court[static_cast<std::size_t>(arrival)] && shown(arrival)))
        ++arrival;
    int gone = arrival;
    while (gone <= last && shown(gone))
        ++gone;
    int back = gone;
    while (back <= last && !shown(back))
        ++back;
    ASSERT_LE(back, last) << "the guard shows from " << FrameName(arrival) << ", is gone from "
                          << FrameName(gone) << " and never comes back";

    // While he shows, his picture changes at each tick, every fifth frame, after the first (the clock's
    // tick that came during the loading); the tick after his last frame takes him away.
    std::vector<int> ticks;
    for (int n = arrival + 1; n < gone; ++n)
        if (changed[static_cast<std::size_t>(n)] > 0)
            ticks.push_back(n);
    ASSERT_EQ(ticks.size(), 11u) << "frames 1 to 11 after frame 0, from " << FrameName(arrival);
    for (std::size_t i = 2; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - ticks[i - 1], 5) << FrameName(ticks[i]);
    EXPECT_EQ(gone - ticks.back(), 5) << FrameName(gone);

    // Gone for the pause, no pixel of his part of the screen changing; then back.
    EXPECT_EQ(back - gone, 100) << "gone at " << FrameName(gone) << ", back at " << FrameName(back);
    for (int n = gone + 1; n < back; ++n)
        EXPECT_EQ(changed[static_cast<std::size_t>(n)], 0) << FrameName(n);

    // His soft edge, along the row through his middle, before the pause and after it.
    for (const int n : {arrival + 20, back}) {
        const Figure figure = guard[static_cast<std::size_t>(n)];
        SCOPED_TRACE(FrameName(n));
        if (figure.x + 100 < 640)
            ExpectASoftEdge(Frame(n), figure.x, figure.x + 100, figure.y, 12);
    }

    const std::vector<std::string> log = walk_testing::Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(walk_testing::Starting(log, "<<< ERREUR"), std::vector<std::string>{});
}

} // namespace
