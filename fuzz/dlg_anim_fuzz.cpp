// A face loaded from any bytes: refused with a warning, or loaded with its texture set, one camera per
// camera record, a face node that names its targets (or none), and a mouth that morphs and poses
// without reaching past the mesh.
#include "engine/3d/render_mesh.h"
#include "engine/tol3d/tol3d.h"
#include "fuzz/scratch_folder.h"
#include "game1/dialogue/dlg_anim.h"
#include "game1/dialogue/dlg_lipsync.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (platform::SetDebugSink([](std::string_view) {}), true);
    (void)quiet;
    fuzz_files::InsideScratchFolder inside;
    dlg_TextureSlots slots;
    g_TextureSet = &slots;
    g_CurrentTextureSet = -1;
    {
        dlg_Anim anim;
        const bool loaded = anim.LoadDataBaseBytes("fuzz.db", std::span<const std::uint8_t>(data, size));
        if (loaded) {
            fuzz_files::Check(anim.textureSet >= 0 && anim.textureSet < kDlgTextureSets);
            fuzz_files::Check(slots[anim.textureSet] != nullptr);
            fuzz_files::Check(anim.cameras.size() == anim.database.cameras.size());
            fuzz_files::Check(anim.nodeTracks.size() == anim.root.nodes.size());
            if (anim.FaceMesh() != nullptr)
                fuzz_files::Check(anim.faceName.size() >= kDlgFaceNameMin);
            dlg_LipSync silent(7, nullptr, nullptr, 0, 0.5f);
            for (int mood = 0; mood <= 6; ++mood) {
                float mouth[7] = {0.5f, 0.1f, 0.2f, 0.0f, 0.3f, 0.0f, 0.7f};
                anim.UpdateMouth(mood, &silent, mouth, 0.0f);
                anim.UpdateMouth(mood, nullptr, nullptr, 0.0f);
                anim.SetFrame(mood * 7);
            }
        }
    }
    g_TextureSet = nullptr;
    return 0;
}
