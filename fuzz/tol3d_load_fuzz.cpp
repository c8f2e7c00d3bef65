// The building steps of a database load on any bytes: the file is refused and nothing changes, or the
// instance gets one track entry per scene node and every node's mesh is a registry entry; what loaded is
// then drawn for two frames of its animation on the headless display.
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "fuzz/scratch_folder.h"
#include "platform/debug_sink.h"
#include "tools/db_render/db_render.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Velkgen;
    static const bool quiet = (platform::SetDebugSink([](std::string_view) {}), true);
    (void)quiet;
    static Tools::DbRenderer& renderer = *[] {
        setenv("VELKGEN_BACKEND", "headless", 1);
        return new Tools::DbRenderer;
    }();
    // Texture names resolve to a disc that is not there: every texture is the checkerboard.
    fuzz_files::InsideScratchFolder inside;
    DataBaseInstance instance;
    Tol3D_CameraIndex = 0;
    const bool loaded =
        Tol3D_LoadDatabaseBytes("fuzz.db", std::span<const std::uint8_t>(data, size), instance, 1);
    if (!loaded) {
        fuzz_files::Check(instance.nodes.empty() && Tol3D_Textures().empty() && Tol3D_Materials().empty() &&
                          Tol3D_Meshes().empty() && Tol3D_Cameras().empty());
    } else {
        fuzz_files::Check(instance.tracks.size() == instance.nodes.size() && instance.valid == 1);
        for (const SceneNode& node : instance.nodes) {
            if (node.mesh == nullptr)
                continue;
            const auto found = Tol3D_Meshes().find(node.mesh->name);
            fuzz_files::Check(found != Tol3D_Meshes().end() && &found->second == node.mesh);
        }
        fuzz_files::Check(Tol3D_CurrentCamera == &Tol3D_Cameras().front());
        for (int frame = 0; frame < 2; ++frame) {
            renderer.DrawFrame(instance);
            Tol3D_next_frame(&instance);
        }
        for (const auto& [name, texture] : Tol3D_Textures())
            fuzz_files::Check(!texture.surface.IsLocked());
    }
    Tol3D_clear(&instance);
    Tol3D_clear_all_databases();
    Tol3D_Cameras().clear();
    Tol3D_CurrentCamera = nullptr;
    return 0;
}
