// The per-processor members of classes 8, 9 and 18 against a model of the stages computed in the test:
// random meshes, frames and cameras (boxes inside, crossing and outside, vertices behind the eye), and
// the tables of their edge cases.
//
// The model takes the camera-space vertices from Transform3x4 and applies each member's rules: six
// independent outcode bits (the plain member's pairs exclude each other), face codes that hold the marked
// outcodes, the fast paths. A trial in which some decision lies within its tolerance of a boundary is
// left out; vertices are compared within a few units in the last place of the values they come from.
#include "engine/pipeline/depth_pyramid.h"
#include "tests/engine/pipeline/pipeline_test_support.h"
#include "tools/db/db_shapes.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <cstring>
#include <random>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace Velkgen {
namespace {

using namespace PipelineTest;

// A processor class with the flags it runs under.
struct Member {
    std::int32_t cpu;
    bool deforming;
    const char* name;
};

const Member kMembers[] = {
    {0, false, "plain"},
    {8, false, "x87"},
    {9, false, "SSE grouped"},
    {9, true, "SSE single"},
    {18, false, "3DNow!"},
    {8, true, "x87 deforming"},
    {18, true, "3DNow! deforming"},
    {0, true, "plain deforming"},
};

bool Plain(std::int32_t cpu) {
    return cpu != 8 && cpu != 9 && cpu != 18;
}

struct Expected {
    bool decided = true;
    bool rejected = false;
    bool boxInside = false; // the fast paths
    std::vector<Vec3> camera;
    std::vector<double> tolerance; // of each camera-space vertex
    std::vector<std::uint8_t> outcodes;
    std::vector<std::uint8_t> faces;
    std::uint32_t clipOr = 0, clipAnd = 0;
};

double L1(const Vec3& v) {
    return std::abs(v.x) + std::abs(v.y) + std::abs(v.z);
}

// The model of one object under one member.
struct Model {
    const Camera& camera;
    Frame3D& frame;
    const RenderMesh& mesh;
    Member member;
    Expected e;

    // A value whose sign decides something: false (undecided) when it lies within margin of 0.
    bool Sure(double value, double margin) {
        if (std::abs(value) <= margin)
            e.decided = false;
        return value > 0;
    }

    std::uint8_t Outcode(std::size_t i) {
        const Vec3& p = e.camera[i];
        const double t = e.tolerance[i];
        const double m = 2 * t * (1 + std::abs(camera.SlopeLeft()) + std::abs(camera.SlopeRight()));
        const bool l = Sure(p.z * double(camera.SlopeLeft()) - p.x, m);
        const bool r = Sure(p.x - p.z * double(camera.SlopeRight()), m);
        const bool top = Sure(p.z * double(camera.SlopeTop()) - p.y, m);
        const bool b = Sure(p.y - p.z * double(camera.SlopeBottom()), m);
        const bool n = Sure(double(camera.Near()) - p.z, 2 * t);
        const bool f = Sure(p.z - double(camera.Far()), 2 * t);
        if (Plain(member.cpu))
            return static_cast<std::uint8_t>(l * kClipLeft | (!l && r) * kClipRight | top * kClipTop |
                                             (!top && b) * kClipBottom | n * kClipNear |
                                             (!n && f) * kClipFar);
        return static_cast<std::uint8_t>(l * kClipLeft | r * kClipRight | top * kClipTop | b * kClipBottom |
                                         n * kClipNear | f * kClipFar);
    }

    void Run() {
        const std::uint32_t count = mesh.vertexCount;
        const Transform3x4 t = Transform3x4::FromFrames(camera.frame, frame, Transform3x4::kFull);
        for (std::uint32_t i = 0; i < count; ++i) {
            e.camera.push_back(t.Apply(mesh.positions[i]));
            e.tolerance.push_back(2e-6 * (1 + L1(e.camera.back()) + L1(t.translation) +
                                          3 * L1(mesh.positions[i]) * std::abs(t.scale)));
        }
        std::int32_t box = kClipPlanes;
        if (!member.deforming) {
            box = camera.ClipBox(t, mesh.bounds);
            if ((box & kClipOutside) != 0) {
                e.rejected = true;
                return;
            }
        }
        e.outcodes.assign(count, 0);
        e.boxInside = box == 0;
        bool noClip;
        if (box != 0) {
            std::uint32_t codeAnd = 0xFF, codeOr = 0;
            for (std::uint32_t i = 0; i < count; ++i) {
                e.outcodes[i] = Outcode(i);
                codeAnd &= e.outcodes[i];
                codeOr |= e.outcodes[i];
            }
            e.clipAnd = codeAnd;
            // The 3DNow! member keeps the clip OR of its box (63 without one).
            e.clipOr = member.cpu == 18 ? static_cast<std::uint32_t>(box) : codeOr;
            if ((codeAnd & kClipPlanes) != 0) {
                e.rejected = true;
                return;
            }
            noClip = e.clipOr == 0;
        } else {
            noClip = true;
        }
        Cull(noClip);
    }

