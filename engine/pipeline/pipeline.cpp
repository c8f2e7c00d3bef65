/*
 * Runs one object through the geometry stages and picks, from CpuClass and the flag bits, which
 * form of each stage does the work. Transform sizes the arrays for the mesh and hands over to
 * RunStages, which transforms, stops early if clipAnd holds a clip plane, then culls, projects and
 * tests faces against the depth pyramid. The Select functions only map their inputs to enum
 * values, which the stage runners turn into calls. The stages share the arrays and the in-use
 * pointers, so GenerateTexCoords belongs before the faces are drawn and EndObject after.
 */
#include "engine/pipeline/pipeline.h"

#include "engine/framework/cpu_class.h"
#include "engine/framework/program.h"

#include <algorithm>

namespace Velkgen {

namespace {

constexpr std::uint32_t kSseFeature = 0x2000000;

// The local static is created at the first call, so the table exists whichever code asks first,
// but it reads as zeros until BuildBitExpansionTable has run.
BitExpansionTable& ExpansionTable() {
    static BitExpansionTable table{};
    return table;
}

// Capacity for count elements: unchanged while they fit, else grown by whole steps past the count.
std::uint32_t Grown(std::uint32_t capacity, std::uint32_t count) {
    if (count <= capacity)
        return capacity;
    // The steps are counted from the whole count, not from the shortfall, so the result exceeds
    // capacity + count. If the step were 64, a capacity of 100 and a count of 130 would give 100 +
    // 3 * 64 = 292.
    return capacity + (count / CTPipeline::kGrowStep + 1) * CTPipeline::kGrowStep;
}

template <class T> void Rebuild(AlignedVector<T>& array, std::size_t size) {
    // Swapping with a fresh array resets every element and drops the old contents; pointers into
    // the old storage become invalid.
    AlignedVector<T>(size, T{}).swap(array);
}

} // namespace

const BitExpansionTable& BitExpansion() {
    return ExpansionTable();
}

// Only the table: the pipeline's members set their own rounding for each call, so nothing here changes a
// floating-point mode for the rest of the program.
void BuildBitExpansionTable() {
    BitExpansionTable& table = ExpansionTable();
    // Entry i holds the eight low bits of i as bytes of 0 or 1, lowest bit first: entry 5 is 1, 0,
    // 1, 0, 0, 0, 0, 0.
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t k = 0; k < 8; ++k)
            table[i][k] = static_cast<std::uint8_t>((i >> k) & 1);
}

// The second program goes by the feature bit, the other by the CPU class, which must be exactly 9.
bool PipelineBuildsBitExpansion(bool secondProgram, std::int32_t cpuClass, std::uint32_t featureWord) {
    return secondProgram ? (featureWord & kSseFeature) != 0 : cpuClass == 9;
}

// The mask 0xe00 covers three bits, 0x200, 0x400 and 0x800. The two-frame cases win over the CPU
// class, which matters only when none of the masked bits is set. Combinations without a case, such
// as parallel together with vanishing, give None.
TransformMember SelectTransformMember(std::int32_t cpuClass, std::uint32_t flags) {
    switch (flags & (kPipelineTwoFrame | 0xe00)) {
    case kPipelineTwoFrame:
    case kPipelineTwoFrame | kPipelineParallel:
    case kPipelineTwoFrame | kPipelineVanishing:
        return TransformMember::TwoFrame;
    case 0:
        switch (cpuClass) {
        case 8:
            return TransformMember::X87;
        case 9:
            return (flags & kPipelineDeforming) != 0 ? TransformMember::SSESingle : TransformMember::SSE;
        case 18:
            return TransformMember::ThreeDNow;
        default:
            return TransformMember::Plain;
        }
    case kPipelineParallel:
    case kPipelineVanishing:
        return TransformMember::Plain;
    default:
        return TransformMember::None;
    }
}

