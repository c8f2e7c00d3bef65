// The per-processor members of the transform, culling and projection stages for a perspective camera:
// the x87 members of class 8 (double precision, stored as floats), the one-vertex SSE members of class 9
// and the 3DNow! members of class 18 (single precision). All of them round toward zero for the length of
// the call. The grouped SSE members are in pipeline_members_sse.cpp.
#include "engine/pipeline/pipeline_member_math.h"
#include "platform/x86.h"

#include <cfenv>

namespace Velkgen {

namespace {

using namespace Members;

enum class Scalar { X87, SSESingle, ThreeDNow };

constexpr OutcodeRule RuleOf(Scalar kind) {
    switch (kind) {
    case Scalar::SSESingle:
        return {true, true, true};
    case Scalar::ThreeDNow:
        return {false, false, true};
    default:
        return {};
    }
}

// Every vertex with its outcode into the 16-byte camera-space layout; the clip AND and OR of the
// outcodes. The 3DNow! member keeps the clip OR of its box.
template <class Real> void TransformWithOutcodes(CTPipeline& p, const RenderMesh& mesh, Scalar kind) {
    const Affine<Real> a(p.objectCache);
    const ViewPlanes<Real> planes(p.objectCache);
    const OutcodeRule rule = RuleOf(kind);
    const Vec3* in = mesh.positions.data();
    CameraVertex* out = p.cameraVertices.data();
    std::uint8_t* codes = p.outcodes.data();
    std::uint32_t codeAnd = 0xFF, codeOr = 0;
    for (std::uint32_t i = 0, count = mesh.vertexCount; i < count; ++i) {
        const Vec3 v = Narrow(a.Apply(Widen<Real>(in[i])));
        out[i].x = v.x;
        out[i].y = v.y;
        out[i].z = v.z;
        const std::uint8_t code = planes.Outcode(Real(v.x), Real(v.y), Real(v.z), rule);
        codes[i] = code;
        codeAnd &= code;
        codeOr |= code;
    }
    p.clipAnd = codeAnd;
    if (kind != Scalar::ThreeDNow)
        p.clipOr = codeOr;
}

// The x87 fast path's projection: rows 0 and 1 of the cached matrix (and tx, ty) are multiplied by fx
// and fy once for the object, then every used vertex goes straight to its screen vertex.
void ProjectFastX87(CTPipeline& p, const RenderMesh& mesh) {
    Cache& c = p.objectCache;
    Premultiply<double>(c);
    const Affine<double> a(c);
    const double cx = c.centerX, cy = c.centerY, depthA = c.depthA, depthB = c.depthB;
    const Vec3* in = mesh.positions.data();
    const std::uint8_t* codes = p.outcodes.data();
    ScreenVertex* out = p.screenVertices.data();
    for (std::uint32_t i = 0, count = mesh.vertexCount; i < count; ++i) {
        if ((codes[i] & kOutcodeUsed) == 0)
            continue;
        const V3<double> v = a.Apply(Widen<double>(in[i]));
        const double w = 1.0 / v.z;
        out[i] = {static_cast<float>(v.x * w + cx), static_cast<float>(v.y * w + cy),
                  static_cast<float>(depthA - depthB * w), static_cast<float>(w)};
    }
}

template <class Real>
void TransformScalar(CTPipeline& p, const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                     std::uint32_t& flags, Scalar kind) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    Cache& c = p.objectCache;
    if (kind == Scalar::ThreeDNow) {
        camera.frame.UpdateWorld();
        frame.UpdateWorld();
    }
    p.clipOr = kClipPlanes;
    if ((flags & kPipelineDeforming) == 0) {
        EnsureObjectTransform<Real>(c, camera, frame);
        if ((c.bits & Cache::kBox) == 0) {
            const Vec3 axes[3] = {mesh.scaledAxes[0].v, mesh.scaledAxes[1].v, mesh.scaledAxes[2].v};
            TransformBox<Real>(c, mesh.centreCopy.v, axes);
        }
        p.clipOr = ClassifyBox<Real>(c, camera);
    }
    if ((p.clipOr & kClipOutside) != 0) {
        p.clipAnd = kClipPlanes;
        return;
    }
    // The 3DNow! member never rejects an object by occlusion.
    if (kind != Scalar::ThreeDNow && p.depthPyramid != nullptr &&
        (flags & (kPipelineObjectOcclusion | kPipelineDeforming)) == kPipelineObjectOcclusion) {
        const bool hidden = kind == Scalar::X87 ? p.OcclusionTestBoxX87(camera, mesh)
                                                : p.OcclusionTestBoxSSESingle(camera, mesh);
        if (hidden) {
            p.clipAnd = kClipPlanes;
            return;
        }
    }
    EnsureObjectTransform<Real>(c, camera, frame);
    CopyCameraConstants(c, camera);
    // The one-vertex SSE member always codes its vertices.
    if (p.clipOr != 0 || kind == Scalar::SSESingle) {
        TransformWithOutcodes<Real>(p, mesh, kind);
        return;
    }
    p.clipAnd = 0;
    std::fill_n(p.outcodes.data(), mesh.vertexCount, std::uint8_t{0});
    if (kind == Scalar::ThreeDNow) {
        // Every vertex into camera space; culling and projection run as their own stages.
        const Affine<Real> a(c);
        const Vec3* in = mesh.positions.data();
        CameraVertex* out = p.cameraVertices.data();
        for (std::uint32_t i = 0, count = mesh.vertexCount; i < count; ++i) {
            const Vec3 v = Narrow(a.Apply(Widen<Real>(in[i])));
            out[i].x = v.x;
            out[i].y = v.y;
            out[i].z = v.z;
        }
        return;
    }
    p.CullFacesNoClipX87(camera, frame, mesh);
    flags |= kPipelineCulled | kPipelineProjected;
    ProjectFastX87(p, mesh);
}

// The plane test: a face is culled when the eye lies behind its plane (n . eye < d); an edge-on face
// survives.
template <class Real>
void CullPlanes(CTPipeline& p, const Camera& camera, Frame3D& frame, const RenderMesh& mesh, bool clip) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    p.eyePoint = EyePoint<Real>(camera, frame);
    const V3<Real> eye = Widen<Real>(p.eyePoint);
    const Vec4* planes = mesh.facePlanes.data();
    const std::uint16_t* index = mesh.indices.data();
    std::uint8_t* codes = p.outcodes.data();
    std::uint8_t* faces = p.faceCodes.data();
    for (std::uint32_t f = 0, count = mesh.faceCount; f < count; ++f, index += 3) {
        faces[f] = kFaceCulled;
        const Vec4& n = planes[f];
        if (Real(n.x) * eye.x + Real(n.y) * eye.y + Real(n.z) * eye.z < Real(n.w))
            continue;
        faces[f] = clip ? KeepFaceMarked(codes, index) : KeepFaceNoClip(codes, index);
    }
}

