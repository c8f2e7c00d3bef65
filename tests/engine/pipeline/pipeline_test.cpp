// The pipeline object: construction and capacities, the stage dispatch, and the plain stages' cases.
#include "tests/engine/pipeline/pipeline_test_support.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace Velkgen {
namespace {

using namespace PipelineTest;

// This sets the transform bit and nothing else. It is enough for the capacity test, which looks at
// array sizes rather than at stage results; the tests that check stage output take their flags
// from DatabaseFlags with the kind of camera.
constexpr std::uint32_t kFlags = kPipelineTransform;

// Fills every per-vertex and per-face array with a pattern, so that a test sees what a stage wrote.
void FillSentinels(CTPipeline& p) {
    // Call this after construction and before Transform. If a mesh outgrows the capacities, the
    // arrays are rebuilt and the pattern is lost, so the meshes used with it must fit. The values
    // are picked to be told from results: 0x5a has the used bit 0x80 clear, and 0xa5 has the
    // culled bit 0x40 clear, so an unwritten entry passes neither for a marked vertex nor for a
    // culled face.
    std::fill(p.cameraVertices.begin(), p.cameraVertices.end(), CameraVertex{-7.0f, -7.0f, -7.0f, 0xdead});
    std::fill(p.screenVertices.begin(), p.screenVertices.end(), ScreenVertex{-9.0f, -9.0f, -9.0f, -9.0f});
    std::fill(p.outcodes.begin(), p.outcodes.end(), std::uint8_t{0x5a});
    std::fill(p.faceCodes.begin(), p.faceCodes.end(), std::uint8_t{0xa5});
    std::fill(p.faceNormals.begin(), p.faceNormals.end(), Vec4{-3.0f, -3.0f, -3.0f, -3.0f});
}

// Compares the raw bytes, so the fourth word, filled with 0xdead, is covered along with the three
// coordinates, and even a change of a zero's sign would count as a write.
bool SameBytes(const CameraVertex& a, const CameraVertex& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CTPipeline, ConstructionClearsAndSizesEveryArray) {
    // The last row has three different counts, so that an array sized by the wrong one shows up;
    // with 2048 for both vertices and faces a mix-up would pass. The middle row covers a pipeline
    // with no lights.
    const struct {
        std::uint32_t vertices, faces, lights;
    } cases[] = {{2048, 2048, 16}, {2048, 2048, 0}, {100, 7, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lights);
        CTPipeline p(c.vertices, c.faces, c.lights);
        EXPECT_EQ(p.vertexCapacity, c.vertices);
        EXPECT_EQ(p.faceCapacity, c.faces);
        EXPECT_EQ(p.normalCapacity, c.vertices);
        EXPECT_EQ(p.lightCapacity, c.lights);
        EXPECT_EQ(p.cameraVertices.size(), c.vertices);
        EXPECT_EQ(p.screenVertices.size(), c.vertices);
        EXPECT_EQ(p.outcodes.size(), c.vertices);
        EXPECT_EQ(p.faceCodes.size(), c.faces);
        EXPECT_EQ(p.maskedFaceCodes.size(), c.faces);
        // Generated coordinates are held per face corner, not per vertex: 7 faces need 21 entries,
        // whatever the vertex count.
        EXPECT_EQ(p.generatedCoords[0].size(), 3 * c.faces);
        EXPECT_EQ(p.generatedCoords[1].size(), 3 * c.faces);
        EXPECT_EQ(p.vertexColors.size(), c.vertices);
        EXPECT_EQ(p.vertexSpecular.size(), c.vertices);
        EXPECT_EQ(p.vertexNormals.size(), c.vertices);
        EXPECT_EQ(p.objectLights.size(), c.lights);
        ASSERT_EQ(p.faceNormals.size(), c.faces);
        // Face normals start as the unit vector along z with w 0, unlike the outcodes, which start
        // as zero.
        for (const Vec4& n : p.faceNormals)
            ASSERT_EQ(n, (Vec4{0, 0, 1, 0}));
        for (std::uint8_t b : p.outcodes)
            ASSERT_EQ(b, 0);
        // The camera vertices must start on a 64-byte boundary; a change of container or allocator
        // has to keep this.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.cameraVertices.data()) % 64, 0u);
        // The two texture stages start out differently: stage 0 takes given coordinates and stage
        // 1 has no source. EndObject does not restore this state, which is why the first object in
        // GenerateTexCoordsOneThenThree gives another result than the later ones.
        EXPECT_EQ(p.texSource[0], kTexSourceGiven);
        EXPECT_EQ(p.texSource[1], kTexSourceNone);
        EXPECT_EQ(p.explicitCoords[0], nullptr);
        EXPECT_EQ(p.explicitCoords[1], nullptr);
        EXPECT_EQ(p.colorSource, kColorSourceNone);
        EXPECT_EQ(p.colorsInUse, nullptr);
        EXPECT_EQ(p.coordsInUse[0], nullptr);
        EXPECT_EQ(p.depthPyramid, nullptr);
        EXPECT_TRUE(p.sceneLights.empty());
    }
}

// Capacities grow by whole steps of 2048 past the count, before anything is transformed.
TEST(CTPipeline, CapacitiesGrowForTheMesh) {
    // The expected sizes fit (count / 2048 + 2) * 2048 with whole-number division, used once the
    // count exceeds the capacity: 3000 gives (1 + 2) * 2048 = 6144 and 5000 gives (2 + 2) * 2048 =
    // 8192. A count of exactly 2048 still fits and changes nothing, while 2049 goes straight to
    // 6144. Vertices and faces grow independently, and the normal capacity does not follow the
    // vertices.
    const struct {
        std::uint32_t vertices, faces;
        std::uint32_t vertexCapacity, faceCapacity, normalCapacity;
    } cases[] = {
        {3000, 1, 6144, 2048, 2048},
        {2048, 2048, 2048, 2048, 2048},
        {2049, 5000, 6144, 8192, 2048},
        {10, 1, 2048, 2048, 2048},
    };
    Frame3D object;
    const auto camera = ScreenCamera();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        std::vector<Vec3> positions(c.vertices, Vec3{0, 0, 5});
        std::vector<std::uint16_t> indices;
        for (std::uint32_t f = 0; f < c.faces; ++f)
            indices.insert(indices.end(), {0, 1, 2});
        // The faces all use vertices 0, 1 and 2, so these two are moved to make a real triangle;
        // the remaining vertices are only there for their number. Each row therefore needs at
        // least three vertices.
        positions[1] = {1, 0, 5};
        positions[2] = {0, 1, 5};
        const auto mesh = Compile(Record(positions, indices));
        // A new pipeline for each row, since capacity gained for one mesh would otherwise hide
        // whether the next one causes growth.
        CTPipeline p(2048, 2048, 16);
        p.Transform(*camera, object, *mesh, kFlags);
        EXPECT_EQ(p.vertexCapacity, c.vertexCapacity);
        EXPECT_EQ(p.faceCapacity, c.faceCapacity);
        EXPECT_EQ(p.normalCapacity, c.normalCapacity);
        EXPECT_EQ(p.lightCapacity, 16u);
        EXPECT_EQ(p.cameraVertices.size(), c.vertexCapacity);
        EXPECT_EQ(p.outcodes.size(), c.vertexCapacity);
        EXPECT_EQ(p.faceCodes.size(), c.faceCapacity);
        EXPECT_EQ(p.faceNormals.size(), c.faceCapacity);
    }
}

