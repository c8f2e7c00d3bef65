/*
 * Checks the display settings that need no window: the start size, the flag for drawing at the
 * full size, the choice of a 16-bit format from the driver's modes, the DirectX version check and
 * the making of the off-screen surface. The fixture puts hooks in place of the game's camera,
 * sprite clipping and message box, and these write to variables at namespace scope which SetUp
 * empties. Tests set the screen size first, because the driver check, the render area and the
 * off-screen surface depend on it. The modes and the DirectX version come from the headless
 * display, so a version forced on it counts only after a new probe.
 */
#include "engine/3d/camera.h"
#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/base/tol_font.h"
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_surface.h"
#include "engine/framework/directx_version.h"
#include "platform/headless/display_headless.h"
#include "platform/process.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using base_testing::BaseTest;
using testing::ElementsAre;
using Velkgen::ClipRect;

// The viewCamera hook hands out its address, so the display code sets this object directly and
// Setting() reads the result back.
Velkgen::Camera g_camera;
// Right and bottom lie one past the last pixel here, unlike in the screen rectangle: 640x480 gives
// 640 and 480 here, but 639 and 479 there.
std::vector<ClipRect> g_spriteClips; // left, top, right, bottom as the sprites take them
std::vector<std::string> g_messageBoxes;

// Works without a window: the hooks stand in for the rest of the game, and TearDown undoes the
// driver, the version, the hooks and the start size.
class DisplayTest : public BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        g_camera = Velkgen::Camera();
        g_spriteClips.clear();
        g_messageBoxes.clear();
        platform::HeadlessDisplay::Reset();
        Velkgen::ProbeDXVersion();
        TolDisplayHooks hooks;
        hooks.viewCamera = [] { return &g_camera; };
        hooks.setSpriteClip = [](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
            g_spriteClips.push_back(ClipRect(l, t, r, b));
        };
        hooks.messageBox = [](const char* text, const char* caption) {
            // Caption and text are joined as "caption: text", so one string checks both.
            g_messageBoxes.push_back(std::string(caption) + ": " + text);
        };
        previous_ = TolDisplay_SetHooks(hooks);
    }
    void TearDown() override {
        TolDisplay_FreeOffscreenSurface();
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
        // Probed again after the reset. A test may have forced an older DirectX version, and the
        // result stored by its probe would otherwise outlive it.
        Velkgen::ProbeDXVersion();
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
        // The comparison is exact, for the floats too, so the field of view must come out as
        // precisely the value in the table.
        bool operator==(const CameraSetting&) const = default;
    };
    // The values are matched to the fields by position, so the order here must follow the
    // declaration of CameraSetting.
    static CameraSetting Setting() {
        return {g_camera.CenterX(), g_camera.CenterY(), g_camera.Viewport(), g_camera.Width(),
                g_camera.Height(),  g_camera.AspectX(), g_camera.AspectY(),  g_camera.FieldOfView()};
    }

    TolDisplayHooks previous_;

private:
    Velkgen::CDirectDrawInit init_;
};

// Only the exact pair 800x600 gives the large screen. 800x480 falls back to 640x480 although its
// width fits, and so do larger sizes and 0x0.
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

// Drawing at 800x600 needs both the large screen and the flag. With either one absent the camera,
// the rectangle and the sprite clip are those of 640x480, yet the flag itself keeps the value it
// was given. The camera's centre is half the render size, such as 400 and 300 for 800x600.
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
        // Emptied for each case, because the check below demands exactly one clip per call.
        g_spriteClips.clear();
        TolDisplay_EnableRenderWarp800(c.on, "TolMain_SetLoopType(%d)", 7);
        EXPECT_EQ(TolDisplay_IsRenderWarp800(), c.flag);
        EXPECT_EQ(TolDisplay_GetScreenRect(), c.rect);
        EXPECT_EQ(Setting(), c.camera);
        EXPECT_THAT(g_spriteClips, ElementsAre(c.spriteClip));
        // The reason is given as a format with its arguments. With the flag on, the line reads
        // "TolDisplay_EnableRenderWarp800(1, TolMain_SetLoopType(7))", where the last bracket
        // closes the outer call.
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
    // Of the 30000 characters 20479 are kept, which fill a buffer of 20480 together with the
    // ending zero. The cut applies to the reason alone, so the closing bracket still follows it.
    EXPECT_EQ(lines[0], "TolDisplay_EnableRenderWarp800(0, " + std::string(20479, 'r') + ")");
    TakeStream();
}

