// Any bytes as the main script: its sections indexed, then the init and loop part of every section run
// on a view without a game, resumed while they pause, every error answered Yes.
#include "fuzz/scratch_folder.h"
#include "game2/scenes/warp_view.h"
#include "game2/script/main_script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"

#include <cstdint>
#include <string>

namespace {

bool AnswerYes(const char*, const char*) {
    return true;
}

constexpr std::int32_t kMostResumes = 32;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        GetScriptHooks().askRunTimeError = AnswerYes;
        InitSystemVars();
        return true;
    }();
    (void)ready;
    fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.scp", std::string_view(reinterpret_cast<const char*>(data), size));
    MainScript script;
    const bool loaded = script.Load("fuzz.scp");
    fuzz_files::Check(script.GetSectionCount() <= MainScript::kMaxSections);
    fuzz_files::Check(loaded == (script.GetSectionCount() < MainScript::kMaxSections));
    static WarpView view;
    for (std::int32_t i = 0; i < script.GetSectionCount(); ++i) {
        for (std::int32_t part = 0; part < 2; ++part) {
            if (!script.GotoSection(script.GetSection(i).name, part))
                continue;
            bool finished = script.Run(view, true, MainScript::kAllCommands);
            for (std::int32_t n = 0; !finished && n < kMostResumes; ++n)
                finished = script.Run(view, false, MainScript::kAllCommands);
        }
    }
    view.UnloadOverlay();
    return 0;
}
