/*
 * Checks the arithmetic that sizes and places a window, with plain numbers and no real screen.
 * Sizes are those of the picture's area without the frame, while the work area has to hold the
 * frame too, so the room for a picture is the area less the frame's edges. The tests go from
 * shrinking one size, through whole multiples and the rule that joins the two, to placing the
 * window and choosing its monitor. Most are tables of cases whose name is printed on a failure,
 * and several also check a general rule on each row, so a new row has to keep that rule as well.
 */
#include "platform/window_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::FrameEdges;
using platform::ScreenRect;
using platform::WindowSize;

// Work areas of common screens under a panel of 30 rows at the top, and a frame like a manager's.
constexpr ScreenRect kHd{0, 30, 1920, 1050};
// Less kFrame's 4 columns and 24 rows, the room is 1020 x 744 here, 1916 x 1026 on kHd, 3836 x
// 2106 on kUhd and 1276 x 1000 on kRightScreen.
constexpr ScreenRect kXga{0, 0, 1024, 768};
constexpr ScreenRect kUhd{0, 0, 3840, 2130};
constexpr ScreenRect kRightScreen{1920, 0, 1280, 1024}; // a second screen right of the first
// The left edge comes first, then the top: a window pushed into kHd's top left corner has its
// picture at 2, 52, which is 22 rows below the panel's 30.
constexpr FrameEdges kFrame{2, 22, 2, 2};
constexpr FrameEdges kNoFrame{};

// Both size and fitted leave the frame out; area includes the space it takes.
struct FitCase {
    const char* name;
    WindowSize size;
    ScreenRect area;
    FrameEdges frame;
    WindowSize fitted;
};

// The tighter side sets the scale and the other is cut down to a whole number: 1920 x 1061 in a
// room of 1916 x 1026 is bound by its height, and 1920 * 1026 / 1061 = 1856.7 gives 1856. No side
// falls below 1, as the line of 32767 x 1 shows: it becomes 1024 x 1, not 1024 x 0.
TEST(WindowFit, ASizeLargerThanTheWorkAreaShrinksWithItsAspect) {
    const FitCase cases[] = {
        {"fits as it is", {1280, 960}, kHd, kFrame, {1280, 960}},
        {"exactly the room", {1916, 1026}, kHd, kFrame, {1916, 1026}},
        {"a maximised client size kept as a size", {1920, 1061}, kHd, kFrame, {1856, 1026}},
        {"from a larger screen, height bound", {2560, 1920}, kHd, kFrame, {1368, 1026}},
        {"far too large", {5000, 4000}, kHd, kFrame, {1282, 1026}},
        {"wide, width bound", {4000, 1000}, kHd, kFrame, {1916, 479}},
        {"no frame", {5000, 4000}, kXga, kNoFrame, {960, 768}},
        {"800 x 600 on a small screen", {1600, 1200}, kXga, kFrame, {992, 744}},
        {"4K", {7680, 5760}, kUhd, kFrame, {2808, 2106}},
        {"the area of another screen", {2560, 1920}, kRightScreen, kFrame, {1276, 957}},
        {"a line", {32767, 1}, kXga, kNoFrame, {1024, 1}},
        {"a screen smaller than the frame", {640, 480}, {0, 0, 3, 3}, kFrame, {1, 1}},
    };
    for (const FitCase& c : cases) {
        const WindowSize got = platform::FitWindowSize(c.size, c.area, c.frame);
        EXPECT_EQ(got.width, c.fitted.width) << c.name;
        EXPECT_EQ(got.height, c.fitted.height) << c.name;
        // The larger of the two is taken for the screen smaller than the frame: 3 columns less 4
        // leave no room, the size is still 1 x 1, and with its frame it takes 5 columns, more than
        // the area has.
        EXPECT_LE(got.width + c.frame.left + c.frame.right,
                  std::max(c.area.width, 1 + c.frame.left + c.frame.right))
            << c.name;
        EXPECT_LE(got.height + c.frame.top + c.frame.bottom,
                  std::max(c.area.height, 1 + c.frame.top + c.frame.bottom))
            << c.name;
    }
}

