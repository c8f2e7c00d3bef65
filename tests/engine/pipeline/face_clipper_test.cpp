// The face clipper in both forms: the cases of the edge walk as one table over every variant, and random
// triangles crossing one or both planes against a clip in double precision written here.
#include "tests/engine/pipeline/draw_stage_support.h"

#include <cmath>
#include <random>

namespace Velkgen::DrawStageTest {
namespace {

// A point of the reference clip.
struct RefPoint {
    // x, y and z are in camera space, not on the screen, so the planes are cut before projection.
    // u and v are the stage-0 pair, and r, g and b run from 0 to 1.
    double x, y, z, u, v, r, g, b;
};

// The point where the edge from s to e meets depth d. The two depths must differ or the division
// fails; ClipAt guarantees this by calling only for edges whose ends lie on different sides. z is
// set to d itself rather than interpolated, because ExpectPoint recognises points on a plane by
// exact equality.
RefPoint Along(const RefPoint& s, const RefPoint& e, double d) {
    const double t = (d - s.z) / (e.z - s.z);
    const auto at = [t](double a, double b) { return a + t * (b - a); };
    return {at(s.x, e.x), at(s.y, e.y), d,           at(s.u, e.u), at(s.v, e.v),
            at(s.r, e.r), at(s.g, e.g), at(s.b, e.b)};
}

// One plane of the polygon cut away, edges taken from the last vertex round to the first.
std::vector<RefPoint> ClipAt(const std::vector<RefPoint>& polygon, double d, bool keepNearer) {
    std::vector<RefPoint> out;
    // A vertex exactly on the plane counts as inside for either plane.
    const auto inside = [&](const RefPoint& p) { return keepNearer ? p.z <= d : p.z >= d; };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const RefPoint& c = polygon[i];
        // Adding size - 1 before the modulo keeps the unsigned index from wrapping: for i = 0 of 3
        // it gives 2, the last vertex.
        const RefPoint& p = polygon[(i + polygon.size() - 1) % polygon.size()];
        // The crossing goes out before the vertex itself, which keeps the polygon in order. A
        // vertex on the plane next to an outside one appears twice: depths 1, 0.5, 6 against near
        // 1 give corner 0, its copy at t = 0, the crossing on edge 1-2 and corner 2, four points
        // in all.
        if (inside(c) != inside(p))
            out.push_back(Along(p, c, d));
        if (inside(c))
            out.push_back(c);
    }
    return out;
}

class FaceClipperTest : public DrawStageRig {
protected:
    // The depths in the tests are chosen around these planes; near at 1 also makes 1/z exactly 1
    // on it.
    FaceClipperTest() {
        camera->SetNear(1.0f);
        camera->SetFar(50.0f);
    }
    // The face 0, 1, 2 of the given corners with colours and texture pairs of its own.
    void Triangle(const Vec3 (&p)[3], const std::uint32_t (&colours)[3], const Vec2 (&uv)[3]) {
        for (std::uint16_t k = 0; k < 3; ++k) {
            Vertex(k, p[k].x, p[k].y, p[k].z);
            pipeline.vertexColors[k] = colours[k];
        }
        Face(0, 0, 1, 2);
        for (int k = 0; k < 3; ++k)
            pipeline.generatedCoords[0][k] = uv[k];
    }
    // The polygon expected from face 0, built from the pipeline's own camera-space vertices, so
    // errors of the transform stage do not count against the clipper.
    std::vector<RefPoint> Reference(bool deferred) const {
        std::vector<RefPoint> poly;
        for (int k = 0; k < 3; ++k) {
            const CameraVertex& c = pipeline.cameraVertices[k];
            const ColorFloats f = ColorARGB{pipeline.vertexColors[k]}.ToFloats();
            const Vec2& t = pipeline.generatedCoords[0][k];
            poly.push_back({c.x, c.y, c.z, t.x, t.y, f.r, f.g, f.b});
        }
        // An immediate face is cut at both planes, a deferred one at a single plane: near if its
        // code has the near bit, otherwise far. For depths 0.5, 5, 80 that makes five points
        // immediately but four deferred, with the corner at 80 still beyond far.
        const std::uint8_t code = pipeline.faceCodes[0];
        if (!deferred || (code & kClipNear) != 0)
            poly = ClipAt(poly, camera->Near(), false);
        if (!deferred || (code & kClipNear) == 0)
            poly = ClipAt(poly, camera->Far(), true);
        return poly;
    }
    // Screen x, y and 1/z of a reference point.
    void ExpectPoint(const RefPoint& want, float x, float y, float w, int k) const {
        const double sx = camera->CenterX() + camera->FocalX() * want.x / want.z;
        const double sy = camera->CenterY() + camera->FocalY() * want.y / want.z;
        // The tolerance is relative with a floor of one pixel's worth: 0.001 for a coordinate of
        // 0.5, but 2 for one of 2000, as points near the eye project far off the screen.
        EXPECT_NEAR(x, sx, 1e-3 * std::max(1.0, std::fabs(sx))) << "vertex " << k;
        EXPECT_NEAR(y, sy, 1e-3 * std::max(1.0, std::fabs(sy))) << "vertex " << k;
        // Points on a plane must hold its reciprocal exactly; a value interpolated along the edge
        // could miss it by rounding.
        if (want.z == camera->Near())
            EXPECT_EQ(w, 1.0f / camera->Near()) << "vertex " << k;
        else if (want.z == camera->Far())
            EXPECT_EQ(w, 1.0f / camera->Far()) << "vertex " << k;
        else // a corner, copied as the transform stage projected it
            EXPECT_TRUE(w == pipeline.screenVertices[0].w || w == pipeline.screenVertices[1].w ||
                        w == pipeline.screenVertices[2].w)
                << "vertex " << k;
    }
    // Both forms of the face against the reference, in the variant with stage 0 and colours.
    void CheckBothForms() {
        RenderMaterial opaque = Material(kOpaqueWhite), glass = Material(kHalfBlue);
        Polygons().clear();
        Slots({1}, {&opaque});
        Draw(0x20001);
        const std::vector<RefPoint> now = Reference(false);
        ASSERT_EQ(Polygons().size(), 1u);
        const std::vector<RasterVertex>& got = Polygons()[0].vertices;
        // The sizes must agree before the loop indexes both lists with one counter.
        ASSERT_EQ(got.size(), now.size());
        for (std::size_t k = 0; k < now.size(); ++k) {
            ExpectPoint(now[k], got[k].x, got[k].y, got[k].w, int(k));
            EXPECT_NEAR(got[k].u, now[k].u, 1e-4) << k;
            EXPECT_NEAR(got[k].v, now[k].v, 1e-4) << k;
            EXPECT_NEAR(got[k].r, now[k].r, 1e-5) << k;
            EXPECT_NEAR(got[k].g, now[k].g, 1e-5) << k;
            EXPECT_NEAR(got[k].b, now[k].b, 1e-5) << k;
        }

        // The assertion of exactly one deferred polygon below relies on a fresh scene.
        pipeline.BeginScene();
        Slots({1}, {&glass});
        Draw(0x20001);
        const std::vector<RefPoint> later = Reference(true);
        ASSERT_EQ(pipeline.deferredPolygons.size(), 1u);
        const DeferredPolygon& p = pipeline.deferredPolygons[0];
        EXPECT_EQ(p.attributes, 5u);
        EXPECT_EQ(p.faceCode, pipeline.faceCodes[0]);
        ASSERT_EQ(p.vertexCount, later.size());
        float key = 0.0f;
        for (std::size_t k = 0; k < later.size(); ++k) {
            // The polygon's records lie one after another from firstRecord, in the order of the
            // reference's points.
            const FaceRecord& r = pipeline.faceRecords[p.firstRecord + k];
            ExpectPoint(later[k], r.point.x, r.point.y, r.point.w, int(k));
            EXPECT_NEAR(r.tex0.x, later[k].u, 1e-4) << k;
            const ColorFloats c = ColorARGB{r.color}.ToFloats();
            // Deferred colours are packed into bytes, so one and a half byte steps are allowed
            // where the immediate floats get 1e-5.
            EXPECT_NEAR(c.r, later[k].r, 1.5 / 255) << k;
            EXPECT_NEAR(c.b, later[k].b, 1.5 / 255) << k;
            EXPECT_EQ(r.specular, 0u);
            key += r.point.w;
        }
        // The depth key is the mean 1/z of the clipped points, not of the original corners. Depths
        // 0.5, 5, 6 leave points at 1, 1, 5 and 6, so the key is (1 + 1 + 0.2 + 0.1667) / 4, about
        // 0.592.
        EXPECT_FLOAT_EQ(p.depthKey, key / float(later.size()));
    }
};

TEST_F(FaceClipperTest, TheCasesOfTheEdgeWalkInEveryVariant) {
    // n: nearer than near (z 0.5); i: inside (z 5); f: beyond far (z 80); e: exactly on a plane.
    const struct {
        const char* name;
        float z[3];
        // Points left after cutting at both planes.
        std::size_t immediate;
        // Points left after cutting at one plane only, so it differs where a face has a corner
        // inside and crosses both.
        std::size_t deferred;
    } cases[] = {
        {"corner 0 near", {0.5f, 5, 6}, 4, 4},
        {"corners 0 and 1 near", {0.5f, 0.4f, 6}, 3, 3},
        {"corner 1 near", {5, 0.5f, 6}, 4, 4},
        {"only corner 0 inside of far", {5, 80, 90}, 3, 3},
        {"corner 2 far", {5, 6, 80}, 4, 4},
        {"near, inside, far", {0.5f, 5, 80}, 5, 4},
        {"near, far, far", {0.5f, 80, 90}, 4, 4},
        {"far, near, inside", {80, 0.5f, 5}, 5, 4},
        {"a corner exactly on the near plane", {1, 0.5f, 6}, 4, 4},
        {"a corner exactly on the far plane", {50, 80, 6}, 4, 4},
    };
    // The third colour has a different value in each channel, so swapped channels would show.
    const std::uint32_t colours[3] = {0xFF000000, 0xFFFFFFFF, 0xFF8040C0};
    const Vec2 uv[3] = {{0, 0}, {1, 0.5f}, {0.25f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 p[3] = {{-1, -1, c.z[0]}, {2, -1, c.z[1]}, {0, 2, c.z[2]}};
        Triangle(p, colours, uv);
        CheckBothForms();
        // These counts are written by hand, which also guards against a mistake in the reference
        // clip.
        EXPECT_EQ(Polygons()[0].vertices.size(), c.immediate);
        EXPECT_EQ(pipeline.deferredPolygons[0].vertexCount, c.deferred);
        // The other variants give the same points.
        RenderMaterial opaque = Material(kOpaqueWhite), glass = Material(kHalfBlue);
        // 0x20001 is absent because CheckBothForms has just used it. Only the number of points is
        // compared for these flags.
        for (std::uint32_t flags : {0u, 0x20000u, 0x60000u, 0x1u, 0x60001u, 0x3u, 0x20003u, 0x60003u}) {
            Polygons().clear();
            Slots({1}, {&opaque});
            Draw(flags);
            ASSERT_EQ(Polygons().size(), 1u);
            EXPECT_EQ(Polygons()[0].vertices.size(), c.immediate) << flags;
            pipeline.BeginScene();
            Slots({1}, {&glass});
            Draw(flags);
            EXPECT_EQ(pipeline.deferredPolygons[0].vertexCount, c.deferred) << flags;
        }
        pipeline.BeginScene();
    }
}

// Corner 0 is black at depth 0 and the others are white at depth 2, so the near plane at 1 cuts
// both its edges in the middle. Interpolating in whole bytes would give 127/255 or 128/255, both
// outside the tolerance of 1e-6.
TEST_F(FaceClipperTest, APointHalfwayBetweenColourBytes0And255Holds0Point5) {
    const Vec3 p[3] = {{0, 0, 0}, {0, 1, 2}, {1, 0, 2}};
    Triangle(p, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}, {Vec2(), Vec2(), Vec2()});
    RenderMaterial opaque = Material(kOpaqueWhite);
    Slots({1}, {&opaque});
    Draw(0x20000);
    ASSERT_EQ(Polygons().size(), 1u);
    // Near point of edge 2-0 first, at t = 0.5 from corner 2.
    EXPECT_NEAR(Polygons()[0].vertices[0].r, 0.5f, 1e-6);
    EXPECT_EQ(Polygons()[0].vertices[0].w, 1.0f);
}

TEST_F(FaceClipperTest, TheStageOneCoordinatesOfAClippedDeferredFaceAreInterpolated) {
    const Vec3 p[3] = {{0, 0, 2}, {0, 1, 0}, {1, 0, 2}};
    // Halfway from corner 0 to corner 1 these pairs give (0.5, 0.25), and the stage-1 pairs below
    // give (1, 2). All of them are exact in binary, hence the comparisons without tolerance.
    Triangle(p, {0, 0, 0}, {Vec2(0, 0), Vec2(1, 0.5f), Vec2(0, 0)});
    pipeline.generatedCoords[1][0] = {0, 0};
    pipeline.generatedCoords[1][1] = {2, 4};
    RenderMaterial glass = Material(kHalfBlue);
    Slots({1}, {&glass});
    Draw(0x3);
    ASSERT_EQ(pipeline.deferredPolygons.size(), 1u);
    // Corner 1 outside: corner 0, the point on 0-1 at t = 0.5, the point on 2-1, corner 2.
    const FaceRecord& r = pipeline.faceRecords[1];
    EXPECT_EQ(r.point.w, 1.0f);
    EXPECT_EQ(r.point.z, camera->DepthScale() - camera->DepthOffset());
    EXPECT_EQ(r.tex0.x, 0.5f);
    EXPECT_EQ(r.tex0.y, 0.25f);
    EXPECT_EQ(r.tex1.x, 1.0f);
    EXPECT_EQ(r.tex1.y, 2.0f);
    // The vertex colours were all set to 0, so white shows that this variant does not take them.
    EXPECT_EQ(r.color, 0xFFFFFFFFu);
}

TEST_F(FaceClipperTest, RandomTrianglesCrossingOneOrBothPlanes) {
    std::mt19937 random(20);
    // Depths start above 0, so each corner has a finite 1/z, and reach past both planes.
    std::uniform_real_distribution<float> depth(0.1f, 70.0f), side(-20.0f, 20.0f), unit(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> bytes(0, 0xFFFFFF);
    int checked = 0;
    while (checked < 2000) {
        Vec3 p[3];
        std::uint32_t colours[3];
        Vec2 uv[3];
        int nearer = 0, beyond = 0;
        for (int k = 0; k < 3; ++k) {
            p[k] = {side(random), side(random), depth(random)};
            nearer += p[k].z < 1.0f;
            beyond += p[k].z > 50.0f;
            colours[k] = 0xFF000000 | bytes(random);
            uv[k] = {unit(random), unit(random)};
        }
        // Faces that cross no plane need no clipping, and those wholly on the outer side of one
        // leave nothing to draw, which would break the expectation of one polygon. Depths such as
        // 0.5, 80, 90 stay in: no corner is inside, yet the face passes between the planes.
        if (nearer + beyond == 0 || nearer == 3 || beyond == 3)
            continue;
        Triangle(p, colours, uv);
        CheckBothForms();
        pipeline.BeginScene();
        // A failed ASSERT leaves only CheckBothForms, so the loop has to stop itself at the first
        // bad triangle.
        if (HasFailure())
            return;
        // Skipped triangles are not counted, so 2000 clipped faces are really compared.
        ++checked;
    }
}

} // namespace
} // namespace Velkgen::DrawStageTest