    void Cull(bool noClip) {
        const bool memberCodes = !Plain(member.cpu) && !(member.deforming && member.cpu == 18);
        Vec3 eye;
        if (!member.deforming) {
            frame.UpdateWorld();
            camera.frame.UpdateWorld();
            eye = InverseRotateVec3(frame.WorldRotation(),
                                    camera.frame.WorldPosition() - frame.WorldPosition()) *
                  (1.0f / frame.WorldScale());
        }
        for (std::uint32_t f = 0; f < mesh.faceCount; ++f) {
            const std::uint16_t* index = &mesh.indices[3 * f];
            bool kept;
            if (member.deforming) {
                const Vec3 &p0 = e.camera[index[0]], &p1 = e.camera[index[1]], &p2 = e.camera[index[2]];
                const Vec3 a = p1 - p0, b = p2 - p0;
                const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
                const double t = e.tolerance[index[0]] + e.tolerance[index[1]] + e.tolerance[index[2]];
                const double margin =
                    4 * t * (L1(a) + L1(b) + L1(p0)) * (1 + L1(a) + L1(b)) + 1e-6 * L1(n) * L1(p0);
                kept = Sure(-DotVec3(n, p0), margin);
            } else {
                const Vec4& plane = mesh.facePlanes[f];
                const double d =
                    plane.x * double(eye.x) + plane.y * double(eye.y) + plane.z * double(eye.z) - plane.w;
                kept = Sure(d, 1e-4 * (1 + L1(eye)));
            }
            std::uint8_t& c0 = e.outcodes[index[0]];
            std::uint8_t& c1 = e.outcodes[index[1]];
            std::uint8_t& c2 = e.outcodes[index[2]];
            if (!kept) {
                e.faces.push_back(kFaceCulled);
            } else if (noClip) {
                c0 = c1 = c2 = kOutcodeUsed;
                e.faces.push_back(0);
            } else if ((c0 & c1 & c2 & kClipPlanes) != 0) {
                e.faces.push_back(kFaceCulled);
            } else {
                const auto before = static_cast<std::uint8_t>(c0 | c1 | c2);
                c0 |= kOutcodeUsed;
                c1 |= kOutcodeUsed;
                c2 |= kOutcodeUsed;
                e.faces.push_back(memberCodes ? static_cast<std::uint8_t>(c0 | c1 | c2) : before);
            }
        }
    }
};

struct Scene {
    std::unique_ptr<Camera> camera;
    std::unique_ptr<Frame3D> parent;
    std::unique_ptr<Frame3D> object;
    std::unique_ptr<RenderMesh> mesh;
};

Vec3 RandomVec(std::mt19937& rng, float a, float b) {
    std::uniform_real_distribution<float> d(a, b);
    return {d(rng), d(rng), d(rng)};
}

// A mesh of random triangles over random vertices; its counts cover every residue of 8 and 4.
DbMeshRecord RandomTriangles(std::mt19937& rng, std::uint32_t vertices, std::uint32_t faces) {
    std::vector<Vec3> p;
    for (std::uint32_t i = 0; i < vertices; ++i)
        p.push_back(RandomVec(rng, -2, 2));
    std::vector<std::uint16_t> indices;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(vertices) - 1);
    for (std::uint32_t f = 0; f < faces; ++f) {
        int a = pick(rng), b = pick(rng), c = pick(rng);
        while (b == a)
            b = pick(rng);
        while (c == a || c == b)
            c = pick(rng);
        indices.insert(indices.end(), {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c)});
    }
    return Record(std::move(p), std::move(indices));
}

Scene RandomScene(std::mt19937& rng, int trial) {
    Scene s;
    s.camera = ScreenCamera();
    std::uniform_real_distribution<float> u(0, 1);
    s.camera->SetFar(20 + 80 * u(rng));
    LookAt(*s.camera, RandomVec(rng, -5, 5), RandomVec(rng, -5, 5) + Vec3{0, 0, 20});
    s.parent = std::make_unique<Frame3D>(WorldFrame(), RandomVec(rng, -3, 3),
                                         Quaternion::FromAxisAngle(RandomVec(rng, -1, 1), 6 * u(rng)),
                                         0.5f + 1.5f * u(rng));
    // Around the camera's line of sight, some far, some crossing the eye.
    const Vec3 ahead = RotateVec3(s.camera->frame.WorldRotation(), {0, 0, 1});
    const float distance = -3 + 60 * u(rng) * u(rng);
    const Vec3 place = s.camera->frame.WorldPosition() + ahead * distance + RandomVec(rng, -6, 6);
    s.object = std::make_unique<Frame3D>(
        *s.parent, Vec3{}, Quaternion::FromAxisAngle(RandomVec(rng, -1, 1), 6 * u(rng)), 0.5f + 2 * u(rng));
    s.object->SetPosition(WorldFrame(), place);
    switch (trial % 3) {
    case 0:
        s.mesh = Compile(Tools::SphereMesh("ball", "m", 0.5f + 3 * u(rng), 3 + trial % 5, 4 + trial % 7));
        break;
    case 1:
        s.mesh = Compile(Tools::BoxMesh("box", "m", RandomVec(rng, 0.2f, 6)));
        break;
    default:
        s.mesh = Compile(RandomTriangles(rng, 3 + trial % 29, 1 + trial % 23));
        break;
    }
    return s;
}

