// The plain members of the transform, culling and projection stages, in single precision.
#include "engine/3d/float_math.h"
#include "engine/pipeline/pipeline.h"

#include <algorithm>

namespace Velkgen {

namespace {

// Only the low four bits choose. For other kinds the outcode paths write no vertices and leave
// clipAnd all ones, as if the mesh lay outside every plane.
bool HasVertexStage(const Camera& camera) {
    const std::int32_t kind = camera.ProjectionKind() & 15;
    return kind == Camera::kPerspective || kind == Camera::kParallel || kind == Camera::kVanishingPoint;
}

// Writes x, y and z; the fourth word is left as it was.
void StoreCamera(CameraVertex& out, const Vec3& c) {
    out.x = c.x;
    out.y = c.y;
    out.z = c.z;
}

// The code of a face that passed its facing test. With clip, a face wholly outside one plane is culled
// and a kept one has the OR of its outcodes (as they were before it); without, every code is 0. The
// vertices of a kept face are marked used.
std::uint8_t KeepFace(std::uint8_t* codes, const std::uint16_t* index, bool clip) {
    std::uint8_t& c0 = codes[index[0]];
    std::uint8_t& c1 = codes[index[1]];
    std::uint8_t& c2 = codes[index[2]];
    if (!clip) {
        // Overwrites the codes, so the plane bits are lost and ProjectUsed takes all three
        // vertices.
        c0 = c1 = c2 = kOutcodeUsed;
        return 0;
    }
    // A common bit means that all three corners lie beyond the same plane: left, left|top and left
    // share left, so the face goes. Left, right and top share nothing, so that face stays. The
    // mask keeps used marks of earlier faces from counting.
    if ((c0 & c1 & c2 & kClipPlanes) != 0)
        return kFaceCulled;
    // Read before the marks below, yet a corner shared with an earlier kept face already carries
    // kOutcodeUsed, so the face code can hold that bit too.
    const auto code = static_cast<std::uint8_t>(c0 | c1 | c2);
    c0 |= kOutcodeUsed;
    c1 |= kOutcodeUsed;
    c2 |= kOutcodeUsed;
    return code;
}

} // namespace

namespace {

// The outcode test with the camera's values loaded once for a loop over the vertices.
struct OutcodeTest {
    explicit OutcodeTest(const Camera& c)
        : camera(c), perspective((c.ProjectionKind() & 15) == Camera::kPerspective), nearZ(c.Near()),
          farZ(c.Far()), left(c.SlopeLeft()), right(c.SlopeRight()), top(c.SlopeTop()),
          bottom(c.SlopeBottom()) {}

    std::uint8_t operator()(float x, float y, float z) const {
        const bool nearBit = z < nearZ;
        const bool farBit = !nearBit && z > farZ;
        if (perspective) {
            // Without branches: the bits of one pair exclude each other, the first one winning.
            const bool leftBit = x < z * left;
            // Behind the eye the two limits swap: with slopes -0.5 and 0.5 and z = -2 they are 1
            // and -1, so x = 0 passes both comparisons and gets the left bit alone.
            const bool rightBit = !leftBit && x > z * right;
            const bool topBit = y < z * top;
            const bool bottomBit = !topBit && y > z * bottom;
            return static_cast<std::uint8_t>(leftBit * kClipLeft | topBit * kClipTop | rightBit * kClipRight |
                                             bottomBit * kClipBottom | nearBit * kClipNear |
                                             farBit * kClipFar);
        }
        std::uint8_t code = static_cast<std::uint8_t>(nearBit * kClipNear | farBit * kClipFar);
        // The other kinds test the projected point against the viewport.
        const Vec3 s = camera.Project({x, y, z});
        const ClipRect& v = camera.Viewport();
        if (s.x < static_cast<float>(v.left))
            code |= kClipLeft;
        else if (s.x > static_cast<float>(v.right))
            code |= kClipRight;
        if (s.y < static_cast<float>(v.top))
            code |= kClipTop;
        else if (s.y > static_cast<float>(v.bottom))
            code |= kClipBottom;
        return code;
    }

