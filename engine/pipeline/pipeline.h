// The geometry half of the polygon pipeline: per mesh instance, the vertices into the camera's coordinates
// with clip outcodes, back faces and faces outside one clip plane culled, the vertices of surviving faces
// projected, and the texture coordinates of each stage chosen. The draw stage (CTPolygonPipeline, derived
// from it) reads the arrays it leaves.
//
// The plain members here compute in single precision; they are the reference arithmetic of the pipeline.
// Processor classes 8, 9 and 18 have members of their own for the perspective camera, dispatched by
// Transform (pipeline_members.cpp).
#pragma once

#include "engine/3d/aligned_vector.h"
#include "engine/3d/camera.h"
#include "engine/3d/frame.h"
#include "engine/3d/render_mesh.h"
#include "engine/3d/transform.h"
#include "engine/3d/vector.h"

#include <array>
#include <cstdint>

namespace Velkgen {

struct RenderMaterial;
struct DepthPyramid;

// PipelineFlags: one word per object, built by the caller and passed to every stage.
inline constexpr std::uint32_t kPipelineTexStage0 = 0x1;
inline constexpr std::uint32_t kPipelineTexStage1 = 0x2;
inline constexpr std::uint32_t kPipelineParallel = 0x200;
inline constexpr std::uint32_t kPipelineVanishing = 0x400;
inline constexpr std::uint32_t kPipelineCulled = 0x1000;    // the culling stage has run already
inline constexpr std::uint32_t kPipelineProjected = 0x2000; // the projection stage has run already
inline constexpr std::uint32_t kPipelineNoClip = 0x4000;    // no vertex crosses a clip plane
inline constexpr std::uint32_t kPipelineColors = 0x20000;
inline constexpr std::uint32_t kPipelineSpecular = 0x40000;
inline constexpr std::uint32_t kPipelineTwoFrame = 0x80000;
inline constexpr std::uint32_t kPipelineTransform = 0x100000;
inline constexpr std::uint32_t kPipelineScene = 0x200000;
inline constexpr std::uint32_t kPipelineLighting = 0x400000;
inline constexpr std::uint32_t kPipelineSpecularLighting = 0x800000;
inline constexpr std::uint32_t kPipelineDeforming = 0x1000000; // normals from camera space, no box test
inline constexpr std::uint32_t kPipelineObjectOcclusion = 0x2000000;
inline constexpr std::uint32_t kPipelineFaceOcclusion = 0x4000000;

// Vertex outcode bits besides the ClipBits of the camera.
inline constexpr std::uint8_t kOutcodeUsed = 0x80; // used by a face that survived culling
// A face code: culled, or the OR of its vertex outcodes.
inline constexpr std::uint8_t kFaceCulled = 0x40;
// The clip bits of the six planes; any of them in the clip AND rejects the object.
inline constexpr std::uint32_t kClipPlanes = 0x3f;

// Texture sources of a stage.
inline constexpr std::uint32_t kTexSourceGiven = 0;
inline constexpr std::uint32_t kTexSourceNone = 0x10000000;
inline constexpr std::uint32_t kColorSourceNone = 0x10000000;
inline constexpr std::uint32_t kColorSourceExplicit = 1;

// x, y, z in the camera's coordinates; the stages never write the fourth word.
struct CameraVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint32_t spare = 0;
};

// Screen x and y, depth A - B w, and w = 1 / z.
struct ScreenVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// The perspective projection of a camera-space point (ProjectVertex of the clipper's points): the plain
// projection stage and the draw stage's clipper use this one expression, so that a clipped vertex lands
// exactly where an unclipped one does.
inline ScreenVertex ProjectPerspective(const Camera& camera, float x, float y, float z) {
    const float w = 1.0f / z;
    return {camera.CenterX() + camera.FocalX() * x * w, camera.CenterY() + camera.FocalY() * y * w,
            camera.DepthScale() - camera.DepthOffset() * w, w};
}

// The byte k of entry i is bit k of i: eight packed comparison bits turned into eight outcode bytes.
using BitExpansionTable = std::array<std::array<std::uint8_t, 8>, 256>;
const BitExpansionTable& BitExpansion();
// Fills it; a later call writes the same values. It touches no floating-point mode.
void BuildBitExpansionTable();

// The members of each stage, as Transform picks them by processor class and flags.
enum class TransformMember { None, Plain, TwoFrame, X87, SSE, SSESingle, ThreeDNow };
enum class CullMember {
    None,
    Plain,
    PlainNoClip,
    Camera,
    CameraNoClip,
    Parallel,
    ParallelNoClip,
    ParallelCamera,
    ParallelCameraNoClip,
    Vanishing,
    VanishingNoClip,
    X87,
    X87NoClip,
    X87Camera,
    X87CameraNoClip,
    SSE,
    SSENoClip,
    SSECamera,
    SSECameraNoClip,
    ThreeDNow,
    ThreeDNowNoClip,
};
enum class ProjectMember { None, Plain, Parallel, Vanishing, X87, SSE, SSESingle, ThreeDNow };
enum class FaceOcclusionMember { Plain, X87, SSE };