// Fills the per-vertex arrays and the face codes with a pattern, so that a test sees what Transform wrote.
void FillVertexAndCodeSentinels(CTPipeline& p) {
    std::fill(p.cameraVertices.begin(), p.cameraVertices.end(), CameraVertex{-7.0f, -7.0f, -7.0f, 0xdead});
    std::fill(p.screenVertices.begin(), p.screenVertices.end(), ScreenVertex{-9.0f, -9.0f, -9.0f, -9.0f});
    std::fill(p.outcodes.begin(), p.outcodes.end(), std::uint8_t{0x5a});
    std::fill(p.faceCodes.begin(), p.faceCodes.end(), std::uint8_t{0xa5});
}

// Compares one run with the model; returns false when the model could not decide.
bool CheckAgainstModel(const Member& m, Scene& s, int trial) {
    Model model{*s.camera, *s.object, *s.mesh, m, {}};
    model.Run();
    if (!model.e.decided)
        return false;
    const Expected& e = model.e;
    SCOPED_TRACE(testing::Message() << m.name << " trial " << trial);
    ForcedCpuClass forced(m.cpu);
    CTPipeline p(2048, 2048, 16);
    FillVertexAndCodeSentinels(p);
    const int rounding = std::fegetround();
    p.Transform(*s.camera, *s.object, *s.mesh,
                DatabaseFlags(Camera::kPerspective) | (m.deforming ? kPipelineDeforming : 0));
    EXPECT_EQ(std::fegetround(), rounding);
    EXPECT_EQ((p.clipAnd & kClipPlanes) != 0, e.rejected);
    if (e.rejected)
        return true;
    const RenderMesh& mesh = *s.mesh;
    const bool fastX87OrSSE = e.boxInside && (m.cpu == 8 || m.cpu == 9);
    if (!fastX87OrSSE || m.cpu == 18) {
        EXPECT_EQ(p.clipAnd, e.clipAnd);
        EXPECT_EQ(p.clipOr, e.clipOr);
    }
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        EXPECT_EQ(p.outcodes[i], e.outcodes[i]) << "vertex " << i;
        const Vec3& c = e.camera[i];
        const double t = 4 * e.tolerance[i];
        const bool cameraWritten =
            !fastX87OrSSE && ((e.outcodes[i] & kOutcodeUsed) != 0 || m.cpu != 9 || m.deforming);
        if (cameraWritten) {
            EXPECT_NEAR(p.cameraVertices[i].x, c.x, t) << "vertex " << i;
            EXPECT_NEAR(p.cameraVertices[i].y, c.y, t) << "vertex " << i;
            EXPECT_NEAR(p.cameraVertices[i].z, c.z, t) << "vertex " << i;
        } else if (fastX87OrSSE) {
            // The fast path leaves the camera-space array as it was.
            EXPECT_EQ(p.cameraVertices[i].x, -7.0f) << "vertex " << i;
        }
        if ((e.outcodes[i] & (kOutcodeUsed | kClipNear)) == kOutcodeUsed) {
            const ScreenVertex want = ProjectPerspective(*s.camera, c.x, c.y, c.z);
            const double w = 1.0 / c.z;
            const double spread = t * w * (1 + (std::abs(c.x) + std::abs(c.y)) * w);
            const ScreenVertex& got = p.screenVertices[i];
            EXPECT_NEAR(got.x, want.x, 1e-3 + s.camera->FocalX() * spread) << "vertex " << i;
            EXPECT_NEAR(got.y, want.y, 1e-3 + s.camera->FocalY() * spread) << "vertex " << i;
            EXPECT_NEAR(got.w, want.w, 1e-6 * w + t * w * w) << "vertex " << i;
            EXPECT_NEAR(got.z, want.z, 1e-5 + s.camera->DepthOffset() * t * w * w) << "vertex " << i;
        }
    }
    for (std::uint32_t f = 0; f < mesh.faceCount; ++f)
        EXPECT_EQ(p.faceCodes[f], e.faces[f]) << "face " << f;
    return true;
}

