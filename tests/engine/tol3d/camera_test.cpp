// The cameras a load appends: the "Default" camera at the render size and one per camera record.
#include "tests/engine/tol3d/tol3d_fixture.h"

#include "engine/base/display.h"

#include <gmock/gmock.h>

namespace tol3d_testing {
namespace {

using testing::ElementsAre;

// Loads small text databases through Tol3D_LoadDatabase and checks the global camera list and
// Tol3D_CurrentCamera afterwards. Each test writes its description with PutDescription, sets
// Tol3D_CameraIndex where the choice of camera matters, loads with a last argument of 1 or 0, then
// reads Tol3D_Cameras back. The start screen size feeds the "Default" camera, and it is global, so
// TearDown returns it to 640 by 480 before the base fixture's own teardown.
class CameraListTest : public Tol3DTest {
protected:
    void TearDown() override {
        TolDisplay_SetStartScreen(640, 480, true);
        TolDisplay_EnableRenderWarp800(true, "test");
        Tol3DTest::TearDown();
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Camera& c : Tol3D_Cameras())
            names.push_back(c.name);
        return names;
    }
};

constexpr const char* kThreeCameras = R"(
camera k3
  name third
  position 1 2 3
  fov 1.0
  near 2
  far 300
camera k1
  name first
  rotation 0 0.7071068 0 0.7071068
  position 0 0 -50
  fov 0.5
  near 0.5
  far 100
camera k2
  name second
  fov 1.5
  near 4
  far 400
)";

// The records stand in the text as k3, k1, k2 and come out as k1, k2, k3, so the list follows the
// keys and not the file order. The names compared are those of the name lines.
TEST_F(CameraListTest, FlagOneAppendsTheDefaultAndOnePerRecord) {
    const std::string path = PutDescription("cams.db", kThreeCameras);
    DataBaseInstance instance;
    Tol3D_CameraIndex = 1;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), instance, 1));
    EXPECT_THAT(Names(), ElementsAre("Default", "first", "second", "third"));
    // The index counts from "Default" at 0, so 1 is the first record's camera.
    EXPECT_EQ(Tol3D_CurrentCamera, &Tol3D_Cameras()[1]);

    const Camera& d = Tol3D_Cameras()[0];
    EXPECT_EQ(d.CenterX(), 320.0f);
    EXPECT_EQ(d.CenterY(), 240.0f);
    // The viewport's far corner is inclusive: 640 by 480 ends at 639, 479.
    EXPECT_EQ(d.Viewport(), ClipRect(0, 0, 639, 479));
    EXPECT_EQ(d.FieldOfView(), 1.3264502f);
    EXPECT_EQ(d.Near(), 1.5f);
    EXPECT_EQ(d.Far(), 20000.0f);
    EXPECT_EQ(d.Width(), 640);
    EXPECT_EQ(d.AspectX(), 640);
    EXPECT_EQ(d.AspectY(), 480);

    // Each record on the camera so far: the sizes stay the default's.
    const Camera& first = Tol3D_Cameras()[1];
    EXPECT_EQ(first.FieldOfView(), 0.5f);
    EXPECT_EQ(first.Near(), 0.5f);
    EXPECT_EQ(first.Far(), 100.0f);
    EXPECT_EQ(first.Width(), 640);
    first.frame.UpdateWorld();
    EXPECT_EQ(first.frame.Parent(), &WorldFrame());
    EXPECT_NEAR(first.frame.WorldPosition().z, -50.0f, 1e-5f);
    EXPECT_NEAR(first.frame.WorldRotation().y, 0.7071068f, 1e-6f);
    const Camera& second = Tol3D_Cameras()[2];
    EXPECT_EQ(second.FieldOfView(), 1.5f);
    EXPECT_EQ(second.Near(), 4.0f);
    // A record without a rotation or position of its own keeps none of the previous one's.
    second.frame.UpdateWorld();
    // The camera before this one in the list stands at z -50, so a position carried over from it
    // would show here.
    EXPECT_NEAR(second.frame.WorldPosition().z, 0.0f, 1e-5f);
}

TEST_F(CameraListTest, FlagZeroKeepsTheCurrentCamera) {
    const std::string path = PutDescription("cams.db", kThreeCameras);
    DataBaseInstance a, b;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), a, 1));
    Camera* current = Tol3D_CurrentCamera;
    // With a flag of 1 this index would pick "third"; the unchanged pointer below shows that a
    // flag of 0 ignores it and adds no camera to the four already there.
    Tol3D_CameraIndex = 3;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), b, 0));
    EXPECT_EQ(Tol3D_Cameras().size(), 4u);
    EXPECT_EQ(Tol3D_CurrentCamera, current);
}