// The last value is the same for all modes, so the modes in the tables differ only in size and
// pixel format.
platform::DisplayModeInfo Mode(std::uint32_t width, std::uint32_t height,
                               const platform::DDPixelFormat& format) {
    return {width, height, format, 60};
}

// A format with 8 bits each for red, green and blue and the top byte in no mask. At 32 bits it
// must never be picked as the 16-bit format.
platform::DDPixelFormat X8R8G8B8() {
    platform::DDPixelFormat f;
    f.flags = platform::kDdpfRgb;
    f.bitCount = 32;
    f.redMask = 0xff0000;
    f.greenMask = 0xff00;
    f.blueMask = 0xff;
    return f;
}

// Among the modes of the screen size, the last 16-bit one in the list decides: with both formats
// present, swapping their order swaps the result. Modes of another size or with 32 bits are passed
// over, and if none is left the check ends in a fatal report.
TEST_F(DisplayTest, CheckDriverTakesTheSixteenBitFormatOfTheScreenSize) {
    const auto r565 = platform::Rgb565Format(), r555 = platform::Rgb555Format(), x888 = X8R8G8B8();
    const struct {
        const char* name;
        std::int32_t screenWidth, screenHeight;
        std::vector<platform::DisplayModeInfo> modes;
        bool rgb565;
        bool fatal;
    } cases[] = {
        {"r5g6b5 only", 640, 480, {Mode(640, 480, r565), Mode(800, 600, r555)}, true, false},
        {"r5g5b5 only", 640, 480, {Mode(800, 600, r565), Mode(640, 480, r555)}, false, false},
        {"both, r5g6b5 last", 640, 480, {Mode(640, 480, r555), Mode(640, 480, r565)}, true, false},
        {"both, r5g5b5 last", 640, 480, {Mode(640, 480, r565), Mode(640, 480, r555)}, false, false},
        {"the other modes of the size do not count",
         800,
         600,
         {Mode(800, 600, r565), Mode(800, 600, x888), Mode(640, 480, r555)},
         true,
         false},
        {"32-bit only at the size", 640, 480, {Mode(640, 480, x888), Mode(800, 600, r565)}, false, true},
        {"no mode at all", 800, 600, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base_testing::Fatal() = base_testing::FatalRecord();
        TolDisplay_SetStartScreen(c.screenWidth, c.screenHeight, true);
        // Starting from the other format makes sure that the one read afterwards was set by the
        // check and was not simply there before.
        TolDisplay_SetDisplayFormat(c.rgb565 ? Velkgen::kFormatR5G5B5
                                             : Velkgen::kFormatR5G6B5); // the opposite
        platform::HeadlessDisplay::SetModes(c.modes);
        NewLogLines();
        TakeStream();
        // True in the fatal cases as well: the driver was found and selected, and the absent mode
        // is told only through the report.
        EXPECT_TRUE(TolDisplay_CheckDriver("display"));
        EXPECT_NE(Velkgen::CDirectDraw::DirectDrawObject(), nullptr);
        const auto lines = NewLogLines();
        if (c.fatal) {
            EXPECT_EQ(base_testing::Fatal().quits, 1);
            EXPECT_THAT(lines, testing::Contains("<<< ERREUR : 16 bit mode error for resolution " +
                                                 std::to_string(c.screenWidth) + " * " +
                                                 std::to_string(c.screenHeight) + " >>>"));
        } else {
            EXPECT_EQ(base_testing::Fatal().quits, 0);
            EXPECT_EQ(TolDisplay_IsRGB565(), c.rgb565);
        }
        // Every mode is written to the log and to the debug output.
        std::string modes;
        for (const auto& mode : c.modes) {
            const std::string description =
                Velkgen::DescribePixelFormat(Velkgen::FromDDPixelFormat(mode.format));
            // The log writes a mode as "x y z= 640 - 480 " and its format, while the debug output
            // below uses "640x480 " and the format.
            EXPECT_THAT(lines, testing::Contains("x y z= " + std::to_string(mode.width) + " - " +
                                                 std::to_string(mode.height) + " " + description));
            modes +=
                std::to_string(mode.width) + "x" + std::to_string(mode.height) + " " + description + "\n";
        }
        const auto& driver = *Velkgen::CDirectDraw::DriverListBegin();
        // Only the beginning is compared, so output after the list of modes does not matter. The
        // modes must appear in the order the driver lists them.
        EXPECT_THAT(TakeStream(), testing::StartsWith("Driver Direct Draw : " + driver.description +
                                                      " - display\nResolutions disponibles : \n" + modes));
    }
}

// The name must match in upper and lower case, and an empty name does not stand for a default
// driver. Nothing is written either, so the list of modes is not reached.
TEST_F(DisplayTest, CheckDriverOfAnUnknownNameSelectsNothing) {
    EXPECT_FALSE(TolDisplay_CheckDriver("Display"));
    EXPECT_FALSE(TolDisplay_CheckDriver(""));
    EXPECT_EQ(Velkgen::CDirectDraw::DirectDrawObject(), nullptr);
    EXPECT_EQ(TakeStream(), "");
}

// The end of a game whose start-up stopped before its window, fonts or clock were made.
bool g_endHookRan = false;
// The mark is set last, so it is true only if the three calls before it came back with nothing to
// free.
void HalfStartedEnd(Velkgen::CApplication*) {
    TolDisplay_FreeOffscreenSurface();
    TolFont_EndAll();
    TolClock_End();
    g_endHookRan = true;
}

TEST_F(DisplayTest, WithoutDirectX6TheStartUpEndsThroughTheEndHook) {
    platform::HeadlessDisplay::ForceDirectXVersion(0x500);
    // SetUp has already probed the version, so the forced one takes effect only with this second
    // probe.
    Velkgen::ProbeDXVersion();
    TolDisplay_SetStartScreen(800, 600, true);
    g_endHookRan = false;
    Velkgen::CApplication::SetEndHook(
        Velkgen::ApplicationHolder(Velkgen::FunctionCallback<Velkgen::CApplication*>(HalfStartedEnd)));
    {
        // While this object lives, ending the process arrives as a ProcessExit exception, which
        // lets the test read the exit code and go on. The inner block keeps that to the one call.
        platform::ExitInterception interception;
        try {
            TolDisplay_CheckDriver("display");
            // Reached only if the check returns, which it must not do with a DirectX that is too
            // old.
            ADD_FAILURE() << "the check came back";
        } catch (const platform::ProcessExit& exit) {
            EXPECT_EQ(exit.code, kTolDisplayNoDirectXExitCode);
            EXPECT_NE(exit.code, 0);
        }
    }
    // The empty holder takes the hook out again, so that HalfStartedEnd does not run at the end of
    // some later test.
    Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder());
    EXPECT_TRUE(g_endHookRan);
    EXPECT_THAT(g_messageBoxes, ElementsAre("Error: Requires Direct X 6.0..."));
    EXPECT_EQ(Velkgen::CDirectDraw::DirectDrawObject(), nullptr);
}