// The smaller of the two whole quotients counts. On kHd 1916 / 640 gives 2 and 1026 / 480 gives 2,
// so 1280 x 960; for 800 x 600 the width would allow 2 but 1026 / 600 allows only 1. Where not
// even once fits, the picture shrinks with its aspect, as 800 x 600 does to 640 x 480.
TEST(WindowFit, TheFirstWindowIsTheLargestWholeMultipleThatFits) {
    const FitCase cases[] = {
        {"640 x 480 on 1920 x 1080", {640, 480}, kHd, kFrame, {1280, 960}},
        {"800 x 600 on 1920 x 1080", {800, 600}, kHd, kFrame, {800, 600}},
        {"640 x 480 on 1024 x 768", {640, 480}, kXga, kFrame, {640, 480}},
        {"640 x 480 on 4K", {640, 480}, kUhd, kFrame, {2560, 1920}},
        {"800 x 600 on a screen smaller than it", {800, 600}, {0, 0, 640, 480}, kNoFrame, {640, 480}},
    };
    for (const FitCase& c : cases) {
        const WindowSize got = platform::WholeMultipleSize(c.size, c.area, c.frame);
        EXPECT_EQ(got.width, c.fitted.width) << c.name;
        EXPECT_EQ(got.height, c.fitted.height) << c.name;
    }
}

// The one rule of the start and of every change of the screen: the kept size where it fits, else the
// largest whole multiple of the picture that does, else the picture shrunk with its aspect.
TEST(WindowFit, OnEveryScreenTheKeptSizeOrTheLargestWholeMultipleThatFits) {
    constexpr ScreenRect kSvga{0, 0, 800, 600};
    constexpr FrameEdges kOpenbox{1, 20, 1, 5};
    constexpr WindowSize k640{640, 480};
    // The kept size is the one the window would like to have; the picture is what the game draws,
    // and the multiples are counted from it.
    struct Case {
        const char* name;
        WindowSize kept, picture;
        ScreenRect area;
        FrameEdges frame;
        WindowSize expected;
    };
    // In the row "never more than the kept size", 1300 is wider than the 1280 there is, so the
    // kept size is dropped. Twice the picture, 1280 x 960, would fit the screen but is higher than
    // the kept 500, so once is taken. In the smoothed rows the frame leaves less than one picture:
    // 800 x 600 has 576 rows of room, a scale of 0.96, which gives 768 x 576.
    const Case cases[] = {
        {"twice on 1920 x 1080", {1280, 960}, k640, kHd, kFrame, {1280, 960}},
        {"twice on 1024 x 768: once", {1280, 960}, k640, kXga, kFrame, {640, 480}},
        {"twice on 1024 x 768 under openbox: once", {1280, 960}, k640, kXga, kOpenbox, {640, 480}},
        {"twice on 800 x 600: once", {1280, 960}, k640, kSvga, kFrame, {640, 480}},
        {"twice on 800 x 600 without a frame: once", {1280, 960}, k640, kSvga, kNoFrame, {640, 480}},
        {"a player's size that fits stays", {1000, 750}, k640, kHd, kFrame, {1000, 750}},
        {"a player's size that does not fit: once", {1000, 750}, k640, kXga, kFrame, {640, 480}},
        {"four times on 4K", {2560, 1920}, k640, kUhd, kFrame, {2560, 1920}},
        {"four times kept, on 1920 x 1080: twice", {2560, 1920}, k640, kHd, kFrame, {1280, 960}},
        {"never more than the kept size", {1300, 500}, k640, {0, 0, 1280, 1024}, kNoFrame, {640, 480}},
        {"twice 800 x 600 on 1920 x 1080: once", {1600, 1200}, {800, 600}, kHd, kFrame, {800, 600}},
        {"twice 800 x 600 on 4K", {1600, 1200}, {800, 600}, kUhd, kFrame, {1600, 1200}},
        {"800 x 600 on 800 x 600 with a frame: smoothed", {800, 600}, {800, 600}, kSvga, kFrame, {768, 576}},
        {"640 x 480 on 640 x 480 with a frame: smoothed",
         {640, 480},
         k640,
         {0, 0, 640, 480},
         kFrame,
         {608, 456}},
        {"640 x 480 exactly the room", {640, 480}, k640, {0, 0, 640, 480}, kNoFrame, {640, 480}},
    };
    for (const Case& c : cases) {
        const WindowSize got = platform::ScreenFitSize(c.kept, c.picture, c.area, c.frame);
        EXPECT_EQ(got.width, c.expected.width) << c.name;
        EXPECT_EQ(got.height, c.expected.height) << c.name;
        // No allowance for a tiny screen is needed here, as the areas in this table are all larger
        // than their frames.
        EXPECT_LE(got.width + c.frame.left + c.frame.right, c.area.width) << c.name;
        EXPECT_LE(got.height + c.frame.top + c.frame.bottom, c.area.height) << c.name;
        // Sharp wherever the picture fits once: a whole multiple, or the kept size where that fits.
        const bool keptFits = c.kept.width + c.frame.left + c.frame.right <= c.area.width &&
                              c.kept.height + c.frame.top + c.frame.bottom <= c.area.height;
        // Tells the rows that must be sharp from those where even one picture does not fit and
        // shrinking is the only way left.
        const bool onceFits = c.picture.width + c.frame.left + c.frame.right <= c.area.width &&
                              c.picture.height + c.frame.top + c.frame.bottom <= c.area.height;
        if (!keptFits && onceFits) {
            EXPECT_EQ(got.width % c.picture.width, 0) << c.name;
            // Both sides must have the same multiple, or the picture would be stretched.
            EXPECT_EQ(got.width / c.picture.width, got.height / c.picture.height) << c.name;
        }
    }
}