TEST(CTPipeline, SetCapacitiesRebuildsOnlyWhatChanged) {
    CTPipeline p(16, 8, 0);
    EXPECT_TRUE(p.objectLights.empty());
    // Marks one entry in a vertex array and one in a face array. After each SetCapacities call, a
    // mark that is still there means the array was kept, and a zero means it was built anew.
    p.outcodes[3] = 7;
    p.faceCodes[2] = 9;
    p.SetCapacities(16, 12, 16, 0);
    EXPECT_EQ(p.outcodes[3], 7); // vertices unchanged: kept
    EXPECT_EQ(p.faceCodes.size(), 12u);
    EXPECT_EQ(p.faceCodes[2], 0);
    EXPECT_TRUE(p.objectLights.empty()); // lights 0: no array
    // Now the vertex count changes from 16 to 32, so the outcode marked above is cleared as well.
    // Rebuilding does not carry old contents over, so capacities must not change while an object's
    // results are still needed.
    p.SetCapacities(32, 12, 16, 4);
    EXPECT_EQ(p.outcodes.size(), 32u);
    EXPECT_EQ(p.outcodes[3], 0);
    EXPECT_EQ(p.objectLights.size(), 4u);
}

// The constructor builds the bit-expansion table for class 9 and leaves every floating-point mode as it
// found it.
TEST(CTPipeline, BitExpansionTableWithoutAnyRoundingChange) {
    // The first argument chooses what decides. When it is false the class alone counts: 9 builds
    // the table, and class 0 does not even with all feature bits set. When it is true only the bit
    // 0x2000000 counts: class 0 with it builds the table, and class 9 with 0x1ffffff, which has
    // all the lower bits but not this one, does not.
    EXPECT_TRUE(PipelineBuildsBitExpansion(false, 9, 0));
    EXPECT_FALSE(PipelineBuildsBitExpansion(false, 8, 0x2000000));
    EXPECT_FALSE(PipelineBuildsBitExpansion(false, 0, 0xffffffff));
    EXPECT_TRUE(PipelineBuildsBitExpansion(true, 0, 0x2000000));
    EXPECT_FALSE(PipelineBuildsBitExpansion(true, 9, 0x1ffffff));

#if defined(__x86_64__) || defined(__i386__)
    // This reads the whole SSE control and status register: rounding, denormal handling and
    // exception masks, and also the sticky exception flags. The comparison below therefore also
    // fails if the constructor raises a flag that was not set before.
    const unsigned csr = _mm_getcsr();
#endif
    const int rounding = std::fegetround();
    {
        // The class has to be forced before the pipeline is constructed, because the table is
        // built in the constructor. The inner scope ends both before the modes are compared.
        ForcedCpuClass sse(9);
        CTPipeline p(64, 64, 0);
    }
    EXPECT_EQ(std::fegetround(), rounding);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(_mm_getcsr(), csr);
#endif
    // The table is read after the pipeline is gone, so it does not belong to one. Row i holds the
    // bits of i, lowest first: row 5 is 1, 0, 1, 0, 0, 0, 0, 0.
    const BitExpansionTable& table = BitExpansion();
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t k = 0; k < 8; ++k)
            ASSERT_EQ(table[i][k], (i >> k) & 1) << i << " " << k;
}

