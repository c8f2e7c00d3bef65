// The pipeline tests' stand-in for the draw stage: the faces that need no clipping against the near or
// far plane (codes without 0x40, 0x10 and 0x20) from their screen vertices and stage-0 coordinates into the
// current polygon routine; faces crossing those planes are left out.
#pragma once

#include "engine/pipeline/pipeline.h"
#include "engine/raster/raster_state.h"

namespace Velkgen::PipelineTest {

// Returns how many faces were drawn.
inline int DrawUnclippedFaces(const CTPipeline& p, const RenderMesh& mesh) {
    int drawn = 0;
    for (std::uint32_t f = 0; f < mesh.faceCount; ++f) {
        if ((p.faceCodesInUse[f] & (kFaceCulled | kClipNear | kClipFar)) != 0)
            continue;
        RasterVertexRestart();
        for (int corner = 0; corner < 3; ++corner) {
            const ScreenVertex& s = p.screenVertices[mesh.indices[3 * f + corner]];
            const Vec2& uv = p.coordsInUse[0][3 * f + corner];
            RasterVertex v;
            v.x = s.x;
            v.y = s.y;
            v.w = s.w;
            v.u = uv.x;
            v.v = uv.y;
            RasterVertexAppend(v);
        }
        rasterPolygonRoutine();
        ++drawn;
    }
    return drawn;
}

} // namespace Velkgen::PipelineTest