// One side that is too small replaces the whole size, not just that side: 100 x 2000 becomes 640 x
// 480, not 640 x 2000. A size at least as large on both sides stays, whatever its aspect. The
// maximised flag passes through in either case.
TEST(WindowFit, AKeptSizeBelowThePictureIsThePicture) {
    struct Case {
        WindowSize kept, expected;
    };
    const Case cases[] = {
        {{1, 1}, {640, 480}},
        {{100, 2000}, {640, 480}},
        {{2000, 100, true}, {640, 480, true}},
        {{639, 480}, {640, 480}},
        {{640, 480}, {640, 480}},
        {{641, 1000}, {641, 1000}},
        {{1280, 960, true}, {1280, 960, true}},
    };
    for (const Case& c : cases) {
        const WindowSize got = platform::AtLeastPicture(c.kept, {640, 480});
        EXPECT_EQ(got.width, c.expected.width) << c.kept.width << "x" << c.kept.height;
        EXPECT_EQ(got.height, c.expected.height) << c.kept.width << "x" << c.kept.height;
        EXPECT_EQ(got.maximised, c.expected.maximised) << c.kept.width << "x" << c.kept.height;
    }
}

// Each side is scaled by its own ratio, so a window the player has stretched stays stretched: 1000
// x 700 gives 1000 * 800 / 640 = 1250 and 700 * 600 / 480 = 875. Fractions are rounded, not cut:
// 1059 * 1.25 = 1323.75 gives 1324. With an old picture of 0 x 0 there is no scale to keep, and
// the new picture's own size is the answer.
TEST(WindowFit, AnotherPictureKeepsTheScale) {
    struct Case {
        WindowSize window, from, to, expected;
    };
    const Case cases[] = {
        {{1280, 960}, {640, 480}, {800, 600}, {1600, 1200}},
        {{1600, 1200}, {800, 600}, {640, 480}, {1280, 960}},
        {{640, 480}, {640, 480}, {800, 600}, {800, 600}},
        {{1000, 700}, {640, 480}, {800, 600}, {1250, 875}},
        {{1412, 1059}, {640, 480}, {800, 600}, {1765, 1324}},
        {{1280, 960}, {0, 0}, {800, 600}, {800, 600}},
    };
    for (const Case& c : cases) {
        const WindowSize got = platform::SameScaleSize(c.window, c.from, c.to);
        EXPECT_EQ(got.width, c.expected.width) << c.window.width << "x" << c.window.height;
        EXPECT_EQ(got.height, c.expected.height) << c.window.width << "x" << c.window.height;
    }
}

