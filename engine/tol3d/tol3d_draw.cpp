/*
 * Draws loaded database instances through one shared pipeline, rasterizer and material binder, and
 * keeps the depth surfaces at the screen's size. Tol3D_MainInit has to run before the first draw,
 * because it gives the pipeline its rasterizer and binder. A draw poses the nodes from their
 * tracks, sets and locks the target and depth surfaces, then takes each node's mesh through
 * transform, texture coordinates, colours and faces. Tol3D_next_frame only moves the frame
 * counter; the pose follows at the next draw.
 */
#include "engine/tol3d/tol3d_draw.h"

#include "engine/3d/animation_track.h"
#include "engine/base/display.h"
#include "engine/base/log.h"
#include "engine/base/report.h"
#include "engine/framework/direct_draw_surface.h"
#include "engine/tol3d/tol3d.h"

#include <optional>

namespace Velkgen {

CTPolygonPipeline pipelineTR(kTol3DPipelineVertices, kTol3DPipelineFaces, kTol3DPipelineLights);
CTConfigurer configurerTR;

namespace {

constexpr std::uint32_t kDatabaseFlags = 0x67000;
constexpr std::uint32_t kAnimationMaskAll = 31;

void CreateDepthSurfaces(std::int32_t width, std::int32_t height) {
    const CPixelFormat format = rasterizerTR.ZBufferFormat();
    zbufTR.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), format, 0, 1);
    zbuf2TR.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), format, 0, 1);
}

void SetScreenSize(std::int32_t width, std::int32_t height, bool always) {
    if (always)
        Tol3D_SetNewScreenSizeAlways(width, height);
    else
        Tol3D_SetNewScreenSize(width, height);
}

// Every track of the instance applied to its node at the current frame.
void PlayAnimationSet(DataBaseInstance& instance) {
    // Track and node are paired by position, so both lists must keep the same order. The walk
    // stops at the end of the shorter list, and a null track leaves its node's frame as it was.
    auto track = instance.tracks.begin();
    for (auto node = instance.nodes.begin(); node != instance.nodes.end() && track != instance.tracks.end();
         ++node, ++track)
        if (*track != nullptr)
            ApplyAnimationTrack(**track, instance.currentFrame, node->frame, kAnimationMaskAll);
}

void DrawMesh(const Camera& camera, SceneNode& node, const RenderMesh& mesh) {
    CTPolygonPipeline& p = pipelineTR;
    std::uint32_t flags = Tol3D_PipelineFlags(camera, mesh, p);
    p.Transform(camera, node.frame, mesh, flags);
    // A clip plane bit left in clipAnd drops the mesh before any material, colour or face work.
    if ((p.clipAnd & kClipPlanes) == 0) {
        p.SetupFaceMaterials(mesh, flags);
        flags |= p.GenerateTexCoords(camera, node.frame, mesh, flags);
        // Tested again after GenerateTexCoords, so that a mesh ruled out by then is neither lit
        // nor drawn.
        if ((p.clipAnd & kClipPlanes) == 0) {
            if ((mesh.flags & kMeshRenderVertices) != 0) {
                if (p.colorSource != kColorSourceNone) {
                    // Source colours come before the lighting, which then puts its own result in
                    // colorsInUse; without lighting they are what DrawFaces gets.
                    flags |= p.ColorSourceFlags(camera, node.frame, mesh, flags);
                    p.colorsInUse = p.vertexColors.data();
                }
                if ((flags & kPipelineLighting) != 0) {
                    p.TransformLights(camera, node.frame, mesh, flags);
                    if ((flags & kPipelineSpecularLighting) != 0) {
                        // Specular goes first, so that kPipelineSpecular is already in the flags
                        // LightVertices receives.
                        p.specularInUse = p.SpecularVertices(camera, node.frame, mesh, flags);
                        flags |= kPipelineSpecular;
                    }
                    p.colorsInUse = p.LightVertices(camera, node.frame, mesh, flags);
                    flags |= kPipelineColors;
                } else if (p.colorsInUse != nullptr) {
                    flags |= kPipelineColors;
                }
            }
            p.DrawFaces(camera, mesh, flags);
        }
    }
    // Reached on every path, also for a mesh dropped by the clip tests.
    p.EndObject();
}

} // namespace

