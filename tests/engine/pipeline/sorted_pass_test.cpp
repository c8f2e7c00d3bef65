// Translucent faces through the whole pipeline: the geometry stages, the draw stage's records and clipper,
// and the sorted pass at the end of the scene, with a polygon probe in place of the span routines.
#include "tests/engine/pipeline/draw_stage_support.h"

#include <gmock/gmock.h>

namespace Velkgen::DrawStageTest {
namespace {

using PipelineTest::Compile;
using PipelineTest::Record;

// Sends small translucent triangles through a whole scene: transform, material setup, texture
// coordinates, face drawing and the end of the object, none of which should leave them drawn yet.
// Each face waits as a deferred polygon pointing at a run of face records, and ending the scene
// draws these from the smallest depth key up, farthest first. The test checks the stored records,
// with the corners that clipping adds, and then compares what the polygon probe received with
// them. Near and far must be set on the camera before a scene is drawn, since they decide the
// cuts.
struct CornerIn {
    Vec3 p; // camera space: the camera and the object both sit at the world's origin
    Vec2 uv;
};
// One stored polygon: w is 1/z at each vertex and its length is the vertex count after clipping.
// The key is the mean of w over those vertices, so (0.5 + 1 + 1 + 0.5) / 4 gives 0.75.
struct Expected {
    std::vector<float> w, u, v;
    float key;
};

// The material and the compiled mesh are members because the deferred polygons point at the
// material and are examined after DrawScene has returned.
class SortedPipelineTest : public DrawStageRig {
protected:
    // The triangles as one mesh of one translucent material, every face turned to the camera.
    void DrawScene(const std::vector<std::array<CornerIn, 3>>& triangles) {
        std::vector<Vec3> positions;
        std::vector<std::uint16_t> indices;
        for (const auto& t : triangles)
            for (const CornerIn& c : t) {
                // Corners are never shared between triangles, so each one has its own index and
                // its own texture coordinates, and the order of the input is kept.
                indices.push_back(static_cast<std::uint16_t>(positions.size()));
                positions.push_back(c.p);
            }
        DbMeshRecord r = Record(positions, indices);
        // With this plane the front test n . p > d reads 0 > -1e6 for a camera at the origin, so
        // no face is dropped for its winding.
        for (Vec4& plane : r.facePlanes)
            plane = {0, 0, -1, -1e6f};
        // The coordinates follow the order in which the positions were added, and must be in the
        // record before it is compiled.
        for (const auto& t : triangles)
            for (const CornerIn& c : t)
                r.textureCoordinates1.push_back(c.uv);
        compiled = Compile(r);
        compiled->materials = {&glass};
        Frame3D object(WorldFrame(), {0, 0, 0}, Quaternion(), 1.0f);
        camera->frame.SetPosition(WorldFrame(), {0, 0, 0});
        camera->frame.SetOrientation(WorldFrame(), Quaternion());
        std::uint32_t flags = PipelineTest::DatabaseFlags(Camera::kPerspective) & ~kPipelineDeforming;
        pipeline.BeginScene();
        pipeline.texSource[1] = kTexSourceNone; // stage 0 only
        pipeline.Transform(*camera, object, *compiled, flags);
        // A bit left here would mean that all corners lie beyond the same plane, and then there
        // would be nothing to clip.
        ASSERT_EQ(pipeline.clipAnd & kClipPlanes, 0u);
        pipeline.SetupFaceMaterials(*compiled, flags);
        flags |= pipeline.GenerateTexCoords(*camera, object, *compiled, flags);
        // The generator reports which stages have coordinates, and the draw stage reads that from
        // the flags. Only stage 0 may be set, as stage 1 was turned off above.
        ASSERT_EQ(flags & 3, 1u);
        pipeline.DrawFaces(*camera, *compiled, flags);
        pipeline.EndObject();
        // Emptied between the object and the end of the scene, so that the probe holds only what
        // the sorted pass draws.
        Polygons().clear();
        pipeline.EndScene();
    }