TransformMember SelectTransformMember(std::int32_t cpuClass, std::uint32_t flags);
CullMember SelectCullMember(std::int32_t cpuClass, std::uint32_t flags);
ProjectMember SelectProjectMember(std::int32_t cpuClass, std::uint32_t flags);
FaceOcclusionMember SelectFaceOcclusionMember(std::int32_t cpuClass);
// Whether the constructor builds the bit-expansion table: class 9 in the first program, the SSE feature
// bit in the second.
bool PipelineBuildsBitExpansion(bool secondProgram, std::int32_t cpuClass, std::uint32_t featureWord);

// What the per-processor members compute once per object: the object-to-camera transform, the box in
// camera space and the camera's values that the loops read, each marked by its bit. The begin-object
// routines clear the bits. Kept per pipeline, so no pipeline sees another's premultiplied matrix.
struct ObjectTransformCache {
    static constexpr std::uint32_t kTransform = 0x1;
    static constexpr std::uint32_t kBox = 0x2;
    static constexpr std::uint32_t kCamera = 0x4;
    static constexpr std::uint32_t kPremultiplied = 0x8; // rows 0 and 1 (and tx, ty) times fx and fy

    std::uint32_t bits = 0;
    float matrix[3][3] = {};
    float translation[3] = {};
    float scaleRatio = 1.0f;
    Quaternion rotation;
    Vec3 boxCentre;
    Vec3 boxAxes[3];
    float left = 0, top = 0, right = 0, bottom = 0, nearZ = 0, farZ = 0;
    float centerX = 0, centerY = 0, focalX = 0, focalY = 0, depthA = 0, depthB = 0;
};

class CTPipeline {
public:
    static constexpr std::uint32_t kGrowStep = 2048;

    CTPipeline(std::uint32_t vertexCapacity, std::uint32_t faceCapacity, std::uint32_t lightCapacity);
    CTPipeline(const CTPipeline&) = delete;
    CTPipeline& operator=(const CTPipeline&) = delete;

    // Rebuilds the arrays of each capacity that changed, zero filled; contents are not kept.
    void SetCapacities(std::uint32_t vertices, std::uint32_t faces, std::uint32_t normals,
                       std::uint32_t lights);
    // Grows the capacities in steps of 2048 until the mesh fits.
    void EnsureCapacity(const RenderMesh& mesh);
    void HZBuffer(const DepthPyramid* pyramid) { depthPyramid = pyramid; }

    // The geometry stages of one object. The object is rejected when the clip AND has any of kClipPlanes.
    void Transform(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, std::uint32_t flags);
    // Chooses each stage's coordinates; returns kPipelineTexStage0 / 1 for each stage that has some.
    std::uint32_t GenerateTexCoords(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                                    std::uint32_t flags);
    // Resets the per-object pointers and texture sources.
    void EndObject();

    // The lighting calls of the database draw. No light is ever added, so they have nothing to do.
    void TransformLights(const Camera&, Frame3D&, const RenderMesh&, std::uint32_t) {}
    const std::uint32_t* LightVertices(const Camera&, Frame3D&, const RenderMesh&, std::uint32_t) {
        return colorsInUse;
    }
    const std::uint32_t* SpecularVertices(const Camera&, Frame3D&, const RenderMesh&, std::uint32_t) {
        return specularInUse;
    }
    std::uint32_t ColorSourceFlags(const Camera&, Frame3D&, const RenderMesh&, std::uint32_t) const {
        return colorSource == kColorSourceExplicit ? kPipelineColors : 0;
    }

