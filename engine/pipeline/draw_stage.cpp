// The draw stage's face walk, its variant choice and the material list.
#include "engine/pipeline/draw_stage_corners.h"
#include "engine/pipeline/polygon_pipeline.h"

#include <algorithm>

namespace Velkgen {

// The masked flags must equal one of the listed sets exactly, and a set without a case falls to
// Plain. Specular without colours, or stage 1 without stage 0, therefore draws with no attributes
// at all rather than with the remaining ones.
DrawVariant SelectDrawVariant(std::uint32_t flags) {
    switch (flags & kVariantFlagMask) {
    case kPipelineTexStage0:
        return DrawVariant::Tex1;
    case kPipelineTexStage0 | kPipelineTexStage1:
        return DrawVariant::Tex2;
    case kPipelineColors:
        return DrawVariant::Colored;
    case kPipelineColors | kPipelineTexStage0:
        return DrawVariant::Tex1Colored;
    case kPipelineColors | kPipelineTexStage0 | kPipelineTexStage1:
        return DrawVariant::Tex2Colored;
    case kPipelineColors | kPipelineSpecular:
        return DrawVariant::ColoredSpecular;
    case kPipelineColors | kPipelineSpecular | kPipelineTexStage0:
        return DrawVariant::Tex1ColoredSpecular;
    case kPipelineColors | kPipelineSpecular | kPipelineTexStage0 | kPipelineTexStage1:
        return DrawVariant::Tex2ColoredSpecular;
    default:
        return DrawVariant::Plain;
    }
}

// Fills materials with one entry per slot, null where the mesh has fewer materials than slots, so
// that DrawFacesWith can index it by slot number. It must run before DrawFaces for the same mesh,
// since the list is rebuilt here.
void CTPolygonPipeline::SetupFaceMaterials(const RenderMesh& mesh, std::uint32_t) {
    materials.clear();
    for (std::uint32_t slot = 0; slot < mesh.materialSlotCount; ++slot) {
        RenderMaterial* material = slot < mesh.materials.size() ? mesh.materials[slot] : nullptr;
        // A flagged material is entered as a copy taken now. The copies are not cleared with the
        // list: DeferFace stores the pointer in its polygon, so the copy has to last as long as
        // that polygon is used.
        if (material != nullptr && (material->materialFlags & kMaterialCopied) != 0) {
            materialCopies.push_back(*material);
            material = &materialCopies.back();
        }
        materials.push_back(material);
    }
    materials.push_back(nullptr);
}

void CTPolygonPipeline::DrawFaces(const Camera& camera, const RenderMesh& mesh, std::uint32_t flags) {
    switch (SelectDrawVariant(flags)) {
    case DrawVariant::Plain:
        return DrawFacesPlain(camera, mesh);
    case DrawVariant::Colored:
        return DrawFacesColored(camera, mesh);
    case DrawVariant::ColoredSpecular:
        return DrawFacesColoredSpecular(camera, mesh);
    case DrawVariant::Tex1:
        return DrawFacesTex1(camera, mesh);
    case DrawVariant::Tex1Colored:
        return DrawFacesTex1Colored(camera, mesh);
    case DrawVariant::Tex1ColoredSpecular:
        return DrawFacesTex1ColoredSpecular(camera, mesh);
    case DrawVariant::Tex2:
        return DrawFacesTex2(camera, mesh);
    case DrawVariant::Tex2Colored:
        return DrawFacesTex2Colored(camera, mesh);
    case DrawVariant::Tex2ColoredSpecular:
        return DrawFacesTex2ColoredSpecular(camera, mesh);
    }
}

// An unclipped face drawn at once: each corner's attributes and point written into its slot in place.
template <std::uint32_t A> void CTPolygonPipeline::DrawFace() {
    // Fields whose bits are missing from A keep their earlier values. Positions are looked up per
    // mesh vertex through indexCursor, colours per render vertex through renderVertexCursor, and
    // texture coordinates per corner.
    for (int corner = 0; corner < 3; ++corner) {
        RasterVertex& slot = rasterVertices[corner];
        if constexpr ((A & kAttributeTex0) != 0) {
            slot.u = texCursor[0][corner].x;
            slot.v = texCursor[0][corner].y;
        }
        if constexpr ((A & kAttributeColor) != 0) {
            const ColorFloats c = ColorARGB{colorsInUse[renderVertexCursor[corner]]}.ToFloats();
            slot.r = c.r;
            slot.g = c.g;
            slot.b = c.b;
        }
        const ScreenVertex& point = screenVertices[indexCursor[corner]];
        slot.x = point.x;
        slot.y = point.y;
        slot.w = point.w;
    }
    // The corners were written by index, not appended as PushCorner does, so the end has to be set
    // by hand.
    rasterVertexEnd = rasterVertices + 3;
    rasterizer->DrawPolygon();
}

// An unclipped face recorded for the sorted pass.
template <std::uint32_t A>
void CTPolygonPipeline::DeferFace(std::uint8_t code, const RenderMaterial* material, std::uint32_t argument) {
    DeferredPolygon polygon;
    polygon.faceCode = code;
    polygon.attributes = A;
    polygon.vertexCount = 3;
    polygon.material = material;
    polygon.argument = argument;
    const std::size_t first = faceRecords.size();
    // An index, not a pointer, because faceRecords may move its storage when later faces extend
    // it. For the same reason the records pointer below is taken only after the resize.
    polygon.firstRecord = static_cast<std::uint32_t>(first);
    faceRecords.resize(first + 3);
    FaceRecord* records = faceRecords.data() + first;
    float key = 0.0f;
    for (int corner = 0; corner < 3; ++corner) {
        FaceRecord& record = records[corner];
        if constexpr ((A & kAttributeColor) != 0)
            record.color = colorsInUse[renderVertexCursor[corner]];
        if constexpr ((A & kAttributeSpecular) != 0)
            record.specular = specularInUse[renderVertexCursor[corner]];
        if constexpr ((A & kAttributeTex0) != 0)
            record.tex0 = texCursor[0][corner];
        if constexpr ((A & kAttributeTex1) != 0)
            record.tex1 = texCursor[1][corner];
        record.point = screenVertices[indexCursor[corner]];
        key = corner == 0 ? record.point.w : key + record.point.w;
    }
    // The mean w of the corners: 0.5, 0.25 and 0.25 add up to 1 and give a key of about 0.3333.
    // The clipper's deferred faces use a mean too, so whole and cut faces compare on the same
    // scale.
    polygon.depthKey = key * DrawStage::kOneThird;
    deferredPolygons.push_back(polygon);
}

template <std::uint32_t A>
void CTPolygonPipeline::DrawFacesWith(const Camera& camera, const RenderMesh& mesh) {
    // The cursors start together at the first face and must stay in step, one code and three
    // corners per face. DrawFace, DeferFace and LoadCorner find the current face through them and
    // take no face number.
    faceCodeCursor = faceCodesInUse;
    indexCursor = mesh.indices.data();
    if constexpr ((A & (kAttributeColor | kAttributeSpecular)) != 0)
        renderVertexCursor = mesh.cornerRenderVertex.data();
    if constexpr ((A & kAttributeTex0) != 0)
        texCursor[0] = coordsInUse[0];
    if constexpr ((A & kAttributeTex1) != 0)
        texCursor[1] = coordsInUse[1];
    // The faces of the slots are trusted to sum to the face count; the walk stops there whatever they say.
    std::uint32_t facesLeft = mesh.faceCount;
    const std::uint32_t slots = std::min<std::uint32_t>(mesh.materialSlotCount, mesh.facesPerMaterial.size());
    for (std::uint32_t slot = 0; slot < slots; ++slot) {
        const RenderMaterial* material = slot < materials.size() ? materials[slot] : nullptr;
        const int bound = binder->SetMaterial(*rasterizer, material, bindingArgument);
        // With 10 faces and slots of 6 and 8, the first slot takes 6, the second is cut to 4 and
        // later ones get 0. A slot with no faces still has its material set and, if bound, reset.
        const std::uint32_t faces = std::min<std::uint32_t>(mesh.facesPerMaterial[slot], facesLeft);
        facesLeft -= faces;
        for (std::uint32_t f = 0; f < faces; ++f) {
            const std::uint8_t code = *faceCodeCursor;
            if ((code & kFaceCulled) == 0) {
                const bool crosses = (code & (kClipNear | kClipFar)) != 0;
                // A bound material draws its faces at once; any other answer from SetMaterial
                // sends them to deferredPolygons.
                if (bound == kMaterialBound) {
                    if (crosses)
                        ClipAndDrawFace<A>(camera);
                    else
                        DrawFace<A>();
                } else if (crosses) {
                    // The face code is not passed but read from faceCodeCursor, so the cursor must
                    // not advance before this call.
                    EmitClippedDeferredFace<A>(camera, material, bindingArgument);
                } else {
                    DeferFace<A>(code, material, bindingArgument);
                }
            }
            // Culled faces step the cursors too; otherwise every later face would be paired with
            // the wrong corners.
            ++faceCodeCursor;
            indexCursor += 3;
            if constexpr ((A & (kAttributeColor | kAttributeSpecular)) != 0)
                renderVertexCursor += 3;
            if constexpr ((A & kAttributeTex0) != 0)
                texCursor[0] += 3;
            if constexpr ((A & kAttributeTex1) != 0)
                texCursor[1] += 3;
        }
        if (bound == kMaterialBound)
            binder->ResetMaterial(*rasterizer, material, bindingArgument);
    }
}

// The template number of each form is the sum of its attribute bits: 1 colour, 2 specular, 4 stage
// 0, 8 stage 1. Each number also needs a VELKGEN_CLIPPER_FORMS entry in face_clipper.cpp, where
// the clipper templates are defined, or the link fails.
void CTPolygonPipeline::DrawFacesPlain(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<0>(camera, mesh);
}
void CTPolygonPipeline::DrawFacesColored(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<1>(camera, mesh);
}
void CTPolygonPipeline::DrawFacesColoredSpecular(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<3>(camera, mesh);
}
void CTPolygonPipeline::DrawFacesTex1(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<4>(camera, mesh);
}
void CTPolygonPipeline::DrawFacesTex1Colored(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<5>(camera, mesh);
}
void CTPolygonPipeline::DrawFacesTex1ColoredSpecular(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<7>(camera, mesh);
}
void CTPolygonPipeline::DrawFacesTex2(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<12>(camera, mesh);
}
void CTPolygonPipeline::DrawFacesTex2Colored(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<13>(camera, mesh);
}
// 15 is 1 + 2 + 4 + 8. For faces drawn at once only bits 1 and 4 have an effect; specular and
// stage 1 are stored only in the records of deferred faces.
void CTPolygonPipeline::DrawFacesTex2ColoredSpecular(const Camera& camera, const RenderMesh& mesh) {
    DrawFacesWith<15>(camera, mesh);
}

} // namespace Velkgen