    RenderMaterial glass = Material(kHalfBlue);
    std::unique_ptr<RenderMesh> compiled;
};

TEST_F(SortedPipelineTest, ClippedAndUnclippedTranslucentFaces) {
    const struct {
        const char* name;
        float nearZ, farZ;
        std::vector<std::array<CornerIn, 3>> triangles;
        // Cuts are interpolated along z in camera space. With near at 1, the edge from z = 4 to z
        // = 0.5 is cut after (4 - 1) / (4 - 0.5) = 3 / 3.5 of its length, so a coordinate falling
        // from 1 to 0 has 1 - 3 / 3.5 left, about 0.143.
        std::vector<Expected> polygons; // in the order stored
        // Indices into the stored polygons. Keys 0.2, 0.1 and 0.2 give 1, 0, 2: the smallest is
        // drawn first, and equal keys keep the order in which they were stored.
        std::vector<std::size_t> drawn; // stored polygons in the order drawn
    } cases[] = {
        {"corner 1 nearer than near: t = 0.5, w = 1 and depth 0 on the plane",
         1,
         100,
         {{{{{0, 0, 2}, {0, 0}}, {{0, 1, 0}, {1, 0.5f}}, {{1, 0, 2}, {0, 0}}}}},
         {{{0.5f, 1, 1, 0.5f}, {0, 0.5f, 0.5f, 0}, {0, 0.25f, 0.25f, 0}, 0.75f}},
         {0}},
        {"only corner 0 nearer than near: intersections 2-0 and 0-1, corners 1 and 2",
         1,
         100,
         {{{{{0, 0, 0.5f}, {0, 0}}, {{1, 0, 4}, {1, 0}}, {{0, 1, 4}, {0, 1}}}}},
         {{{1, 1, 0.25f, 0.25f}, {0, 1 - 3 / 3.5f, 1, 0}, {1 - 3 / 3.5f, 0, 0, 1}, 0.625f}},
         {0}},
        {"nearer and beyond: only the near plane is cut",
         1,
         10,
         {{{{{0, 0, 0.5f}, {0, 0}}, {{1, 0, 20}, {1, 0}}, {{0, 1, 4}, {0, 1}}}}},
         {{{1, 1, 0.05f, 0.25f}, {0, 1 - 19 / 19.5f, 1, 0}, {1 - 3 / 3.5f, 0, 0, 1}, 0.575f}},
         {0}},
        {"beyond far only: cut at the far plane",
         1,
         10,
         {{{{{0, 0, 20}, {0, 0}}, {{1, 0, 4}, {1, 0}}, {{0, 1, 4}, {0, 1}}}}},
         {{{0.1f, 0.1f, 0.25f, 0.25f}, {0, 1 - 6 / 16.0f, 1, 0}, {1 - 6 / 16.0f, 0, 0, 1}, 0.175f}},
         {0}},
        {"unclipped faces: keys 0.2, 0.1, 0.2 drawn 0.1 first, the equal ones in their order",
         1,
         100,
         {{{{{0, 0, 5}, {0, 0}}, {{1, 0, 5}, {1, 0}}, {{0, 1, 5}, {0, 1}}}},
          {{{{0, 0, 10}, {0, 0}}, {{1, 0, 10}, {1, 0}}, {{0, 1, 10}, {0, 1}}}},
          {{{{2, 0, 5}, {0, 0}}, {{3, 0, 5}, {1, 0}}, {{2, 1, 5}, {0, 1}}}}},
         {{{0.2f, 0.2f, 0.2f}, {0, 1, 0}, {0, 0, 1}, 0.6f * 0.33333334f},
          {{0.1f, 0.1f, 0.1f}, {0, 1, 0}, {0, 0, 1}, 0.3f * 0.33333334f},
          {{0.2f, 0.2f, 0.2f}, {0, 1, 0}, {0, 0, 1}, 0.6f * 0.33333334f}},
         {1, 0, 2}},
        {"1/z of 0.5, 0.25, 0.25 give the key 0.33333334",
         1,
         100,
         {{{{{0, 0, 2}, {0, 0}}, {{1, 0, 4}, {1, 0}}, {{0, 1, 4}, {0, 1}}}}},
         {{{0.5f, 0.25f, 0.25f}, {0, 1, 0}, {0, 0, 1}, 0.33333334f}},
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera->SetNear(c.nearZ);
        camera->SetFar(c.farZ);
        DrawScene(c.triangles);
        ASSERT_EQ(pipeline.deferredPolygons.size(), c.polygons.size());
        for (std::size_t i = 0; i < c.polygons.size(); ++i) {
            const DeferredPolygon& p = pipeline.deferredPolygons[i];
            const Expected& e = c.polygons[i];
            EXPECT_EQ(p.attributes, kAttributeTex0);
            EXPECT_EQ(p.material, &glass);
            // Has to stop the test on a mismatch, since the loop below indexes the records by the
            // expected count.
            ASSERT_EQ(p.vertexCount, e.w.size());
            EXPECT_NEAR(p.depthKey, e.key, 1e-6f) << i;
            for (std::size_t k = 0; k < e.w.size(); ++k) {
                // The vertices of a polygon lie one after another in the shared record array,
                // starting at firstRecord.
                const FaceRecord& r = pipeline.faceRecords[p.firstRecord + k];
                EXPECT_NEAR(r.point.w, e.w[k], 1e-6f) << i << " " << k;
                EXPECT_NEAR(r.tex0.x, e.u[k], 1e-5f) << i << " " << k;
                EXPECT_NEAR(r.tex0.y, e.v[k], 1e-5f) << i << " " << k;
                EXPECT_EQ(r.tex1.x, 0.0f);
                EXPECT_EQ(r.tex1.y, 0.0f);
                EXPECT_EQ(r.color, 0xFFFFFFFFu);
                EXPECT_EQ(r.specular, 0u);
                // Points on a plane: exactly 1/near or 1/far, with the depth of that plane.
                if (r.point.w == 1.0f / c.nearZ) {
                    EXPECT_NEAR(r.point.z, 0.0f, 1e-6f);
                }
                if (r.point.w == 1.0f / c.farZ) {
                    EXPECT_NEAR(r.point.z, 1.0f, 1e-6f);
                }
                // A vertex beyond the far plane kept by the near cut keeps its depth above 1.
                if (r.point.w < 1.0f / c.farZ) {
                    EXPECT_GT(r.point.z, 1.0f);
                }
            }
        }
        ASSERT_EQ(Polygons().size(), c.drawn.size());
        for (std::size_t d = 0; d < c.drawn.size(); ++d) {
            // Maps the drawing order back to the stored polygon. In the case of equal keys the
            // third triangle starts at x = 2 and the first at 0, so a swap of the two would show
            // in the first vertex.
            const DeferredPolygon& p = pipeline.deferredPolygons[c.drawn[d]];
            EXPECT_EQ(Polygons()[d].vertices.size(), p.vertexCount);
            EXPECT_EQ(Polygons()[d].vertices[0].x, pipeline.faceRecords[p.firstRecord].point.x) << d;
            EXPECT_EQ(Polygons()[d].vertices[0].u, pipeline.faceRecords[p.firstRecord].tex0.x) << d;
        }
    }
    // The next scene starts empty: nothing of this one is drawn again.
    pipeline.BeginScene();
    // The probe still holds the polygons of the last case, so it is emptied for the scene that has
    // no objects.
    Polygons().clear();
    pipeline.EndScene();
    EXPECT_TRUE(Polygons().empty());
    EXPECT_TRUE(pipeline.faceRecords.empty());
}

} // namespace
} // namespace Velkgen::DrawStageTest