TEST(PipelineMembers, RandomObjectsAgainstTheModel) {
    std::mt19937 rng(2207);
    int decided = 0, trials = 0, rejected = 0, fast = 0;
    for (int trial = 0; trial < 240; ++trial) {
        Scene s = RandomScene(rng, trial);
        for (const Member& m : kMembers) {
            ++trials;
            decided += CheckAgainstModel(m, s, trial);
            if (::testing::Test::HasFailure())
                return;
        }
        const Transform3x4 t = Transform3x4::FromFrames(s.camera->frame, *s.object, Transform3x4::kFull);
        const std::int32_t box = s.camera->ClipBox(t, s.mesh->bounds);
        rejected += (box & kClipOutside) != 0;
        fast += box == 0;
    }
    EXPECT_GT(decided, trials * 8 / 10);
    std::printf("trials %d, decided %d, boxes outside %d, inside %d\n", trials, decided, rejected, fast);
    // Every kind of object took part.
    EXPECT_GT(rejected, 10);
    EXPECT_GT(fast, 10);
}

// ---- Edge cases of the transform stage ----

struct Rig {
    std::unique_ptr<Camera> camera = ScreenCamera();
    Frame3D object;
    std::unique_ptr<RenderMesh> mesh;
    CTPipeline p{2048, 2048, 16};

    explicit Rig(const DbMeshRecord& record, Vec3 at = {0, 0, 5}) : mesh(Compile(record)) {
        object.SetPosition(WorldFrame(), at);
        FillVertexAndCodeSentinels(p);
    }

    // One member's transform stage called directly; returns the flags it leaves.
    std::uint32_t TransformWith(std::int32_t cpu, std::uint32_t flags) {
        ForcedCpuClass forced(cpu);
        p.EnsureCapacity(*mesh);
        switch (cpu) {
        case 8:
            p.BeginObjectX87();
            p.TransformX87(*camera, object, *mesh, flags);
            break;
        case 9:
            p.BeginObjectSSE();
            if ((flags & kPipelineDeforming) != 0)
                p.TransformSSESingle(*camera, object, *mesh, flags);
            else
                p.TransformSSE(*camera, object, *mesh, flags);
            break;
        case 18:
            p.BeginObject3DNow();
            p.Transform3DNow(*camera, object, *mesh, flags);
            break;
        default:
            p.TransformPlain(*camera, object, *mesh, flags);
        }
        return flags;
    }
};

TEST(PipelineMembers, FarBoxTouchesNothing) {
    for (std::int32_t cpu : {8, 9, 18}) {
        SCOPED_TRACE(cpu);
        Rig rig(Cube(), {0, 0, 2000});
        const std::uint32_t flags = rig.TransformWith(cpu, kPipelineTransform);
        EXPECT_EQ(rig.p.clipAnd, kClipPlanes);
        EXPECT_EQ(rig.p.clipOr, std::uint32_t{kClipOutside});
        EXPECT_EQ(flags, kPipelineTransform);
        EXPECT_EQ(rig.p.outcodes[0], 0x5a);
        EXPECT_EQ(rig.p.cameraVertices[0].x, -7.0f);
        EXPECT_EQ(rig.p.screenVertices[0].x, -9.0f);
    }
}