TEST(CTPipeline, OutcodeBoundaries) {
    const auto perspective = ScreenCamera();
    const auto parallel = ScreenCamera(Camera::kParallel);
    const float left = perspective->SlopeLeft(), right = perspective->SlopeRight();
    const float top = perspective->SlopeTop(), bottom = perspective->SlopeBottom();
    const float z = 10.0f;
    // These are the floats directly next to the near distance 1 and the far distance 1000. With
    // nextafter the cases pin the comparison itself: a point exactly on a plane is inside, and the
    // smallest possible step past it sets the bit.
    const float below = std::nextafter(1.0f, 0.0f), beyond = std::nextafter(1000.0f, 2000.0f);
    const struct {
        const char* what;
        const Camera* camera;
        Vec3 p;
        std::uint8_t code;
    } cases[] = {
        {"inside", perspective.get(), {0, 0, z}, 0},
        {"on the left plane", perspective.get(), {z * left, 0, z}, 0},
        {"just left of it", perspective.get(), {std::nextafter(z * left, -100.0f), 0, z}, kClipLeft},
        {"on the right plane", perspective.get(), {z * right, 0, z}, 0},
        {"just right of it", perspective.get(), {std::nextafter(z * right, 100.0f), 0, z}, kClipRight},
        {"on the top plane", perspective.get(), {0, z * top, z}, 0},
        {"above it", perspective.get(), {0, std::nextafter(z * top, -100.0f), z}, kClipTop},
        {"on the bottom plane", perspective.get(), {0, z * bottom, z}, 0},
        {"below it", perspective.get(), {0, std::nextafter(z * bottom, 100.0f), z}, kClipBottom},
        {"on the near plane", perspective.get(), {0, 0, 1.0f}, 0},
        {"just before it", perspective.get(), {0, 0, below}, kClipNear},
        {"on the far plane", perspective.get(), {0, 0, 1000.0f}, 0},
        {"just beyond it", perspective.get(), {0, 0, beyond}, kClipFar},
        // Behind the eye x < z left and x > z right both hold: only the left bit is set.
        {"behind the camera", perspective.get(), {0, 0, -2}, kClipNear | kClipLeft | kClipTop},
        {"behind, right and below", perspective.get(), {5, 5, -2}, kClipNear | kClipRight | kClipBottom},
        // The parallel kind: depth bits from z, side bits from the projected point against the viewport.
        {"parallel, inside", parallel.get(), {0, 0, 500}, 0},
        {"parallel, on the left edge", parallel.get(), {-8, 0, 5}, 0},
        {"parallel, past it", parallel.get(), {-8.0125f, 0, 5}, kClipLeft},
        {"parallel, past the right edge", parallel.get(), {8, 0, 5}, kClipRight},
        {"parallel, on the top edge", parallel.get(), {0, -6, 5}, 0},
        {"parallel, past the bottom edge", parallel.get(), {0, 6, 5}, kClipBottom},
        {"parallel, before the near plane", parallel.get(), {0, -7, 0.5f}, kClipNear | kClipTop},
        {"parallel, beyond the far plane", parallel.get(), {9, 0, 2000}, kClipFar | kClipRight},
    };
    // The parallel rows follow from 40 pixels per unit around the centre (320, 240). x = -8 lands
    // on pixel 0, which is inside, and x = -8.0125 on -0.5, which is outside. x = 8 lands on 640
    // and y = 6 on 480, both already outside. The viewport thus includes its left and top edges
    // and excludes its right and bottom ones, unlike the perspective planes, which are inclusive
    // on both sides.
    for (const auto& c : cases)
        EXPECT_EQ(CTPipeline::Outcode(*c.camera, c.p.x, c.p.y, c.p.z), c.code) << c.what;
}

// Through the transform stage: a camera at the world origin looking along +z sees the mesh's own
// coordinates.
TEST(CTPipeline, FarBoxLeavesEveryArrayUntouched) {
    const auto camera = ScreenCamera();
    Frame3D object;
    const auto mesh = Compile(Cube());
    for (std::int32_t cpu : {0, 8, 9, 18}) {
        SCOPED_TRACE(cpu);
        ForcedCpuClass forced(cpu);
        // The cube now spans depths 1999 to 2001, wholly beyond the far distance of 1000, so the
        // object can be rejected as a whole before any vertex is transformed.
        object.SetPosition(WorldFrame(), {0, 0, 2000});
        CTPipeline p(2048, 2048, 16);
        FillSentinels(p);
        p.Transform(*camera, object, *mesh, DatabaseFlags(Camera::kPerspective));
        // All plane bits at once mean that the whole object was rejected. Callers must test this
        // before they read the arrays, which still hold whatever was there before. The face code
        // pointer is set even so.
        EXPECT_EQ(p.clipAnd & kClipPlanes, kClipPlanes);
        EXPECT_EQ(p.faceCodesInUse, p.faceCodes.data());
        for (std::size_t i = 0; i < mesh->vertexCount; ++i) {
            ASSERT_TRUE(SameBytes(p.cameraVertices[i], CameraVertex{-7.0f, -7.0f, -7.0f, 0xdead}));
            ASSERT_EQ(p.screenVertices[i].x, -9.0f);
            ASSERT_EQ(p.outcodes[i], 0x5a);
        }
        for (std::size_t f = 0; f < mesh->faceCount; ++f)
            ASSERT_EQ(p.faceCodes[f], 0xa5);
    }
}