// The size is settled first by the rule of the kept size and the whole multiples, then centred on
// the given point, then pushed inside the area. The expected position is that of the picture,
// without the frame.
TEST(WindowFit, AWindowIsPlacedWhollyInsideTheWorkArea) {
    struct Case {
        const char* name;
        WindowSize size, picture;
        int centreX, centreY;
        ScreenRect area;
        FrameEdges frame;
        ScreenRect expected;
    };
    constexpr WindowSize k640{640, 480};
    constexpr WindowSize k800{800, 600};
    // Centred, 1280 x 960 around 960, 555 starts at 960 - 640 = 320 and 555 - 480 = 75. Near the
    // bottom right the centre asks for 1400, 700, but the frame must end at 1920, 1080, so the
    // picture starts at 1920 - 2 - 800 = 1118 and 1080 - 2 - 600 = 478. On the other screen twice
    // the picture is 4 columns too wide, so it is placed once.
    const Case cases[] = {
        {"centred, room around", {1280, 960}, k640, 960, 555, kHd, kFrame, {320, 75, 1280, 960}},
        // The first game's switch to 800 x 600 from a 2x window centred on a 1920 x 1080 screen: twice
        // 800 x 600 does not fit, once does.
        {"twice 800 x 600 at that centre", {1600, 1200}, k800, 960, 555, kHd, kFrame, {560, 255, 800, 600}},
        {"near the bottom right", {800, 600}, k800, 1800, 1000, kHd, kFrame, {1118, 478, 800, 600}},
        {"near the top left", {800, 600}, k800, 10, 10, kHd, kFrame, {2, 52, 800, 600}},
        {"on another screen", {1280, 960}, k640, 2560, 512, kRightScreen, kFrame, {2240, 272, 640, 480}},
        {"no frame, as large as the area", {1024, 768}, {1024, 768}, 0, 0, kXga, kNoFrame, {0, 0, 1024, 768}},
        {"a picture larger than the screen",
         {800, 600},
         k800,
         0,
         0,
         {0, 0, 640, 480},
         kNoFrame,
         {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const ScreenRect got =
            platform::PlaceWindow(c.size, c.picture, c.centreX, c.centreY, c.area, c.frame);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.x << "," << got.y << " " << got.width << "x"
                                   << got.height;
        // These four hold for the window with its frame, so a title bar cannot end up under the
        // panel or off the screen.
        EXPECT_GE(got.x - c.frame.left, c.area.x) << c.name;
        EXPECT_GE(got.y - c.frame.top, c.area.y) << c.name;
        EXPECT_LE(got.x + got.width + c.frame.right, c.area.x + c.area.width) << c.name;
        EXPECT_LE(got.y + got.height + c.frame.bottom, c.area.y + c.area.height) << c.name;
    }
}

// Two monitors side by side on one 1920 x 1080 screen (one output split, or two outputs), the right one
// primary, and a third below the right one.
const std::vector<ScreenRect> kMonitors{{0, 0, 960, 1080}, {960, 0, 960, 1080}, {960, 1080, 960, 600}};

// The answer is an index into the list. Without a middle the primary decides, if its index is in
// the list; with one, the monitor that holds the point does, and the primary does not matter
// unless several hold it.
TEST(WindowFit, AWindowGoesOnTheMonitorItsMiddleIsOnElseTheNearest) {
    struct Case {
        const char* name;
        std::optional<std::size_t> primary;
        std::optional<platform::ScreenPoint> middle;
        std::size_t expected;
    };
    // A monitor's right and bottom ends are not part of it, so column 960 belongs to the right
    // one. Outside them all, the distance to the rectangle counts: 300, 1500 is 420 rows below the
    // left monitor but 660 columns left of the lowest one, so the left one is taken.
    const Case cases[] = {
        {"not yet on the screen: the primary", 1, std::nullopt, 1},
        {"not yet on the screen, no primary: the one at the corner", std::nullopt, std::nullopt, 0},
        {"a primary that is no more: the first", 7, std::nullopt, 0},
        {"on the left one", 1, platform::ScreenPoint{500, 500}, 0},
        {"on the right one", std::nullopt, platform::ScreenPoint{1500, 500}, 1},
        {"on the seam, the first column of the right one", std::nullopt, platform::ScreenPoint{960, 500}, 1},
        {"on the one below", 1, platform::ScreenPoint{1000, 1100}, 2},
        {"its monitor removed, right of them all: the nearest", 0, platform::ScreenPoint{2400, 300}, 1},
        {"below the left one, where no monitor is: the nearest", 1, platform::ScreenPoint{300, 1500}, 0},
        {"below the one below", 0, platform::ScreenPoint{1300, 2000}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MonitorAt(kMonitors, c.primary, c.middle), c.expected) << c.name;
    // Listed right to left, none primary: the left one, at the screen's corner.
    const std::vector<ScreenRect> rightFirst{kMonitors[1], kMonitors[0]};
    // Index 1 is the left monitor in this reversed list, so the position on the screen decides and
    // not the order.
    EXPECT_EQ(platform::MonitorAt(rightFirst, std::nullopt, std::nullopt), 1U);
    // Two outputs showing one picture (mirrored): the primary, wherever the middle lies on both.
    const std::vector<ScreenRect> mirrored{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
    // Both hold the point, so the primary breaks the tie; without one, the first in the list does.
    EXPECT_EQ(platform::MonitorAt(mirrored, 1, platform::ScreenPoint{100, 100}), 1U);
    EXPECT_EQ(platform::MonitorAt(mirrored, std::nullopt, platform::ScreenPoint{100, 100}), 0U);
}

// The result is the part the two rectangles share. Where they share nothing, the whole monitor is
// used, so a window always has an area to go on.
TEST(WindowFit, TheWorkAreaOnAMonitorIsTheDesktopsWithinIt) {
    struct Case {
        const char* name;
        ScreenRect monitor, workArea, expected;
    };
    // The monitor below starts at row 1080, just where the told area ends, so nothing is shared
    // and it is used whole. For the area of a larger screen, the panel's 30 rows still count and
    // the rest is cut to the monitor: 768 - 30 = 738 rows.
    const Case cases[] = {
        {"a panel along the whole top", kMonitors[1], {0, 30, 1920, 1050}, {960, 30, 960, 1050}},
        {"no panel", kMonitors[0], {0, 0, 1920, 1080}, kMonitors[0]},
        {"a panel on the left edge of the left monitor",
         kMonitors[0],
         {64, 0, 1856, 1080},
         {64, 0, 896, 1080}},
        {"the monitor below, out of the area of a screen before a change",
         kMonitors[2],
         {0, 0, 1920, 1080},
         kMonitors[2]},
        {"an area told for a larger screen", {0, 0, 1024, 768}, {0, 30, 1920, 1050}, {0, 30, 1024, 738}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::WorkAreaOnMonitor(c.monitor, c.workArea), c.expected) << c.name;
}

} // namespace
