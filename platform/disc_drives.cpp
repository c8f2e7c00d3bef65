/*
 * Turns a list of folders into drive letters and answers questions about them. The list comes from
 * the environment or else from the game's settings file, is split and made absolute, and is then
 * mounted into a table that the letter lookups read under a mutex. Relative entries are resolved
 * when the list is parsed, so the start folder has to be kept before the current folder changes.
 */
#include "platform/disc_drives.h"

#include "platform/file_bounds.h"
#include "platform/settings.h"
#include "platform/system_info.h"

#include <sys/statvfs.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <mutex>

namespace platform {

namespace {

constexpr int kDriveCount = 'z' - kFirstDiscDrive + 1;

struct Drives {
    std::mutex mutex;
    std::array<std::optional<std::string>, kDriveCount> folders;
};

Drives& MountedDrives() {
    static Drives drives;
    return drives;
}

// The drive's place in the table, either case: 'D' and 'd' give 0, 'e' gives 1, and 'c' or a
// character that is no letter gives -1.
int DriveIndex(char letter) {
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    if (letter < kFirstDiscDrive || letter > 'z')
        return -1;
    return letter - kFirstDiscDrive;
}

} // namespace

namespace {
std::string& GameConfigName() {
    static std::string name = "tolvaren2";
    return name;
}
std::string& KeptStartFolder() {
    static std::string folder;
    return folder;
}
} // namespace

void SetStartFolder(const std::string& folder) {
    KeptStartFolder() = folder;
}

std::filesystem::path StartFolder() {
    if (!KeptStartFolder().empty())
        return KeptStartFolder();
    // With the error code passed, a current folder that cannot be read gives an empty path instead
    // of an exception.
    std::error_code error;
    return std::filesystem::current_path(error);
}

void SetGameConfigName(const std::string& name) {
    GameConfigName() = name;
}

std::string GameConfigFolder() {
    const std::string user = UserConfigFolder();
    return user.empty() ? std::string() : user + "/" + GameConfigName();
}

std::vector<std::string> ParseDiscDriveList(const std::string& value) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    // For "a::b" the entries start at 0, 2 and 3, the middle one empty; the next start is 5, past
    // the size of 4, and ends the loop.
    while (start <= value.size()) {
        std::size_t end = value.find(':', start);
        if (end == std::string::npos)
            end = value.size();
        const std::string entry = TrimSettingText(std::string_view(value).substr(start, end - start));
        if (!entry.empty()) {
            std::filesystem::path path = entry;
            if (path.is_relative())
                path = StartFolder() / path;
            // Works on the text alone, so the folder need not exist: "/discs/../cd1/" becomes
            // "/cd1/" and then "/cd1". The root keeps its slash.
            std::string folder = path.lexically_normal().string();
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            folders.push_back(folder);
        }
        start = end + 1;
    }
    return folders;
}

std::vector<std::string> ReadDiscDriveSetting() {
    // A value found here wins even when it names no folder; the file is then not read for it.
    if (const auto value = ReadSetting(kDiscDrivesVariable))
        return ParseDiscDriveList(*value);
    const auto file = ReadGameSettingsFile();
    if (const auto value = file.find(kDiscDrivesSetting); value != file.end())
        return ParseDiscDriveList(value->second);
    return {};
}

std::string DescribeDiscFolders() {
    const std::string folder = GameConfigFolder();
    const std::string file =
        (folder.empty() ? std::string("the game's configuration folder") : folder) + "/" + kGameSettingsFile;
    const std::vector<std::string> folders = ReadDiscDriveSetting();
    if (folders.empty()) {
        // The game stops without its discs: a settings file left out for its size, which would name
        // them, is told again as one it cannot go on without.
        {
            const NeededFiles needed;
            ReadGameSettingsFile();
        }
        return std::string("No disc folder is set: set ") + kDiscDrivesVariable + " or " +
               kDiscDrivesSetting + "= in " + file + " to the folders that hold the discs";
    }
    std::string text = "The disc folders looked in: ";
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::error_code error;
        text += (i == 0 ? "" : ", ") + folders[i] +
                (std::filesystem::is_directory(folders[i], error) ? "" : " (not a folder)");
    }
    if (ReadSetting(kDiscDrivesVariable))
        return text + ", from " + kDiscDrivesVariable;
    return text + ", from " + kDiscDrivesSetting + "= in " + file;
}

void MountDiscDrives() {
    const std::vector<std::string> folders = ReadDiscDriveSetting();
    Drives& drives = MountedDrives();
    std::lock_guard lock(drives.mutex);
    // Every slot is set again, so a drive gone from the setting disappears, and folders beyond the
    // last letter are left out.
    for (int i = 0; i < kDriveCount; ++i) {
        if (i < static_cast<int>(folders.size()))
            drives.folders[i] = folders[i];
        else
            drives.folders[i].reset();
    }
}

bool IsCdRomDrive(char letter) {
    return DiscDriveFolder(letter).has_value();
}

std::optional<std::string> DiscDriveFolder(char letter) {
    const int index = DriveIndex(letter);
    if (index < 0)
        return std::nullopt;
    Drives& drives = MountedDrives();
    std::lock_guard lock(drives.mutex);
    // A copy made under the lock, so a later mount cannot change what the caller holds.
    return drives.folders[index];
}

std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0) {
        SetLastSystemError(errno);
        return std::nullopt;
    }
    SetLastSystemError(0);
    // Both factors are widened first, since a product of 32-bit values would wrap at 4 GiB.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

} // namespace platform
