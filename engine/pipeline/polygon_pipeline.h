// The polygon pipeline with its draw stage: after the geometry stages of CTPipeline, each mesh's faces are
// walked material slot by material slot; opaque faces go to the rasterizer at once (cut at the near and
// far planes when they cross them), translucent ones are kept as deferred records and drawn at the end of
// the scene, farthest first.
//
// Nine shading variants carry the attribute sets of the vertex colours and texture stages; each is one
// routine instantiated for its set, so that the per-corner work tests no flag.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/render_material.h"
#include "engine/3d/render_mesh.h"
#include "engine/pipeline/configurer.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/rasterizer.h"

#include <cstdint>
#include <list>
#include <vector>

namespace Velkgen {

// Attribute bits of a deferred face: which FaceRecord fields hold data.
inline constexpr std::uint32_t kAttributeColor = 1;
inline constexpr std::uint32_t kAttributeSpecular = 2;
inline constexpr std::uint32_t kAttributeTex0 = 4;
inline constexpr std::uint32_t kAttributeTex1 = 8;

// The flag bits DrawFaces chooses its variant by; any other combination draws positions only.
inline constexpr std::uint32_t kVariantFlagMask = 0x60eff;

// One vertex of a deferred face.
struct FaceRecord {
    ScreenVertex point;               // screen x, screen y, depth, 1/z
    Vec2 tex0;                        // stage 0 u, v
    Vec2 tex1;                        // stage 1 u, v
    std::uint32_t color = 0xFFFFFFFF; // 0xAARRGGBB
    std::uint32_t specular = 0;
};

// A translucent face kept for the sorted pass. Its records are found by index: the record array may
// move while it grows.
struct DeferredPolygon {
    std::uint32_t faceCode = 0;
    std::uint32_t attributes = 0;
    std::uint32_t vertexCount = 0;
    float depthKey = 0.0f; // the mean 1/z of its vertices: larger is nearer
    const RenderMaterial* material = nullptr;
    std::uint32_t argument = 0;
    std::uint32_t firstRecord = 0;
};
// Other names of the same records.
using SortedPolygon = DeferredPolygon;
using SortedVertex = FaceRecord;

// The variants, named by the attribute bits their deferred faces carry.
enum class DrawVariant : std::uint32_t {
    Plain = 0,
    Colored = 1,
    ColoredSpecular = 3,
    Tex1 = 4,
    Tex1Colored = 5,
    Tex1ColoredSpecular = 7,
    Tex2 = 12,
    Tex2Colored = 13,
    Tex2ColoredSpecular = 15,
};
DrawVariant SelectDrawVariant(std::uint32_t flags);

class CTPolygonPipeline : public CTPipeline {
public:
    // Capacities: vertices (and reserved face records), faces (and reserved deferred faces), lights.
    CTPolygonPipeline(std::uint32_t vertexCapacity, std::uint32_t faceCapacity, std::uint32_t lightCapacity);

    // Empties the deferred arrays and the material copies; their capacity stays.
    void BeginScene();
    // Draws the deferred faces in ascending order of depth key, stable, binding a material again only
    // when it or its argument changes.
    void EndScene();
    void DrawSortedPolygons() { EndScene(); }

    // The per-slot material list of the mesh, copies for materials flagged kMaterialCopied, then null.
    void SetupFaceMaterials(const RenderMesh& mesh, std::uint32_t flags);
    // Draws or records every face of the mesh with the variant the flags select.
    void DrawFaces(const Camera& camera, const RenderMesh& mesh, std::uint32_t flags);

    void DrawFacesPlain(const Camera& camera, const RenderMesh& mesh);
    void DrawFacesColored(const Camera& camera, const RenderMesh& mesh);
    void DrawFacesColoredSpecular(const Camera& camera, const RenderMesh& mesh);
    void DrawFacesTex1(const Camera& camera, const RenderMesh& mesh);
    void DrawFacesTex1Colored(const Camera& camera, const RenderMesh& mesh);
    void DrawFacesTex1ColoredSpecular(const Camera& camera, const RenderMesh& mesh);
    void DrawFacesTex2(const Camera& camera, const RenderMesh& mesh);
    void DrawFacesTex2Colored(const Camera& camera, const RenderMesh& mesh);
    void DrawFacesTex2ColoredSpecular(const Camera& camera, const RenderMesh& mesh);

    // The face clipper on the face under the cursors, for the variant of the attribute bits: drawn at
    // once, or appended as a deferred face cut at one plane (near when the face crosses it, else far).
    template <std::uint32_t Attributes> void ClipAndDrawFace(const Camera& camera);
    template <std::uint32_t Attributes>
    void EmitClippedDeferredFace(const Camera& camera, const RenderMaterial* material,
                                 std::uint32_t argument);

    CTRasterizer* rasterizer = nullptr;
    CTConfigurer* binder = nullptr;
    std::vector<FaceRecord> faceRecords;
    std::vector<DeferredPolygon> deferredPolygons;
    std::vector<const DeferredPolygon*> sortOrder;
    std::list<RenderMaterial> materialCopies;
    std::uint32_t bindingArgument = 0; // nothing changes it

    // The current face while a variant runs; past the mesh's last face after it.
    const std::uint8_t* faceCodeCursor = nullptr;
    const std::uint16_t* indexCursor = nullptr;
    const std::uint16_t* renderVertexCursor = nullptr;
    const Vec2* texCursor[2] = {nullptr, nullptr};

private:
    template <std::uint32_t Attributes> void DrawFacesWith(const Camera& camera, const RenderMesh& mesh);
    template <std::uint32_t Attributes> void DrawFace();
    template <std::uint32_t Attributes>
    void DeferFace(std::uint8_t code, const RenderMaterial* material, std::uint32_t argument);
};

} // namespace Velkgen
