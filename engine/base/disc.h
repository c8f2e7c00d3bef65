// The first game's data-disc drives.
//
// The game's data come on four discs, each told by its marker file in "datas_t2\spf\". The drives are
// the folders the platform mounts as CD-ROM drives (platform/disc_drives.h). One drive is current,
// and with it the disc from which every disc path is built (paths.h). While the game runs, the shell's
// autorun value "NoDriveTypeAutoRun" in the registry is set to 0xFF; its old value is written back at
// exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kTolDiscCount = 4;
// The marker file of disc n is kTolDiscMarkers[n - 1].
inline constexpr const char* kTolDiscMarkers[kTolDiscCount] = {"sphex.spr", "cerceris.spr", "bousier.spr",
                                                               "mante.spr"};

inline constexpr const char* kTolAutoRunKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
inline constexpr const char* kTolAutoRunValue = "NoDriveTypeAutoRun";
inline constexpr std::uint32_t kTolAutoRunOff = 0xFF;
// Written at exit when the value did not exist before the game.
inline constexpr std::uint32_t kTolAutoRunMissing = 0x95;

struct CdDrive {
    std::string root; // "d:\"
    int disc = 0;     // the game disc in the drive: 0 none, 1 to 4

    // Looks for the four marker files (a file of size 0 counts as missing); the highest found wins.
    void Identify();
};

// Empties the drive list and finds the CD-ROM drives, in letter order; true when there is one. Also
// saves the autorun value and turns autorun off (unless the system is Windows 98 or later).
bool TolCD_ScanDrives();

// Identifies every drive; true when any holds a game disc.
bool TolCD_IdentifyDiscs();

// Root of the current drive; null while no drive or no disc is current.
const char* TolCD_GetDiscPath();

// The install prefix: empty, so install paths are relative to the current folder.
const char* TolCD_GetInstallPath();

// Free bytes on the file system of the install (the current folder), in 64 bits.
std::uint64_t TolCD_GetFreeDiskSpace();

// Makes the disc current: a drive holding it becomes current (the last in letter order). When none
// does, the interrupted script action is marked for resuming (resume 1, unless the interpreter runs a
// single command), the change-disc menu is started and the disc is requested. When one does and a
// script action waits, it is resumed. Returns true.
bool TolCD_RequireDisc(int disc, int resume);

// Polled by the change-disc menu: when a drive holds the requested disc it becomes current (the last
// in letter order) and the request ends; true then.
bool TolCD_CheckRequestedDisc();

// Makes the first drive holding a disc current, with its disc; a fatal report when none does.
void TolCD_SelectAnyDisc();

int TolCD_GetCurrentDisc();
bool TolCD_IsDiscRequested();

// Writes the autorun value saved by the scan back (nothing when no scan saved one).
void TolCD_RestoreAutoRun();

// The drive list of the last scan.
const std::vector<CdDrive>& TolCD_GetDrives();

// What the drives call in the game. Null members do nothing (and read as false).
struct TolCDHooks {
    bool (*isWindows98orLater)() = nullptr;     // the autorun value is then left alone
    bool (*isInterpreterInCommand)() = nullptr; // the interpreter runs a single command: no resume
    bool (*isResumePending)() = nullptr;        // an interrupted script action waits for its disc
    void (*setResumePending)(bool pending) = nullptr;
    void (*resumeScript)() = nullptr; // runs the interrupted script action
    // Opens the change-disc menu, which polls TolCD_CheckRequestedDisc until the disc is there.
    void (*startChangeDiscMenu)() = nullptr;
};

// Installs the hooks and returns those they replace.
TolCDHooks TolCD_SetHooks(const TolCDHooks& hooks);
