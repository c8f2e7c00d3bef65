// Folders that stand for CD-ROM drives, and the free space of a folder's file system.
//
// The first game finds its data discs in CD-ROM drives. Here a drive is a folder: the setting lists the
// folders in order, and they become the drives "d:\", "e:\" and so on (at most 23, up to "z:\").
// The setting is read from the environment variable VELKGEN_DISC_DRIVES when it is set, else from the
// line "disc-drives=..." of the file "settings.conf" in the game's configuration folder (both through
// platform/settings.h, which stops the program on a folder that does not exist). Either holds folders
// separated by ':'; relative folders are taken from the folder the program was started in, which a game
// may leave for its own folder.
#pragma once

#include "platform/config_folder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kDiscDrivesVariable = "VELKGEN_DISC_DRIVES";
inline constexpr const char* kDiscDrivesSetting = "disc-drives";
inline constexpr const char* kGameSettingsFile = "settings.conf";
inline constexpr char kFirstDiscDrive = 'd';
// The exit code of a game whose discs are not found, whether no disc folder is set or none holds them.
inline constexpr int kDiscsNotFoundExitCode = 4;

// The game's configuration folder: "tolvaren2" (or the name the program set) in the user's configuration
// folder; empty when that is.
std::string GameConfigFolder();
// The second game names its own folder ("nelom") before it reads any setting.
void SetGameConfigName(const std::string& name);

// The folders of the setting, absolute, in order; empty entries are skipped.
std::vector<std::string> ReadDiscDriveSetting();

// For a player whose discs are not found: the disc folders looked in (each that is not a folder marked so)
// and where they are set ("VELKGEN_DISC_DRIVES", or the "disc-drives=" line of the settings file, named
// with its folder), or that none is set and how to set them.
std::string DescribeDiscFolders();

// The folder relative disc folders are taken from: the one kept here (the settings' check at start keeps
// the current folder, before a game changes it; an empty text keeps none), else the current folder.
void SetStartFolder(const std::string& folder);
std::filesystem::path StartFolder();

// Splits a setting's value at ':' into absolute folders; empty entries are skipped.
std::vector<std::string> ParseDiscDriveList(const std::string& value);

// Reads the setting again and makes its folders the drives. Until the first call there is no drive.
void MountDiscDrives();

// True when the drive letter (either case) stands for a folder of the setting.
bool IsCdRomDrive(char letter);

// The folder that stands for the drive, without a trailing '/'; nothing for any other letter.
std::optional<std::string> DiscDriveFolder(char letter);

// Free bytes for an unprivileged user on the file system holding the folder (statvfs); nothing when it
// cannot be asked, with the last system error set.
std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder);

} // namespace platform
