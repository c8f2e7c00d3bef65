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
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// The configuration folder the process takes (its environment as it started, read as the platform reads
// its own): where its settings file is.
fs::path ConfigFolderOf(pid_t pid) {
    if (const auto xdg = StartVariable(pid, "XDG_CONFIG_HOME"); xdg && xdg->starts_with('/'))
        return fs::path(*xdg) / "velkgen";
    if (const auto home = StartVariable(pid, "HOME"); home && !home->empty())
        return fs::path(*home) / ".config" / "velkgen";
    return {};
}

// The processes whose program file or first word names the program, this one left out: a game is found
// whatever its configuration folder, and so whichever lock it holds.
std::vector<pid_t> ProcessesOf(const std::string& program) {
    std::vector<pid_t> found;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::atol(name.c_str()));
        if (pid == ::getpid())
            continue;
        std::error_code unreadable;
        std::string exe = fs::read_symlink(entry->path() / "exe", unreadable).filename().string();
        if (const std::string deleted = " (deleted)"; exe.ends_with(deleted))
            exe.erase(exe.size() - deleted.size());
        std::ifstream in(entry->path() / "cmdline", std::ios::binary);
        std::string first;
        std::getline(in, first, '\0');
        if (exe == program || fs::path(first).filename() == program)
            found.push_back(pid);
    }
    return found;
}

// The game of that process: the folder it plays from (its current folder) and the discs it reads; none
// when it ended meanwhile.
std::optional<RunningGame> GameOf(pid_t pid, const fs::path& configuration, const GameOnDisk& played) {
    RunningGame game;
    game.pid = pid;
    std::error_code error;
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
    if (!drives && !configuration.empty())
        drives = DiscDrivesSetting(configuration / played.configuration / platform::kGameSettingsFile);
    if (drives)
        for (const fs::path& from : started)
            for (fs::path& disc : Folders(*drives, from))
                if (std::find(game.discs.begin(), game.discs.end(), disc) == game.discs.end())
                    game.discs.push_back(std::move(disc));
    return game;
}

// The files the process holds open.
std::vector<fs::path> OpenFiles(pid_t pid) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator open("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && open != end; open.increment(error))
        if (std::error_code other; fs::is_regular_file(open->path(), other))
            if (fs::path file = fs::read_symlink(open->path(), other); !other && file.is_absolute())
                files.push_back(std::move(file));
    return files;
}

} // namespace

std::vector<RunningGame> FindRunningGames(const GameOnDisk& played) {
    std::vector<RunningGame> games;
    const auto add = [&](pid_t pid, const fs::path& configuration) {
        for (const RunningGame& known : games)
            if (known.pid == pid)
                return;
        if (std::optional<RunningGame> game = GameOf(pid, configuration, played))
            games.push_back(std::move(*game));
    };
    // The copy that holds the lock of this user's configuration folder, whatever its program's name.
    const std::string lock = platform::InstanceGuard::LockFilePath(played.lock);
    if (struct stat file{}; !lock.empty() && ::stat(lock.c_str(), &file) == 0)
        if (const pid_t holder = LockHolder(lock, file); holder > 0)
            add(holder, platform::UserConfigFolder());
    for (const pid_t pid : ProcessesOf(played.program))
        add(pid, ConfigFolderOf(pid));
    return games;
}

void RefuseWhileTheGamePlaysFrom(const GameOnDisk& played, const fs::path& folder, bool install) {
    const fs::path here = fs::weakly_canonical(fs::absolute(folder));
    for (const RunningGame& game : FindRunningGames(played)) {
        const fs::path playing = fs::weakly_canonical(game.folder);
        const std::string running =
            "the game " + played.program + " (process " + std::to_string(game.pid) + ")";
        if (install && playing == here)
            throw std::runtime_error(
                running + " is playing from " + playing.string() +
                ": quit it before installing, as it reads the installed files while it plays");
        if (install)
            continue;
        if (Inside(playing, here))
            throw std::runtime_error(running + " is playing from " + playing.string() + ", inside " +
                                     here.string() +
                                     ": quit it before building, as it reads its files while it plays");
        for (const fs::path& disc : game.discs)
            if (Inside(disc, here))
                throw std::runtime_error(running + " reads its disc from " + disc.string() + ", inside " +
                                         here.string() +
                                         ": quit it before building, as it reads the disc while it plays");
        for (const fs::path& file : OpenFiles(game.pid))
            if (Inside(fs::weakly_canonical(file), here))
                throw std::runtime_error(running + " has " + file.string() + " open, inside " +
                                         here.string() +
                                         ": quit it before building, as it reads its files while it plays");
    }
}

} // namespace Velkgen::Tools
