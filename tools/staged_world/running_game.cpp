#include "tools/staged_world/running_game.h"

#include "platform/config_folder.h"
#include "platform/disc_drives.h"
#include "platform/file.h"
#include "platform/file_bounds.h"
#include "platform/instance_guard.h"
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace Velkgen::Tools {

namespace {

// Whether the process holds the file open.
bool HasOpen(pid_t pid, const fs::path& file) {
    std::error_code error;
    for (fs::directory_iterator open("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && open != end; open.increment(error))
        if (std::error_code other; fs::equivalent(open->path(), file, other) && !other)
            return true;
    return false;
}

// The process that holds an exclusive flock on the file, from the system's table of locks; 0 for none. The
// table may name the file's device otherwise than stat does (subvolumes of one file system): a lock on the
// file's inode elsewhere is taken when its holder has the file open.
pid_t LockHolder(const fs::path& path, const struct stat& file) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, where;
        words >> number >> kind;
        if (kind == "->") // a process waiting for the lock
            continue;
        words >> mode >> access >> pid >> where;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (kind != "FLOCK" || std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
            inode != file.st_ino)
            continue;
        const auto holder = static_cast<pid_t>(std::atol(pid.c_str()));
        if ((major == ::major(file.st_dev) && minor == ::minor(file.st_dev)) || HasOpen(holder, path))
            return holder;
    }
    return 0;
}

// The value of a variable of the process's environment as it started; none when it is not set.
std::optional<std::string> StartVariable(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    for (std::string entry; std::getline(in, entry, '\0');)
        if (entry.rfind(name + "=", 0) == 0)
            return entry.substr(name.size() + 1);
    return std::nullopt;
}

// The folders of a disc-drives list as the game reads them: blanks around each one passed over, a
// relative one from the folder the game was started in.
std::vector<fs::path> Folders(const std::string& list, const fs::path& from) {
    std::vector<fs::path> folders;
    std::istringstream in(list);
    for (std::string folder; std::getline(in, folder, ':');)
        if (const std::string name = platform::TrimSettingText(folder); !name.empty())
            folders.push_back(fs::weakly_canonical(from / name));
    return folders;
}

// The disc-drives line of the game's settings file, read as the game reads it (bounded, blanks around the
// key and the value and a CR LF line end passed over); none when the file has none.
std::optional<std::string> DiscDrivesSetting(const fs::path& file) {
    const std::optional<std::string> text =
        platform::ReadPlayerFile(file.string(), platform::bounds::kSettings).text;
    if (!text)
        return std::nullopt;
    std::optional<std::string> value;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        const std::string words = platform::TrimSettingText(line);
        const auto equals = words.find('=');
        if (equals != std::string::npos && platform::TrimSettingText(std::string_view(words).substr(
                                               0, equals)) == platform::kDiscDrivesSetting)
            value = platform::TrimSettingText(std::string_view(words).substr(equals + 1));
    }
    return value;
}

bool Inside(const fs::path& path, const fs::path& folder) {
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

} // namespace

std::optional<RunningGame> FindRunningGame(const GameOnDisk& played) {
    const std::string lock = platform::InstanceGuard::LockFilePath(played.lock);
    struct stat file {};
    if (lock.empty() || ::stat(lock.c_str(), &file) != 0)
        return std::nullopt;
    RunningGame game;
    game.pid = LockHolder(lock, file);
    std::error_code error;
    if (game.pid <= 0)
        return std::nullopt;
    game.folder = fs::read_symlink("/proc/" + std::to_string(game.pid) + "/cwd", error);
    if (error)
        return std::nullopt;
    // A game may make its program's folder its current one as it starts: its relative disc folders are
    // from the folder it was started in, which the shell that started it named (a starter that is no shell
    // may leave that name behind): both are taken.
    std::vector<fs::path> started{game.folder};
    if (const auto shell = StartVariable(game.pid, "PWD"); shell && shell->starts_with('/') &&
                                                           fs::is_directory(*shell, error) &&
                                                           fs::path(*shell) != game.folder)
        started.emplace_back(*shell);
    std::optional<std::string> drives = StartVariable(game.pid, platform::kDiscDrivesVariable);
    if (drives && drives->empty())
        drives.reset(); // empty is unset, as the game takes it
    if (!drives)
        drives = DiscDrivesSetting(fs::path(platform::UserConfigFolder()) / played.configuration /
                                   platform::kGameSettingsFile);
    if (drives)
        for (const fs::path& from : started)
            for (fs::path& disc : Folders(*drives, from))
                if (std::find(game.discs.begin(), game.discs.end(), disc) == game.discs.end())
                    game.discs.push_back(std::move(disc));
    return game;
}

void RefuseWhileTheGamePlaysFrom(const GameOnDisk& played, const fs::path& folder, bool install) {
    const std::optional<RunningGame> game = FindRunningGame(played);
    if (!game)
        return;
    const fs::path here = fs::weakly_canonical(fs::absolute(folder));
    const fs::path playing = fs::weakly_canonical(game->folder);
    const std::string running = "the game " + played.program + " (process " + std::to_string(game->pid) + ")";
    if (install && playing == here)
        throw std::runtime_error(
            running + " is playing from " + playing.string() +
            ": quit it before installing, as it reads the installed files while it plays");
    if (install)
        return;
    if (Inside(playing, here))
        throw std::runtime_error(running + " is playing from " + playing.string() + ", inside " +
                                 here.string() +
                                 ": quit it before building, as it reads its files while it plays");
    for (const fs::path& disc : game->discs)
        if (Inside(disc, here))
            throw std::runtime_error(running + " reads its disc from " + disc.string() + ", inside " +
                                     here.string() +
                                     ": quit it before building, as it reads the disc while it plays");
}

} // namespace Velkgen::Tools
