// The per-processor members of the pipeline's stages (classes 8, 9 and 18 under a perspective camera)
// and the depth-pyramid tests. Until they have code of their own they run the plain members, and the
// depth-pyramid tests find everything visible.
#include "engine/pipeline/pipeline.h"

namespace Velkgen {

void CTPipeline::BeginObjectX87() {}

void CTPipeline::BeginObjectSSE() {}

void CTPipeline::BeginObject3DNow() {}

void CTPipeline::TransformX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                              std::uint32_t& flags) {
    TransformPlain(camera, frame, mesh, flags);
}

void CTPipeline::TransformSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                              std::uint32_t& flags) {
    TransformPlain(camera, frame, mesh, flags);
}

void CTPipeline::TransformSSESingle(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                                    std::uint32_t& flags) {
    TransformPlain(camera, frame, mesh, flags);
}

void CTPipeline::Transform3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                                std::uint32_t& flags) {
    TransformPlain(camera, frame, mesh, flags);
}

void CTPipeline::CullFacesX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullFaces(camera, frame, mesh);
}

void CTPipeline::CullFacesNoClipX87(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullFacesNoClip(camera, frame, mesh);
}

void CTPipeline::CullFacesCameraX87(const Camera& camera, const RenderMesh& mesh) {
    CullFacesCamera(camera, mesh);
}

void CTPipeline::CullFacesCameraNoClipX87(const Camera& camera, const RenderMesh& mesh) {
    CullFacesCameraNoClip(camera, mesh);
}

void CTPipeline::CullFacesSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullFaces(camera, frame, mesh);
}

void CTPipeline::CullFacesNoClipSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullFacesNoClip(camera, frame, mesh);
}

void CTPipeline::CullFacesCameraSSE(const Camera& camera, const RenderMesh& mesh) {
    CullFacesCamera(camera, mesh);
}

void CTPipeline::CullFacesCameraNoClipSSE(const Camera& camera, const RenderMesh& mesh) {
    CullFacesCameraNoClip(camera, mesh);
}

void CTPipeline::CullFaces3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullFaces(camera, frame, mesh);
}

void CTPipeline::CullFacesNoClip3DNow(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullFacesNoClip(camera, frame, mesh);
}

void CTPipeline::ProjectX87(const Camera& camera, const RenderMesh& mesh) {
    Project(camera, mesh);
}

void CTPipeline::ProjectSSE(const Camera& camera, const RenderMesh& mesh) {
    Project(camera, mesh);
}

void CTPipeline::ProjectSSESingle(const Camera& camera, const RenderMesh& mesh) {
    Project(camera, mesh);
}

void CTPipeline::Project3DNow(const Camera& camera, const RenderMesh& mesh) {
    Project(camera, mesh);
}

bool CTPipeline::OcclusionTestBoxPlain(const Camera&, const Transform3x4&, const BoundingVolume&) {
    return false;
}

void CTPipeline::OcclusionTestFacesPlain(const Camera&, const RenderMesh&) {}

void CTPipeline::OcclusionTestFacesX87(const Camera&, const RenderMesh&) {}

void CTPipeline::OcclusionTestFacesSSE(const Camera&, const RenderMesh&) {}

} // namespace Velkgen