    const Camera& camera;
    bool perspective;
    float nearZ, farZ, left, right, top, bottom;
};

} // namespace

std::uint8_t CTPipeline::Outcode(const Camera& camera, float x, float y, float z) {
    return OutcodeTest(camera)(x, y, z);
}

// Writes the camera-space position and outcode of each vertex, with pick(i) giving its transform.
// The AND and OR continue from the members, so the caller seeds them with all ones and 0. Codes
// left and left|top then give AND left, a plane the whole mesh is beyond, and OR left|top, the
// planes touched.
template <class Pick>
void CTPipeline::TransformWithOutcodes(const Camera& camera, const RenderMesh& mesh, Pick pick) {
    const OutcodeTest outcode(camera);
    std::uint32_t codeAnd = clipAnd, codeOr = clipOr;
    // Raw pointers and a count in locals: the byte stores could alias anything else.
    const Vec3* in = mesh.positions.data();
    CameraVertex* out = cameraVertices.data();
    std::uint8_t* codes = outcodes.data();
    const std::uint32_t count = mesh.vertexCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Vec3 c = pick(i).Apply(in[i]);
        StoreCamera(out[i], c);
        const std::uint8_t code = outcode(c.x, c.y, c.z);
        codes[i] = code;
        codeAnd &= code;
        codeOr |= code;
    }
    clipAnd = codeAnd;
    clipOr = codeOr;
}

// Settles what it can from the bounding box: outside, occluded or wholly inside. Only a box that
// crosses a plane costs an outcode per vertex. The early returns leave clipAnd nonzero and the
// vertex arrays unwritten.
void CTPipeline::TransformPlain(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                                std::uint32_t flags) {
    const Transform3x4 t = Transform3x4::FromFrames(camera.frame, frame, Transform3x4::kFull);
    // A deforming mesh is not judged by its bounds; presuming every plane crossed sends it down
    // the per-vertex path.
    clipOr = kClipPlanes;
    if ((flags & kPipelineDeforming) == 0)
        clipOr = static_cast<std::uint32_t>(camera.ClipBox(t, mesh.bounds));
    if ((clipOr & kClipOutside) != 0) {
        clipAnd = kClipPlanes;
        return;
    }
    if (depthPyramid != nullptr &&
        (flags & (kPipelineObjectOcclusion | kPipelineDeforming)) == kPipelineObjectOcclusion &&
        OcclusionTestBoxPlain(camera, t, mesh.bounds)) {
        clipAnd = kClipPlanes;
        return;
    }
    if (clipOr != 0) {
        clipOr = 0;
        clipAnd = 0xffffffff;
        if (HasVertexStage(camera))
            TransformWithOutcodes(camera, mesh, [t](std::uint32_t) { return t; });
        return;
    }
    // The box lies inside: no vertex can cross a plane.
    clipAnd = 0;
    // KeepFace reads these bytes and ORs its marks into them, so what an earlier mesh left must go
    // although no vertex is tested here.
    std::fill_n(outcodes.begin(), mesh.vertexCount, std::uint8_t{0});
    const Vec3* in = mesh.positions.data();
    CameraVertex* out = cameraVertices.data();
    for (std::uint32_t i = 0, count = mesh.vertexCount; i < count; ++i)
        StoreCamera(out[i], t.Apply(in[i]));
}

// Vertices with bit 0 of their mark set are taken as coordinates of the parent frame, the others
// as coordinates of the mesh's own frame. No box is tested, so each vertex gets its outcode.
void CTPipeline::TransformTwoFrame(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                                   std::uint32_t) {
    clipAnd = 0xffffffff;
    clipOr = 0;
    const Transform3x4 own = Transform3x4::FromFrames(camera.frame, frame, Transform3x4::kFull);
    const Frame3D& parent = frame.Parent() != nullptr ? *frame.Parent() : frame;
    const Transform3x4 parents = Transform3x4::FromFrames(camera.frame, parent, Transform3x4::kFull);
    if (!HasVertexStage(camera))
        return;
    const std::size_t marked = mesh.vertexMarks.size();
    // The mark list may be shorter than the vertex list: with marks {1, 0} and three vertices,
    // vertex 0 follows the parent, 1 and 2 the mesh's own frame.
    TransformWithOutcodes(camera, mesh, [&](std::uint32_t i) -> const Transform3x4& {
        return i < marked && (mesh.vertexMarks[i] & 1) != 0 ? parents : own;
    });
}