// A box wholly inside: the x87 and SSE members cull and project at once and say so with 0x3000, leaving
// the camera-space array alone; the 3DNow! member only transforms every vertex.
TEST(PipelineMembers, FastPathOfEachMember) {
    const struct {
        std::int32_t cpu;
        std::uint32_t addedFlags;
        bool cameraWritten, screenWritten;
    } cases[] = {{8, 0x3000, false, true}, {9, 0x3000, false, true}, {18, 0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        Rig rig(Cube());
        const std::uint32_t flags = rig.TransformWith(c.cpu, kPipelineTransform);
        EXPECT_EQ(flags, kPipelineTransform | c.addedFlags);
        EXPECT_EQ(rig.p.clipOr, 0u);
        EXPECT_EQ(rig.p.clipAnd, 0u);
        EXPECT_EQ(rig.p.cameraVertices[0].x != -7.0f, c.cameraWritten);
        EXPECT_EQ(rig.p.cameraVertices[7].z != -7.0f, c.cameraWritten);
        EXPECT_EQ(rig.p.screenVertices[0].x != -9.0f, c.screenWritten);
        // Seen from the origin the cube's side z = -1 faces the eye: vertices 0 to 3.
        if (c.screenWritten) {
            EXPECT_NEAR(rig.p.screenVertices[0].w, 0.25f, 1e-6f);
            // A vertex of back faces only: the x87 member leaves it, the SSE member writes its group in the
            // four-wide layout and leaves it so.
            if (c.cpu == 8)
                EXPECT_EQ(rig.p.screenVertices[7].x, -9.0f);
            else
                EXPECT_NE(rig.p.screenVertices[7].x, -9.0f);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(rig.p.outcodes[i], (i & 4) == 0 ? kOutcodeUsed : 0) << i;
        }
    }
}

// The box's bit for a plane it only touches, and a vertex exactly on a plane.
TEST(PipelineMembers, TouchingPlanesAndTies) {
    // The cube at z = 5 between a near plane at 4 and a far plane at 6.
    const struct {
        std::int32_t cpu;
        std::uint8_t vertexOnNear; // outcode of a vertex exactly on the near plane, before marking
        std::uint8_t vertexOnFar;  // on the far plane
    } cases[] = {{0, 0, 0}, {8, 0, 0}, {9, 0, kClipFar}, {18, 0, kClipFar}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        Rig rig(Cube());
        rig.camera->SetNear(4.0f);
        rig.camera->SetFar(6.0f);
        // The box touches both planes: no bit for either, so the fast path runs for the members.
        rig.TransformWith(c.cpu, kPipelineTransform);
        if (c.cpu != 0) {
            EXPECT_EQ(rig.p.clipOr, 0u);
        }
        // The vertices one by one: the deforming flag skips the box.
        Rig deformed(Cube());
        deformed.camera->SetNear(4.0f);
        deformed.camera->SetFar(6.0f);
        deformed.TransformWith(c.cpu, kPipelineTransform | kPipelineDeforming);
        EXPECT_EQ(deformed.p.outcodes[0], c.vertexOnNear);
        EXPECT_EQ(deformed.p.outcodes[7], c.vertexOnFar);
    }
}

TEST(PipelineMembers, TiesPerMember) {
    // A vertex on the right, bottom and far planes at once (x = z right, y = z bottom, z = far) under
    // slopes exact in binary: (575 - 320 + 1) / 256 and (447 - 240 + 1) / 256.
    auto camera = ScreenCamera();
    camera->SetViewport({0, 0, 575, 447});
    camera->SetCenter({320, 240});
    camera->SetFocal({256, 256});
    camera->SetFar(8.0f);
    const float right = camera->SlopeRight(), bottom = camera->SlopeBottom();
    ASSERT_EQ(right, 1.0f);
    ASSERT_EQ(bottom, 0.8125f);
    const std::vector<Vec3> points = {{8.0f * right, 8.0f * bottom, 8.0f}, {0, 0, 2}, {0.5f, 0, 2}};
    const struct {
        std::int32_t cpu;
        std::uint8_t code;
    } cases[] = {{0, 0}, {8, 0}, {9, kClipRight | kClipBottom | kClipFar}, {18, kClipFar}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        Rig rig(Record(points, {0, 1, 2}), {0, 0, 0});
        rig.camera = std::move(camera);
        rig.TransformWith(c.cpu, kPipelineTransform | kPipelineDeforming);
        EXPECT_EQ(rig.p.outcodes[0], c.code);
        camera = std::move(rig.camera);
    }
}

// A grouped mesh of 9 vertices is coded as 16, the padding from repeated mesh vertices.
TEST(PipelineMembers, NineVerticesAsSixteen) {
    std::vector<Vec3> points;
    for (int i = 0; i < 9; ++i)
        points.push_back({1.5f * float(i - 4), 0.5f * float(i), 5.0f});
    Rig rig(Record(points, {0, 1, 2, 3, 4, 8}), {0, 0, 0});
    rig.TransformWith(9, kPipelineTransform);
    ASSERT_NE(rig.p.clipOr, 0u);
    // Lanes 9 to 11 repeat vertex 8, and the group that completes the eight repeats vertex 0.
    for (int i = 9; i < 16; ++i)
        EXPECT_EQ(rig.p.outcodes[i], rig.p.outcodes[i < 12 ? 8 : 0]) << i;
    EXPECT_NE(rig.p.outcodes[0], rig.p.outcodes[8]);
    EXPECT_EQ(rig.p.outcodes[16], 0x5a);
}

// Behind the eye a vertex can lie left and right of the view at once; a face of such vertices is
// rejected only by a bit all three share.
TEST(PipelineMembers, OppositeSideBitsBehindTheEye) {
    const std::vector<Vec3> points = {{-1, 0, -10}, {1, 0, -10}, {0, 1, -10}, {0, 0, 5}};
    for (std::int32_t cpu : {8, 9, 18}) {
        SCOPED_TRACE(cpu);
        Rig rig(Record(points, {0, 1, 3, 1, 0, 2}), {0, 0, 0});
        rig.TransformWith(cpu, kPipelineTransform | kPipelineDeforming);
        EXPECT_EQ(rig.p.outcodes[0] & (kClipLeft | kClipRight), kClipLeft | kClipRight);
        EXPECT_EQ(rig.p.outcodes[2] & (kClipTop | kClipBottom), kClipTop | kClipBottom);
        // The plain member: one bit of each pair.
        Rig plain(Record(points, {0, 1, 3, 1, 0, 2}), {0, 0, 0});
        plain.TransformWith(0, kPipelineTransform | kPipelineDeforming);
        EXPECT_EQ(plain.p.outcodes[0] & (kClipLeft | kClipRight), kClipLeft);
    }
}

// With 0x1000000 no box test and no object occlusion test runs: the clip OR comes from the vertices
// (63 kept by the 3DNow! member).
TEST(PipelineMembers, DeformingFlagSkipsTheBox) {
    for (std::int32_t cpu : {8, 9, 18}) {
        SCOPED_TRACE(cpu);
        Rig rig(Cube(), {0, 0, 2000});
        rig.TransformWith(cpu, kPipelineTransform | kPipelineDeforming);
        EXPECT_EQ(rig.p.clipAnd & kClipPlanes, std::uint32_t{kClipFar});
        EXPECT_EQ(rig.p.clipOr, cpu == 18 ? kClipPlanes : std::uint32_t{kClipFar});
        EXPECT_NE(rig.p.cameraVertices[0].x, -7.0f);
    }
}

// ---- Culling ----

TEST(PipelineMembers, CubeSeenFromFiveUnits) {
    for (std::int32_t cpu : {8, 9, 18}) {
        for (bool noClip : {false, true}) {
            SCOPED_TRACE(testing::Message() << cpu << " " << noClip);
            Rig rig(Cube());
            LookAt(*rig.camera, {0, 0, 5}, {0, 0, 0});
            rig.object.SetPosition(WorldFrame(), {0, 0, 0});
            std::fill_n(rig.p.outcodes.begin(), 8, std::uint8_t{0});
            ForcedCpuClass forced(cpu);
            if (cpu == 8)
                noClip ? rig.p.CullFacesNoClipX87(*rig.camera, rig.object, *rig.mesh)
                       : rig.p.CullFacesX87(*rig.camera, rig.object, *rig.mesh);
            else if (cpu == 9)
                noClip ? rig.p.CullFacesNoClipSSE(*rig.camera, rig.object, *rig.mesh)
                       : rig.p.CullFacesSSE(*rig.camera, rig.object, *rig.mesh);
            else
                noClip ? rig.p.CullFacesNoClip3DNow(*rig.camera, rig.object, *rig.mesh)
                       : rig.p.CullFaces3DNow(*rig.camera, rig.object, *rig.mesh);
            EXPECT_EQ(rig.p.eyePoint, (Vec3{0, 0, 5}));
            for (int f = 0; f < 12; ++f)
                EXPECT_EQ(rig.p.faceCodes[f], f == 8 || f == 9 ? (noClip ? 0 : kOutcodeUsed) : kFaceCulled)
                    << f;
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(rig.p.outcodes[i], (i & 4) != 0 ? kOutcodeUsed : 0) << i;
            // Faces are written in groups of four: the group after the last one is left alone.
            EXPECT_EQ(rig.p.faceCodes[12], 0xa5);
        }
    }
}

// Rejection by a plane all three vertices share, a face across several planes, a shared vertex.
TEST(PipelineMembers, RejectionAndMarking) {
    const std::vector<Vec3> points = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}};
    const std::vector<std::uint16_t> faces = {0, 2, 1, 1, 2, 3, 0, 2, 3};
    for (std::int32_t cpu : {8, 9, 18}) {
        SCOPED_TRACE(cpu);
        Rig rig(Record(points, faces), {0, 0, 0});
        const std::uint8_t codes[4] = {kClipNear, kClipNear | kClipLeft, kClipNear | kClipRight, kClipFar};
        std::copy(codes, codes + 4, rig.p.outcodes.begin());
        ForcedCpuClass forced(cpu);
        if (cpu == 8)
            rig.p.CullFacesX87(*rig.camera, rig.object, *rig.mesh);
        else if (cpu == 9)
            rig.p.CullFacesSSE(*rig.camera, rig.object, *rig.mesh);
        else
            rig.p.CullFaces3DNow(*rig.camera, rig.object, *rig.mesh);
        EXPECT_EQ(rig.p.faceCodes[0], kFaceCulled); // all three near
        EXPECT_EQ(rig.p.faceCodes[1], kOutcodeUsed | kClipNear | kClipLeft | kClipRight | kClipFar);
        EXPECT_EQ(rig.p.faceCodes[2], kOutcodeUsed | kClipNear | kClipRight | kClipFar);
        // Vertex 0 is marked through face 2.
        EXPECT_EQ(rig.p.outcodes[0], kOutcodeUsed | kClipNear);
    }
}

