// The drawing side of the first game's 3D layer: the pipeline, rasterizer and material binder every 3D
// object of the game is drawn with, the draw of a loaded database instance and its animation step, and
// the depth surfaces that follow the screen size.
#pragma once

#include "engine/pipeline/configurer.h"
#include "engine/pipeline/polygon_pipeline.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/tol3d/scene_nodes.h"

#include <cstdint>

namespace Velkgen {

// Capacities of the 3D layer's pipeline: face records and vertices, deferred faces and faces, lights.
inline constexpr std::uint32_t kTol3DPipelineVertices = 2048;
inline constexpr std::uint32_t kTol3DPipelineFaces = 2048;
inline constexpr std::uint32_t kTol3DPipelineLights = 16;

extern CTPolygonPipeline pipelineTR;
extern CTConfigurer configurerTR;

// The flags of one mesh of a database draw: the camera's projection kind, the two-frame bits of a mesh
// whose marked vertices moved into the parent frame, no lighting without scene lights.
std::uint32_t Tol3D_PipelineFlags(const Camera& camera, const RenderMesh& mesh, const CTPipeline& pipeline);

// Connects the pipeline to the rasterizer and the binder, sizes the depth surfaces to the screen, and
// lets the display layer resize them with the screen. Once, after the display exists.
void Tol3D_MainInit();
// Makes zbufTR and zbuf2TR the size given, in the rasterizer's depth format; a width of 800 is refused
// while RenderWarp800 is off (the display enlarges 640 x 480 then).
void Tol3D_SetNewScreenSize(std::int32_t width, std::int32_t height);
void Tol3D_SetNewScreenSizeAlways(std::int32_t width, std::int32_t height);

// One scene: the instance animated at its current frame and every mesh drawn with Tol3D_CurrentCamera
// into the render surface, tested against p_zbufTR, translucent faces last and farthest first. A null or
// not valid instance, or no current camera, is a fatal report.
void Tol3D_draw_DataBase(DataBaseInstance* instance);
// The next animation frame, back to 0 at the frame count.
void Tol3D_next_frame(DataBaseInstance* instance);

} // namespace Velkgen
