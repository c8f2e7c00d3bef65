// The pipeline's occlusion tests against a depth pyramid: the object's box before its vertices are touched,
// and each face after projection. Nothing happens without a pyramid (CTPipeline::HZBuffer).
#include "engine/pipeline/depth_pyramid.h"
#include "engine/pipeline/pipeline_member_math.h"
#include "platform/x86.h"

#include <cfenv>
#include <cfloat>

namespace Velkgen {

namespace {

using namespace Members;

struct ScreenRect {
    float xmin, ymin, xmax, ymax, wmax;
};

// The viewport's int32 edges taken as floats.
bool MeetsViewport(const Camera& camera, const ScreenRect& r) {
    const ClipRect& v = camera.Viewport();
    return !(static_cast<float>(v.left) > r.xmax || static_cast<float>(v.right) < r.xmin ||
             static_cast<float>(v.top) > r.ymax || static_cast<float>(v.bottom) < r.ymin);
}

enum class NearRule {
    AnyBefore,     // visible when a corner has z < near
    AnyAtOrBefore, // visible unless every corner has z > near
};

// The box c +- k0 +- k1 +- k2 in camera space: hidden when its screen rectangle lies in the viewport and
// the pyramid hides it at its nearest corner's depth.
template <class Real>
bool BoxHidden(const DepthPyramid& pyramid, const Camera& camera, const V3<Real>& c, const V3<Real> (&k)[3],
               NearRule rule) {
    V3<Real> corners[8];
    for (int i = 0; i < 8; ++i) {
        const Real s0 = i & 1 ? -1 : 1, s1 = i & 2 ? -1 : 1, s2 = i & 4 ? -1 : 1;
        corners[i] = {c.x + s0 * k[0].x + s1 * k[1].x + s2 * k[2].x,
                      c.y + s0 * k[0].y + s1 * k[1].y + s2 * k[2].y,
                      c.z + s0 * k[0].z + s1 * k[1].z + s2 * k[2].z};
        const Real nearZ = camera.Near();
        if (rule == NearRule::AnyBefore ? corners[i].z < nearZ : !(corners[i].z > nearZ))
            return false;
    }
    Real minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX, maxW = -FLT_MAX;
    for (const V3<Real>& p : corners) {
        const Real w = Real(1) / p.z;
        const Real x = p.x * w, y = p.y * w;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        maxW = std::max(maxW, w);
    }
    const Real cx = camera.CenterX(), cy = camera.CenterY(), fx = camera.FocalX(), fy = camera.FocalY();
    const ScreenRect r{static_cast<float>(cx + fx * minX), static_cast<float>(cy + fy * minY),
                       static_cast<float>(cx + fx * maxX), static_cast<float>(cy + fy * maxY),
                       static_cast<float>(maxW)};
    if (!MeetsViewport(camera, r))
        return false;
    return HZTest(pyramid, r.xmin, r.ymin, r.xmax, r.ymax, r.wmax) == 0;
}

template <class Real> bool CachedBoxHidden(const CTPipeline& p, const Camera& camera, NearRule rule) {
    if (p.depthPyramid == nullptr)
        return false;
    const Cache& c = p.objectCache;
    const V3<Real> axes[3] = {Widen<Real>(c.boxAxes[0]), Widen<Real>(c.boxAxes[1]),
                              Widen<Real>(c.boxAxes[2])};
    return BoxHidden<Real>(*p.depthPyramid, camera, Widen<Real>(c.boxCentre), axes, rule);
}

// Faces whose code has any of `skip` are not tested; a face off the viewport (when the object crosses a
// plane) or hidden by the pyramid becomes culled.
void TestFaces(CTPipeline& p, const Camera& camera, const RenderMesh& mesh, std::uint8_t skip) {
    if (p.depthPyramid == nullptr)
        return;
    const std::uint16_t* index = mesh.indices.data();
    const ScreenVertex* s = p.screenVertices.data();
    std::uint8_t* faces = p.faceCodes.data();
    for (std::uint32_t f = 0, count = mesh.faceCount; f < count; ++f, index += 3) {
        if ((faces[f] & skip) != 0)
            continue;
        const ScreenVertex &a = s[index[0]], &b = s[index[1]], &c = s[index[2]];
        const ScreenRect r{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                           std::max({a.y, b.y, c.y}), std::max({a.w, b.w, c.w})};
        if (p.clipOr != 0 && !MeetsViewport(camera, r))
            faces[f] = kFaceCulled;
        else if (HZTest(*p.depthPyramid, r.xmin, r.ymin, r.xmax, r.ymax, r.wmax) == 0)
            faces[f] = kFaceCulled;
    }
}

} // namespace

bool CTPipeline::OcclusionTestBoxX87(const Camera& camera, const RenderMesh&) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    return CachedBoxHidden<double>(*this, camera, NearRule::AnyBefore);
}

bool CTPipeline::OcclusionTestBoxSSE(const Camera& camera, const RenderMesh&) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    return CachedBoxHidden<float>(*this, camera, NearRule::AnyAtOrBefore);
}

bool CTPipeline::OcclusionTestBoxSSESingle(const Camera& camera, const RenderMesh&) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    return CachedBoxHidden<float>(*this, camera, NearRule::AnyAtOrBefore);
}

// The corners from the object's transform and the mesh's centre-and-axes box, divided in double.
bool CTPipeline::OcclusionTestBoxPlain(const Camera& camera, const Transform3x4& transform,
                                       const BoundingVolume& box) {
    if (depthPyramid == nullptr)
        return false;
    const V3<double> centre = Widen<double>(transform.Apply(box.centre));
    V3<double> axes[3];
    for (int k = 0; k < 3; ++k)
        axes[k] = Widen<double>(Matrix33::MulVec3(transform.matrix, box.axes[k] * box.halfLengths[k]));
    return BoxHidden<double>(*depthPyramid, camera, centre, axes, NearRule::AnyAtOrBefore);
}

// Faces crossing the near plane are not tested; this member still tests those crossing the far plane.
void CTPipeline::OcclusionTestFacesX87(const Camera& camera, const RenderMesh& mesh) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    TestFaces(*this, camera, mesh, kFaceCulled | kClipNear);
}

void CTPipeline::OcclusionTestFacesSSE(const Camera& camera, const RenderMesh& mesh) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    TestFaces(*this, camera, mesh, kFaceCulled | kClipNear | kClipFar);
}

void CTPipeline::OcclusionTestFacesPlain(const Camera& camera, const RenderMesh& mesh) {
    TestFaces(*this, camera, mesh, kFaceCulled | kClipNear | kClipFar);
}

} // namespace Velkgen