// The normal of each face from its camera-space vertices, stored; kept(n . p0) decides the facing test.
template <class Real, class Kept>
void CullCameraNormals(CTPipeline& p, const RenderMesh& mesh, bool clip, Kept kept) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    const std::uint16_t* index = mesh.indices.data();
    const CameraVertex* v = p.cameraVertices.data();
    std::uint8_t* codes = p.outcodes.data();
    std::uint8_t* faces = p.faceCodes.data();
    for (std::uint32_t f = 0, count = mesh.faceCount; f < count; ++f, index += 3) {
        faces[f] = kFaceCulled;
        const CameraVertex &a = v[index[0]], &b = v[index[1]], &c = v[index[2]];
        const V3<Real> p0{a.x, a.y, a.z};
        const V3<Real> e1{Real(b.x) - p0.x, Real(b.y) - p0.y, Real(b.z) - p0.z};
        const V3<Real> e2{Real(c.x) - p0.x, Real(c.y) - p0.y, Real(c.z) - p0.z};
        const V3<Real> n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        p.faceNormals[f] = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z), 0.0f};
        if (!kept(n.x * p0.x + n.y * p0.y + n.z * p0.z))
            continue;
        faces[f] = clip ? KeepFaceMarked(codes, index) : KeepFaceNoClip(codes, index);
    }
}

// Kept unless n . p0 > 0: an edge-on face survives.
bool FacingX87(double d) {
    return !(d > 0.0);
}

// Kept only with the sign bit set: negative, or negative zero.
bool FacingSSE(float d) {
    return std::signbit(d);
}

