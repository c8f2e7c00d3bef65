// The dump of the script state into the debug log: variables, flags, inventory and a few values of the
// sound, music and puzzle modules.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kTolScriptFlagCount = 1024;
inline constexpr int kTolInventorySlotCount = 90;

// Where the dump reads the game's state. The game's modules install it; a null member reads as 0, an
// empty text, or no line.
struct TolDebugVariableSource {
    int (*variableCount)() = nullptr; // the script variables (names of kind 3)
    std::string (*variableName)(int index) = nullptr;
    std::int32_t (*variableValue)(int index) = nullptr;
    std::int32_t (*flagValue)(int index) = nullptr; // index 0 to 1023
    int (*objectCount)() = nullptr;                 // nbobjtotal of the inventory
    // The inventory's line for a slot (0 to 89); false for an empty slot.
    bool (*objectLine)(int slot, std::string* line) = nullptr;
    int (*soundCard)() = nullptr;           // gSoundCard
    int (*currentMusic)() = nullptr;        // current_music
    std::string (*musicScript)() = nullptr; // the interpreter's music script
    int (*musicState)() = nullptr;
    int (*musicMinVolume)() = nullptr;
    int (*musicMaxVolume)() = nullptr;
    int (*musicCurrentVolume)() = nullptr;
    int (*spiderWebPuzzle)() = nullptr; // num_puz_araig
};

// Installs the source and returns the one it replaces.
TolDebugVariableSource TolDebug_SetVariableSource(const TolDebugVariableSource& source);

// Dumps the script state under the title. With no script variable only the line "TolDebug_LogVariables
// <title> : nb variables=0" is written.
void TolDebug_LogVariables(const char* title);
