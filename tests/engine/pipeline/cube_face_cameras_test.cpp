// The cube-face cameras: the face set-up, the orientations of the six faces and when the shared camera is
// turned.
#include "engine/pipeline/cube_face_cameras.h"

#include "engine/3d/frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Velkgen {
namespace {

// Checks a set of cube-face cameras that hands out one shared camera and turns it to the face
// asked for. The tests call GetFaceCamera and then read the projection, the world axes or the
// stored orientation of the result. Because the camera is shared, a reference got for one face
// also shows the turn made by a later call. CurrentFace tells which face the camera was last
// turned to, with -1 before the first.
TEST(CubeFaceCameras, FaceCameraOfA512Face) {
    EXPECT_EQ(kCubeFaceFieldOfView, 1.5747104f);
    CubeFaceCameras cameras(512);
    const Camera& c = cameras.GetFaceCamera(0);
    // The focal length is half the face over the tangent of half the angle: 256 / tan(0.7873552)
    // is about 255, where exactly 90 degrees would give 256.
    EXPECT_EQ(c.FocalX(), 254.99995f);
    EXPECT_EQ(c.FocalY(), 254.99995f);
    EXPECT_EQ(c.CenterX(), 256.0f);
    EXPECT_EQ(c.CenterY(), 256.0f);
    EXPECT_EQ(c.Viewport(), ClipRect(0, 0, 511, 511));
    EXPECT_EQ(c.Near(), 1.0f);
    EXPECT_EQ(c.ProjectionKind(), Camera::kPerspective);
    const Vec3 centre = c.Project({0, 0, 1});
    EXPECT_EQ(centre.x, 256.0f);
    EXPECT_EQ(centre.y, 256.0f);
    const Vec3 edge = c.Project({1, 0, 1});
    EXPECT_EQ(edge.x, 510.99995f);
    EXPECT_EQ(c.Project({-1, 0, 1}).x, 256.0f - 254.99995f); // about 1.00005
    // 255 or exactly 90 degrees would put the edges elsewhere.
    EXPECT_NE(edge.x, 511.0f);
}

TEST(CubeFaceCameras, EachFaceLooksAlongItsAxis) {
    struct Case {
        int face;
        Vec3 direction, down;
    };
    CubeFaceCameras cameras(512);
    for (const Case& c :
         {Case{0, {0, 0, 1}, {0, 1, 0}}, Case{1, {0, 0, -1}, {0, 1, 0}}, Case{2, {0, -1, 0}, {0, 0, 1}},
          Case{3, {0, 1, 0}, {0, 0, -1}}, Case{4, {-1, 0, 0}, {0, 1, 0}}, Case{5, {1, 0, 0}, {0, 1, 0}}}) {
        const Camera& camera = cameras.GetFaceCamera(c.face);
        camera.frame.UpdateWorld();
        // The camera looks along its own +z and its +y points down the picture, so these two
        // perpendicular axes in world space fix the whole orientation.
        const Vec3 forward = camera.frame.ToWorld({0, 0, 1});
        const Vec3 down = camera.frame.ToWorld({0, 1, 0});
        EXPECT_NEAR(forward.x, c.direction.x, 1e-6) << c.face;
        EXPECT_NEAR(forward.y, c.direction.y, 1e-6) << c.face;
        EXPECT_NEAR(forward.z, c.direction.z, 1e-6) << c.face;
        EXPECT_NEAR(down.x, c.down.x, 1e-6) << c.face;
        EXPECT_NEAR(down.y, c.down.y, 1e-6) << c.face;
        EXPECT_NEAR(down.z, c.down.z, 1e-6) << c.face;
    }
}

TEST(CubeFaceCameras, TheCameraTurnsOnlyWhenTheFaceChanges) {
    // A marker turn put on the camera shows whether a call orients it again.
    const Quaternion marker(0, 0, 1, 0);
    CubeFaceCameras cameras(512);
    EXPECT_EQ(cameras.CurrentFace(), -1);
    Camera& camera = cameras.GetFaceCamera(-1); // not a face: nothing changes
    camera.frame.SetOrientation(WorldFrame(), marker);
    const auto turnedBy = [&](int face) {
        const Quaternion before = camera.frame.GetOrientation(WorldFrame());
        cameras.GetFaceCamera(face);
        const Quaternion after = camera.frame.GetOrientation(WorldFrame());
        // Put back after each call, so that the next call is compared with the marker again and
        // not with the face just set.
        camera.frame.SetOrientation(WorldFrame(), marker);
        return !(before == after);
    };
    EXPECT_TRUE(turnedBy(0)) << "the first call orients, even for face 0";
    EXPECT_FALSE(turnedBy(0));
    EXPECT_TRUE(turnedBy(3));
    EXPECT_FALSE(turnedBy(3)) << "two calls for face 3 orient once";
    EXPECT_TRUE(turnedBy(0));
    EXPECT_TRUE(turnedBy(1));
    EXPECT_TRUE(turnedBy(0));
    EXPECT_EQ(cameras.CurrentFace(), 0);
}

TEST(CubeFaceCameras, AFaceOutsideTheCubeLeavesTheCameraAlone) {
    CubeFaceCameras cameras(512);
    const Quaternion before = cameras.GetFaceCamera(2).frame.GetOrientation(WorldFrame());
    // 6 is the first number past the last face. The smallest int is written as a difference
    // because 2147483648 does not fit an int.
    for (int face : {-1, 6, 1000, -2147483647 - 1}) {
        EXPECT_EQ(cameras.GetFaceCamera(face).frame.GetOrientation(WorldFrame()), before) << face;
        EXPECT_EQ(cameras.CurrentFace(), 2);
    }
}

} // namespace
} // namespace Velkgen
