// The picture in a window of any size: as large as fits with its aspect kept, centred, and the pointer
// read back through the same rectangle.
#include "platform/picture_fit.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PictureFit, AsLargeAsFitsCentredWithItsAspectKept) {
    const struct {
        int width, height, pictureWidth, pictureHeight;
        DisplayRect expected;
    } cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {1024, 768, 640, 480, {0, 0, 1024, 768}},   // the same aspect fills it
        {1280, 720, 640, 480, {160, 0, 1120, 720}}, // wider: borders left and right
        {1280, 1024, 640, 480, {0, 32, 1280, 992}}, // taller: borders above and below
        {1366, 768, 640, 480, {171, 0, 1195, 768}}, // an odd border is one pixel larger on the right
        {800, 600, 800, 600, {0, 0, 800, 600}},
        {321, 240, 640, 480, {0, 0, 320, 240}}, // 320.0 wide: no pixel of the picture is cut
        {0, 480, 640, 480, {}},
        {640, 480, 0, 480, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const DisplayRect r = FitPicture(c.width, c.height, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(PictureFit, ThePointerIsReadThroughTheSameRectangle) {
    const struct {
        double x, y;
        PointerPoint expected;
    } cases[] = {
        {160, 0, {0, 0}}, // the picture's top-left corner
        {1119.9, 719.9, {639, 479}},
        {640, 360, {320, 240}}, // the middle
        {100, 300, {0, 200}},   // on the left border: the nearest edge
        {1200, -5, {639, 0}},
        {161.5, 1.5, {1, 1}}, // 1.5 screen pixels a picture pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(AreaToPicture(c.x, c.y, 1280, 720, 640, 480), c.expected);
    }
    // Placing the pointer and reading it back gives the same pixel, at every size.
    for (const auto& [width, height] : {std::pair{640, 480}, {1280, 720}, {1024, 768}, {1366, 768}}) {
        for (const PointerPoint p : {PointerPoint{0, 0}, {320, 240}, {639, 479}, {17, 401}}) {
            int x = 0, y = 0;
            PictureToArea(p, width, height, 640, 480, &x, &y);
            EXPECT_EQ(AreaToPicture(x, y, width, height, 640, 480), p) << width << "x" << height;
        }
    }
    int x = -1, y = -1;
    PictureToArea({5000, -3}, 1280, 720, 640, 480, &x, &y);
    EXPECT_EQ(x, 1119);
    EXPECT_EQ(y, 0);
}

TEST(PictureFit, SharpToTheLargestWholeMultipleSmoothOnlyTheRest) {
    const struct {
        int width, height, pictureWidth, pictureHeight;
        int multiple;
        bool smoothLast;
    } cases[] = {
        {640, 480, 640, 480, 1, false},   // its own size: copied as it is
        {1280, 960, 640, 480, 2, false},  // a whole multiple: each pixel a square, nothing smoothed
        {1920, 1080, 640, 480, 2, true},  // 2.25 times: twice sharply, the rest smoothed
        {3840, 2160, 640, 480, 4, true},  // 4.5 times
        {3840, 2160, 800, 600, 3, true},  // 3.6 times
        {2400, 1800, 800, 600, 3, false}, // 3 times
        {1920, 1061, 640, 480, 2, true},  // a maximised window: 2.21 times
        {1024, 768, 640, 480, 0, true},   // 1.6 times: smoothed all the way
        {320, 240, 640, 480, 0, true},    // smaller than the picture
        {0, 480, 640, 480, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.pictureWidth);
        const DisplayRect fit = FitPicture(c.width, c.height, c.pictureWidth, c.pictureHeight);
        const SharpScaling s = SharpScalingFor(fit, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(s.multiple, c.multiple);
        EXPECT_EQ(s.smoothLast, c.smoothLast);
    }
}

} // namespace
} // namespace platform
