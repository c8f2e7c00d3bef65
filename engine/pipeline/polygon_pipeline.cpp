// The polygon pipeline's scene: the deferred arrays emptied at its start and the sorted translucent pass
// at its end.
#include "engine/pipeline/polygon_pipeline.h"

#include <algorithm>

namespace Velkgen {

CTPolygonPipeline::CTPolygonPipeline(std::uint32_t vertexCapacity_, std::uint32_t faceCapacity_,
                                     std::uint32_t lightCapacity_)
    : CTPipeline(vertexCapacity_, faceCapacity_, lightCapacity_) {
    faceRecords.reserve(vertexCapacity_);
    deferredPolygons.reserve(faceCapacity_);
    sortOrder.reserve(faceCapacity_);
}

// Deferred polygons hold indices into the records and pointers to materials, so all three
// containers are emptied together.
void CTPolygonPipeline::BeginScene() {
    faceRecords.clear();
    deferredPolygons.clear();
    materialCopies.clear();
}

// Does not empty the deferred arrays, so a second call before BeginScene draws the same faces
// again.
void CTPolygonPipeline::EndScene() {
    if (deferredPolygons.empty())
        return;
    // The pointers hold only while deferredPolygons does not grow, so the list is rebuilt on each
    // call; sorting it moves no polygon. The key is a mean 1/z: 0.1 (z = 10) is drawn before 0.5
    // (z = 2).
    sortOrder.clear();
    for (const DeferredPolygon& polygon : deferredPolygons)
        sortOrder.push_back(&polygon);
    // Farthest first; faces of equal keys keep their order of arrival.
    std::stable_sort(
        sortOrder.begin(), sortOrder.end(),
        [](const DeferredPolygon* a, const DeferredPolygon* b) { return a->depthKey < b->depthKey; });
    const RenderMaterial* material = nullptr;
    std::uint32_t argument = 0;
    for (const DeferredPolygon* polygon : sortOrder) {
        // The old pair is undone before the new one is set; the first reset gets null and 0.
        if (polygon->material != material || polygon->argument != argument) {
            binder->ResetMaterial(*rasterizer, material, argument);
            binder->SetSortedMaterial(*rasterizer, polygon->material, polygon->argument);
            material = polygon->material;
            argument = polygon->argument;
        }
        const bool colored = (polygon->attributes & kAttributeColor) != 0;
        const bool textured = (polygon->attributes & kAttributeTex0) != 0;
        CTRasterizer::ResetVertexList();
        const FaceRecord* record = faceRecords.data() + polygon->firstRecord;
        for (std::uint32_t i = 0; i < polygon->vertexCount; ++i, ++record) {
            if (colored) {
                const ColorFloats c = ColorARGB{record->color}.ToFloats();
                CTRasterizer::SetVertexColor(c.r, c.g, c.b);
            }
            if (textured) {
                // Attributes go in before PushVertex, which moves on to the next slot; a full list
                // has no slot.
                if (RasterVertex* slot = CTRasterizer::CurrentVertex()) {
                    slot->u = record->tex0.x;
                    slot->v = record->tex0.y;
                }
            }
            CTRasterizer::PushVertex(record->point.x, record->point.y, record->point.w);
        }
        rasterizer->FlushPolygon();
    }
    // Undoes the last binding, which no later face would.
    binder->ResetMaterial(*rasterizer, material, argument);
}

} // namespace Velkgen
