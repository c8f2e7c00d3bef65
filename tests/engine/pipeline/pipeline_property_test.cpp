// The plain stages over random compiled meshes, frames and cameras of the three kinds, against the same
// geometry computed in double precision with Eigen.
//
// Tolerances: camera-space vertices within 1e-5 (1 + |p| + |world p|) of Eigen's (single precision over a
// chain of frames); outcodes, facing tests and screen positions are compared wherever the value that
// decides them lies farther from its boundary than 1e-5 plus what that tolerance can move it.
#include "tests/engine/3d/eigen_oracle.h"
#include "tests/engine/pipeline/pipeline_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace Velkgen {
namespace {

using namespace PipelineTest;
using Eigen::Vector3d;

// A value whose sign decides a bit, with what it may be off by; undecided when the value lies within that.
struct Decision {
    double value;
    double margin;
    bool Decided() const { return std::abs(value) > margin; }
};

// The value f(p) and how far it can move when p moves by tol along each axis.
Decision Decide(const std::function<double(const Vector3d&)>& f, const Vector3d& p, double tol) {
    const double v = f(p);
    double spread = 1e-5;
    for (int axis = 0; axis < 3; ++axis) {
        Vector3d q = p;
        q[axis] += tol;
        spread += std::abs(f(q) - v);
        q[axis] -= 2 * tol;
        spread += std::abs(f(q) - v);
    }
    return {v, spread};
}

struct Oracle {
    const Camera& camera;
    std::int32_t kind;

    Vector3d Screen(const Vector3d& p) const {
        const double cx = camera.CenterX(), cy = camera.CenterY(), fx = camera.FocalX(), fy = camera.FocalY();
        if (kind == Camera::kPerspective)
            return {cx + fx * p.x() / p.z(), cy + fy * p.y() / p.z(), 1 / p.z()};
        if (kind == Camera::kParallel)
            return {cx + fx * p.x(), cy + fy * p.y(), 1 / p.z()};
        const Vector3d v = test::ToEigen(camera.VanishingPoint());
        const double h = p.z() / (p.z() - v.z());
        return {cx + fx * (h * v.x() + (1 - h) * p.x()), cy + fy * (h * v.y() + (1 - h) * p.y()), 1 / p.z()};
    }