// The cube from -1 to 1 seen from (0, 0, 5): the two triangles of the side z = 1 survive and only its
// four corners are marked, whatever the kind of camera and the culling variant.
TEST(CTPipeline, CubeFromFiveUnitsAway) {
    ForcedCpuClass plain(0); // the plain stages, whatever this processor is
    // The rows are chosen to reach different culling members: with and without clipping, with
    // normals in mesh space or in camera space, and for each kind of camera. From 2.2 units the
    // nearest corners are 1.2 deep, still beyond the near distance of 1, so only the side planes
    // are crossed.
    const struct {
        const char* what;
        std::int32_t kind;
        std::uint32_t extra;
        Vec3 eye;
    } cases[] = {
        {"perspective, inside", Camera::kPerspective, 0, {0, 0, 5}},
        {"perspective, crossing the side planes", Camera::kPerspective, 0, {0, 0, 2.2f}},
        {"perspective, camera-space normals", Camera::kPerspective, kPipelineDeforming, {0, 0, 5}},
        {"parallel", Camera::kParallel, 0, {0, 0, 5}},
        {"parallel, camera-space normals", Camera::kParallel, kPipelineDeforming, {0, 0, 5}},
        {"vanishing point", Camera::kVanishingPoint, 0, {0, 0, 5}},
        {"vanishing point, deforming", Camera::kVanishingPoint, kPipelineDeforming, {0, 0, 5}},
    };
    const auto mesh = Compile(Cube());
    Frame3D object;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto camera = ScreenCamera(c.kind);
        camera->SetVanishingPoint({0, 0, 2});
        LookAt(*camera, c.eye, {0, 0, 0});
        CTPipeline p(2048, 2048, 16);
        FillSentinels(p);
        p.Transform(*camera, object, *mesh, DatabaseFlags(c.kind) | c.extra);
        // Stops here if the object was rejected, since everything below would then be checking the
        // fill pattern.
        ASSERT_EQ(p.clipAnd & kClipPlanes, 0u);
        for (std::uint32_t f = 0; f < 12; ++f) {
            if (f == 8 || f == 9)
                EXPECT_EQ(p.faceCodes[f] & kFaceCulled, 0) << f;
            else
                EXPECT_EQ(p.faceCodes[f], kFaceCulled) << f;
        }
        for (std::uint32_t v = 0; v < 8; ++v) {
            // Vertices 4 to 7 are the corners of the side z = 1. The others belong to culled faces
            // only, so they keep the fill pattern in their screen vertices.
            EXPECT_EQ((p.outcodes[v] & kOutcodeUsed) != 0, v >= 4) << v;
            // Used vertices are projected unless nearer than the near plane; no other one is.
            const bool projected = v >= 4 && (p.outcodes[v] & kClipNear) == 0;
            EXPECT_EQ(p.screenVertices[v].x != -9.0f, projected) << v;
        }
        if (c.kind == Camera::kPerspective && c.eye.z == 5 && c.extra == 0) {
            // Inside: the no-clip variants give codes 0 and 0x40, outcodes 0 and 0x80.
            EXPECT_EQ(p.clipOr, 0u);
            EXPECT_EQ(p.faceCodes[8], 0);
            EXPECT_EQ(p.outcodes[0], 0);
        }
        if (c.eye.z != 5) {
            // The corners of the side z = 1 lie outside the side planes, each outside two.
            EXPECT_EQ(p.clipOr, 15u);
            EXPECT_EQ(p.faceCodes[8], kClipLeft | kClipTop | kClipRight | kClipBottom);
        }
        if ((c.extra & kPipelineDeforming) == 0) {
            // The eye is given in the mesh's own space. The object's frame is left at its default
            // here, so the numbers equal the camera's world position; a moved or scaled object
            // would give others.
            EXPECT_NEAR(p.eyePoint.z, c.eye.z, 1e-5f);
            EXPECT_NEAR(p.eyePoint.x, 0.0f, 1e-5f);
        }
        // For a parallel camera the faces are culled against one direction instead of an eye
        // point. The camera at z = 5 looks towards the origin, hence -1 along z.
        if (c.kind == Camera::kParallel && c.extra == 0) {
            EXPECT_NEAR(p.viewDirection.z, -1.0f, 1e-6f);
        }
        // The vanishing point is left out because its culling member is the same with and without
        // camera-space normals, as the table in StageDispatchByFlagsAndProcessorClass shows.
        if ((c.extra & kPipelineDeforming) != 0 && c.kind != Camera::kVanishingPoint) {
            // The camera-space normal of a kept face points back at the camera.
            EXPECT_LT(p.faceNormals[8].z, 0.0f);
            EXPECT_EQ(p.faceNormals[8].w, 0.0f);
        }
    }
}

