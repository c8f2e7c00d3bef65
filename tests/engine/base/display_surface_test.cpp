// The draw surface, its lock, the enlargement of the scaled mode, the darkening and the change of screen
// size, on a window opened on the headless display.
#include "engine/3d/pixel_format.h"
#include "engine/base/display.h"
#include "engine/base/display_scale.h"
#include "engine/base/tol_font.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_surface.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/directx_version.h"
#include "engine/framework/ms_window.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/platform/system_fonts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace display_surface {

using base_testing::BaseTest;
using testing::Contains;
using testing::HasSubstr;
using Velkgen::CDirectDrawSurface;
using Velkgen::CDirectDrawWindow;

// The hooks installed in SetUp write here. Their lambdas capture nothing and reach it through
// g_game, so it sits at namespace scope and has to be emptied before a test counts what it holds.
struct GameRecord {
    // What the getLoopType hook answers. Only StartGame sets it: the setLoopType hook records its
    // argument in loopTypesSet and leaves this value alone.
    std::int32_t loopType = 0;
    std::vector<std::int32_t> loopTypesSet;
    std::vector<std::string> sizes3D; // "width x height", "always" for the menus
    std::vector<platform::WindowHandle> handles;
};
GameRecord g_game;

// SetUp installs the hooks and makes a window object without opening it; StartGame opens it at the
// size, mode and loop type a test asks for. The display module keeps its size, flag and hooks
// outside the fixture, so TearDown has to put them back for the tests that follow in the same
// process.
class DisplaySurfaceTest : public BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        g_game = GameRecord();
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        Velkgen::ResetInputState();
        // Probed after the display's reset, so that the version found is the one of the reset
        // display and not one left by an earlier test.
        Velkgen::ProbeDXVersion();
        TolDisplayHooks hooks;
        hooks.setWindowHandle = [](platform::WindowHandle window) { g_game.handles.push_back(window); };
        hooks.getLoopType = [] { return g_game.loopType; };
        // As the game's loop-type switch does: the panoramic view (2) draws at the full size.
        hooks.setLoopType = [](std::int32_t loopType) {
            // The call is recorded first, then the flag is really switched, so a change of screen
            // size can be checked both for the call and for the draw surface that results from it.
            g_game.loopTypesSet.push_back(loopType);
            TolDisplay_EnableRenderWarp800(loopType == 2, "TolMain_SetLoopType(%d)", loopType);
        };
        hooks.set3DScreenSize = [](std::int32_t width, std::int32_t height, bool always) {
            // A call with 800, 600 and true is kept as "800x600 always", with false as "800x600".
            // One string then covers the size and the flag in a single comparison.
            g_game.sizes3D.push_back(std::to_string(width) + "x" + std::to_string(height) +
                                     (always ? " always" : ""));
        };
        previous_ = TolDisplay_SetHooks(hooks);
        window_ = std::make_unique<CDirectDrawWindow>();
    }
    void TearDown() override {
        // The off-screen surface and the window go first, because their surfaces belong to the
        // DirectDraw object that DriverEnd gives up further down.
        TolDisplay_FreeOffscreenSurface();
        window_.reset();
        Velkgen::DispatchEvent().Stop();
        Velkgen::ResetInputState();
        platform::HeadlessInput::Reset();
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
        TolDisplay_SetHooks(previous_);
        // The screen size and the flag are set after the earlier hooks are back, so these last
        // calls no longer write into g_game.
        TolDisplay_SetStartScreen(640, 480, true);
        TolDisplay_EnableRenderWarp800(true, "%s", "test end");
        BaseTest::TearDown();
    }

    // The game's start-up: the driver checked, the window opened, the format taken from the back surface,
    // the off-screen surface made, then the loop type set.
    void StartGame(std::int32_t width, std::int32_t height, bool fullScreen, std::int32_t loopType) {
        // The size comes before the driver check, since the check looks for a 16-bit mode of the
        // current screen size.
        TolDisplay_SetStartScreen(width, height, fullScreen);
        // A failed ASSERT leaves only StartGame, not the test that called it; the test body would
        // go on without a window.
        ASSERT_TRUE(TolDisplay_CheckDriver("display"));
        window_->Open(width, height, Velkgen::CPixelFormat().SetNamed(TolDisplay_GetDisplayFormat()),
                      fullScreen ? 3 : 2, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatD16),
                      "Tolvaren 2");
        // The format is read from the surface the window really got. The off-screen surface is
        // made in the display format, and the enlargement copies 16-bit pixels from it to the back
        // surface, so both need the same layout. Whatever is not R5G6B5 is taken as R5G5B5.
        const bool rgb565 = CDirectDrawWindow::BackSurface().format ==
                            Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5);
        TolDisplay_SetDisplayFormat(rgb565 ? Velkgen::kFormatR5G6B5 : Velkgen::kFormatR5G5B5);
        TolDisplay_CreateOffscreenSurface();
        g_game.loopType = loopType;
        // The flag is switched directly and not through the setLoopType hook, so loopTypesSet
        // stays empty until the code under test calls the hook itself.
        TolDisplay_EnableRenderWarp800(loopType == 2, "TolMain_SetLoopType(%d)", loopType);
        // The lines and output of the start-up are taken and dropped here, so a test that reads
        // them later sees only what its own calls produced.
        NewLogLines();
        TakeStream();
    }

    // Copies a 16-bit surface into a vector without gaps, so pixel (x, y) is at y * width + x. It
    // goes row by row through Row(), because the pitch of a surface may be larger than its width
    // in bytes. The read lock lasts until the function returns.
    static std::vector<std::uint16_t> Pixels(CDirectDrawSurface& surface) {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockRead);
        std::vector<std::uint16_t> pixels;
        for (std::uint32_t y = 0; y < surface.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(surface.Row(y));
            pixels.insert(pixels.end(), row, row + surface.width);
        }
        return pixels;
    }
    // Writes each pixel from a function of its position, under a write lock that ends with the
    // function. Like Pixels, it takes two bytes per pixel for granted.
    static void Fill(CDirectDrawSurface& surface, std::uint16_t (*pixel)(std::uint32_t x, std::uint32_t y)) {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < surface.height; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(surface.Row(y));
            for (std::uint32_t x = 0; x < surface.width; ++x)
                row[x] = pixel(x, y);
        }
    }
    // The sum is cut to 16 bits: (1, 0) gives 37, (0, 1) gives 1009 and (3, 2) gives 111 + 2018 +
    // 6 = 2135. A step in x changes the sum by 31 to 43 and a step in y by 1003 to 1015, so direct
    // neighbours differ and a shifted row or column shows up.
    static std::uint16_t Pattern(std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint16_t>(x * 37u + y * 1009u + (x * y) % 7u);
    }

    std::unique_ptr<CDirectDrawWindow> window_;
    TolDisplayHooks previous_;
};