std::uint32_t Tol3D_PipelineFlags(const Camera& camera, const RenderMesh& mesh, const CTPipeline& pipeline) {
    // Only bits 1 and 2 of the projection kind are kept. Kind 2 gives (2 | 0x67000) << 8 =
    // 0x6700200; kind 1 leaves no projection bit and gives 0x6700000.
    std::uint32_t flags = ((static_cast<std::uint32_t>(camera.ProjectionKind()) & 6) | kDatabaseFlags) << 8;
    if ((mesh.flags & kMeshReparented) != 0)
        flags |= kPipelineDeforming | kPipelineTwoFrame;
    if (pipeline.sceneLights.empty())
        flags &= ~(kPipelineLighting | kPipelineSpecularLighting);
    return flags;
}

void Tol3D_MainInit() {
    pipelineTR.rasterizer = &rasterizerTR;
    pipelineTR.binder = &configurerTR;
    // Setting an empty set of hooks hands back the set in place; one member is changed and the set
    // put back, so the other hooks survive.
    TolDisplayHooks hooks = TolDisplay_SetHooks(TolDisplayHooks());
    hooks.set3DScreenSize = SetScreenSize;
    TolDisplay_SetHooks(hooks);
    Tol3D_SetNewScreenSize(TolDisplay_GetScreenWidth(), TolDisplay_GetScreenHeight());
}

void Tol3D_SetNewScreenSize(std::int32_t width, std::int32_t height) {
    if (!TolDisplay_IsRenderWarp800() && width == 800) {
        debug_print("Tol3D_SetNewScreenSize (%d, %d) ABORTED", width, height);
        return;
    }
    debug_print("Tol3D_SetNewScreenSize(%d, %d) ok", width, height);
    CreateDepthSurfaces(width, height);
}

void Tol3D_SetNewScreenSizeAlways(std::int32_t width, std::int32_t height) {
    debug_print("Tol3D_SetNewScreenSizeAlways(%d, %d) ok", width, height);
    CreateDepthSurfaces(width, height);
}

void Tol3D_draw_DataBase(DataBaseInstance* instance) {
    if (instance == nullptr || instance->valid == 0) {
        TolDebug_Fatal("Tol3D_draw_DataBase(NULL)/valid=0");
        return;
    }
    const Camera* camera = Tol3D_CurrentCamera;
    if (camera == nullptr) {
        TolDebug_Fatal("Tol3D_draw_DataBase() : Tol3D_CurrentCamera=NULL");
        return;
    }
    // Must come before the meshes are drawn, since DrawMesh reads the node frames this changes.
    PlayAnimationSet(*instance);
    pipelineTR.HZBuffer(nullptr);
    CSurface& target = TolDisplay_GetRenderSurface();
    rasterizerTR.SetSurface(&target);
    rasterizerTR.SetClipRect(TolDisplay_GetScreenRect());
    rasterizerTR.ZBuffer(p_zbufTR);
    // The rasterizer takes the rows of both at the start of the scene.
    const SurfaceLock targetLock = SurfaceLock::IfUnlocked(target, kSurfaceLockReadWrite);
    // The optional keeps the depth lock, when there is a depth surface, until the function
    // returns, past the EndScene calls.
    std::optional<SurfaceLock> depthLock;
    if (p_zbufTR != nullptr)
        depthLock.emplace(SurfaceLock::IfUnlocked(*p_zbufTR, kSurfaceLockReadWrite));
    configurerTR.BeginScene();
    rasterizerTR.BeginScene(0);
    pipelineTR.BeginScene();
    for (SceneNode& node : instance->nodes)
        if (node.mesh != nullptr)
            DrawMesh(*camera, node, *node.mesh);
    // The scenes close in the reverse of their opening order, so the pipeline ends while the
    // rasterizer and binder are still in theirs.
    pipelineTR.EndScene();
    rasterizerTR.EndScene();
    configurerTR.EndScene();
}

void Tol3D_next_frame(DataBaseInstance* instance) {
    if (instance == nullptr || instance->valid == 0) {
        TolDebug_Fatal("Tol3D_next_frame(NULL)/valid=0");
        return;
    }
    instance->currentFrame += 1.0f;
    // With a frame count of 30, frame 29 steps to 30 and wraps to 0. A count of 0 holds the frame
    // at 0, and the negated test also sends a NaN back to 0.
    if (!(instance->currentFrame < instance->frameCount))
        instance->currentFrame = 0.0f;
}

} // namespace Velkgen