// A face whose plane passes through the eye.
TEST(PipelineMembers, EdgeOnFaces) {
    // The plane x = 0 of a face seen from the eye on it; its normal faces +x.
    const std::vector<Vec3> points = {{0, 0, 4}, {0, 1, 4}, {0, 0, 6}};
    const struct {
        std::int32_t cpu;
        bool deforming;
        bool kept;
    } cases[] = {{8, false, true}, {18, false, true}, {9, false, false}, {0, false, false},
                 {8, true, true},  {9, true, false},  {18, true, false}, {0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cpu << " " << c.deforming);
        Rig rig(Record(points, {0, 1, 2}), {0, 0, 0});
        ASSERT_EQ(rig.mesh->facePlanes[0].w, 0.0f);
        ForcedCpuClass forced(c.cpu);
        CTPipeline& p = rig.p;
        p.Transform(*rig.camera, rig.object, *rig.mesh,
                    kPipelineTransform | (c.deforming ? kPipelineDeforming : 0));
        EXPECT_EQ(p.faceCodes[0] != kFaceCulled, c.kept);
    }
}

// ---- Projection ----

TEST(PipelineMembers, ProjectionOfAPoint) {
    auto camera = ScreenCamera();
    camera->SetFocal({320, 320});
    const std::vector<Vec3> points = {{1, 1, 2}, {0, 0, 1}, {0, 0, 1000}};
    for (std::int32_t cpu : {8, 9, 18}) {
        {
            SCOPED_TRACE(cpu);
            Rig rig(Record(points, {0, 1, 2}), {0, 0, 0});
            ForcedCpuClass forced(cpu);
            rig.TransformWith(cpu, kPipelineTransform | kPipelineDeforming); // the 16-byte layout
            std::fill_n(rig.p.outcodes.begin(), 8, kOutcodeUsed);
            if (cpu == 8)
                rig.p.ProjectX87(*camera, *rig.mesh);
            else if (cpu == 9)
                rig.p.ProjectSSESingle(*camera, *rig.mesh);
            else
                rig.p.Project3DNow(*camera, *rig.mesh);
            const ScreenVertex& s = rig.p.screenVertices[0];
            EXPECT_EQ(s.x, 480.0f);
            EXPECT_EQ(s.y, 400.0f);
            EXPECT_EQ(s.w, 0.5f);
            EXPECT_EQ(rig.p.screenVertices[1].z, 0.0f); // on the near plane
            EXPECT_EQ(rig.p.screenVertices[1].w, 1.0f);
            EXPECT_NEAR(rig.p.screenVertices[2].z, 1.0f, 1e-6f); // on the far plane
        }
    }
}

