// The second game's save file: a sequence of tagged chunks, one block of each part of the game in a fixed
// order, ended by "END ". The writer asks each owner for its block and writes the file beside the old save
// before it takes the save's name; the reader hands each block back to its owner by tag and asks the
// player, Yes or No, about each problem it meets.
#pragma once

#include "game2/script/script.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Game;

// Every block passes through a buffer of this size; a larger block is never written.
inline constexpr std::int32_t kSaveBlockBufferSize = 65536;
// 1.01: the major number in the high 16 bits, the minor in the low.
inline constexpr std::int32_t kSaveVersion = 65537;

// The tags, four characters each.
namespace SaveTag {
inline constexpr const char* Version = "KUVO";
inline constexpr const char* UserInts = "DEM ";
inline constexpr const char* SystemStrings = "QAVU";
inline constexpr const char* SystemInts = "TEBI";
inline constexpr const char* Lists = "WOZA";
inline constexpr const char* GameState = "YDRE";
inline constexpr const char* View = "XI  ";
inline constexpr const char* Inventory = "GOMU";
inline constexpr const char* IconBar = "0008";
inline constexpr const char* MainScript = "0009";
inline constexpr const char* Puzzle = "0010";
inline constexpr const char* Effect = "0011";
inline constexpr const char* Marks = "0012";
inline constexpr const char* Sound = "0013";
inline constexpr const char* End = "END ";
} // namespace SaveTag

struct SaveChunk {
    std::string tag; // four characters
    std::vector<std::uint8_t> data;
};

// One part of the game that has a block: it fills its block, and takes one back, answering false (and
// changing nothing) for a block it refuses.
struct SaveBlockOwner {
    std::function<void(Game&, std::vector<std::uint8_t>&)> save;
    std::function<bool(Game&, const std::uint8_t*, std::size_t)> load;
};

// The owners of the plain blocks, in file order. The defaults are the game's own objects; tests put
// recording owners in their place.
struct SaveOwners {
    SaveBlockOwner userInts;
    SaveBlockOwner systemStrings;
    SaveBlockOwner systemInts;
    SaveBlockOwner lists;
    SaveBlockOwner gameState;
    SaveBlockOwner view;
    SaveBlockOwner inventory;
    SaveBlockOwner iconBar;
    SaveBlockOwner mainScript;
    SaveBlockOwner marks;
    SaveBlockOwner sound;
    // View effect n: its block, and Start with the block's parameters then its own load.
    std::function<void(Game&, std::int32_t, std::vector<std::uint8_t>&)> saveEffect;
    std::function<bool(Game&, std::int32_t, const std::uint8_t*, std::size_t)> loadEffect;
    // The main script's file: its path and its size and date on disk now; false when it cannot be read.
    std::function<std::string()> scriptPath;
    std::function<bool(Script::FileInfo&)> scriptFileInfo;
};
SaveOwners& SaveGame_Owners();
// Back to the game's own objects.
void SaveGame_ResetOwners();

// The chunks of a save of the game, in the writer's order.
std::vector<SaveChunk> SaveGame_Collect(Game& game);
// Writes the chunks as "<path>.tmp", flushed and synced, then renames it over the path. Any failure
// removes the temporary file, writes the failing step and the path to the debug stream and answers false;
// the file at the path is then as it was.
bool SaveGame_WriteChunks(const char* path, const std::vector<SaveChunk>& chunks);
// A complete save of the game.
bool SaveGame_Write(const char* path, Game& game);
// Reads a save into the game; false when the file does not open (no box) or ends before "END ".
bool SaveGame_Read(const char* path, Game& game);
// The save's view block against the install (WarpView::CheckPlace): empty when its scene and view are
// there, or when the file cannot be read that far (the reader then reports it); else the reason.
std::string SaveGame_CheckPlace(const char* path);

// The error box's texts: the message of a code 2-7 with its value, and code 8's.
std::string SaveGame_ErrorText(std::int32_t code, std::int32_t value);
std::string SaveGame_ScriptChangedText(const std::string& script, const Script::FileInfo& stored,
                                       const Script::FileInfo& current);
// The box: the message and "Continue anyway?" under the caption naming the path, Yes and No with the stop
// icon. No asks the program to quit at its next message pump. True for Yes.
bool SaveGame_Error(const char* path, const std::string& message);

// The save hooks of the game object: the reader and the writer above.
struct SaveHooks;
void SaveGame_FillHooks(SaveHooks& hooks);