// kPipelineNoClip is part of the key, so that flag must be settled before the call; RunStages adds
// it when clipOr is 0. The parallel and vanishing forms do not depend on the CPU class.
CullMember SelectCullMember(std::int32_t cpuClass, std::uint32_t flags) {
    switch (flags & (kPipelineDeforming | kPipelineNoClip | 0xe00)) {
    case 0:
        return cpuClass == 8    ? CullMember::X87
               : cpuClass == 9  ? CullMember::SSE
               : cpuClass == 18 ? CullMember::ThreeDNow
                                : CullMember::Plain;
    case kPipelineNoClip:
        return cpuClass == 8    ? CullMember::X87NoClip
               : cpuClass == 9  ? CullMember::SSENoClip
               : cpuClass == 18 ? CullMember::ThreeDNowNoClip
                                : CullMember::PlainNoClip;
    case kPipelineDeforming:
        // Class 18 has no camera form of its own and takes the plain one.
        return cpuClass == 8   ? CullMember::X87Camera
               : cpuClass == 9 ? CullMember::SSECamera
                               : CullMember::Camera;
    case kPipelineDeforming | kPipelineNoClip:
        return cpuClass == 8   ? CullMember::X87CameraNoClip
               : cpuClass == 9 ? CullMember::SSECameraNoClip
                               : CullMember::CameraNoClip;
    case kPipelineParallel:
        return CullMember::Parallel;
    case kPipelineParallel | kPipelineNoClip:
        return CullMember::ParallelNoClip;
    case kPipelineDeforming | kPipelineParallel:
        return CullMember::ParallelCamera;
    case kPipelineDeforming | kPipelineParallel | kPipelineNoClip:
        return CullMember::ParallelCameraNoClip;
    // A deforming mesh under a vanishing point has no member of its own; the plane test still gives every
    // drawn object its face codes.
    case kPipelineVanishing:
    case kPipelineDeforming | kPipelineVanishing:
        return CullMember::Vanishing;
    case kPipelineVanishing | kPipelineNoClip:
    case kPipelineDeforming | kPipelineVanishing | kPipelineNoClip:
        return CullMember::VanishingNoClip;
    default:
        return CullMember::None;
    }
}

ProjectMember SelectProjectMember(std::int32_t cpuClass, std::uint32_t flags) {
    // The two-frame flag is not looked at here, so a two-frame object with none of these bits
    // projects with the form of its CPU class.
    switch (flags & 0xe00) {
    case 0:
        switch (cpuClass) {
        case 8:
            return ProjectMember::X87;
        case 9:
            return (flags & kPipelineDeforming) != 0 ? ProjectMember::SSESingle : ProjectMember::SSE;
        case 18:
            return ProjectMember::ThreeDNow;
        default:
            return ProjectMember::Plain;
        }
    case kPipelineParallel:
        return ProjectMember::Parallel;
    case kPipelineVanishing:
        return ProjectMember::Vanishing;
    default:
        return ProjectMember::None;
    }
}

FaceOcclusionMember SelectFaceOcclusionMember(std::int32_t cpuClass) {
    return cpuClass == 8   ? FaceOcclusionMember::X87
           : cpuClass == 9 ? FaceOcclusionMember::SSE
                           : FaceOcclusionMember::Plain;
}

CTPipeline::CTPipeline(std::uint32_t vertexCapacity_, std::uint32_t faceCapacity_,
                       std::uint32_t lightCapacity_) {
    SetCapacities(vertexCapacity_, faceCapacity_, vertexCapacity_, lightCapacity_);
    texSource[0] = kTexSourceGiven;
    texSource[1] = kTexSourceNone;
    explicitCoords[0] = explicitCoords[1] = nullptr;
    colorSource = kColorSourceNone;
    if (PipelineBuildsBitExpansion(kThisProgram == Program::Nelom, CpuClass,
                                   static_cast<std::uint32_t>(CpuFeatureWord)))
        BuildBitExpansionTable();
}

// Any difference, smaller as well as larger, rebuilds the arrays of that group and loses their
// contents; equal sizes leave them alone. A light count of 0 keeps the old objectLights although
// lightCapacity becomes 0.
void CTPipeline::SetCapacities(std::uint32_t vertices, std::uint32_t faces, std::uint32_t normals,
                               std::uint32_t lights) {
    if (vertices != vertexCapacity) {
        Rebuild(cameraVertices, vertices);
        Rebuild(screenVertices, vertices);
        Rebuild(outcodes, vertices);
    }
    if (faces != faceCapacity) {
        Rebuild(faceCodes, faces);
        Rebuild(maskedFaceCodes, faces);
        Rebuild(faceNormals, faces); // (0, 0, 1, 0) each
        // Three per face, one for each corner, matching the step of the texture cursors in the
        // face walk.
        Rebuild(generatedCoords[0], 3 * std::size_t{faces});
        Rebuild(generatedCoords[1], 3 * std::size_t{faces});
    }
    if (normals != normalCapacity) {
        Rebuild(vertexColors, normals);
        Rebuild(vertexSpecular, normals);
        Rebuild(vertexNormals, normals);
    }
    if (lights != lightCapacity && lights != 0)
        Rebuild(objectLights, lights);
    // Stored last, since the comparisons above need the old values.
    vertexCapacity = vertices;
    faceCapacity = faces;
    normalCapacity = normals;
    lightCapacity = lights;
}