// Takes the camera position into object space by undoing translation, rotation and scale in that
// order, so that the mesh's face planes can be tested as stored. Without rotation, an object at x
// = 10 with scale 2 and a camera at x = 16 give (16 - 10) / 2 = 3.
Vec3 CTPipeline::StoreEyePoint(const Camera& camera, const Frame3D& frame) {
    // ViewDirection and VanishingPoint read the same world values without updating them, so their
    // callers run this function first.
    frame.UpdateWorld();
    camera.frame.UpdateWorld();
    const float inverse = 1.0f / NonZeroScale(frame.WorldScale());
    eyePoint =
        InverseRotateVec3(frame.WorldRotation(), camera.frame.WorldPosition() - frame.WorldPosition()) *
        inverse;
    return eyePoint;
}

// culled(plane) decides the plane test; with clip, a face outside one plane is culled as well and the
// survivors keep the OR of their outcodes, else they get code 0.
template <class PlaneTest>
void CTPipeline::CullWithPlanes(const RenderMesh& mesh, PlaneTest culled, bool clip) {
    const std::uint16_t* index = mesh.indices.data();
    const Vec4* planes = mesh.facePlanes.data();
    std::uint8_t* codes = outcodes.data();
    std::uint8_t* faces = faceCodes.data();
    // The index steps in the loop header so that a culled face moves on by three as well. Culled
    // faces mark no vertices.
    for (std::uint32_t f = 0, count = mesh.faceCount; f < count; ++f, index += 3) {
        if (culled(planes[f])) {
            faces[f] = kFaceCulled;
            continue;
        }
        faces[f] = KeepFace(codes, index, clip);
    }
}

template <class NormalTest>
void CTPipeline::CullWithCameraNormals(const RenderMesh& mesh, NormalTest culled, bool clip) {
    const std::uint16_t* index = mesh.indices.data();
    const CameraVertex* v = cameraVertices.data();
    std::uint8_t* codes = outcodes.data();
    std::uint8_t* faces = faceCodes.data();
    for (std::uint32_t f = 0, count = mesh.faceCount; f < count; ++f, index += 3) {
        const CameraVertex& a = v[index[0]];
        const CameraVertex& b = v[index[1]];
        const CameraVertex& c = v[index[2]];
        const Vec3 p0{a.x, a.y, a.z};
        // The sign follows the index order: swapping two corners turns the normal round. Two
        // coinciding corners give a zero normal, which both facing tests cull.
        const Vec3 n = Cross(Vec3{b.x, b.y, b.z} - p0, Vec3{c.x, c.y, c.z} - p0);
        faceNormals[f] = {n.x, n.y, n.z, 0.0f};
        if (culled(n, p0)) {
            faces[f] = kFaceCulled;
            continue;
        }
        faces[f] = KeepFace(codes, index, clip);
    }
}

namespace {

// A face is culled when the point lies on its back side or in its plane: d - n . p >= 0.
auto BehindPlane(const Vec3& p) {
    // For normal (0, 0, 1) and w = 2, a point at z = 3 gives 2 - 3 = -1 and the face stays; at z =
    // 2 it gives 0 and the face goes.
    return
        [p](const Vec4& plane) { return plane.w - (plane.x * p.x + plane.y * p.y + plane.z * p.z) >= 0.0f; };
}

// Under a parallel projection a face is culled when it does not turn towards the viewer.
auto FacingAway(const Vec3& view) {
    return
        [view](const Vec4& plane) { return plane.x * view.x + plane.y * view.y + plane.z * view.z >= 0.0f; };
}

// The eye is the origin of camera space, so this is the BehindPlane test with p = 0, where d is n
// . p0. For p0 = (0, 0, 5), n = (0, 0, -1) gives -5 and the face stays.
bool FacingAwayFromEye(const Vec3& n, const Vec3& p0) {
    return DotVec3(p0, n) >= 0.0f;
}

// The viewing axis is +z in camera space, which reduces the dot product to n.z; the point is not
// needed.
bool FacingAwayParallel(const Vec3& n, const Vec3&) {
    return n.z >= 0.0f;
}

} // namespace

void CTPipeline::CullFaces(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullWithPlanes(mesh, BehindPlane(StoreEyePoint(camera, frame)), true);
}

void CTPipeline::CullFacesNoClip(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullWithPlanes(mesh, BehindPlane(StoreEyePoint(camera, frame)), false);
}

void CTPipeline::CullFacesCamera(const Camera&, const RenderMesh& mesh) {
    CullWithCameraNormals(mesh, FacingAwayFromEye, true);
}

void CTPipeline::CullFacesCameraNoClip(const Camera&, const RenderMesh& mesh) {
    CullWithCameraNormals(mesh, FacingAwayFromEye, false);
}

