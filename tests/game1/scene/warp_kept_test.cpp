// The kept panorama: a frame whose cube would be drawn from the same camera, renderer and face pixels
// copies the last rendered panorama back; every change of what the cube reads renders it again; and either
// way the picture is the one a render from nothing kept gives.
#include "engine/3d/pixel_format.h"
#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/framework/cpu_class.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp_kept.h"
#include "tests/game1/scene/warp_view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace warp_view_testing {
namespace warp_kept {

// One view looking along z, with an animation of three frames on the front face at the middle of the
// picture: red, red again, then green.
const char* kScene = "lieu VILLE 1\n"
                     "vue v1 1 0 0 0\n"
                     "objet60 OBJ AB 0 Lampe 2\n"
                     "animation48 A 1 1 0 0 0 0 - 0 0 1 1\n"
                     "end\n";

Velkgen::SpwTool::SpwFrame Square(std::uint8_t red, std::uint8_t green, int left = 224, int top = 224) {
    Velkgen::SpwTool::RgbaPicture square(64, 64);
    for (std::size_t i = 0; i < square.rgba.size(); i += 4) {
        square.rgba[i] = red;
        square.rgba[i + 1] = green;
        square.rgba[i + 2] = 20;
        square.rgba[i + 3] = 255;
    }
    Velkgen::SpwTool::SpwFrame frame;
    frame.faces[0] = {true, square, left, top};
    return frame;
}

struct Frame {
    bool kept = false;
    std::vector<std::uint16_t> picture;
};

// One TolWarp_Render: whether the cube was kept, and the screen's pixels.
Frame Render() {
    TolWarp_Render();
    Frame frame;
    frame.kept = TolWarp_CubeWasKept();
    const Velkgen::CSurface& target = TolDisplay_GetRenderSurface();
    const Velkgen::ClipRect screen = TolDisplay_GetScreenRect();
    for (std::int32_t y = screen.top; y <= screen.bottom; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(target.Row(static_cast<std::uint32_t>(y)));
        frame.picture.insert(frame.picture.end(), row + screen.left, row + screen.right + 1);
    }
    TolDisplay_UnlockSurface();
    return frame;
}

// The target drawn over whole, as a video, a menu or a dialogue does.
void DrawOverTarget() {
    TolDisplay_LockSurface();
    Velkgen::CSurface& target = TolDisplay_GetRenderSurface();
    for (std::uint32_t y = 0; y < target.height; ++y)
        std::fill_n(reinterpret_cast<std::uint16_t*>(target.Row(y)), target.width, std::uint16_t(0x1234));
    TolDisplay_UnlockSurface();
}

Velkgen::TolSpw_Entry& Animation() {
    return Velkgen::TolSpw_GetEntry(0);
}

struct KeptCase {
    const char* name;
    void (*change)();
    bool kept;
    // The picture differs from the first one.
    bool shows = true;
};

class WarpKept : public WarpViewTest, public testing::WithParamInterface<KeptCase> {
protected:
    void SetUp() override {
        WarpViewTest::SetUp();
        modeIndex_ = warpTR.modeIndex;
    }
    void TearDown() override {
        warpTR.modeIndex = modeIndex_;
        WarpViewTest::TearDown();
    }
    std::uint32_t modeIndex_ = 0;
};

TEST_P(WarpKept, TheCubeIsKeptOnlyWhileWhatItIsDrawnFromStays) {
    const KeptCase& c = GetParam();
    Velkgen::SpwTool::WriteSpw(
        (disc_ / "Datas_T2/SPW" / Velkgen::SpwTool::SpwFileName("AB", 'A', 1, 1, 0)).string(),
        {Square(250, 20), Square(250, 20), Square(20, 250)}, Velkgen::SpwTool::SpwOptions{});
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    ASSERT_EQ(Velkgen::TolSpw_GetNbSpw(), 1);
    TolClock_SpwTickFlag = 0;
    Animation().currentFrame = 0;

    const Frame first = Render();
    EXPECT_FALSE(first.kept) << "a view entered renders";
    const Frame again = Render();
    EXPECT_TRUE(again.kept) << "nothing changed";
    EXPECT_TRUE(again.picture == first.picture);

    c.change();
    const Frame after = Render();
    EXPECT_EQ(after.kept, c.kept);
    TolWarp_ForgetPanorama();
    const Frame rendered = Render();
    EXPECT_FALSE(rendered.kept);
    EXPECT_TRUE(after.picture == rendered.picture) << "the picture is the one a render gives";
    if (!c.kept && c.shows) {
        EXPECT_FALSE(after.picture == first.picture) << "the change shows";
    }
    EXPECT_TRUE(Render().kept) << "kept again once nothing changes";
    EXPECT_EQ(Fatals(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Warp, WarpKept,
    testing::Values(
        KeptCase{"Nothing", [] {}, true}, KeptCase{"DrawnOver", [] { DrawOverTarget(); }, true},
        KeptCase{"SurfacesLostAndRestored",
                 [] {
                     platform::HeadlessDisplay::LoseAllSurfaces();
                     Velkgen::CDirectDrawWindow::Current()->Flip();
                 },
                 true},
        KeptCase{"SamePixelsOfTheNextFrame", [] { Animation().currentFrame = 1; }, true},
        KeptCase{"AnimationFrame", [] { Animation().currentFrame = 2; }, false},
        KeptCase{"Yaw", [] { TolWarp_RotateYaw(0.05f); }, false},
        KeptCase{"Pitch", [] { TolWarp_RotatePitch(0.05f); }, false},
        KeptCase{"Roll", [] { TolWarp_Roll(0.05f); }, false},
        KeptCase{"FieldOfView", [] { TolWarp_SetFieldOfView(60.0f); }, false},
        // The same placeholder faces again: the picture is the same, rendered.
        KeptCase{"ViewEnteredAgain", [] { TolWarp_ChangeVue(TolWam_GetCurrentVue()); }, false, false},
        KeptCase{"FacesMadeAgain", [] { TolWarp_MainInit(); }, false},
        KeptCase{"ProcessorGroup",
                 [] { warpTR.SetCpuClass((warpTR.modeIndex & 0xff) == Velkgen::kWarpIndexC ? 6 : 3); },
                 false},
        KeptCase{"ScreenOf800", [] { TolDisplay_SetNewScreenSize(800, 600); }, false}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// With the view at rest and an animation in it (away from the face's middle), a new frame of the animation
// draws the cube again only in the rows the animation can show on, over the panorama kept: the picture is
// the one a whole render gives, whatever way the camera looks (the animation near the middle, near an
// edge, partly behind the camera, out of the picture), frame after frame.
TEST_F(WarpKept, AnAnimationAloneIsDrawnAgainInItsRowsAsAWholeRenderDrawsThem) {
    Velkgen::SpwTool::WriteSpw(
        (disc_ / "Datas_T2/SPW" / Velkgen::SpwTool::SpwFileName("AB", 'A', 1, 1, 0)).string(),
        {Square(250, 20, 60, 330), Square(20, 250, 60, 330), Square(20, 20, 60, 330)},
        Velkgen::SpwTool::SpwOptions{});
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    ASSERT_EQ(Velkgen::TolSpw_GetNbSpw(), 1);
    TolClock_SpwTickFlag = 0;
    const Velkgen::ClipRect screen = TolDisplay_GetScreenRect();
    const struct {
        float yaw, pitch;
    } looks[] = {{0, 0}, {0.3f, 0.1f}, {-0.5f, -0.3f}, {0.7f, 0.4f}, {1.2f, 0}, {0.2f, 1.1f}, {2.6f, 0.2f}};
    int partial = 0;
    for (const auto& look : looks) {
        SCOPED_TRACE(testing::Message() << "yaw " << look.yaw << " pitch " << look.pitch);
        TolWarp_RotateYaw(look.yaw);
        TolWarp_RotatePitch(look.pitch);
        Animation().currentFrame = 0;
        Render();
        for (const int next : {1, 2, 0, 2}) {
            Animation().currentFrame = next;
            const Frame drawn = Render();
            std::int32_t first = 0, end = 0;
            TolWarp_CubeRowsDrawn(&first, &end);
            partial += first > screen.top || end <= screen.bottom;
            TolWarp_ForgetPanorama();
            const Frame whole = Render();
            EXPECT_TRUE(drawn.picture == whole.picture)
                << "frame " << next << ", rows " << first << " to " << end;
            // The render from nothing is kept in its turn, and the next frame drawn over it.
        }
        TolWarp_RotatePitch(-look.pitch);
        TolWarp_RotateYaw(-look.yaw);
    }
    EXPECT_GT(partial, 8) << "most frames drew only some rows";
    EXPECT_EQ(Fatals(), 0);
}

// The cube leaves no pixel of the screen as it was, whatever way the camera looks: a kept picture is
// the whole of what a render writes.
class WarpCover : public WarpViewTest {};

TEST_F(WarpCover, TheCubeCoversTheWholeScreen) {
    ASSERT_NE(Enter("ville.wam", "lieu VILLE 1\nvue v1 1 0 0 0\nend\n", 1), nullptr);
    for (int step = 0; step < 24; ++step) {
        TolWarp_RotateYaw(0.37f);
        TolWarp_RotatePitch(step % 2 == 0 ? 0.29f : -0.41f);
        TolWarp_SetFieldOfView(step % 3 == 0 ? 40.0f : 76.0f);
        DrawOverTarget();
        TolWarp_ForgetPanorama();
        const Frame frame = Render();
        EXPECT_EQ(std::count(frame.picture.begin(), frame.picture.end(), std::uint16_t(0x1234)), 0)
            << "step " << step;
    }
}

} // namespace warp_kept
} // namespace warp_view_testing