// A mesh in front of a camera at the origin: triangle 0 faces the camera, triangle 1 faces away,
// triangle 2 lies in the plane y = 0 through the eye (edge-on); vertices 3 to 5 belong to 1 and 2 only.
DbMeshRecord FacingTriangles(float x) {
    // The order of the indices decides the facing: a face is kept when (b - a) x (c - a) points
    // towards the eye. For 0, 2, 1 this is (1, 2, 0) x (2, 0, 0) = (0, 0, -4), towards a camera
    // that looks along +z. For 0, 1, 3 it is (0, -4, 2), whose product with the direction to the
    // eye is -14 for every x. For the third triangle that product is exactly 0, and zero counts as
    // culled.
    return Record({{x - 1, -1, 5}, {x + 1, -1, 5}, {x, 1, 5}, {x, 0, 7}, {x, 0, 6}, {x + 1, 0, 8}},
                  {0, 2, 1, 0, 1, 3, 4, 5, 3});
}

TEST(CTPipeline, FacesSeenFromBehindOrEdgeOnAreCulled) {
    ForcedCpuClass plain(0); // the plain stages, whatever this processor is
    const struct {
        const char* what;
        std::uint32_t flags;
        float x;
    } cases[] = {
        {"box inside", DatabaseFlags(Camera::kPerspective), 0.0f},
        {"box crossing the left plane", DatabaseFlags(Camera::kPerspective), -4.5f},
        {"camera-space normals", DatabaseFlags(Camera::kPerspective) | kPipelineDeforming, 0.0f},
    };
    Frame3D object;
    const auto camera = ScreenCamera();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto mesh = Compile(FacingTriangles(c.x));
        CTPipeline p(2048, 2048, 16);
        FillSentinels(p);
        p.Transform(*camera, object, *mesh, c.flags);
        ASSERT_EQ(p.clipAnd & kClipPlanes, 0u);
        EXPECT_EQ(p.faceCodes[0] & kFaceCulled, 0);
        EXPECT_EQ(p.faceCodes[1], kFaceCulled);
        EXPECT_EQ(p.faceCodes[2], kFaceCulled);
        // Vertices 0 and 1 also belong to the culled triangle 1, but one kept face is enough to
        // have a vertex marked.
        for (int v : {0, 1, 2})
            EXPECT_NE(p.outcodes[v] & kOutcodeUsed, 0) << v;
        // Vertices of culled faces only: not marked, not projected.
        for (int v : {3, 4, 5}) {
            EXPECT_EQ(p.outcodes[v] & kOutcodeUsed, 0) << v;
            EXPECT_EQ(p.screenVertices[v].x, -9.0f) << v;
        }
    }
}

// A face crossing the near plane keeps its near bit for the draw stage's clipping; its vertex before
// the plane is marked but gets no screen vertex.
TEST(CTPipeline, FaceCrossingTheNearPlane) {
    ForcedCpuClass plain(0); // the plain stages, whatever this processor is
    const auto camera = ScreenCamera();
    // The vertex at depth 0.5 lies before the near distance of 1, and at that depth it is also
    // outside the left and top planes. The other two vertices are inside, so the bits expected for
    // the object and for the face come from this vertex alone.
    const auto mesh = Compile(Record({{-1, -1, 0.5f}, {0, 1, 3}, {1, -1, 3}}, {0, 1, 2}));
    Frame3D object;
    CTPipeline p(2048, 2048, 16);
    FillSentinels(p);
    p.Transform(*camera, object, *mesh, DatabaseFlags(Camera::kPerspective));
    // No plane has all the vertices outside it, so the object is not rejected although a corner
    // fails three planes.
    EXPECT_EQ(p.clipAnd, 0u);
    EXPECT_EQ(p.clipOr, unsigned(kClipNear | kClipLeft | kClipTop));
    EXPECT_EQ(p.faceCodes[0], kClipNear | kClipLeft | kClipTop);
    EXPECT_EQ(p.outcodes[0], kOutcodeUsed | kClipNear | kClipLeft | kClipTop);
    EXPECT_EQ(p.screenVertices[0].x, -9.0f);
    EXPECT_EQ(p.outcodes[1], kOutcodeUsed);
    EXPECT_EQ(p.screenVertices[1].w, 1.0f / 3.0f);
    EXPECT_EQ(p.cameraVertices[0].z, 0.5f);
}

TEST(CTPipeline, ProjectionOfAVertex) {
    auto camera = ScreenCamera();
    // With this focal length the results are exact: x = 320 + 320 * 1 / 2 = 480 and y = 240 + 320
    // * 1 / 2 = 400. Exact comparison works because the division by 2 loses nothing.
    camera->SetFocal({320, 320});
    const ScreenVertex s = ProjectPerspective(*camera, 1, 1, 2);
    EXPECT_EQ(s.x, 480.0f);
    EXPECT_EQ(s.y, 400.0f);
    EXPECT_EQ(s.w, 0.5f);
    // Depth is linear in w = 1 / z. Depth 0 at z = 1 and 1 at z = 1000 make both the scale and the
    // offset about 1.001, so z = 2 already gets a depth of about 0.5; most of the depth range is
    // spent close to the camera.
    EXPECT_EQ(s.z, camera->DepthScale() - camera->DepthOffset() * 0.5f);
    // On the near plane depth 0 and w 1 / near; on the far plane depth 1 (within rounding).
    EXPECT_EQ(ProjectPerspective(*camera, 0, 0, 1).z, 0.0f);
    EXPECT_NEAR(ProjectPerspective(*camera, 0, 0, 1000).z, 1.0f, 1e-6f);

    // Through the stages: the vertex (1, 1, 2) of a face turned to the camera.
    const auto mesh = Compile(Record({{1, 1, 2}, {0, 1, 2}, {1, 0, 2}}, {0, 2, 1}));
    Frame3D object;
    CTPipeline p(2048, 2048, 16);
    p.Transform(*camera, object, *mesh, DatabaseFlags(Camera::kPerspective));
    ASSERT_EQ(p.faceCodes[0] & kFaceCulled, 0);
    EXPECT_EQ(p.screenVertices[0].x, 480.0f);
    EXPECT_EQ(p.screenVertices[0].y, 400.0f);
    EXPECT_EQ(p.screenVertices[0].w, 0.5f);
}