// sx = cx + fx x w, sy = cy + fy y w, depth = A - B w, w = 1 / z; the camera's values held locally.
template <class Real> struct Projection {
    Real cx, cy, fx, fy, a, b;

    explicit Projection(const Camera& camera)
        : cx(camera.CenterX()), cy(camera.CenterY()), fx(camera.FocalX()), fy(camera.FocalY()),
          a(camera.DepthScale()), b(camera.DepthOffset()) {}

    ScreenVertex operator()(const CameraVertex& v) const {
        const Real w = Real(1) / Real(v.z);
        return {static_cast<float>(cx + fx * Real(v.x) * w), static_cast<float>(cy + fy * Real(v.y) * w),
                static_cast<float>(a - b * w), static_cast<float>(w)};
    }
};

bool Projected(std::uint8_t code) {
    return (code & (kOutcodeUsed | kClipNear)) == kOutcodeUsed;
}

template <class Real> void ProjectUsedVertices(CTPipeline& p, const Camera& camera, const RenderMesh& mesh) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    const std::uint8_t* codes = p.outcodes.data();
    const CameraVertex* in = p.cameraVertices.data();
    ScreenVertex* out = p.screenVertices.data();
    const Projection<Real> project(camera);
    for (std::uint32_t i = 0, count = mesh.vertexCount; i < count; ++i)
        if (Projected(codes[i]))
            out[i] = project(in[i]);
}

} // namespace

void CTPipeline::BeginObjectX87() {
    objectCache.bits = 0;
}

void CTPipeline::BeginObject3DNow() {
    objectCache.bits = 0;
}

void CTPipeline::TransformX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                              std::uint32_t& flags) {
    TransformScalar<double>(*this, camera, frame, mesh, flags, Scalar::X87);
}

void CTPipeline::TransformSSESingle(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                                    std::uint32_t& flags) {
    TransformScalar<float>(*this, camera, frame, mesh, flags, Scalar::SSESingle);
}

void CTPipeline::Transform3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                                std::uint32_t& flags) {
    TransformScalar<float>(*this, camera, frame, mesh, flags, Scalar::ThreeDNow);
}

void CTPipeline::CullFacesX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullPlanes<double>(*this, camera, frame, mesh, true);
}

void CTPipeline::CullFacesNoClipX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullPlanes<double>(*this, camera, frame, mesh, false);
}

void CTPipeline::CullFaces3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullPlanes<float>(*this, camera, frame, mesh, true);
}

void CTPipeline::CullFacesNoClip3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullPlanes<float>(*this, camera, frame, mesh, false);
}

void CTPipeline::CullFacesCameraX87(const Camera&, const RenderMesh& mesh) {
    CullCameraNormals<double>(*this, mesh, true, FacingX87);
}

void CTPipeline::CullFacesCameraNoClipX87(const Camera&, const RenderMesh& mesh) {
    CullCameraNormals<double>(*this, mesh, false, FacingX87);
}

void CTPipeline::CullFacesCameraSSE(const Camera&, const RenderMesh& mesh) {
    CullCameraNormals<float>(*this, mesh, true, FacingSSE);
}

void CTPipeline::CullFacesCameraNoClipSSE(const Camera&, const RenderMesh& mesh) {
    CullCameraNormals<float>(*this, mesh, false, FacingSSE);
}

void CTPipeline::ProjectX87(const Camera& camera, const RenderMesh& mesh) {
    ProjectUsedVertices<double>(*this, camera, mesh);
}

void CTPipeline::Project3DNow(const Camera& camera, const RenderMesh& mesh) {
    ProjectUsedVertices<float>(*this, camera, mesh);
}

// Vertices in pairs: a pair is projected when either of its vertices is to be, and then both are. A
// pair's second vertex past the array is left out.
void CTPipeline::ProjectSSESingle(const Camera& camera, const RenderMesh& mesh) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    const std::uint8_t* codes = outcodes.data();
    const CameraVertex* in = cameraVertices.data();
    ScreenVertex* out = screenVertices.data();
    const Projection<float> project(camera);
    for (std::uint32_t i = 0, count = mesh.vertexCount; i < count; i += 2) {
        const bool second = i + 1 < vertexCapacity;
        if (!Projected(codes[i]) && !(second && Projected(codes[i + 1])))
            continue;
        out[i] = project(in[i]);
        if (second)
            out[i + 1] = project(in[i + 1]);
    }
}

} // namespace Velkgen