    // The outcode in double, or -1 when a plane lies too close to tell.
    int Outcode(const Vector3d& p, double tol) const {
        using F = std::function<double(const Vector3d&)>;
        const double near = camera.Near(), far = camera.Far();
        // In testing order, each with its bit and whether a negative value sets it; a set bit skips the
        // next entry (the "otherwise" of the opposite plane).
        struct Test {
            F f;
            int bit;
            bool negative;
            bool skipNextWhenSet;
        };
        std::array<Test, 6> tests;
        tests[0] = {[near](const Vector3d& q) { return q.z() - near; }, kClipNear, true, true};
        tests[1] = {[far](const Vector3d& q) { return q.z() - far; }, kClipFar, false, false};
        if (kind == Camera::kPerspective) {
            const double l = camera.SlopeLeft(), r = camera.SlopeRight(), t = camera.SlopeTop(),
                         b = camera.SlopeBottom();
            tests[2] = {[l](const Vector3d& q) { return q.x() - q.z() * l; }, kClipLeft, true, true};
            tests[3] = {[r](const Vector3d& q) { return q.x() - q.z() * r; }, kClipRight, false, false};
            tests[4] = {[t](const Vector3d& q) { return q.y() - q.z() * t; }, kClipTop, true, true};
            tests[5] = {[b](const Vector3d& q) { return q.y() - q.z() * b; }, kClipBottom, false, false};
        } else {
            const ClipRect& v = camera.Viewport();
            tests[2] = {[this, &v](const Vector3d& q) { return Screen(q).x() - v.left; }, kClipLeft, true,
                        true};
            tests[3] = {[this, &v](const Vector3d& q) { return Screen(q).x() - v.right; }, kClipRight, false,
                        false};
            tests[4] = {[this, &v](const Vector3d& q) { return Screen(q).y() - v.top; }, kClipTop, true,
                        true};
            tests[5] = {[this, &v](const Vector3d& q) { return Screen(q).y() - v.bottom; }, kClipBottom,
                        false, false};
        }
        int code = 0;
        for (std::size_t i = 0; i < tests.size(); ++i) {
            const Decision d = Decide(tests[i].f, p, tol);
            if (!d.Decided())
                return -1;
            const bool set = tests[i].negative ? d.value < 0 : d.value > 0;
            if (set) {
                code |= tests[i].bit;
                if (tests[i].skipNextWhenSet)
                    ++i;
            }
        }
        return code;
    }
};

struct Counts {
    int rejected = 0, inside = 0, crossing = 0, vertices = 0, codes = 0, projected = 0, faces = 0;
};

void CheckScene(test::Random& random, Counts& counts) {
    // Camera.
    const std::int32_t kinds[3] = {Camera::kPerspective, Camera::kParallel, Camera::kVanishingPoint};
    const std::int32_t kind = kinds[random.Int(0, 2)];
    const auto camera = ScreenCamera(kind);
    camera->SetNear(random.Uniform(0.5f, 2.0f));
    camera->SetFar(random.Uniform(15.0f, 60.0f));
    camera->SetVanishingPoint({random.Uniform(-3, 3), random.Uniform(-3, 3), random.Uniform(-40, -5)});
    Frame3D cameraParent(WorldFrame(), random.Vector(5), random.Rotation(), random.Uniform(0.5f, 2.0f));
    camera->frame.SetParent(&cameraParent, false);

    // Object under a parent.
    Frame3D parent(WorldFrame(), random.Vector(10), random.Rotation(), random.Uniform(0.5f, 2.0f));
    Frame3D object(parent, random.Vector(3), random.Rotation(), random.Uniform(0.5f, 2.0f));
    object.UpdateWorld();
    const Vec3 target = object.WorldPosition() + random.Vector(6);
    const Vec3 eye = target + random.Vector(1) * 0.1f + random.Vector(20);
    LookAt(*camera, eye, target);

    // Mesh.
    const int n = random.Int(3, 200);
    const float reach = random.Uniform(0.5f, 4.0f);
    std::vector<Vec3> positions;
    for (int i = 0; i < n; ++i)
        positions.push_back(random.Vector(reach));
    std::vector<std::uint16_t> indices;
    const int faces = random.Int(1, 300);
    for (int f = 0; f < faces; ++f) {
        int a = random.Int(0, n - 1), b = random.Int(0, n - 2), c = random.Int(0, n - 3);
        b += b >= a;
        for (int k : {std::min(a, b), std::max(a, b)})
            c += c >= k;
        indices.insert(indices.end(), {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c)});
    }
    DbMeshRecord record = Record(positions, indices);
    const bool twoFrame = random.Int(0, 3) == 0;
    if (twoFrame) {
        record.cornerColors.assign(record.cornerCount, 0xFFFFFFFF);
        for (auto& colour : record.cornerColors)
            if (random.Int(0, 2) == 0)
                colour = 0x00FF0000;
    }
    const auto mesh = Compile(record);
    std::uint32_t flags = DatabaseFlags(kind, twoFrame);
    if (!twoFrame && random.Int(0, 3) == 0)
        flags |= kPipelineDeforming;

    CTPipeline pipeline(2048, 2048, 16);
    pipeline.Transform(*camera, object, *mesh, flags);
    if ((pipeline.clipAnd & kClipPlanes) != 0) {
        ++counts.rejected;
        return;
    }
    ++(pipeline.clipOr == 0 ? counts.inside : counts.crossing);

    const test::Similarity cam = test::Model(camera->frame);
    const test::Similarity own = test::Model(object), parents = test::Model(parent);
    const Oracle oracle{*camera, kind};
    std::vector<Vector3d> expected(n);
    std::vector<double> tolerance(n);
    for (int i = 0; i < n; ++i) {
        const bool marked = twoFrame && (mesh->vertexMarks[i] & 1) != 0;
        const Vector3d world = (marked ? parents : own).Apply(test::ToEigen(positions[i]));
        expected[i] = cam.Inverse(world);
        tolerance[i] = 1e-5 * (1 + expected[i].norm() + world.norm() + cam.p.norm());
        const CameraVertex& v = pipeline.cameraVertices[i];
        ASSERT_LE((Vector3d(v.x, v.y, v.z) - expected[i]).norm(), tolerance[i]) << i;
        // A vanishing-point camera has no box test: its objects take the path without outcodes.
        if (kind == Camera::kVanishingPoint && pipeline.clipOr == 0)
            continue;
        ++counts.vertices;
        const int code = oracle.Outcode(expected[i], tolerance[i]);
        // The parallel camera's box test looks at the depth of the box and only the centre on the screen:
        // a box whose centre is on the screen takes the path without outcodes.
        const int planes =
            kind == Camera::kParallel && pipeline.clipOr == 0 ? kClipNear | kClipFar : kClipPlanes;
        if (code >= 0) {
            ASSERT_EQ(pipeline.outcodes[i] & planes, code & planes)
                << i << " kind " << kind << " clip OR " << pipeline.clipOr << " flags " << flags << " at "
                << expected[i].transpose() << " screen " << oracle.Screen(expected[i]).transpose();
            ++counts.codes;
        }
    }