// A used vertex in front of the near plane keeps its old screen vertex under the x87 and 3DNow! members.
TEST(PipelineMembers, UsedVertexNearerThanNearKeepsItsScreenVertex) {
    const std::vector<Vec3> points = {{0, 0, 0.5f}, {1, 0, 3}, {0, 1, 3}};
    for (std::int32_t cpu : {8, 18}) {
        SCOPED_TRACE(cpu);
        Rig rig(Record(points, {0, 2, 1}), {0, 0, 0});
        ForcedCpuClass forced(cpu);
        rig.p.Transform(*rig.camera, rig.object, *rig.mesh, kPipelineTransform);
        ASSERT_EQ(rig.p.outcodes[0], kOutcodeUsed | kClipNear);
        EXPECT_EQ(rig.p.screenVertices[0].x, -9.0f);
        EXPECT_NE(rig.p.screenVertices[1].x, -9.0f);
    }
}

// The grouped SSE projection: a group of four without a used vertex keeps what both arrays held; used
// groups come back as 16-byte records.
TEST(PipelineMembers, GroupedProjectionSkipsUnusedGroups) {
    std::vector<Vec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({float(i % 4) - 40.0f, float(i / 4), 6.0f});
    points[5] = {0.5f, 0.5f, 6};
    points[6] = {1, 0.5f, 6};
    points[7] = {0.5f, 1, 6};
    Rig rig(Record(points, {5, 7, 6}), {0, 0, 0});
    ForcedCpuClass forced(9);
    std::uint32_t flags = kPipelineTransform;
    rig.p.BeginObjectSSE();
    rig.p.TransformSSE(*rig.camera, rig.object, *rig.mesh, flags);
    ASSERT_NE(rig.p.clipOr, 0u);
    rig.p.CullFacesSSE(*rig.camera, rig.object, *rig.mesh);
    ASSERT_EQ(rig.p.faceCodes[0] & kFaceCulled, 0);
    std::vector<std::byte> cameraBefore(48);
    std::memcpy(cameraBefore.data(), rig.p.cameraVertices.data(), 48);
    rig.p.ProjectSSE(*rig.camera, *rig.mesh);
    EXPECT_EQ(std::memcmp(cameraBefore.data(), rig.p.cameraVertices.data(), 48), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.p.screenVertices[i].x, -9.0f) << i;
    for (int i = 5; i < 8; ++i) {
        EXPECT_NEAR(rig.p.cameraVertices[i].x, points[i].x, 1e-6f) << i;
        EXPECT_NEAR(rig.p.cameraVertices[i].z, 6.0f, 1e-6f) << i;
        const ScreenVertex want = ProjectPerspective(*rig.camera, points[i].x, points[i].y, 6.0f);
        EXPECT_NEAR(rig.p.screenVertices[i].x, want.x, 1e-3f) << i;
        EXPECT_NEAR(rig.p.screenVertices[i].y, want.y, 1e-3f) << i;
        EXPECT_NEAR(rig.p.screenVertices[i].w, want.w, 1e-7f) << i;
    }
}