namespace {

// The camera's viewing axis in the object's coordinates.
Vec3 ViewDirection(const Camera& camera, const Frame3D& frame) {
    // The scale is not undone, since FacingAway looks only at a sign.
    return InverseRotateVec3(frame.WorldRotation(),
                             RotateVec3(camera.frame.WorldRotation(), {0.0f, 0.0f, 1.0f}));
}

// The vanishing point in the object's coordinates.
Vec3 VanishingPoint(const Camera& camera, const Frame3D& frame) {
    const Frame3D& c = camera.frame;
    const Vec3 p =
        RotateVec3(c.WorldRotation(), camera.VanishingPoint() * c.WorldScale()) + c.WorldPosition();
    return DivideVec3(NonZeroScale(frame.WorldScale()),
                      InverseRotateVec3(frame.WorldRotation(), p - frame.WorldPosition()));
}

} // namespace

void CTPipeline::CullFacesParallel(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    StoreEyePoint(camera, frame);
    viewDirection = ViewDirection(camera, frame);
    CullWithPlanes(mesh, FacingAway(viewDirection), true);
}

void CTPipeline::CullFacesParallelNoClip(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    StoreEyePoint(camera, frame);
    viewDirection = ViewDirection(camera, frame);
    CullWithPlanes(mesh, FacingAway(viewDirection), false);
}

void CTPipeline::CullFacesParallelCamera(const Camera&, const RenderMesh& mesh) {
    CullWithCameraNormals(mesh, FacingAwayParallel, true);
}

void CTPipeline::CullFacesParallelCameraNoClip(const Camera&, const RenderMesh& mesh) {
    CullWithCameraNormals(mesh, FacingAwayParallel, false);
}

void CTPipeline::CullFacesVanishing(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    StoreEyePoint(camera, frame);
    CullWithPlanes(mesh, BehindPlane(VanishingPoint(camera, frame)), true);
}

void CTPipeline::CullFacesVanishingNoClip(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    StoreEyePoint(camera, frame);
    CullWithPlanes(mesh, BehindPlane(VanishingPoint(camera, frame)), false);
}

template <class Screen> void CTPipeline::ProjectUsed(const RenderMesh& mesh, Screen screen) {
    const std::uint8_t* codes = outcodes.data();
    const CameraVertex* v = cameraVertices.data();
    ScreenVertex* out = screenVertices.data();
    for (std::uint32_t i = 0, count = mesh.vertexCount; i < count; ++i) {
        // One compare for two conditions: a used vertex beyond the left or far plane is projected,
        // one before the near plane is not, as its z may be zero or negative. Skipped slots keep
        // their old contents.
        if ((codes[i] & (kOutcodeUsed | kClipNear)) == kOutcodeUsed)
            out[i] = screen(v[i]);
    }
}

void CTPipeline::Project(const Camera& camera, const RenderMesh& mesh) {
    ProjectUsed(mesh, [&camera](const CameraVertex& v) { return ProjectPerspective(camera, v.x, v.y, v.z); });
}

void CTPipeline::ProjectParallel(const Camera& camera, const RenderMesh& mesh) {
    ProjectUsed(mesh, [&camera](const CameraVertex& v) {
        // x and y are not divided by z; 1/z feeds only the depth and w. With depth scale and
        // offset both 1, z = 2 gives depth 0.5 and z = 4 gives 0.75.
        const float w = 1.0f / v.z;
        return ScreenVertex{camera.CenterX() + camera.FocalX() * v.x,
                            camera.CenterY() + camera.FocalY() * v.y,
                            camera.DepthScale() - camera.DepthOffset() * w, w};
    });
}

void CTPipeline::ProjectVanishing(const Camera& camera, const RenderMesh& mesh) {
    const Vec3& p = camera.VanishingPoint();
    ProjectUsed(mesh, [&camera, &p](const CameraVertex& v) {
        const float w = 1.0f / v.z;
        // The share of the way from the vertex to the vanishing point at which their line meets
        // the plane z = 0: p.z = -10 and v.z = 10 give 0.5, the midpoint.
        const float h = v.z / (v.z - p.z);
        return ScreenVertex{camera.CenterX() + camera.FocalX() * (h * p.x + (1.0f - h) * v.x),
                            camera.CenterY() + camera.FocalY() * (h * p.y + (1.0f - h) * v.y),
                            camera.DepthScale() - camera.DepthOffset() * w, w};
    });
}

} // namespace Velkgen
