// What the draw stage's face walk and its clipper share: the corners of the face under the cursors with
// the attributes of one variant, and the cut of an edge at a plane of constant depth.
#pragma once

#include "engine/pipeline/polygon_pipeline.h"

namespace Velkgen::DrawStage {

// 1/3 as the mean of three 1/z values is taken.
inline constexpr float kOneThird = 0.33333334f;

// A corner of the current face, or a point made on one of its edges. Only the fields of the attribute set
// it was made for are set: the clipper's hot path initialises nothing else.
struct Corner {
    float x, y, z;          // camera space
    float sx, sy, depth, w; // the projected point
    float u0, v0, u1, v1;
    ColorFloats color;    // the diffuse colour unpacked
    ColorFloats specular; // the specular colour unpacked
    std::uint32_t packedColor;
    std::uint32_t packedSpecular;
};

// Corner c of the face under the cursors, with the attributes A names.
template <std::uint32_t A> Corner LoadCorner(const CTPolygonPipeline& p, int c) {
    Corner k;
    const std::uint16_t vertex = p.indexCursor[c];
    const CameraVertex& v = p.cameraVertices[vertex];
    k.x = v.x;
    k.y = v.y;
    k.z = v.z;
    const ScreenVertex& s = p.screenVertices[vertex];
    k.sx = s.x;
    k.sy = s.y;
    k.depth = s.z;
    k.w = s.w;
    if constexpr ((A & kAttributeTex0) != 0) {
        k.u0 = p.texCursor[0][c].x;
        k.v0 = p.texCursor[0][c].y;
    }
    if constexpr ((A & kAttributeTex1) != 0) {
        k.u1 = p.texCursor[1][c].x;
        k.v1 = p.texCursor[1][c].y;
    }
    if constexpr ((A & kAttributeColor) != 0) {
        k.packedColor = p.colorsInUse[p.renderVertexCursor[c]];
        k.color = ColorARGB{k.packedColor}.ToFloats();
    }
    if constexpr ((A & kAttributeSpecular) != 0) {
        k.packedSpecular = p.specularInUse[p.renderVertexCursor[c]];
        k.specular = ColorARGB{k.packedSpecular}.ToFloats();
    }
    return k;
}

inline float Lerp(float a, float b, float t) {
    return a + t * (b - a);
}

inline ColorFloats Lerp(const ColorFloats& a, const ColorFloats& b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// The point where the edge from s to e meets the plane z = d, projected as the transform stage projects,
// with the attributes A names interpolated with the same t.
template <std::uint32_t A> Corner Intersect(const Camera& camera, const Corner& s, const Corner& e, float d) {
    const float t = (d - s.z) / (e.z - s.z);
    Corner k;
    k.x = Lerp(s.x, e.x, t);
    k.y = Lerp(s.y, e.y, t);
    k.z = d;
    const ScreenVertex point = ProjectPerspective(camera, k.x, k.y, d);
    k.sx = point.x;
    k.sy = point.y;
    k.depth = point.z;
    k.w = point.w;
    if constexpr ((A & kAttributeTex0) != 0) {
        k.u0 = Lerp(s.u0, e.u0, t);
        k.v0 = Lerp(s.v0, e.v0, t);
    }
    if constexpr ((A & kAttributeTex1) != 0) {
        k.u1 = Lerp(s.u1, e.u1, t);
        k.v1 = Lerp(s.v1, e.v1, t);
    }
    if constexpr ((A & kAttributeColor) != 0) {
        k.color = Lerp(s.color, e.color, t);
        k.packedColor = PackColorFloats(k.color);
    }
    if constexpr ((A & kAttributeSpecular) != 0) {
        k.specular = Lerp(s.specular, e.specular, t);
        k.packedSpecular = PackColorFloats(k.specular);
    }
    return k;
}

} // namespace Velkgen::DrawStage