    // Faces: kept ones have the OR of their outcodes, and face the eye unless too close to tell; the
    // vertices of kept faces, and only they, are marked.
    const Vector3d eyeInObject = own.Inverse(cam.p);
    const Vector3d view = own.q.conjugate() * (cam.q * Vector3d(0, 0, 1));
    const Vector3d vanishing = own.Inverse(cam.Apply(test::ToEigen(camera->VanishingPoint())));
    std::vector<bool> used(n, false);
    for (std::uint32_t f = 0; f < mesh->faceCount; ++f) {
        const int i0 = indices[3 * f], i1 = indices[3 * f + 1], i2 = indices[3 * f + 2];
        const std::uint8_t code = pipeline.faceCodes[f];
        const Vec4& plane = mesh->facePlanes[f];
        const Vector3d normal(plane.x, plane.y, plane.z);
        Decision away{0, 0};
        if ((flags & kPipelineDeforming) != 0 && kind != Camera::kVanishingPoint) {
            const Vector3d e1 = expected[i1] - expected[i0], e2 = expected[i2] - expected[i0];
            const Vector3d cn = e1.cross(e2);
            const double slack = 4 * tolerance[i0] * (e1.norm() + e2.norm() + 1) * (expected[i0].norm() + 1);
            away =
                kind == Camera::kParallel ? Decision{cn.z(), slack} : Decision{expected[i0].dot(cn), slack};
        } else {
            const Vector3d& point = kind == Camera::kVanishingPoint ? vanishing : eyeInObject;
            away = kind == Camera::kParallel
                       ? Decision{normal.dot(view), 1e-5}
                       : Decision{plane.w - normal.dot(point), 1e-4 * (1 + std::abs(plane.w) + point.norm())};
        }
        const std::uint8_t c0 = pipeline.outcodes[i0], c1 = pipeline.outcodes[i1], c2 = pipeline.outcodes[i2];
        if (code != kFaceCulled) {
            used[i0] = used[i1] = used[i2] = true;
            ASSERT_EQ(code & kClipPlanes, (c0 | c1 | c2) & kClipPlanes) << f;
            ASSERT_EQ(c0 & c1 & c2 & kClipPlanes, 0) << f;
            if (away.Decided()) {
                ASSERT_LT(away.value, 0) << f;
            }
        } else if (away.Decided() && away.value < 0) {
            ASSERT_NE(c0 & c1 & c2 & kClipPlanes, 0) << f;
        }
        counts.faces += away.Decided();
    }
    for (int i = 0; i < n; ++i)
        ASSERT_EQ((pipeline.outcodes[i] & kOutcodeUsed) != 0, used[i]) << i;

    // Screen vertices of the used vertices not before the near plane.
    for (int i = 0; i < n; ++i) {
        if ((pipeline.outcodes[i] & (kOutcodeUsed | kClipNear)) != kOutcodeUsed)
            continue;
        const ScreenVertex& s = pipeline.screenVertices[i];
        const Vector3d& p = expected[i];
        if (!oracle.Screen(p).allFinite())
            continue;
        for (int axis = 0; axis < 2; ++axis) {
            const Decision d =
                Decide([&](const Vector3d& q) { return oracle.Screen(q)[axis]; }, p, tolerance[i]);
            ASSERT_NEAR(axis == 0 ? s.x : s.y, d.value, d.margin + 1e-6 * std::abs(d.value)) << i;
        }
        const Decision w = Decide([](const Vector3d& q) { return 1 / q.z(); }, p, tolerance[i]);
        ASSERT_NEAR(s.w, w.value, w.margin + 1e-6 * w.value) << i;
        const double depth = camera->DepthScale() - double(camera->DepthOffset()) * w.value;
        ASSERT_NEAR(s.z, depth, camera->DepthOffset() * w.margin + 1e-6 * (1 + std::abs(depth))) << i;
        ++counts.projected;
    }
}

TEST(CTPipelineProperty, PlainStagesAgreeWithEigen) {
    ForcedCpuClass plain(0); // the plain stages, whatever this processor is
    test::Random random(2107);
    Counts counts;
    for (int scene = 0; scene < 400; ++scene) {
        SCOPED_TRACE(scene);
        CheckScene(random, counts);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Every path was taken, and nearly everything could be told apart.
    EXPECT_GT(counts.rejected, 10);
    EXPECT_GT(counts.inside, 20);
    EXPECT_GT(counts.crossing, 20);
    EXPECT_GT(counts.codes, counts.vertices * 99 / 100);
    EXPECT_GT(counts.projected, 1000);
    std::printf("scenes rejected %d, inside %d, crossing %d; vertices %d (codes compared %d), projected %d, "
                "faces decided %d\n",
                counts.rejected, counts.inside, counts.crossing, counts.vertices, counts.codes,
                counts.projected, counts.faces);
}

} // namespace
} // namespace Velkgen
