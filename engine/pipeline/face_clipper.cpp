// The draw stage's face clipper: a face with a corner nearer than the near plane or beyond the far plane
// is cut at those planes, corner by corner in the order 0, 1, 2 with the edges 2-0, 0-1, 1-2, so the
// polygon keeps the face's winding.
#include "engine/pipeline/draw_stage_corners.h"
#include "engine/pipeline/polygon_pipeline.h"

namespace Velkgen {

using DrawStage::Corner;
using DrawStage::Intersect;
using DrawStage::LoadCorner;

namespace {

// The corner at the other end of the edge that arrives at corner c, so index 0 gives 2.
constexpr int kPrevious[3] = {2, 0, 1};

// What the rasterizer vertex holds: stage 0 and the diffuse colour only.
constexpr std::uint32_t Immediate(std::uint32_t a) {
    // For example 15 becomes 5, 12 becomes 4 and 3 becomes 1, so the immediate path neither loads
    // nor interpolates specular and stage 1.
    return a & (kAttributeTex0 | kAttributeColor);
}

// At most five vertices: the list never runs full here.
template <std::uint32_t A> void PushCorner(const Corner& k) {
    // Appends at rasterVertexEnd; ClipAndDrawFace calls ResetVertexList before it pushes the first
    // corner.
    RasterVertex* slot = rasterVertexEnd;
    if constexpr ((A & kAttributeTex0) != 0) {
        slot->u = k.u0;
        slot->v = k.v0;
    }
    if constexpr ((A & kAttributeColor) != 0) {
        slot->r = k.color.r;
        slot->g = k.color.g;
        slot->b = k.color.b;
    }
    slot->x = k.sx;
    slot->y = k.sy;
    slot->w = k.w;
    rasterVertexEnd = slot + 1;
}

// Unlike PushCorner this keeps the depth and the packed colours, the same fields DeferFace writes
// for whole faces.
template <std::uint32_t A> FaceRecord RecordOf(const Corner& k) {
    FaceRecord r;
    r.point = {k.sx, k.sy, k.depth, k.w};
    if constexpr ((A & kAttributeTex0) != 0)
        r.tex0 = {k.u0, k.v0};
    if constexpr ((A & kAttributeTex1) != 0)
        r.tex1 = {k.u1, k.v1};
    if constexpr ((A & kAttributeColor) != 0)
        r.color = k.packedColor;
    if constexpr ((A & kAttributeSpecular) != 0)
        r.specular = k.packedSpecular;
    return r;
}

} // namespace

// Cuts at both planes in one pass. For each corner C it looks at the edge arriving from P: the
// crossings come first, in the order met from P to C, then C itself if it lies between the planes.
// With corner 0 before the near plane, 1 beyond the far plane and 2 inside, the corners add 1, 2
// and 2 points, five in all.
template <std::uint32_t A> void CTPolygonPipeline::ClipAndDrawFace(const Camera& camera) {
    constexpr std::uint32_t I = Immediate(A);
    const float nearZ = camera.Near();
    const float farZ = camera.Far();
    Corner corners[3];
    std::uint8_t codes[3];
    for (int c = 0; c < 3; ++c) {
        corners[c] = LoadCorner<I>(*this, c);
        codes[c] = outcodes[indexCursor[c]] & (kClipNear | kClipFar);
    }
    CTRasterizer::ResetVertexList();
    for (int c = 0; c < 3; ++c) {
        const Corner& C = corners[c];
        const Corner& P = corners[kPrevious[c]];
        const std::uint8_t cc = codes[c];
        const std::uint8_t pc = codes[kPrevious[c]];
        if (cc == kClipNear) {
            if (pc == kClipFar) {
                // Going from far to near the far plane is met first; the other order would twist
                // the polygon.
                PushCorner<I>(Intersect<I>(camera, P, C, farZ));
                PushCorner<I>(Intersect<I>(camera, P, C, nearZ));
            } else if (pc != kClipNear) {
                PushCorner<I>(Intersect<I>(camera, P, C, nearZ));
            }
        } else if (cc == kClipFar) {
            if (pc == kClipNear) {
                PushCorner<I>(Intersect<I>(camera, P, C, nearZ));
                PushCorner<I>(Intersect<I>(camera, P, C, farZ));
            } else if (pc != kClipFar) {
                PushCorner<I>(Intersect<I>(camera, P, C, farZ));
            }
        } else {
            if (pc == kClipNear)
                PushCorner<I>(Intersect<I>(camera, P, C, nearZ));
            else if (pc == kClipFar)
                PushCorner<I>(Intersect<I>(camera, P, C, farZ));
            PushCorner<I>(C);
        }
    }
    rasterizer->FlushPolygon();
}

// DeferClippedFace, DeferClippedFaceTex1 and DeferClippedFaceTex2, by the attribute bits A.
template <std::uint32_t A>
void CTPolygonPipeline::EmitClippedDeferredFace(const Camera& camera, const RenderMaterial* material,
                                                std::uint32_t argument) {
    const std::uint8_t faceCode = *faceCodeCursor;
    // The near plane takes precedence; the far plane is used only when the face code lacks the
    // near bit.
    const std::uint8_t outside = (faceCode & kClipNear) != 0 ? kClipNear : kClipFar;
    const float d = outside == kClipNear ? camera.Near() : camera.Far();
    Corner corners[3];
    bool out[3];
    for (int c = 0; c < 3; ++c) {
        corners[c] = LoadCorner<A>(*this, c);
        out[c] = (outcodes[indexCursor[c]] & outside) != 0;
    }
    DeferredPolygon polygon;
    polygon.faceCode = faceCode;
    polygon.attributes = A;
    polygon.material = material;
    polygon.argument = argument;
    // Taken before the first append, so that it is the index of this face's first record.
    polygon.firstRecord = static_cast<std::uint32_t>(faceRecords.size());
    const auto append = [&](const Corner& k) {
        faceRecords.push_back(RecordOf<A>(k));
        ++polygon.vertexCount;
        polygon.depthKey += k.w;
    };
    for (int c = 0; c < 3; ++c) {
        const int p = kPrevious[c];
        if (out[c] && !out[p]) {
            // Both Intersect calls run from the inside corner to the outside one, so an edge
            // shared by two faces gives the same point whichever way each face runs along it. With
            // z = 4 inside, z = 0 outside and d = 1, t is (1 - 4) / (0 - 4) = 0.75.
            append(Intersect<A>(camera, corners[p], corners[c], d));
        } else if (!out[c] && out[p]) {
            append(Intersect<A>(camera, corners[c], corners[p], d));
            append(corners[c]);
        } else if (!out[c]) {
            append(corners[c]);
        }
    }
    // One corner outside gives four points, two give three and all three give none. The test
    // avoids a division by zero in the last case, and the empty polygon is still appended.
    if (polygon.vertexCount != 0)
        polygon.depthKey /= static_cast<float>(polygon.vertexCount);
    deferredPolygons.push_back(polygon);
}

// The templates are defined in this file but called from DrawFacesWith in draw_stage.cpp, so each
// attribute set used there needs its instantiation here.
#define VELKGEN_CLIPPER_FORMS(A)                                                                             \
    template void CTPolygonPipeline::ClipAndDrawFace<A>(const Camera&);                                      \
    template void CTPolygonPipeline::EmitClippedDeferredFace<A>(const Camera&, const RenderMaterial*,        \
                                                                std::uint32_t);
VELKGEN_CLIPPER_FORMS(0)
VELKGEN_CLIPPER_FORMS(1)
VELKGEN_CLIPPER_FORMS(3)
VELKGEN_CLIPPER_FORMS(4)
VELKGEN_CLIPPER_FORMS(5)
VELKGEN_CLIPPER_FORMS(7)
VELKGEN_CLIPPER_FORMS(12)
VELKGEN_CLIPPER_FORMS(13)
VELKGEN_CLIPPER_FORMS(15)
#undef VELKGEN_CLIPPER_FORMS

} // namespace Velkgen