TEST(CTPipeline, ParallelAndVanishingProjections) {
    const auto mesh = Compile(Record({{1, 1, 2}, {0, 1, 2}, {1, 0, 2}}, {0, 2, 1}));
    Frame3D object;
    auto parallel = ScreenCamera(Camera::kParallel);
    CTPipeline p(2048, 2048, 16);
    p.Transform(*parallel, object, *mesh, DatabaseFlags(Camera::kParallel));
    ASSERT_EQ(p.faceCodes[0] & kFaceCulled, 0);
    // The parallel kind places a vertex without regard to depth: 320 + 40 * 1 = 360 and 240 + 40 *
    // 1 = 280. Its w is still 1 / z, here 1 / 2.
    EXPECT_EQ(p.screenVertices[0].x, 360.0f);
    EXPECT_EQ(p.screenVertices[0].y, 280.0f);
    EXPECT_EQ(p.screenVertices[0].w, 0.5f);

    auto vanishing = ScreenCamera(Camera::kVanishingPoint);
    // The vertex moves towards the vanishing point by the share h before it is scaled as in the
    // parallel case: x = 1 + 0.5 * (2 - 1) = 1.5 gives 320 + 60 = 380, and y = 1 + 0.5 * (0 - 1) =
    // 0.5 gives 240 + 20 = 260.
    vanishing->SetVanishingPoint({2, 0, -2}); // h = 2 / (2 + 2) = 0.5
    p.Transform(*vanishing, object, *mesh, DatabaseFlags(Camera::kVanishingPoint));
    ASSERT_EQ(p.faceCodes[0] & kFaceCulled, 0);
    EXPECT_EQ(p.screenVertices[0].x, 380.0f);
    EXPECT_EQ(p.screenVertices[0].y, 260.0f);
    EXPECT_EQ(p.screenVertices[0].w, 0.5f);
}

