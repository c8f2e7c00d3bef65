/*
 * Keeps the one process-wide set of script hooks: the first GetScriptHooks call fills it with the
 * defaults, and what a caller assigns through the returned reference serves later calls.
 */
#include "game2/script/script_hooks.h"

#include "platform/debug_sink.h"

#include <string>

namespace {

bool WriteAndContinue(const char* text, const char* caption) {
    platform::OutputDebugString(std::string(caption) + ": " + text + "\n", platform::DebugKind::Warning);
    return true;
}

void RefreshNothing() {}
void KeepNoObjects(const DefTable&) {}

} // namespace

ScriptHooks DefaultScriptHooks() {
    return ScriptHooks{WriteAndContinue, RefreshNothing, KeepNoObjects};
}

ScriptHooks& GetScriptHooks() {
    static ScriptHooks hooks = DefaultScriptHooks();
    return hooks;
}
