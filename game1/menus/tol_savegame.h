// The first game's save games: one file per player and slot, "save\TOLpp_ss.SAV", holding the 35 blocks
// of the game's state packed by ZapFile (or, in the older form, stored raw). The menus save, list, load
// and delete them; the fatal reporter saves player 9, slot 8.
//
// A save is written whole beside its file and renamed over it, so that no failure loses the last good
// one. A load reads the payload into a staging copy and checks it; only then are the puzzles left and
// the blocks handed to their owners. A refused file is a warning, and nothing changes.
#pragma once

#include <cstdint>

inline constexpr int kTolSaveGameTestPlayer = 99; // TolSaveGame_MakeFolder's test file, never read
inline constexpr int kTolSaveGameTestSlot = 99;

void TolSaveGame_SetPlayer(std::int32_t player);
std::int32_t TolSaveGame_GetPlayer();
// The total of the block sizes: 69,288.
std::int32_t TolSaveGame_GetSize();

// Fills the save header variables from the live game.
void TolSaveGame_PrepareSave();
// Writes the slot of the current player; false (with ZapFile's warning) when it could not be written,
// and the slot's previous file is then as it was.
bool TolSaveGame_Save(std::int32_t slot);
// Reads the slot of the current player, checks it, and restores the game; false when the file is missing
// or refused, and the game is then as it was.
bool TolSaveGame_Load(std::int32_t slot);
// Checks the slot of the current player and fills the list's header variables; the game is not touched.
bool scan_savegame_file(std::int32_t slot);
// Whether the slot holds something that cannot be opened as a file (a symbolic link's loop, a folder, a file
// this user may not read): such a slot is not free, and the game names it once and leaves it as it is.
bool TolSaveGame_SlotUnreadable(std::int32_t slot);
// Deletes the slot's file; true when it existed.
bool TolSaveGame_Delete(std::int32_t slot);
// Makes sure the save folder exists (start-up).
void TolSaveGame_MakeFolder();

// The restore after a load: the first step, then the second once the restored world's disc is in.
void TolSaveGame_AfterLoad();
void init_after_load_End();
// When a loaded game waits for its disc: runs init_after_load_End and gives true.
bool TolSaveGame_FinishPendingLoad();
bool TolSaveGame_IsLoadDone();

// Fills the fatal reporter's save hooks (the program's start).
void TolSaveGame_InstallSeams();
// Back to the start: player 1, the load done, the header variables cleared (tests).
void TolSaveGame_Reset();