void CTPipeline::EnsureCapacity(const RenderMesh& mesh) {
    const std::uint32_t vertices = Grown(vertexCapacity, mesh.vertexCount);
    const std::uint32_t faces = Grown(faceCapacity, mesh.faceCount);
    const std::uint32_t normals = Grown(vertexCapacity, mesh.renderNormalCount);
    // The light capacity is passed on unchanged, so growing for a mesh does not disturb
    // objectLights.
    if (vertices != vertexCapacity || faces != faceCapacity || normals != normalCapacity)
        SetCapacities(vertices, faces, normals, lightCapacity);
}

void CTPipeline::Transform(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                           std::uint32_t flags) {
    // This comes first because a rebuild would wipe what the stages write.
    EnsureCapacity(mesh);
    // Read once, so that all the stages of this object choose by the same class.
    const std::int32_t cpu = CpuClass;
    if (cpu == 8)
        BeginObjectX87();
    else if (cpu == 9)
        BeginObjectSSE();
    else if (cpu == 18)
        BeginObject3DNow();
    if ((flags & kPipelineTransform) != 0)
        RunStages(camera, frame, mesh, cpu, flags);
    // Set after EnsureCapacity, which may have replaced the array, and also when the stages were
    // skipped or ended early.
    faceCodesInUse = faceCodes.data();
}

void CTPipeline::RunStages(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, std::int32_t cpu,
                           std::uint32_t flags) {
    switch (SelectTransformMember(cpu, flags)) {
    case TransformMember::Plain:
        TransformPlain(camera, frame, mesh, flags);
        break;
    case TransformMember::TwoFrame:
        TransformTwoFrame(camera, frame, mesh, flags);
        break;
    case TransformMember::X87:
        TransformX87(camera, frame, mesh, flags);
        break;
    case TransformMember::SSE:
        TransformSSE(camera, frame, mesh, flags);
        break;
    case TransformMember::SSESingle:
        TransformSSESingle(camera, frame, mesh, flags);
        break;
    case TransformMember::ThreeDNow:
        Transform3DNow(camera, frame, mesh, flags);
        break;
    case TransformMember::None:
        break;
    }
    // Culling and projection do not run after this return, so they refresh neither face codes nor
    // screen points for the object, and a caller must not draw from them.
    if ((clipAnd & kClipPlanes) != 0)
        return;
    // This changes only the local copy of the flags. It has to come before SelectCullMember, which
    // picks the NoClip forms by this bit.
    if (clipOr == 0)
        flags |= kPipelineNoClip;
    if ((flags & kPipelineCulled) == 0)
        RunCulling(camera, frame, mesh, SelectCullMember(cpu, flags));
    if ((flags & kPipelineProjected) == 0)
        RunProjection(camera, mesh, SelectProjectMember(cpu, flags));
    // Without an installed pyramid the flag has no effect.
    if (depthPyramid != nullptr && (flags & kPipelineFaceOcclusion) != 0) {
        switch (SelectFaceOcclusionMember(cpu)) {
        case FaceOcclusionMember::X87:
            OcclusionTestFacesX87(camera, mesh);
            break;
        case FaceOcclusionMember::SSE:
            OcclusionTestFacesSSE(camera, mesh);
            break;
        case FaceOcclusionMember::Plain:
            OcclusionTestFacesPlain(camera, mesh);
            break;
        }
    }
}

