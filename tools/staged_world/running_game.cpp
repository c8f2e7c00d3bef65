#include "tools/staged_world/running_game.h"

#include "platform/config_folder.h"
#include "platform/disc_drives.h"
#include "platform/instance_guard.h"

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

// The process that holds an exclusive flock on the file, from the system's table of locks; 0 for none.
pid_t LockHolder(const struct stat& file) {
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
        if (kind != "FLOCK" || std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
            continue;
        if (inode == file.st_ino && major == ::major(file.st_dev) && minor == ::minor(file.st_dev))
            return static_cast<pid_t>(std::atol(pid.c_str()));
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

std::vector<fs::path> Folders(const std::string& list, const fs::path& from) {
    std::vector<fs::path> folders;
    std::istringstream in(list);
    for (std::string folder; std::getline(in, folder, ':');)
        if (!folder.empty())
            folders.push_back(fs::weakly_canonical(from / folder));
    return folders;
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
    game.pid = LockHolder(file);
    std::error_code error;
    if (game.pid <= 0)
        return std::nullopt;
    game.folder = fs::read_symlink("/proc/" + std::to_string(game.pid) + "/cwd", error);
    if (error)
        return std::nullopt;
    if (const auto drives = StartVariable(game.pid, platform::kDiscDrivesVariable)) {
        game.discs = Folders(*drives, game.folder);
    } else {
        std::ifstream settings(fs::path(platform::UserConfigFolder()) / played.configuration /
                               platform::kGameSettingsFile);
        const std::string key = std::string(platform::kDiscDrivesSetting) + "=";
        for (std::string line; std::getline(settings, line);)
            if (line.rfind(key, 0) == 0)
                game.discs = Folders(line.substr(key.size()), game.folder);
    }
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
