#include "engine/3d/camera.h"
#include "engine/base/display.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using base_testing::BaseTest;
using testing::ElementsAre;
using Velkgen::ClipRect;

Velkgen::Camera g_camera;
std::vector<ClipRect> g_spriteClips; // left, top, right, bottom as the sprites take them

class DisplayTest : public BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        g_camera = Velkgen::Camera();
        g_spriteClips.clear();
        TolDisplayHooks hooks;
        hooks.viewCamera = [] { return &g_camera; };
        hooks.setSpriteClip = [](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
            g_spriteClips.push_back(ClipRect(l, t, r, b));
        };
        previous_ = TolDisplay_SetHooks(hooks);
    }
    void TearDown() override {
        TolDisplay_SetHooks(previous_);
        TolDisplay_SetStartScreen(640, 480, true);
        BaseTest::TearDown();
    }

    // What the view's camera was set to.
    struct CameraSetting {
        float centerX, centerY;
        ClipRect viewport;
        std::int32_t width, height, aspectX, aspectY;
        float fieldOfView;
        bool operator==(const CameraSetting&) const = default;
    };
    static CameraSetting Setting() {
        return {g_camera.CenterX(), g_camera.CenterY(), g_camera.Viewport(), g_camera.Width(),
                g_camera.Height(),  g_camera.AspectX(), g_camera.AspectY(),  g_camera.FieldOfView()};
    }

    TolDisplayHooks previous_;
};

TEST_F(DisplayTest, StartScreensOtherThanTheTwoSizesAreTheSmallOne) {
    const struct {
        std::int32_t width, height, screenWidth, screenHeight;
    } cases[] = {{800, 600, 800, 600},
                 {640, 480, 640, 480},
                 {1024, 768, 640, 480},
                 {800, 480, 640, 480},
                 {0, 0, 640, 480}};
    for (const auto& c : cases) {
        TolDisplay_SetStartScreen(c.width, c.height, false);
        EXPECT_EQ(TolDisplay_GetScreenWidth(), c.screenWidth) << c.width << "x" << c.height;
        EXPECT_EQ(TolDisplay_GetScreenHeight(), c.screenHeight) << c.width << "x" << c.height;
        EXPECT_FALSE(TolDisplay_IsFullScreen());
    }
}

TEST_F(DisplayTest, RenderWarp800DecidesTheRenderSizeAndTheScreenRect) {
    const ClipRect small(0, 0, 639, 479), large(0, 0, 799, 599);
    const CameraSetting smallCamera{320.0f, 240.0f, small, 640, 480, 640, 480, 1.3264503f};
    const CameraSetting largeCamera{400.0f, 300.0f, large, 800, 600, 800, 600, 1.3264503f};
    const struct {
        const char* name;
        std::int32_t screenWidth, screenHeight;
        bool on;
        bool flag;
        ClipRect rect;
        CameraSetting camera;
        ClipRect spriteClip;
    } cases[] = {
        {"800x600, on: drawn at the full size", 800, 600, true, true, large, largeCamera,
         ClipRect(0, 0, 800, 600)},
        {"800x600, off: the scaled mode", 800, 600, false, false, small, smallCamera,
         ClipRect(0, 0, 640, 480)},
        {"640x480, on: the flag stays on at 640x480", 640, 480, true, true, small, smallCamera,
         ClipRect(0, 0, 640, 480)},
        {"640x480, off", 640, 480, false, false, small, smallCamera, ClipRect(0, 0, 640, 480)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolDisplay_SetStartScreen(c.screenWidth, c.screenHeight, true);
        g_spriteClips.clear();
        TolDisplay_EnableRenderWarp800(c.on, "TolMain_SetLoopType(%d)", 7);
        EXPECT_EQ(TolDisplay_IsRenderWarp800(), c.flag);
        EXPECT_EQ(TolDisplay_GetScreenRect(), c.rect);
        EXPECT_EQ(Setting(), c.camera);
        EXPECT_THAT(g_spriteClips, ElementsAre(c.spriteClip));
        const std::string line =
            std::string("TolDisplay_EnableRenderWarp800(") + (c.on ? "1" : "0") + ", TolMain_SetLoopType(7))";
        EXPECT_THAT(NewLogLines(), ElementsAre(line));
        EXPECT_EQ(TakeStream(), line + "\n");
    }

    // The screen growing under a flag that is on: the rectangle is the screen's before the size is applied.
    TolDisplay_SetStartScreen(640, 480, true);
    TolDisplay_EnableRenderWarp800(true, "%s", "view");
    TolDisplay_SetStartScreen(800, 600, true);
    EXPECT_EQ(TolDisplay_GetScreenRect(), large);
}

TEST_F(DisplayTest, AReasonLongerThanItsBufferIsCut) {
    const std::string reason(30000, 'r');
    TolDisplay_EnableRenderWarp800(false, "%s", reason.c_str());
    const auto lines = NewLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "TolDisplay_EnableRenderWarp800(0, " + std::string(20479, 'r') + ")");
    TakeStream();
}

} // namespace
