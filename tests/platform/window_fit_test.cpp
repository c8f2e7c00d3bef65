#include "platform/window_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::FrameEdges;
using platform::ScreenRect;
using platform::WindowSize;

// Work areas of common screens under a panel of 30 rows at the top, and a frame like a manager's.
constexpr ScreenRect kHd{0, 30, 1920, 1050};
constexpr ScreenRect kXga{0, 0, 1024, 768};
constexpr ScreenRect kUhd{0, 0, 3840, 2130};
constexpr ScreenRect kRightScreen{1920, 0, 1280, 1024}; // a second screen right of the first
constexpr FrameEdges kFrame{2, 22, 2, 2};
constexpr FrameEdges kNoFrame{};

struct FitCase {
    const char* name;
    WindowSize size;
    ScreenRect area;
    FrameEdges frame;
    WindowSize fitted;
};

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
        EXPECT_LE(got.width + c.frame.left + c.frame.right,
                  std::max(c.area.width, 1 + c.frame.left + c.frame.right))
            << c.name;
        EXPECT_LE(got.height + c.frame.top + c.frame.bottom,
                  std::max(c.area.height, 1 + c.frame.top + c.frame.bottom))
            << c.name;
    }
}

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

TEST(WindowFit, AWindowIsPlacedWhollyInsideTheWorkArea) {
    struct Case {
        const char* name;
        WindowSize size;
        int centreX, centreY;
        ScreenRect area;
        FrameEdges frame;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"centred, room around", {1280, 960}, 960, 555, kHd, kFrame, {320, 75, 1280, 960}},
        // The first game's switch to 800 x 600 and back from a 2x window centred on a 1920 x 1080 screen.
        {"twice 800 x 600 at that centre", {1600, 1200}, 960, 555, kHd, kFrame, {276, 52, 1368, 1026}},
        {"near the bottom right", {800, 600}, 1800, 1000, kHd, kFrame, {1118, 478, 800, 600}},
        {"near the top left", {800, 600}, 10, 10, kHd, kFrame, {2, 52, 800, 600}},
        {"on another screen", {1280, 960}, 2560, 512, kRightScreen, kFrame, {1922, 34, 1276, 957}},
        {"no frame, as large as the area", {1024, 768}, 0, 0, kXga, kNoFrame, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        const ScreenRect got = platform::PlaceWindow(c.size, c.centreX, c.centreY, c.area, c.frame);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.x << "," << got.y << " " << got.width << "x"
                                   << got.height;
        EXPECT_GE(got.x - c.frame.left, c.area.x) << c.name;
        EXPECT_GE(got.y - c.frame.top, c.area.y) << c.name;
        EXPECT_LE(got.x + got.width + c.frame.right, c.area.x + c.area.width) << c.name;
        EXPECT_LE(got.y + got.height + c.frame.bottom, c.area.y + c.area.height) << c.name;
    }
}

} // namespace
