/*
 * Writes a snapshot of the script state to the debug log, reading all of it through a replaceable
 * table of function pointers, so this code needs none of the game's modules. The dump runs in
 * fixed sections, and variables and flags that are 0 are left out to keep it short. A source
 * without variables ends the dump before the other sections.
 */
#include "engine/base/log_variables.h"

#include "engine/base/log.h"

#include <utility>

namespace {

TolDebugVariableSource g_source;

int Read(int (*getter)()) {
    return getter != nullptr ? getter() : 0;
}
std::string ReadText(std::string (*getter)()) {
    return getter != nullptr ? getter() : std::string();
}

} // namespace

TolDebugVariableSource TolDebug_SetVariableSource(const TolDebugVariableSource& source) {
    return std::exchange(g_source, source);
}

void TolDebug_LogVariables(const char* title) {
    const TolDebugVariableSource& s = g_source;
    const int count = Read(s.variableCount);
    if (count <= 0) {
        debug_log("TolDebug_LogVariables<%s> : nb variables=0", title);
        return;
    }
    debug_log("---- Variables ----<%s>", title);
    for (int i = 0; i < count; ++i) {
        const std::int32_t value = s.variableValue != nullptr ? s.variableValue(i) : 0;
        if (value != 0) {
            // A missing name getter still leaves the value in the log, as "=5".
            const std::string name = s.variableName != nullptr ? s.variableName(i) : std::string();
            debug_log("%s=%d", name.c_str(), value);
        }
    }
    debug_log("---- Flags ----");
    // The getter is tested in the loop's condition, so without one the heading stands alone.
    for (int i = 0; i < kTolScriptFlagCount && s.flagValue != nullptr; ++i) {
        const std::int32_t value = s.flagValue(i);
        if (value != 0)
            debug_log("flag%d=%d", i, value);
    }
    debug_log("---- Objets ----");
    debug_log("nbobjtotal=%d", Read(s.objectCount));
    for (int slot = 0; slot < kTolInventorySlotCount && s.objectLine != nullptr; ++slot) {
        // A fresh string for each slot, so no text carries over from the one before.
        std::string line;
        if (s.objectLine(slot, &line))
            debug_log("%s", line.c_str());
    }
    debug_log("---- Var Glob ----");
    debug_log("gSoundCard=%d", Read(s.soundCard));
    debug_log("current_music=%d", Read(s.currentMusic));
    // The temporary string lives until the call ends, so its c_str() is valid while the line is
    // formatted.
    debug_log("Interp_MusikScript=%s", ReadText(s.musicScript).c_str());
    debug_log("TolMuzik_GetState()=%d", Read(s.musicState));
    debug_log("TolMuzik_GetMinVol()=%d", Read(s.musicMinVolume));
    debug_log("TolMuzik_GetMaxVol()=%d", Read(s.musicMaxVolume));
    debug_log("TolMuzik_GetCurrentVol()=%d", Read(s.musicCurrentVolume));
    debug_log("num_puz_araig=%d", Read(s.spiderWebPuzzle));
}