// The surfaces are compared by address, since it matters which object the getters hand out and not
// whether two surfaces look alike. At 640x480 the loop type makes no difference; at 800x600 only a
// loop type other than 2 leads to the off-screen surface.
TEST_F(DisplaySurfaceTest, TheDrawSurfaceIsTheOffscreenOneOnlyInTheScaledMode) {
    const struct {
        const char* name;
        std::int32_t width, height, loopType;
        bool offscreen;
    } cases[] = {
        {"640x480, the view", 640, 480, 2, false},
        {"640x480, another screen", 640, 480, 5, false},
        {"800x600, the view at the full size", 800, 600, 2, false},
        {"800x600, another screen: scaled", 800, 600, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame(c.width, c.height, false, c.loopType);
        CDirectDrawSurface& expected =
            c.offscreen ? TolDisplay_GetOffscreenSurface() : CDirectDrawWindow::BackSurface();
        EXPECT_EQ(&TolDisplay_GetDDSurface(), &expected);
        EXPECT_EQ(&TolDisplay_GetRenderSurface(), &expected);
        // The cast makes both sides pointers to the base class, which is what
        // TolDisplay_GetSurface returns.
        EXPECT_EQ(&TolDisplay_GetSurface(), static_cast<Velkgen::CSurface*>(&expected));

        TolDisplay_LockSurface();
        // The pixels are looked at through the expected surface and not through a getter, which
        // proves that the lock went to that very object and that it is a lock for writing.
        EXPECT_NE(expected.pixels, nullptr);
        EXPECT_NE(expected.flags & Velkgen::kSurfaceLockWrite, 0u);
        TolDisplay_UnlockSurface();
        EXPECT_FALSE(expected.IsLocked());
        EXPECT_EQ(base_testing::Fatal().quits, 0);
        TolDisplay_FreeOffscreenSurface();
    }
}

// One lock is made to fail at a chosen place, and the report must name the function that asked for
// it. In a tick the off-screen surface is locked first and the back surface second, so letting 0
// locks pass hits the former and letting 1 pass hits the latter.
TEST_F(DisplaySurfaceTest, AFailedLockIsAFatalReportAndLeavesTheSurfaceUnlocked) {
    const struct {
        const char* name;
        std::int32_t loopType;
        int lockFailuresAfter; // locks that succeed before the failing one
        void (*run)();
        const char* message;
    } cases[] = {
        {"the draw surface", 5, 0, TolDisplay_LockSurface, "TolDisplay_LockSurface() :"},
        {"the back surface, by the caller of the enlargement", 5, 1,
         [] {
             // Plays a caller that already holds the off-screen surface. This lock is the one
             // allowed to succeed, so the failure falls on the back surface inside
             // TolDisplay_AutoBlit. The enlargement does not lock its source itself, hence the
             // unlock by the caller afterwards.
             TolDisplay_GetOffscreenSurface().flags |= Velkgen::kSurfaceLockWrite;
             TolDisplay_GetOffscreenSurface().Lock(0);
             TolDisplay_AutoBlit();
             TolDisplay_UnlockSurface();
         },
         "TolDisplay_AutoBlit(), 800*600 : window.Surface().Lock(); "},
        {"the back surface, once a tick", 5, 1, TolDisplay_LockAndAutoBlit,
         "TolDisplay_AutoBlit(), 800*600 : window.Surface().Lock(); "},
        {"the off-screen surface, once a tick", 5, 0, TolDisplay_LockAndAutoBlit,
         "TolDisplay_LockSurface() :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record adds up over the cases, so it is emptied for each one; otherwise the count of
        // 1 below would hold for the first case only.
        base_testing::Fatal() = base_testing::FatalRecord();
        StartGame(800, 600, false, c.loopType);
        // Armed after StartGame, so that no lock taken during the start-up can use up the failure
        // or the count of locks let through.
        platform::HeadlessDisplay::FailNext(platform::DisplayCall::Lock, platform::kDdErrSurfaceBusy, 1,
                                            c.lockFailuresAfter);
        c.run();
        // Exactly one report, although the fixture lets the code run on after the fatal call: the
        // steps behind the failed lock must not report a second time.
        EXPECT_EQ(base_testing::Fatal().quits, 1);
        const auto lines = NewLogLines();
        EXPECT_THAT(lines, Contains(HasSubstr(std::string("<<< ERREUR : ") + c.message)));
        // Both surfaces are checked in each case. When the back surface fails, the off-screen one
        // was already locked and still has to be released.
        EXPECT_FALSE(TolDisplay_GetOffscreenSurface().IsLocked());
        EXPECT_FALSE(CDirectDrawWindow::BackSurface().IsLocked());
        TakeStream();
        TolDisplay_FreeOffscreenSurface();
    }
}

// The expected picture comes from the same scaling function the display uses, so this test checks
// the way through the locks, the choice of format and the strides, not the arithmetic of the
// scaling itself.
TEST_F(DisplaySurfaceTest, TheScaledModeEnlargesTheOffscreenSurfaceOnceATick) {
    StartGame(800, 600, false, 5);
    CDirectDrawSurface& offscreen = TolDisplay_GetOffscreenSurface();
    CDirectDrawSurface& back = CDirectDrawWindow::BackSurface();
    // The comparison below relies on both values: the expected vector holds 800 * 600 entries of
    // two bytes, and another size or depth would make it meaningless.
    ASSERT_EQ(back.width, 800u);
    ASSERT_EQ(back.BytesPerPixel(), 2u);
    Fill(offscreen, Pattern);
    // A constant unlike the pattern is put on the back surface first, so a tick that writes
    // nothing there cannot pass.
    Fill(back, [](std::uint32_t, std::uint32_t) -> std::uint16_t { return 0x1234; });

    const std::vector<std::uint16_t> source = Pixels(offscreen);
    std::vector<std::uint16_t> expected(800 * 600);
    // The two layouts split the 16 bits differently between the colours, so each has its own
    // function. The strides 640 and 800 count pixels, and both buffers are packed without gaps.
    if (TolDisplay_IsRGB565())
        TolDisplay_ScaleTo800x600_565(source.data(), 640, expected.data(), 800);
    else
        TolDisplay_ScaleTo800x600_555(source.data(), 640, expected.data(), 800);

    TolDisplay_LockAndAutoBlit();
    EXPECT_EQ(Pixels(back), expected);
    EXPECT_FALSE(offscreen.IsLocked());
    EXPECT_FALSE(back.IsLocked());
    EXPECT_EQ(base_testing::Fatal().quits, 0);

    // Drawn at the full size: nothing is enlarged over it.
    TolDisplay_EnableRenderWarp800(true, "%s", "view");
    // The constant is written again over the enlarged picture. With the flag on, neither the tick
    // nor the bare enlargement may touch it, so all 480000 pixels must still be 0x1234.
    Fill(back, [](std::uint32_t, std::uint32_t) -> std::uint16_t { return 0x1234; });
    TolDisplay_LockAndAutoBlit();
    TolDisplay_AutoBlit();
    EXPECT_EQ(Pixels(back), std::vector<std::uint16_t>(800 * 600, 0x1234));
}

TEST_F(DisplaySurfaceTest, AnEnlargementWithoutItsSourceIsAFatalReport) {
    StartGame(800, 600, false, 5);
    // The caller does not hold the off-screen surface locked: it has no pixels.
    TolDisplay_AutoBlit();
    EXPECT_EQ(base_testing::Fatal().quits, 1);
    // The source prints as 0 because a surface has pixels only while it is locked. The address
    // behind "dest=" changes from run to run, so the match stops there.
    EXPECT_THAT(NewLogLines(), Contains(HasSubstr("<<< ERREUR : TolDisplay_AutoBlit() : src=0 dest=")));
    EXPECT_FALSE(CDirectDrawWindow::BackSurface().IsLocked());
    TakeStream();
}

// The area follows the draw surface and not the screen: the scaled mode at 800x600 darkens 640x480
// pixels. Pixels with an odd x + y turn black and the others keep their colour, so (0, 0) stays
// white while (1, 0) and (0, 1) go black.
TEST_F(DisplaySurfaceTest, DarkenScreenBlackensACheckerboardOfTheRenderArea) {
    const struct {
        const char* name;
        std::int32_t width, height, loopType;
        std::uint32_t renderWidth, renderHeight;
    } cases[] = {
        {"640x480", 640, 480, 5, 640, 480},
        {"800x600 at the full size", 800, 600, 2, 800, 600},
        {"800x600 scaled: the off-screen surface", 800, 600, 5, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame(c.width, c.height, false, c.loopType);
        CDirectDrawSurface& surface = TolDisplay_GetDDSurface();
        Fill(surface, [](std::uint32_t, std::uint32_t) -> std::uint16_t { return 0xffff; });
        // The darkening is called between lock and unlock, as it writes to the pixels of a draw
        // surface its caller already holds.
        TolDisplay_LockSurface();
        TolDisplay_DarkenScreen();
        TolDisplay_UnlockSurface();
        const std::vector<std::uint16_t> pixels = Pixels(surface);
        ASSERT_EQ(surface.width, c.renderWidth);
        ASSERT_EQ(surface.height, c.renderHeight);
        // The mismatches are counted and checked once; a check per pixel could print up to 480000
        // failures.
        int wrong = 0;
        for (std::uint32_t y = 0; y < surface.height; ++y)
            for (std::uint32_t x = 0; x < surface.width; ++x)
                wrong += pixels[y * surface.width + x] != ((x + y) % 2 == 1 ? 0 : 0xffff);
        EXPECT_EQ(wrong, 0);
        TolDisplay_FreeOffscreenSurface();
    }
}

// Asking for the current size must stop at the warning: no window is made, and neither the loop
// type hook nor the window handle hook is called.
TEST_F(DisplaySurfaceTest, SetNewScreenSizeToTheSameSizeOnlyWarns) {
    StartGame(640, 480, false, 2);
    const int created = platform::HeadlessWindow::CreateCount();
    TolDisplay_SetNewScreenSize(640, 480);
    EXPECT_THAT(NewLogLines(), Contains(HasSubstr("TolDisplay_SetNewScreenSize same size!")));
    EXPECT_EQ(base_testing::Fatal().quits, 0);
    EXPECT_EQ(platform::HeadlessWindow::CreateCount(), created);
    EXPECT_TRUE(g_game.loopTypesSet.empty());
    EXPECT_TRUE(g_game.handles.empty());
    TakeStream();
}

// Width and height are judged as a pair: 800x480 and 640x600 are refused although each number
// belongs to an allowed size. Zero and negative values end in the same report.
TEST_F(DisplaySurfaceTest, RefusedScreenSizesAreAFatalReportAndChangeNothing) {
    const struct {
        std::int32_t fromWidth, fromHeight, width, height;
    } cases[] = {
        {640, 480, 1024, 768}, {640, 480, 800, 480}, {640, 480, 0, 0},
        {800, 600, 1024, 768}, {800, 600, 640, 600}, {800, 600, -640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromWidth) + " to " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        base_testing::Fatal() = base_testing::FatalRecord();
        StartGame(c.fromWidth, c.fromHeight, false, 5);
        const int created = platform::HeadlessWindow::CreateCount();
        TolDisplay_SetNewScreenSize(c.width, c.height);
        EXPECT_EQ(base_testing::Fatal().quits, 1);
        // The matcher compares whole lines here, so the numbers must be printed just as they were
        // passed, including the sign of -640.
        EXPECT_THAT(NewLogLines(),
                    Contains("<<< ERREUR : TolDisplay_SetNewScreenSize(" + std::to_string(c.width) + ", " +
                             std::to_string(c.height) + "): unavailable resolution >>>"));
        // The refusal has to come before the stored size, the window or the back surface is
        // touched, so all of them are compared with the state before the call.
        EXPECT_EQ(TolDisplay_GetScreenWidth(), c.fromWidth);
        EXPECT_EQ(TolDisplay_GetScreenHeight(), c.fromHeight);
        EXPECT_EQ(platform::HeadlessWindow::CreateCount(), created);
        EXPECT_EQ(CDirectDrawWindow::BackSurface().width, static_cast<std::uint32_t>(c.fromWidth));
        TakeStream();
        TolDisplay_FreeOffscreenSurface();
    }
}

// Runs four combinations of window mode and loop type. Each goes from 640x480 to 800x600 and back
// with the same window object, and counts windows and hook calls relative to its own start.
TEST_F(DisplaySurfaceTest, TheScreenSizeChangesBackAndForthWhileTheGameGoesOn) {
    for (bool fullScreen : {false, true}) {
        for (std::int32_t loopType : {5, 2}) {
            SCOPED_TRACE(std::string(fullScreen ? "full screen" : "windowed") + ", loop type " +
                         std::to_string(loopType));
            g_game = GameRecord();
            StartGame(640, 480, fullScreen, loopType);
            // Loop type 5 must pass the flag to the 3D size hook as true and loop type 2 as false,
            // in both directions of the change.
            const std::string always = loopType == 5 ? " always" : "";
            const int created = platform::HeadlessWindow::CreateCount();

            TolDisplay_SetNewScreenSize(800, 600);
            EXPECT_EQ(base_testing::Fatal().quits, 0);
            EXPECT_EQ(TolDisplay_GetScreenWidth(), 800);
            EXPECT_EQ(TolDisplay_GetScreenHeight(), 600);
            // Closed and opened again, not quit.
            EXPECT_EQ(platform::HeadlessWindow::CreateCount(), created + 1);
            EXPECT_TRUE(window_->opened);
            EXPECT_EQ(platform::HeadlessWindow::Fullscreen(), fullScreen);
            EXPECT_EQ(platform::HeadlessWindow::Title(), "Tolvaren 2");
            EXPECT_EQ(CDirectDrawWindow::BackSurface().width, 800u);
            EXPECT_EQ(CDirectDrawWindow::BackSurface().height, 600u);
            ASSERT_EQ(g_game.handles.size(), 1u);
            // The old handle is void once the window has been closed, so the hook must receive the
            // handle of the newly made one.
            EXPECT_EQ(g_game.handles[0], window_->window);
            // The off-screen surface is made at 800x600 for both loop types, even for loop type 2,
            // which draws on the back surface. A later change of loop type can then switch without
            // making a surface.
            EXPECT_NE(TolDisplay_GetOffscreenSurface().Surface(), nullptr);
            // The change of size sets the current loop type again, and through the hook this also
            // sets the flag that picks the draw surface.
            EXPECT_EQ(g_game.loopTypesSet, std::vector<std::int32_t>{loopType});
            EXPECT_EQ(g_game.sizes3D, std::vector<std::string>{"800x600" + always});
            EXPECT_EQ(TolDisplay_IsRenderWarp800(), loopType == 2);
            EXPECT_EQ(&TolDisplay_GetDDSurface(),
                      loopType == 2 ? &CDirectDrawWindow::BackSurface() : &TolDisplay_GetOffscreenSurface());
            EXPECT_THAT(NewLogLines(), Contains("TolDisplay_SetNewScreenSize() : window.Surface().Pitch()=" +
                                                std::to_string(CDirectDrawWindow::BackSurface().pitch)));

            // A tick at the new size: draw, enlarge, show.
            TolDisplay_LockSurface();
            TolDisplay_UnlockSurface();
            TolDisplay_LockAndAutoBlit();
            // Read just before Flip, so that the one frame counted is the one Flip shows and not
            // one from the change of size.
            const int presented = platform::HeadlessDisplay::PresentCount();
            window_->Flip();
            EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presented + 1);
            ASSERT_TRUE(platform::HeadlessDisplay::LastFrame().has_value());
            EXPECT_EQ(platform::HeadlessDisplay::LastFrame()->width, 800u);
            EXPECT_FALSE(CDirectDrawWindow::BackSurface().IsLocked());

            TolDisplay_SetNewScreenSize(640, 480);
            EXPECT_EQ(base_testing::Fatal().quits, 0);
            EXPECT_EQ(TolDisplay_GetScreenWidth(), 640);
            EXPECT_EQ(platform::HeadlessWindow::CreateCount(), created + 2);
            EXPECT_EQ(CDirectDrawWindow::BackSurface().width, 640u);
            // Going back to 640x480 also gives up the off-screen surface; the draw surface is then
            // the back surface for both loop types.
            EXPECT_EQ(TolDisplay_GetOffscreenSurface().Surface(), nullptr);
            EXPECT_EQ(&TolDisplay_GetDDSurface(), &CDirectDrawWindow::BackSurface());
            // The right and bottom edges are included, so 640x480 ends at 639 and 479.
            EXPECT_EQ(TolDisplay_GetScreenRect(), Velkgen::ClipRect(0, 0, 639, 479));
            ASSERT_EQ(g_game.handles.size(), 2u);
            EXPECT_EQ(g_game.handles[1], window_->window);
            EXPECT_EQ(g_game.sizes3D, (std::vector<std::string>{"800x600" + always, "640x480" + always}));
            window_->Flip();
            EXPECT_EQ(platform::HeadlessDisplay::LastFrame()->width, 640u);
            TakeStream();
        }
    }
}

TEST_F(DisplaySurfaceTest, PrintingGoesOnTheCurrentDrawSurface) {
    // The font file is stored under the name Arial.ttf and Font.txt defines one font of height 16.
    // Both must be in place before TolFont_MainInit reads the folder.
    testing_files::CopyFont(testing_files::kLiberationSans, folder_ / "loc/Arial.ttf");
    testing_files::WriteFile(folder_ / "loc/Font.txt",
                             "[Font]\nNameID TolFT_Default\nHeight 16\n[EndFont]\n");
    const struct {
        const char* name;
        std::int32_t width, height, loopType;
    } cases[] = {
        {"640x480", 640, 480, 5},
        {"800x600 at the full size", 800, 600, 2},
        {"800x600 scaled", 800, 600, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame(c.width, c.height, false, c.loopType);
        // Any fonts still loaded are dropped and made anew for each case, after StartGame has set
        // up the surfaces of that size.
        TolFont_EndAll();
        TolFont_MainInit();
        CDirectDrawSurface& back = CDirectDrawWindow::BackSurface();
        CDirectDrawSurface& offscreen = TolDisplay_GetOffscreenSurface();
        const auto black = [](std::uint32_t, std::uint32_t) -> std::uint16_t { return 0; };
        // Both surfaces start out black, so a pixel that is not 0 afterwards must come from the
        // printing.
        Fill(back, black);
        // At 640x480 the off-screen object has no surface behind it, so there is nothing to lock
        // or fill.
        if (offscreen.Surface() != nullptr)
            Fill(offscreen, black);

        TolFont_PrintBegin("TolFT_Default", 0x00ffffff);
        TolFont_PrintAt(10, 10, "Tolvaren");
        TolFont_PrintEnd();

        CDirectDrawSurface& drawn = TolDisplay_GetDDSurface();
        const auto lit = [](const std::vector<std::uint16_t>& pixels) {
            return std::count_if(pixels.begin(), pixels.end(), [](std::uint16_t p) { return p != 0; });
        };
        EXPECT_GT(lit(Pixels(drawn)), 0);
        // Only the scaled case gets here. Text printed straight on the back surface would be
        // overwritten by the next enlargement.
        if (&drawn != &back) {
            EXPECT_EQ(lit(Pixels(back)), 0) << "the back surface is only written by the enlargement";
        }
        // The test takes no lock of its own around the printing, so whatever TolFont_PrintBegin to
        // TolFont_PrintEnd locked must be released again.
        EXPECT_FALSE(drawn.IsLocked());
        EXPECT_EQ(base_testing::Fatal().quits, 0);
        TolFont_EndAll();
        TolDisplay_FreeOffscreenSurface();
    }
    TakeStream();
}

} // namespace display_surface