void CTPipeline::RunCulling(const Camera& camera, Frame3D& frame, const RenderMesh& mesh, CullMember member) {
    switch (member) {
    case CullMember::Plain:
        return CullFaces(camera, frame, mesh);
    case CullMember::PlainNoClip:
        return CullFacesNoClip(camera, frame, mesh);
    case CullMember::Camera:
        return CullFacesCamera(camera, mesh);
    case CullMember::CameraNoClip:
        return CullFacesCameraNoClip(camera, mesh);
    case CullMember::Parallel:
        return CullFacesParallel(camera, frame, mesh);
    case CullMember::ParallelNoClip:
        return CullFacesParallelNoClip(camera, frame, mesh);
    case CullMember::ParallelCamera:
        return CullFacesParallelCamera(camera, mesh);
    case CullMember::ParallelCameraNoClip:
        return CullFacesParallelCameraNoClip(camera, mesh);
    case CullMember::Vanishing:
        return CullFacesVanishing(camera, frame, mesh);
    case CullMember::VanishingNoClip:
        return CullFacesVanishingNoClip(camera, frame, mesh);
    case CullMember::X87:
        return CullFacesX87(camera, frame, mesh);
    case CullMember::X87NoClip:
        return CullFacesNoClipX87(camera, frame, mesh);
    case CullMember::X87Camera:
        return CullFacesCameraX87(camera, mesh);
    case CullMember::X87CameraNoClip:
        return CullFacesCameraNoClipX87(camera, mesh);
    case CullMember::SSE:
        return CullFacesSSE(camera, frame, mesh);
    case CullMember::SSENoClip:
        return CullFacesNoClipSSE(camera, frame, mesh);
    case CullMember::SSECamera:
        return CullFacesCameraSSE(camera, mesh);
    case CullMember::SSECameraNoClip:
        return CullFacesCameraNoClipSSE(camera, mesh);
    case CullMember::ThreeDNow:
        return CullFaces3DNow(camera, frame, mesh);
    case CullMember::ThreeDNowNoClip:
        return CullFacesNoClip3DNow(camera, frame, mesh);
    case CullMember::None:
        return;
    }
}

void CTPipeline::RunProjection(const Camera& camera, const RenderMesh& mesh, ProjectMember member) {
    switch (member) {
    case ProjectMember::Plain:
        return Project(camera, mesh);
    case ProjectMember::Parallel:
        return ProjectParallel(camera, mesh);
    case ProjectMember::Vanishing:
        return ProjectVanishing(camera, mesh);
    case ProjectMember::X87:
        return ProjectX87(camera, mesh);
    case ProjectMember::SSE:
        return ProjectSSE(camera, mesh);
    case ProjectMember::SSESingle:
        return ProjectSSESingle(camera, mesh);
    case ProjectMember::ThreeDNow:
        return Project3DNow(camera, mesh);
    case ProjectMember::None:
        return;
    }
}

std::uint32_t CTPipeline::GenerateTexCoords(const Camera&, Frame3D&, const RenderMesh& mesh, std::uint32_t) {
    const Vec2* own = (mesh.flags & kMeshTextureCoordinates) != 0 && !mesh.textureCoordinates.empty()
                          ? mesh.textureCoordinates.data()
                          : nullptr;
    std::uint32_t stages = 0;
    // A stage uses its explicit coordinates if set, otherwise the mesh's own, and has none unless
    // its source is kTexSourceGiven. The result has bit 0 for stage 0 and bit 1 for stage 1, so
    // both together give 3. Pointers are kept, not copies, so the coordinates must stay in place
    // until the faces are drawn.
    for (int stage = 0; stage < 2; ++stage) {
        const Vec2* given = explicitCoords[stage] != nullptr ? explicitCoords[stage] : own;
        coordsInUse[stage] = texSource[stage] == kTexSourceGiven ? given : nullptr;
        if (coordsInUse[stage] != nullptr)
            stages |= 1u << stage;
    }
    return stages;
}

// Call this after the object's faces are drawn, as the face walk reads colorsInUse and
// specularInUse. Deferred faces hold their own copies of the colours and are not affected.
// Explicit coordinates last for one object and have to be set again for the next.
void CTPipeline::EndObject() {
    colorsInUse = nullptr;
    specularInUse = nullptr;
    texSource[0] = texSource[1] = kTexSourceGiven;
    explicitCoords[0] = explicitCoords[1] = nullptr;
}

} // namespace Velkgen
