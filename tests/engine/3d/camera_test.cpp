/*
 * Checks the camera's derived values (focal lengths, slopes, plane normals), its projection and
 * its clip tests for points, spheres and boxes. Most tests start from ScreenCamera and then change
 * the projection kind or focal lengths. Expected values are worked out by hand, or come from the
 * point test ClipCode, which serves as the reference for random spheres and boxes. Setting the
 * viewport or the projection recomputes the focal lengths of perspective cameras, so a test that
 * wants its own focal lengths sets them last.
 */
#include "engine/3d/camera.h"

#include "tests/engine/3d/eigen_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Velkgen {
namespace {

// A 640 x 480 screen as the owners set it up.
Camera ScreenCamera(std::int32_t kind = Camera::kPerspective) {
    // The viewport's right and bottom are the last pixels inside, so a width of 640 goes with 639.
    // The centre (320, 240) is where the view axis meets the screen.
    Camera c;
    c.SetProjectionKind(kind);
    c.SetCenter({320, 240});
    c.SetViewport({0, 0, 639, 479});
    c.SetProjection(Camera::kDefaultFieldOfView, 640, 480, 4, 3);
    c.SetNear(1.0f);
    c.SetFar(32000.0f);
    return c;
}

TEST(Camera, Defaults) {
    const Camera c;
    // 0.66322515 is half the default field of view of 1.3264503, and 320 / tan(0.66322515) is
    // about 409.6.
    const float focal = static_cast<float>(640.0 / (2.0 * std::tan(0.66322515)));
    EXPECT_FLOAT_EQ(c.FocalX(), focal);
    EXPECT_NEAR(c.FocalX(), 409.6f, 0.05f);
    EXPECT_EQ(c.FocalY(), c.FocalX());
    EXPECT_EQ(c.InverseFocalX(), 1.0f / c.FocalX());
    EXPECT_EQ(c.Near(), 1.0f);
    EXPECT_EQ(c.Far(), 32000.0f);
    EXPECT_EQ(c.FieldOfView(), 1.3264503f);
    EXPECT_EQ(c.Width(), 640);
    EXPECT_EQ(c.Height(), 480);
    EXPECT_EQ(c.AspectX(), 4);
    EXPECT_EQ(c.AspectY(), 3);
    EXPECT_EQ(c.Viewport(), ClipRect());
    EXPECT_EQ(c.ProjectionKind(), Camera::kPerspective);
    // Far / (far - near) with near 1 and far 32000. The offset below equals the scale for this
    // near distance.
    EXPECT_EQ(c.DepthScale(), 32000.0f / 31999.0f);
    EXPECT_EQ(c.DepthOffset(), c.DepthScale());
    EXPECT_TRUE(c.name.empty());
    EXPECT_EQ(c.frame.Parent(), &WorldFrame());
}

TEST(Camera, FocalLengthsFollowKindSizeAndAspect) {
    struct Case {
        std::int32_t kind, width, height, aspectX, aspectY;
        float fov, focalX, focalY;
    };
    // Twice the tangent of half the field of view of 1 used in the first three cases. Perspective
    // divides the width by it, parallel divides 1 by it. The vertical focal length is then
    // multiplied by (width / height) / (aspectX / aspectY): for 800 x 480 at 4:3 that is 1.6667 /
    // 1.3333 = 1.25, and for 640 x 480 at 4:3 it is 1.
    const float t = 2.0f * std::tan(0.5f);
    const Case cases[] = {
        {Camera::kPerspective, 640, 480, 4, 3, 1.0f, 640.0f / t, 640.0f / t},
        {Camera::kPerspective, 800, 480, 4, 3, 1.0f, 800.0f / t,
         800.0f / t * (800.0f / 480.0f) / (4.0f / 3.0f)},
        {Camera::kParallel, 640, 480, 1, 1, 1.0f, 1.0f / t, 1.0f / t * (640.0f / 480.0f)},
        // the cube-face camera: 512 x 512, just under 90.22 degrees
        {Camera::kPerspective, 512, 512, 512, 512, 3.1415927f * 0.50124586f, 254.99995f, 254.99995f},
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.SetProjectionKind(c.kind);
        camera.SetProjection(c.fov, c.width, c.height, c.aspectX, c.aspectY);
        EXPECT_FLOAT_EQ(camera.FocalX(), c.focalX) << c.width;
        EXPECT_FLOAT_EQ(camera.FocalY(), c.focalY) << c.width;
    }
}

TEST(Camera, CubeFaceCameraIsJustUnderNinetyDegrees) {
    Camera c;
    c.SetCenter({256, 256});
    c.SetViewport({0, 0, 511, 511});
    c.SetProjection(3.1415927f * 0.50124586f, 512, 512, 512, 512);
    // Compared exactly, not within a tolerance: the value must stay just below 255. A direction
    // with x equal to z then lands just short of 511, still within the last pixel column, and its
    // mirror image lands at 1.00005.
    EXPECT_EQ(c.FocalX(), 254.99995f);
    EXPECT_EQ(c.FocalY(), 254.99995f);
    EXPECT_LT(c.FocalX(), 255.0f);
    EXPECT_EQ(c.Project({0, 0, 1}), Vec3(256, 256, 1));
    EXPECT_EQ(c.Project({1, 0, 1}), Vec3(256 + 254.99995f, 256, 1));
    EXPECT_EQ(c.Project({-1, 0, 1}).x, 256 - 254.99995f); // 1.00005
}

TEST(Camera, FocalSetByHandLastsUntilTheProjectionIsRecomputed) {
    Camera c = ScreenCamera();
    const float derived = c.FocalX();
    // The inverse focal lengths follow at once, as the 0.5 below shows. The next SetViewport
    // derives the focal lengths again, even though the rectangle is the same as before.
    c.SetFocal({2, 2});
    EXPECT_EQ(c.FocalX(), 2.0f);
    EXPECT_EQ(c.InverseFocalY(), 0.5f);
    c.SetViewport({0, 0, 639, 479});
    EXPECT_EQ(c.FocalX(), derived);

    // Width -1 changes the field of view alone.
    c.SetProjection(1.0f, -1, 7, 8, 9);
    // The 7, 8 and 9 passed along with width -1 are ignored, and the stored size and aspect are
    // used to derive the new focal length.
    EXPECT_EQ(c.Width(), 640);
    EXPECT_EQ(c.Height(), 480);
    EXPECT_EQ(c.AspectX(), 4);
    EXPECT_EQ(c.FieldOfView(), 1.0f);
    EXPECT_FLOAT_EQ(c.FocalX(), 640.0f / (2.0f * std::tan(0.5f)));

    // Other kinds keep whatever focal lengths they were given.
    c.SetProjectionKind(Camera::kVanishingPoint);
    // This kind has no derived focal lengths, so the SetViewport that follows must leave 3 and 4
    // alone.
    c.SetFocal({3, 4});
    c.SetViewport({0, 0, 99, 99});
    EXPECT_EQ(c.FocalX(), 3.0f);
    EXPECT_EQ(c.FocalY(), 4.0f);
    // Only the low four bits of the kind count.
    c.SetProjectionKind(0x10 | Camera::kPerspective);
    // Changing the kind is enough to recompute the focal length, from the stored width of 640 and
    // the field of view of 1 set earlier.
    EXPECT_FLOAT_EQ(c.FocalX(), 640.0f / (2.0f * std::tan(0.5f)));
}

TEST(Camera, SlopesAreOnePixelWiderThanTheViewport) {
    const Camera c = ScreenCamera();
    // The left edge is pixel 0, less one pixel of margin, less the centre 320: -321. The right
    // edge is 639 + 1 - 320 = 320. Top and bottom follow in the same way from 0, 479 and the
    // centre 240.
    EXPECT_EQ(c.SlopeLeft(), -321.0f / c.FocalX());
    EXPECT_EQ(c.SlopeRight(), 320.0f / c.FocalX());
    EXPECT_EQ(c.SlopeTop(), -241.0f / c.FocalY());
    EXPECT_EQ(c.SlopeBottom(), 240.0f / c.FocalY());
    // Outward unit normals of the planes through the eye.
    for (const Vec3& n : {c.NormalLeft(), c.NormalRight(), c.NormalTop(), c.NormalBottom()})
        EXPECT_NEAR(n.LengthSquared(), 1.0f, 1e-6f);
    EXPECT_LT(c.NormalLeft().x, 0.0f);
    EXPECT_GT(c.NormalRight().x, 0.0f);
    EXPECT_LT(c.NormalTop().y, 0.0f);
    EXPECT_GT(c.NormalBottom().y, 0.0f);
    // A point straight ahead lies on the negative side of the left plane, which confirms that the
    // normal points out of the view volume.
    EXPECT_LT(DotVec3(c.NormalLeft(), {0, 0, 1}), 0.0f);
}

TEST(Camera, ProjectAndClipCodeOfWorkedPoints) {
    const Camera c = ScreenCamera();
    // The third component of a projected point is 1 / z, here 1 / 10.
    EXPECT_EQ(c.Project({0, 0, 10}), Vec3(320, 240, 0.1f));
    struct Case {
        Vec3 p;
        std::int32_t code;
    };
    const float z = 64.0f; // z times a slope is exact
    // A point exactly on a side plane is inside; 0.01 further out sets the bit. At z 40000 the
    // right plane is at x = 31250, so x 1000 sets the far bit alone and x 100000 adds the side. In
    // the last row the plane positions change sign: -5 is below the left limit of about 7.8 and
    // also above the right limit of about -7.8, and left is the bit reported.
    const Case cases[] = {
        {{0, 0, 10}, 0},
        {{0, 0, 0.5f}, kClipNear},
        {{0, 0, 40000}, kClipFar},
        {{0, 0, 1}, 0},     // z equal to near is inside
        {{0, 0, 32000}, 0}, // and so is z equal to far
        {{z * c.SlopeLeft(), 0, z}, 0},
        {{z * c.SlopeLeft() - 0.01f, 0, z}, kClipLeft},
        {{z * c.SlopeRight() + 0.01f, 0, z}, kClipRight},
        {{0, z * c.SlopeTop() - 0.01f, z}, kClipTop},
        {{0, z * c.SlopeBottom() + 0.01f, z}, kClipBottom},
        {{-1000, 1000, 0.5f}, kClipNear | kClipLeft | kClipBottom},
        {{1000, -1000, 40000}, kClipFar},
        {{100000, -100000, 40000}, kClipFar | kClipRight | kClipTop},
        {{-5, 0, -10}, kClipNear | kClipLeft | kClipTop}, // behind the eye the side tests turn over
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.ClipCode(k.p), k.code) << k.p.x << " " << k.p.y << " " << k.p.z;
}

TEST(Camera, ParallelClipCodeComparesTheProjectedPointWithTheViewport) {
    Camera c = ScreenCamera(Camera::kParallel);
    // Set after ScreenCamera is done, since its SetViewport and SetProjection calls derive the
    // focal lengths anew.
    c.SetFocal({64, 64}); // every point below lands on an exact pixel position
    struct Case {
        Vec3 p;
        std::int32_t code;
    };
    // The projected x is 320 + 64 * x and y is 240 + 64 * y, with no division by depth. The last
    // row therefore lands at (640, 560), past the right and bottom edges, however far away it is.
    const Case cases[] = {
        {{0, 0, 10}, 0},
        {{-5, -3.75f, 10}, 0},            // (0, 0)
        {{4.984375f, 3.734375f, 10}, 0},  // (639, 479)
        {{-5.015625f, 0, 10}, kClipLeft}, // x -1
        {{5, 0, 10}, kClipRight},         // x 640
        {{0, -3.765625f, 10}, kClipTop},  // y -1
        {{0, 3.75f, 10}, kClipBottom},    // y 480
        {{0, 0, 0.5f}, kClipNear},
        {{5, 5, 40000}, kClipFar | kClipRight | kClipBottom},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.ClipCode(k.p), k.code) << k.p.x << " " << k.p.y << " " << k.p.z;
}

TEST(Camera, UnprojectInvertsProject) {
    test::Random random(31);
    Camera perspective = ScreenCamera();
    Camera parallel = ScreenCamera(Camera::kParallel);
    // Two different focal lengths, so that mixing up the axes cannot go unnoticed.
    parallel.SetFocal({50, 60});
    for (int i = 0; i < 4000; ++i) {
        const float z = random.Uniform(1.0f, 1000.0f);
        const Vec3 p(random.Uniform(-z, z), random.Uniform(-z, z), z);
        for (const Camera* c : {&perspective, &parallel}) {
            const Vec3 back = c->Unproject(c->Project(p));
            // The allowed error grows with depth, 8e-6 * z: at z 1000 it is 0.008.
            EXPECT_LE((test::ToEigen(back) - test::ToEigen(p)).norm(), 2e-6 * z * 4)
                << p.x << " " << p.y << " " << z;
        }
    }
}

TEST(Camera, OtherKindsNeitherProjectNorClassify) {
    Camera c = ScreenCamera();
    // Kind 8 is none of the projections tested here. The results are zeros, even for the point at
    // z 0.5 and the sphere behind the eye, which a perspective camera reports as clipped.
    c.SetProjectionKind(8);
    EXPECT_EQ(c.Project({1, 2, 3}), Vec3());
    EXPECT_EQ(c.Unproject({1, 2, 3}), Vec3());
    EXPECT_EQ(c.ClipCode({0, 0, 0.5f}), 0);
    EXPECT_EQ(c.ClipSphere({0, 0, -100}, 1), 0);
    EXPECT_EQ(c.ClipBox(Transform3x4(), BoundingVolume()), 0);
}

TEST(Camera, VanishingPointProjectionIsParallelAtTheEyeAndMeetsThePointFarAway) {
    Camera c = ScreenCamera(Camera::kVanishingPoint);
    c.SetFocal({100, 100});
    c.SetVanishingPoint({2, -1, -50});
    // At z 0 the weight h is 0, so the point keeps its own x and y: 320 + 100 * 1 and 240 + 100 *
    // 1. The third component is 1 / 0, hence infinity.
    EXPECT_EQ(c.Project({1, 1, 0}), Vec3(420, 340, INFINITY));
    // h = z / (z - vz) = 1/2 halfway
    const Vec3 half = c.Project({1, 1, 50});
    // Halfway between the point and the vanishing point's x and y: 470 and 240.
    EXPECT_FLOAT_EQ(half.x, 320 + 100 * (0.5f * 2 + 0.5f * 1));
    EXPECT_FLOAT_EQ(half.y, 240 + 100 * (0.5f * -1 + 0.5f * 1));
    EXPECT_EQ(half.z, 1.0f / 50.0f);
    // h is now almost 1, so the result is the vanishing point itself: 320 + 100 * 2 and 240 - 100
    // * 1.
    const Vec3 far = c.Project({1, 1, 1e9f});
    EXPECT_NEAR(far.x, 520, 1e-3);
    EXPECT_NEAR(far.y, 140, 1e-3);
}

TEST(Camera, ClipSphereCases) {
    const Camera c = ScreenCamera();
    const float z = 100.0f;
    const float edge = z * c.SlopeLeft(); // x of the left plane at depth z
    struct Case {
        const char* what;
        Vec3 centre;
        float radius;
        std::int32_t code;
    };
    // Near is 1 and far is 32000. A sphere that touches near from inside (2 - 1 = 1) counts as
    // crossing, but one that reaches exactly to near from in front of it (0.5 + 0.5 = 1) is
    // outside. Being wholly beyond one plane wins over crossing another, as in the row beyond the
    // top. Code 31 is near and the four sides, 63 adds far.
    const Case cases[] = {
        {"inside", {0, 0, z}, 1, 0},
        {"touching near", {0, 0, 2}, 1, kClipNear},
        {"crossing near", {0, 0, 1.2f}, 0.4f, kClipNear},
        {"centre behind near, reaching in", {0, 0, 0.9f}, 0.2f, kClipNear},
        {"crossing near and every side", {0, 0, 1.5f}, 1, 31},
        {"wholly before near", {0, 0, 0.5f}, 0.5f, kClipOutside},
        {"crossing far", {0, 0, 31999}, 2, kClipFar},
        {"centre beyond far, reaching in", {0, 0, 32001}, 2, kClipFar},
        {"wholly beyond far", {0, 0, 32003}, 2, kClipOutside},
        {"crossing left", {edge, 0, z}, 1, kClipLeft},
        {"crossing right and bottom", {-edge, z * c.SlopeBottom(), z}, 1, kClipRight | kClipBottom},
        {"wholly beyond left", {edge - 10, 0, z}, 1, kClipOutside},
        {"beyond top and crossing near", {0, -20, 1}, 2, kClipOutside},
        {"containing the whole volume", {0, 0, 16000}, 1e6f, 63},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.ClipSphere(k.centre, k.radius), k.code) << k.what;
}

TEST(Camera, ParallelClipSphereUsesTheProjectedCentre) {
    Camera c = ScreenCamera(Camera::kParallel);
    c.SetFocal({100, 100});
    struct Case {
        const char* what;
        Vec3 centre;
        float radius;
        std::int32_t code;
    };
    // With focal length 100, x 3.1 projects to 630, and the 100-pixel radius runs over the edge at
    // 639, yet the code is 0: a side bit needs the centre itself beyond the edge. x 3.3 gives 650,
    // reaching back to 600, so it crosses; x 4.0 gives 720, reaching back to 670, so it is
    // outside. Near is still compared with the depth: 1 - 0.5 is less than 1.
    const Case cases[] = {
        {"centre inside, radius over the edge", {3.1f, 2.3f, 10}, 1, 0},
        {"centre right of the viewport, reaching back", {3.3f, 0, 10}, 0.5f, kClipRight},
        {"wholly right", {4.0f, 0, 10}, 0.5f, kClipOutside},
        {"centre left, touching", {-3.3f, 0, 10}, 0.1f, kClipLeft},
        {"wholly above", {0, -3.0f, 10}, 0.5f, kClipOutside},
        {"below and crossing near", {0, 2.5f, 1}, 0.5f, kClipBottom | kClipNear},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.ClipSphere(k.centre, k.radius), k.code) << k.what;
}

// Spheres that the test calls wholly inside or wholly outside have every sampled surface point inside or
// outside the view volume by the point test.
TEST(Camera, ClipSphereAgreesWithThePointTest) {
    const Camera c = ScreenCamera();
    test::Random random(32);
    int inside = 0, outside = 0;
    for (int i = 0; i < 3000; ++i) {
        const float z = random.Uniform(-50.0f, 300.0f);
        // The spread is wider than the view volume, so some centres fall beyond its sides. At the
        // lowest z of -50 the range shrinks to the single value 0 and does not turn over.
        const Vec3 centre(random.Uniform(-z - 50, z + 50), random.Uniform(-z - 50, z + 50), z);
        const float r = random.Uniform(0.1f, 40.0f);
        const std::int32_t code = c.ClipSphere(centre, r);
        // A crossing sphere has points on both sides of a plane, so its samples say nothing about
        // the code.
        if (code != 0 && code != kClipOutside)
            continue;
        (code == 0 ? inside : outside)++;
        for (int k = 0; k < 64; ++k) {
            Eigen::Vector3d d(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
            // A very short vector is a poor source for a direction, so it is dropped before being
            // normalized.
            if (d.norm() < 0.1)
                continue;
            // Samples sit just under the surface, at 0.999 of the radius, so that rounding does
            // not push one across a plane the sphere almost touches.
            const Vec3 p = centre + test::FromEigen(d.normalized() * (r * 0.999));
            if (code == 0)
                EXPECT_EQ(c.ClipCode(p), 0);
            else
                EXPECT_NE(c.ClipCode(p), 0);
        }
    }
    // Without enough spheres of both sorts the loop above could pass while checking next to
    // nothing.
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

// A random box together with its eight corners, which are already in eye space and can go straight
// to ClipCode. ClipBox gets the transform and the volume and must come to the same answer.
struct Box {
    Transform3x4 transform;
    BoundingVolume volume;
    Vec3 corners[8];
};

Box RandomBox(test::Random& random) {
    Box b;
    Frame3D object(WorldFrame(), random.Vector(1.0f), random.Rotation(), random.Uniform(0.5f, 2.0f));
    Frame3D eye;
    b.transform = Transform3x4::FromFrames(eye, object, Transform3x4::kFull);
    b.volume.centre = random.Vector(1.0f);
    // Replaces the translation that came from the two frames, while their rotation and scale are
    // kept. It scatters the boxes across the view, at depths from 20 to 200.
    b.transform.translation =
        Vec3(random.Uniform(-150, 150), random.Uniform(-150, 150), random.Uniform(20, 200));
    // The columns of a rotation matrix are perpendicular unit vectors, as the axes of a box must
    // be.
    const Eigen::Matrix3d axes = test::ToEigen(random.Rotation()).toRotationMatrix();
    for (int a = 0; a < 3; ++a) {
        b.volume.axes[a] = test::FromEigen(axes.col(a));
        b.volume.halfLengths[a] = random.Uniform(0.5f, 12.0f);
    }
    for (int i = 0; i < 8; ++i) {
        Vec3 p = b.volume.centre;
        // Bit a of i chooses the sign along axis a. Corner 5, binary 101, takes plus on axes 0 and
        // 2 and minus on axis 1.
        for (int a = 0; a < 3; ++a)
            p = p + ScaleVec3((i >> a & 1) ? b.volume.halfLengths[a] : -b.volume.halfLengths[a],
                              b.volume.axes[a]);
        b.corners[i] = b.transform.Apply(p);
    }
    return b;
}

// A box is the hull of its corners: the crossing bits are the OR of the corners' codes, and it lies
// wholly outside exactly when the corners share a plane they are all outside of.
TEST(Camera, ClipBoxAgreesWithItsCorners) {
    Camera c = ScreenCamera();
    c.SetFar(250.0f);
    test::Random random(33);
    int outside = 0, crossing = 0, inside = 0;
    for (int i = 0; i < 4000; ++i) {
        const Box b = RandomBox(random);
        // all starts with the six plane bits set and keeps those shared by the eight corners; any
        // collects those of at least one. Corners that are partly left and partly right give all 0
        // and any left | right, which is a crossing box.
        std::int32_t all = 0x3f, any = 0;
        bool inFrontOfEye = true;
        for (const Vec3& p : b.corners) {
            const std::int32_t code = c.ClipCode(p);
            all &= code;
            any |= code;
            inFrontOfEye = inFrontOfEye && p.z > 0.0f;
        }
        // A box at depth 20 with half lengths of up to 12, scaled by up to 2, can reach behind the
        // eye.
        if (!inFrontOfEye)
            continue; // behind the eye, a point's side tests no longer describe the planes
        const std::int32_t code = c.ClipBox(b.transform, b.volume);
        if (all != 0) {
            EXPECT_EQ(code, kClipOutside) << i;
            ++outside;
        } else {
            EXPECT_EQ(code, any) << i;
            ++(any ? crossing : inside);
        }
    }
    EXPECT_GT(outside, 200);
    EXPECT_GT(crossing, 200);
    EXPECT_GT(inside, 200);
}

TEST(Camera, ClipBoxNearPlaneCases) {
    const Camera c = ScreenCamera();
    BoundingVolume box;
    box.axes[0] = {1, 0, 0};
    box.axes[1] = {0, 1, 0};
    box.axes[2] = {0, 0, 1};
    // Narrow enough that the sides stay out of it: in the case at 0.9 the box starts at depth 0.4,
    // where the nearest side planes are still more than 0.2 from the axis.
    box.halfLengths[0] = box.halfLengths[1] = 0.1f;
    box.halfLengths[2] = 0.5f;
    struct Case {
        float z;
        std::int32_t code;
    };
    // The box reaches 0.5 either way in depth. At 1.6 it starts at 1.1, inside near; at 1.5 it
    // starts at exactly 1; at 0.9 it ends at 1.4 and still crosses; at 0.5 it ends at exactly 1
    // and is outside.
    const Case cases[] = {
        {10, 0},
        {1.6f, 0},
        {1.5f, kClipNear}, // touching counts as crossing
        {0.9f, kClipNear},
        {0.5f, kClipOutside}, // reaching exactly to near
        {-3, kClipOutside},
    };
    for (const Case& k : cases) {
        box.centre = {0, 0, k.z};
        EXPECT_EQ(c.ClipBox(Transform3x4(), box), k.code) << k.z;
    }
}

TEST(Camera, ParallelClipBoxIsTheSphereOfTheScaledRadius) {
    Camera c = ScreenCamera(Camera::kParallel);
    c.SetFocal({100, 100});
    Transform3x4 t;
    t.translation = {3.3f, 0, 10};
    BoundingVolume box;
    struct Case {
        float radius, scale;
        std::int32_t code;
    };
    // The centre projects to x 650, 11 pixels beyond the last column. Radius 0.5 is 50 pixels and
    // reaches back in, 0.05 is 5 pixels and does not, and 0.05 at scale 10 reaches again. A radius
    // counted as 1 covers 100 pixels.
    const Case cases[] = {
        {0.5f, 1.0f, kClipRight},   {0.05f, 1.0f, kClipOutside},
        {0.05f, 10.0f, kClipRight}, {0.0f, 1.0f, kClipRight}, // radius 0 counts as 1
        {0.05f, 0.0f, kClipRight},                            // and so does a product of 0
    };
    for (const Case& k : cases) {
        box.radius = k.radius;
        t.scale = k.scale;
        EXPECT_EQ(c.ClipBox(t, box), k.code) << k.radius << " " << k.scale;
    }
}

TEST(Camera, CopyIsAnEqualCameraWithASiblingFrame) {
    Camera a = ScreenCamera();
    a.name = "view";
    a.frame.SetPosition(WorldFrame(), {1, 2, 3});
    {
        // The copy lives in an inner block, so the check after it also shows that destroying the
        // copy leaves the original's frame usable.
        const Camera b(a);
        EXPECT_EQ(b.name, "view");
        EXPECT_EQ(b.FocalX(), a.FocalX());
        EXPECT_EQ(b.Viewport(), a.Viewport());
        EXPECT_EQ(b.frame.Parent(), a.frame.Parent());
        EXPECT_EQ(b.frame.GetPosition(WorldFrame()), Vec3(1, 2, 3));
    }
    EXPECT_EQ(a.frame.GetPosition(WorldFrame()), Vec3(1, 2, 3));
    Camera c;
    // Assignment to a camera that already has a frame of its own must carry over the derived
    // slopes and the position too.
    c = a;
    EXPECT_EQ(c.SlopeLeft(), a.SlopeLeft());
    EXPECT_EQ(c.frame.GetPosition(WorldFrame()), Vec3(1, 2, 3));
}

} // namespace
} // namespace Velkgen