TEST_F(DisplayTest, TheOffscreenSurfaceExistsAt800x600Only) {
    TolDisplay_SetStartScreen(640, 480, true);
    // The check also makes the DirectDraw object that the surfaces below are created from. It runs
    // once, and the loop then changes only the size and the format.
    ASSERT_TRUE(TolDisplay_CheckDriver("display"));
    TolDisplay_CreateOffscreenSurface();
    EXPECT_EQ(TolDisplay_GetOffscreenSurface().Surface(), nullptr);

    for (std::uint32_t format : {Velkgen::kFormatR5G6B5, Velkgen::kFormatR5G5B5}) {
        TolDisplay_SetStartScreen(800, 600, true);
        TolDisplay_SetDisplayFormat(format);
        TolDisplay_CreateOffscreenSurface();
        // The getter refers to one lasting object whose surface comes and goes, so the same
        // reference can still be asked after the surface has been freed.
        Velkgen::CDirectDrawSurface& surface = TolDisplay_GetOffscreenSurface();
        ASSERT_NE(surface.Surface(), nullptr);
        EXPECT_EQ(surface.width, 640u);
        EXPECT_EQ(surface.height, 480u);
        EXPECT_EQ(surface.format, Velkgen::CPixelFormat().SetNamed(format));
        // The latest request is the one just made by TolDisplay_CreateOffscreenSurface; it must
        // ask for a plain surface in system memory and for no other capability.
        const auto asked = platform::HeadlessDisplay::CreatedSurfaces().back();
        EXPECT_EQ(asked.caps.caps, platform::kDdsCapsOffscreenPlain | platform::kDdsCapsSystemMemory);
        TolDisplay_FreeOffscreenSurface();
        EXPECT_EQ(surface.Surface(), nullptr);
    }
}

} // namespace