    // Transform stage.
    void TransformPlain(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, std::uint32_t flags);
    void TransformTwoFrame(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, std::uint32_t flags);
    // Culling stage (one pass over the faces; face k writes face code k).
    void CullFaces(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesNoClip(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesParallel(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesParallelNoClip(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesVanishing(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesVanishingNoClip(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesCamera(const Camera& camera, const RenderMesh& mesh);
    void CullFacesCameraNoClip(const Camera& camera, const RenderMesh& mesh);
    void CullFacesParallelCamera(const Camera& camera, const RenderMesh& mesh);
    void CullFacesParallelCameraNoClip(const Camera& camera, const RenderMesh& mesh);
    // Projection stage: every vertex marked used and not nearer than the near plane.
    void Project(const Camera& camera, const RenderMesh& mesh);
    void ProjectParallel(const Camera& camera, const RenderMesh& mesh);
    void ProjectVanishing(const Camera& camera, const RenderMesh& mesh);

    // The outcode of a camera-space point under the camera's projection kind (1, 2 or 4).
    static std::uint8_t Outcode(const Camera& camera, float x, float y, float z);

    // The per-processor members (pipeline_members.cpp, pipeline_members_sse.cpp, pipeline_occlusion.cpp),
    // each under its own rounding (toward zero), which it puts back on return.
    void BeginObjectX87();
    void BeginObjectSSE();
    void BeginObject3DNow();
    void TransformX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, std::uint32_t& flags);
    void TransformSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, std::uint32_t& flags);
    void TransformSSESingle(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                            std::uint32_t& flags);
    void Transform3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, std::uint32_t& flags);
    void CullFacesX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesNoClipX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesCameraX87(const Camera& camera, const RenderMesh& mesh);
    void CullFacesCameraNoClipX87(const Camera& camera, const RenderMesh& mesh);
    void CullFacesSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesNoClipSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesCameraSSE(const Camera& camera, const RenderMesh& mesh);
    void CullFacesCameraNoClipSSE(const Camera& camera, const RenderMesh& mesh);
    void CullFaces3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void CullFacesNoClip3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh);
    void ProjectX87(const Camera& camera, const RenderMesh& mesh);
    void ProjectSSE(const Camera& camera, const RenderMesh& mesh);
    void ProjectSSESingle(const Camera& camera, const RenderMesh& mesh);
    void Project3DNow(const Camera& camera, const RenderMesh& mesh);
    // True when the object is hidden.
    bool OcclusionTestBoxPlain(const Camera& camera, const Transform3x4& transform,
                               const BoundingVolume& box);
    void OcclusionTestFacesPlain(const Camera& camera, const RenderMesh& mesh);
    void OcclusionTestFacesX87(const Camera& camera, const RenderMesh& mesh);
    void OcclusionTestFacesSSE(const Camera& camera, const RenderMesh& mesh);
    bool OcclusionTestBoxX87(const Camera& camera, const RenderMesh& mesh);
    bool OcclusionTestBoxSSE(const Camera& camera, const RenderMesh& mesh);
    bool OcclusionTestBoxSSESingle(const Camera& camera, const RenderMesh& mesh);

    AlignedVector<CameraVertex> cameraVertices;
    AlignedVector<ScreenVertex> screenVertices;
    AlignedVector<std::uint8_t> outcodes;
    AlignedVector<std::uint8_t> faceCodes;
    AlignedVector<std::uint8_t> maskedFaceCodes; // nothing sets the per-face mask that fills it
    const std::uint8_t* faceCodesInUse = nullptr;
    AlignedVector<Vec4> faceNormals; // camera-space face normals, (0, 0, 1, 0) until written
    Vec3 eyePoint;                   // the camera's position in the object's coordinates
    Vec3 viewDirection;              // the camera's viewing axis in the object's coordinates
    // Lighting work areas: sized, never filled.
    AlignedVector<Vec4> vertexNormals;
    AlignedVector<RenderMaterial*> materials; // the draw stage's per-group materials
    AlignedVector<const void*> sceneLights;   // tested for emptiness only
    struct LightRecord {
        std::uint8_t bytes[136] = {};
    };
    AlignedVector<LightRecord> objectLights;
    AlignedVector<std::uint32_t> vertexColors;
    const std::uint32_t* colorsInUse = nullptr;
    AlignedVector<std::uint32_t> vertexSpecular;
    const std::uint32_t* specularInUse = nullptr;
    // Per texture stage: source, explicit coordinates (three pairs a face), generation parameters,
    // generated coordinates, and the coordinates the draw stage reads.
    std::uint32_t texSource[2] = {kTexSourceGiven, kTexSourceNone};
    const Vec2* explicitCoords[2] = {nullptr, nullptr};
    Vec2 genOffset[2];
    Vec2 genScale[2];
    AlignedVector<Vec2> generatedCoords[2];
    const Vec2* coordsInUse[2] = {nullptr, nullptr};
    std::uint32_t colorSource = kColorSourceNone;
    std::uint32_t clipOr = 0;
    std::uint32_t clipAnd = 0; // the status of the object: any of kClipPlanes rejects it
    const DepthPyramid* depthPyramid = nullptr;
    ObjectTransformCache objectCache; // the per-processor members' per-object state
    std::uint32_t faceCapacity = 0;
    std::uint32_t vertexCapacity = 0;
    std::uint32_t lightCapacity = 0;
    std::uint32_t normalCapacity = 0;

private:
    void RunStages(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, std::int32_t cpu,
                   std::uint32_t flags);
    void RunCulling(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, CullMember member);
    void RunProjection(const Camera& camera, const RenderMesh& mesh, ProjectMember member);
    template <class PlaneTest> void CullWithPlanes(const RenderMesh& mesh, PlaneTest culled, bool clip);
    template <class NormalTest>
    void CullWithCameraNormals(const RenderMesh& mesh, NormalTest culled, bool clip);
    template <class Screen> void ProjectUsed(const RenderMesh& mesh, Screen screen);
    Vec3 StoreEyePoint(const Camera& camera, const Frame3D& frame);
    // Transforms every vertex with its outcode, accumulating the clip AND and OR; the transform for
    // vertex i is picked by pick(i).
    template <class Pick> void TransformWithOutcodes(const Camera& camera, const RenderMesh& mesh, Pick pick);
};

} // namespace Velkgen