TEST(CTPipeline, TwoFrameVerticesFollowTheirFrames) {
    // Vertex 2 is marked (a pure red corner): it follows the parent frame.
    DbMeshRecord r = Record({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {0, 2, 1});
    // Colours are listed per corner, not per vertex. The second corner has index 2, so the second
    // entry is the one that marks vertex 2.
    r.cornerColors = {0xFFFFFFFF, 0x00FF0000, 0xFFFFFFFF};
    const auto mesh = Compile(r);
    ASSERT_EQ(mesh->vertexMarks[2], 1);
    Frame3D parent(WorldFrame(), {0, 0, 10}, Quaternion::Identity(), 1.0f);
    Frame3D child(parent, {3, 0, 0}, Quaternion::Identity(), 2.0f);
    const auto camera = ScreenCamera();
    CTPipeline p(2048, 2048, 16);
    p.Transform(*camera, child, *mesh, DatabaseFlags(Camera::kPerspective, true));
    EXPECT_EQ(p.cameraVertices[0].x, 1.0f); // 3 + 2 (-1)
    EXPECT_EQ(p.cameraVertices[0].z, 10.0f);
    // Under the parent frame vertex 2 stays at (0, 1) in x and y. Had it followed the child, with
    // its offset of 3 and scale of 2, it would be at (3, 2).
    EXPECT_EQ(p.cameraVertices[2].x, 0.0f);
    EXPECT_EQ(p.cameraVertices[2].y, 1.0f);
    EXPECT_EQ(p.clipAnd, 0u);
}

TEST(CTPipeline, GenerateTexCoordsOneThenThree) {
    DbMeshRecord r = Record({{-1, -1, 5}, {0, 1, 5}, {1, -1, 5}}, {0, 1, 2});
    r.textureCoordinates1 = {{0, 0}, {0.5f, 1}, {1, 0}};
    const auto textured = Compile(r);
    ASSERT_NE(textured->flags & kMeshTextureCoordinates, 0u);
    const auto bare = Compile(Record(r.positions, r.indices));
    const auto camera = ScreenCamera();
    Frame3D object;
    CTPipeline p(2048, 2048, 16);
    const std::uint32_t flags = DatabaseFlags(Camera::kPerspective);
    // The order of the objects matters, since they share one pipeline. The first finds stage 1
    // without a source and yields 1. EndObject then sets both sources to 0, so the same mesh
    // yields 3 from then on. The bare mesh in between yields 0 and must not disturb the object
    // after it.
    const struct {
        const RenderMesh* mesh;
        std::uint32_t stages;
    } objects[] = {{textured.get(), 1}, {textured.get(), 3}, {bare.get(), 0}, {textured.get(), 3}};
    for (const auto& o : objects) {
        p.Transform(*camera, object, *o.mesh, flags);
        EXPECT_EQ(p.GenerateTexCoords(*camera, object, *o.mesh, flags), o.stages);
        const Vec2* own = o.stages != 0 ? o.mesh->textureCoordinates.data() : nullptr;
        // The coordinates in use are pointers to the mesh's own array, not a copy, so the mesh
        // must stay alive until the object has been drawn.
        EXPECT_EQ(p.coordsInUse[0], own);
        EXPECT_EQ(p.coordsInUse[1], o.stages == 3 ? own : nullptr);
        p.EndObject();
        EXPECT_EQ(p.texSource[0], 0u);
        EXPECT_EQ(p.texSource[1], 0u);
    }
    // Explicit coordinates take the place of the mesh's own.
    const Vec2 given[3] = {{1, 1}, {2, 2}, {3, 3}};
    // Only stage 1 is given coordinates, so a mesh without any yields just that stage's bit, 2.
    // The pipeline keeps the caller's pointer, and EndObject drops it, so explicit coordinates
    // have to be set again for each object.
    p.explicitCoords[1] = given;
    EXPECT_EQ(p.GenerateTexCoords(*camera, object, *bare, flags), 2u);
    EXPECT_EQ(p.coordsInUse[1], given);
    p.EndObject();
    EXPECT_EQ(p.explicitCoords[1], nullptr);
    // The lighting calls have nothing to do.
    EXPECT_EQ(p.ColorSourceFlags(*camera, object, *bare, flags), 0u);
    EXPECT_EQ(p.LightVertices(*camera, object, *bare, flags), nullptr);
}

TEST(CTPipeline, StageDispatchByFlagsAndProcessorClass) {
    using T = TransformMember;
    // 0x200 and 0x400 choose the parallel and the vanishing-point camera. Both together, or 0x800,
    // give no member at all. 0x80000 outranks the processor class and a single camera kind, but
    // not such an invalid pair.
    const struct {
        std::uint32_t key;
        T c0, c8, c9, c18;
    } transforms[] = {
        {0, T::Plain, T::X87, T::SSE, T::ThreeDNow},
        {kPipelineDeforming, T::Plain, T::X87, T::SSESingle, T::ThreeDNow},
        {0x200, T::Plain, T::Plain, T::Plain, T::Plain},
        {0x400, T::Plain, T::Plain, T::Plain, T::Plain},
        {0x80000, T::TwoFrame, T::TwoFrame, T::TwoFrame, T::TwoFrame},
        {0x1080200, T::TwoFrame, T::TwoFrame, T::TwoFrame, T::TwoFrame},
        {0x80400, T::TwoFrame, T::TwoFrame, T::TwoFrame, T::TwoFrame},
        {0x600, T::None, T::None, T::None, T::None},
        {0x800, T::None, T::None, T::None, T::None},
        {0x80600, T::None, T::None, T::None, T::None},
    };
    for (const auto& t : transforms) {
        SCOPED_TRACE(t.key);
        EXPECT_EQ(SelectTransformMember(0, t.key), t.c0);
        EXPECT_EQ(SelectTransformMember(8, t.key), t.c8);
        EXPECT_EQ(SelectTransformMember(9, t.key), t.c9);
        EXPECT_EQ(SelectTransformMember(18, t.key), t.c18);
        // Class 6 is not among those with members of their own and falls back to the plain ones.
        // The culling loop checks the same with class 10, so a higher number than 9 does not imply
        // the SSE members.
        EXPECT_EQ(SelectTransformMember(6, t.key), t.c0);
    }
    using C = CullMember;
    // Here 0x4000 chooses the variants without clipping and 0x1000000 those with camera-space
    // normals. Class 18 has no camera-space member and uses the plain one, and the vanishing-point
    // members ignore 0x1000000.
    const struct {
        std::uint32_t key;
        C c0, c8, c9, c18;
    } culls[] = {
        {0, C::Plain, C::X87, C::SSE, C::ThreeDNow},
        {0x4000, C::PlainNoClip, C::X87NoClip, C::SSENoClip, C::ThreeDNowNoClip},
        {0x1000000, C::Camera, C::X87Camera, C::SSECamera, C::Camera},
        {0x1004000, C::CameraNoClip, C::X87CameraNoClip, C::SSECameraNoClip, C::CameraNoClip},
        {0x200, C::Parallel, C::Parallel, C::Parallel, C::Parallel},
        {0x4200, C::ParallelNoClip, C::ParallelNoClip, C::ParallelNoClip, C::ParallelNoClip},
        {0x1000200, C::ParallelCamera, C::ParallelCamera, C::ParallelCamera, C::ParallelCamera},
        {0x1004200, C::ParallelCameraNoClip, C::ParallelCameraNoClip, C::ParallelCameraNoClip,
         C::ParallelCameraNoClip},
        {0x400, C::Vanishing, C::Vanishing, C::Vanishing, C::Vanishing},
        {0x4400, C::VanishingNoClip, C::VanishingNoClip, C::VanishingNoClip, C::VanishingNoClip},
        {0x1000400, C::Vanishing, C::Vanishing, C::Vanishing, C::Vanishing},
        {0x1004400, C::VanishingNoClip, C::VanishingNoClip, C::VanishingNoClip, C::VanishingNoClip},
        {0x600, C::None, C::None, C::None, C::None},
        {0x800, C::None, C::None, C::None, C::None},
        // Bits outside the key do not count.
        {0x6783003, C::Plain, C::X87, C::SSE, C::ThreeDNow},
    };
    for (const auto& c : culls) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SelectCullMember(0, c.key), c.c0);
        EXPECT_EQ(SelectCullMember(8, c.key), c.c8);
        EXPECT_EQ(SelectCullMember(9, c.key), c.c9);
        EXPECT_EQ(SelectCullMember(18, c.key), c.c18);
        EXPECT_EQ(SelectCullMember(10, c.key), c.c0);
    }
    using P = ProjectMember;
    // Projection ignores 0x4000. 0x1000000 matters only to class 9, which then uses its single
    // variant.
    const struct {
        std::uint32_t key;
        P c0, c8, c9, c18;
    } projections[] = {
        {0, P::Plain, P::X87, P::SSE, P::ThreeDNow},
        {0x1000000, P::Plain, P::X87, P::SSESingle, P::ThreeDNow},
        {0x4000, P::Plain, P::X87, P::SSE, P::ThreeDNow},
        {0x200, P::Parallel, P::Parallel, P::Parallel, P::Parallel},
        {0x400, P::Vanishing, P::Vanishing, P::Vanishing, P::Vanishing},
        {0x600, P::None, P::None, P::None, P::None},
        {0x800, P::None, P::None, P::None, P::None},
    };
    for (const auto& c : projections) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SelectProjectMember(0, c.key), c.c0);
        EXPECT_EQ(SelectProjectMember(8, c.key), c.c8);
        EXPECT_EQ(SelectProjectMember(9, c.key), c.c9);
        EXPECT_EQ(SelectProjectMember(18, c.key), c.c18);
    }
    EXPECT_EQ(SelectFaceOcclusionMember(8), FaceOcclusionMember::X87);
    EXPECT_EQ(SelectFaceOcclusionMember(9), FaceOcclusionMember::SSE);
    EXPECT_EQ(SelectFaceOcclusionMember(18), FaceOcclusionMember::Plain);
    EXPECT_EQ(SelectFaceOcclusionMember(0), FaceOcclusionMember::Plain);
}