TEST_F(CameraListTest, TheDefaultCameraTakesTheRenderSize) {
    TolDisplay_SetStartScreen(800, 600, false);
    TolDisplay_EnableRenderWarp800(true, "test");
    // A database without a camera record still gets "Default", which is then alone in the list.
    const std::string path = PutDescription("none.db", "text a b\n");
    DataBaseInstance instance;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), instance, 1));
    ASSERT_EQ(Tol3D_Cameras().size(), 1u);
    const Camera& d = Tol3D_Cameras()[0];
    EXPECT_EQ(d.CenterX(), 400.0f);
    EXPECT_EQ(d.CenterY(), 300.0f);
    EXPECT_EQ(d.Viewport(), ClipRect(0, 0, 799, 599));
    EXPECT_EQ(d.Width(), 800);
    EXPECT_EQ(d.Height(), 600);
    EXPECT_EQ(d.AspectX(), 800);
    EXPECT_EQ(d.AspectY(), 600);
}

// The puzzles keep pointers to cameras and make one current: later loads never move them.
TEST_F(CameraListTest, CamerasKeepTheirAddresses) {
    const std::string path = PutDescription("cams.db", kThreeCameras);
    DataBaseInstance instance;
    Tol3D_CameraIndex = 2;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), instance, 1));
    Camera* kept = Tol3D_CurrentCamera;
    for (int i = 0; i < 100; ++i) {
        DataBaseInstance more;
        ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), more, 1));
    }
    // One load and 100 more, each adding "Default" and three records: 101 * 4 = 404.
    EXPECT_EQ(Tol3D_Cameras().size(), 404u);
    EXPECT_EQ(&Tol3D_Cameras()[2], kept);
    EXPECT_EQ(kept->name, "second");
    EXPECT_EQ(kept->frame.Parent(), &WorldFrame());
}

// A record that would make the camera divide by zero is not applied; its copy keeps the values so far.
TEST_F(CameraListTest, UnusableRecordsAreNotApplied) {
    // Only a is usable. The others each break one rule: b has near at 0, c has near equal to far,
    // d has a field of view just past pi, and e and f hold a value that is not a number.
    const std::string path = PutDescription("bad.db", R"(
camera a
  fov 0.5
  near 2
  far 50
camera b
  near 0
camera c
  near 10
  far 10
camera d
  fov 3.2
camera e
  fov nan
camera f
  position 0 nan 0
)");
    DataBaseInstance instance;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), instance, 1));
    EXPECT_THAT(NewWarnings(),
                ElementsAre("Camera 3d incorrecte : b dans " + path, "Camera 3d incorrecte : c dans " + path,
                            "Camera 3d incorrecte : d dans " + path, "Camera 3d incorrecte : e dans " + path,
                            "Camera 3d incorrecte : f dans " + path));
    ASSERT_EQ(Tol3D_Cameras().size(), 7u);
    // Index 0 is "Default" and 1 is a itself; 2 to 6 are the entries for b to f, which repeat a's
    // values and even its name.
    for (std::size_t i = 2; i < 7; ++i) {
        const Camera& c = Tol3D_Cameras()[i];
        EXPECT_EQ(c.name, "a") << i;
        EXPECT_EQ(c.FieldOfView(), 0.5f) << i;
        EXPECT_EQ(c.Near(), 2.0f) << i;
        EXPECT_EQ(c.Far(), 50.0f) << i;
    }
}

TEST_F(CameraListTest, AnIndexOutsideTheListIsFatal) {
    const std::string path = PutDescription("cams.db", kThreeCameras);
    // Default hooks let a fatal report end the process with kTolFatalExitCode, which is what
    // EXPECT_EXIT looks for.
    TolDebug_SetFatalHooks(TolFatalHooks());
    // The list holds "Default" and three records, so 3 is the last good index and 4 the first one
    // outside.
    Tol3D_CameraIndex = 4;
    // The block runs in a child process, so the cameras it appends never reach this one. That is
    // why the second case below also reports a list of 4.
    EXPECT_EXIT(
        {
            platform::SetDebugSink({});
            DataBaseInstance instance;
            Tol3D_LoadDatabase(path.c_str(), instance, 1);
        },
        testing::ExitedWithCode(kTolFatalExitCode),
        "Tol3D_CameraIndex 4 hors de la liste de 4 cameras \\(.*cams\\.db\\)");
    Tol3D_CameraIndex = -1;
    EXPECT_EXIT(
        {
            platform::SetDebugSink({});
            DataBaseInstance instance;
            Tol3D_LoadDatabase(path.c_str(), instance, 1);
        },
        testing::ExitedWithCode(kTolFatalExitCode),
        "Tol3D_CameraIndex -1 hors de la liste de 4 cameras \\(.*cams\\.db\\)");
}

} // namespace
} // namespace tol3d_testing
