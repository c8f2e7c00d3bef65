// Any bytes as the dialogue script: its sections indexed, then every section run into the display's
// choice and goto buffers, every error answered Yes; what the buffers hold stays inside them.
#include "fuzz/scratch_folder.h"
#include "game2/script/dialog_script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool AnswerYes(const char*, const char*) {
    return true;
}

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
    DialogScript script;
    const bool loaded = script.Load("fuzz.scp");
    fuzz_files::Check(script.GetSectionCount() <= DialogScript::kMaxSections);
    fuzz_files::Check(loaded == (script.GetSectionCount() < DialogScript::kMaxSections));
    char slots[DialogScript::kChoices][DialogScript::kIdBytes] = {};
    char* choices[DialogScript::kChoices];
    for (std::int32_t i = 0; i < DialogScript::kChoices; ++i)
        choices[i] = slots[i];
    char next[DialogScript::kIdBytes] = {};
    for (std::int32_t i = 0; i < script.GetSectionCount(); ++i) {
        if (!script.GotoSection(script.GetSection(i).name))
            continue;
        script.Run(choices, next);
        fuzz_files::Check(std::strlen(next) <= DialogScript::kNameLength);
        for (const char* slot : slots)
            fuzz_files::Check(std::strlen(slot) <= DialogScript::kNameLength);
    }
    return 0;
}