// The flags that skip stages, and an object without the transform bit.
TEST(CTPipeline, SkippedStagesWriteNothing) {
    ForcedCpuClass plain(0); // the plain stages, whatever this processor is
    const auto camera = ScreenCamera();
    const auto mesh = Compile(Cube());
    Frame3D object;
    object.SetPosition(WorldFrame(), {0, 0, 5});
    // When culling is skipped the projected column is false too, because only vertices of kept
    // faces get a screen vertex. The cube stands at z = 5 before a camera looking along +z, so the
    // side z = -1 with vertex 0 is the one seen here, the opposite of the tests that use LookAt.
    const struct {
        const char* what;
        std::uint32_t flags;
        bool transformed, culled, projected;
    } cases[] = {
        {"no transform bit", DatabaseFlags(Camera::kPerspective) & ~kPipelineTransform, false, false, false},
        {"culling done", DatabaseFlags(Camera::kPerspective) | kPipelineCulled, true, false, false},
        {"projection done", DatabaseFlags(Camera::kPerspective) | kPipelineProjected, true, true, false},
        {"all", DatabaseFlags(Camera::kPerspective), true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTPipeline p(2048, 2048, 16);
        FillSentinels(p);
        // Cleared to show that Transform sets the pointer on every path, even without the
        // transform bit.
        p.faceCodesInUse = nullptr;
        p.Transform(*camera, object, *mesh, c.flags);
        EXPECT_EQ(p.faceCodesInUse, p.faceCodes.data());
        EXPECT_EQ(p.cameraVertices[0].x != -7.0f, c.transformed);
        EXPECT_EQ(p.faceCodes[0] != 0xa5, c.culled);
        EXPECT_EQ(p.screenVertices[0].x != -9.0f, c.projected);
    }
}

// With a class of its own forced, every member slot gives a drawable result for each kind of camera.
TEST(CTPipeline, ForcedClassesDrawTheCube) {
    const auto mesh = Compile(Cube());
    Frame3D object;
    for (std::int32_t cpu : {0, 8, 9, 18})
        for (std::int32_t kind : {Camera::kPerspective, Camera::kParallel})
            for (std::uint32_t extra : {0u, kPipelineDeforming}) {
                SCOPED_TRACE(testing::Message() << cpu << " " << kind << " " << extra);
                ForcedCpuClass forced(cpu);
                const auto camera = ScreenCamera(kind);
                LookAt(*camera, {0, 0, 5}, {0, 0, 0});
                CTPipeline p(2048, 2048, 16);
                p.Transform(*camera, object, *mesh, DatabaseFlags(kind) | extra);
                ASSERT_EQ(p.clipAnd & kClipPlanes, 0u);
                EXPECT_EQ(p.faceCodes[8] & kFaceCulled, 0);
                EXPECT_EQ(p.faceCodes[0], kFaceCulled);
                // Vertex 7 is on the near side, at depth 5 - 1 = 4, so w is 1 / 4 for both kinds
                // of camera. The tolerance leaves room for members that round differently.
                EXPECT_NEAR(p.screenVertices[7].w, 0.25f, 1e-6f);
            }
}

} // namespace
} // namespace Velkgen