// Every count of vertices and faces modulo 8 and 4: no padding face survives, no vertex is marked
// through one, and nothing is written past the arrays (the arrays are as large as the mesh here, and
// AddressSanitizer watches them).
TEST(PipelineMembers, PaddingOfEveryResidue) {
    std::mt19937 rng(46);
    for (std::uint32_t vertices = 3; vertices < 19; ++vertices)
        for (std::uint32_t faces = 1; faces < 9; ++faces)
            for (std::int32_t cpu : {8, 9, 18})
                for (const Vec3& at : {Vec3{0, 0, 12}, Vec3{3.5f, 0, 6}}) {
                    SCOPED_TRACE(testing::Message() << vertices << " " << faces << " " << cpu);
                    const auto mesh = Compile(RandomTriangles(rng, vertices, faces));
                    Frame3D object;
                    object.SetPosition(WorldFrame(), at);
                    const auto camera = ScreenCamera();
                    ForcedCpuClass forced(cpu);
                    CTPipeline p(vertices, faces, 0);
                    p.Transform(*camera, object, *mesh, DatabaseFlags(Camera::kPerspective));
                    if ((p.clipAnd & kClipPlanes) != 0)
                        continue;
                    std::vector<bool> used(vertices, false);
                    for (std::uint32_t f = 0; f < faces; ++f)
                        if ((p.faceCodes[f] & kFaceCulled) == 0)
                            for (int k = 0; k < 3; ++k)
                                used[mesh->indices[3 * f + k]] = true;
                    for (std::uint32_t i = 0; i < vertices; ++i)
                        EXPECT_EQ((p.outcodes[i] & kOutcodeUsed) != 0, used[i]) << i;
                    for (std::uint32_t f = faces; f < p.faceCodes.size(); ++f)
                        EXPECT_NE(p.faceCodes[f] & kFaceCulled, 0) << f;
                }
}

// Each member puts back the rounding it found, and no member leaves the SSE register changed; the
// occlusion tests run too, against a pyramid that hides nothing.
TEST(PipelineMembers, RoundingModeIsPutBack) {
    const auto pyramid = DepthPyramidStore::FromLevel0(std::vector<std::uint16_t>(64 * 64, 0), 64);
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
        for (const Member& m : kMembers) {
            SCOPED_TRACE(testing::Message() << m.name << " " << mode);
            ForcedCpuClass forced(m.cpu);
            CTPipeline p(2048, 2048, 16);
            p.HZBuffer(&pyramid.Pyramid());
            const auto mesh = Compile(Tools::SphereMesh("ball", "m", 1.0f, 5, 7));
            const auto camera = ScreenCamera();
            for (const Vec3& at : {Vec3{0, 0, 6}, Vec3{3, 0, 5}}) {
                Frame3D object;
                object.SetPosition(WorldFrame(), at);
                std::fesetround(mode);
#if defined(__x86_64__) || defined(__i386__)
                const unsigned csr = _mm_getcsr();
#endif
                p.Transform(*camera, object, *mesh,
                            DatabaseFlags(Camera::kPerspective) | (m.deforming ? kPipelineDeforming : 0));
                const int after = std::fegetround();
#if defined(__x86_64__) || defined(__i386__)
                const unsigned csrAfter = _mm_getcsr();
#endif
                std::fesetround(FE_TONEAREST);
                EXPECT_EQ(after, mode);
#if defined(__x86_64__) || defined(__i386__)
                EXPECT_EQ(csrAfter, csr);
#endif
            }
        }
    }
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

// The object transform is computed once per object and kept per pipeline: a second pipeline's fast path
// does not see the first one's premultiplied matrix.
TEST(PipelineMembers, TransformCacheBelongsToItsPipeline) {
    ForcedCpuClass forced(8);
    const auto mesh = Compile(Cube());
    const auto camera = ScreenCamera();
    Frame3D object;
    object.SetPosition(WorldFrame(), {0.5f, 0.25f, 6});
    CTPipeline a(2048, 2048, 16), b(2048, 2048, 16);
    a.Transform(*camera, object, *mesh, kPipelineTransform);
    EXPECT_EQ(a.objectCache.bits & ObjectTransformCache::kPremultiplied,
              ObjectTransformCache::kPremultiplied);
    b.Transform(*camera, object, *mesh, kPipelineTransform);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(a.screenVertices[i].x, b.screenVertices[i].x) << i;
        EXPECT_EQ(a.screenVertices[i].y, b.screenVertices[i].y) << i;
    }
    // The cache is cleared when the next object begins.
    a.BeginObjectX87();
    EXPECT_EQ(a.objectCache.bits, 0u);
}

} // namespace
} // namespace Velkgen
