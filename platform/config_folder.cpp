/*
 * Finds the user's configuration and cache folders, warns when the first cannot be used, and
 * reads, writes and dates cache files. Both folders come from BaseFolder, which returns an empty
 * string when the environment names none. Cache calls pass their file name through CachePath,
 * where an empty path means that there is nothing to use, and they report failure through their
 * result. The warning is worked out once and kept, so later changes to the folder do not alter it.
 */
#include "platform/config_folder.h"

#include "platform/backend.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "platform/file.h"
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

// The base folder an XDG variable names, else HOME's subfolder. Only an absolute folder counts: a
// relative value is ignored, so that the folder does not depend on where the
// program was started.
std::string BaseFolder(const char* variable, const char* underHome) {
    // A value that is unset, empty or relative falls through to HOME.
    if (const auto xdg = GetEnvironment(variable); xdg && xdg->starts_with('/'))
        return *xdg + "/velkgen";
    if (const auto home = GetEnvironment("HOME"); home && !home->empty())
        return *home + underHome + "/velkgen";
    return {};
}

} // namespace

std::string UserConfigFolder() {
    return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

namespace {

// Why the folder cannot hold the game's files; empty when it can, or is not there yet (it is made then).
std::string FolderProblem(const std::string& folder) {
    struct stat info {};
    // Other errors become the reason, for example ENOTDIR when a part of the path is a file.
    if (stat(folder.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "it is a file, not a folder";
    // Creating an entry in a folder needs both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return std::string("it cannot be written: ") + std::strerror(errno);
    return {};
}

} // namespace

const std::string& UnusableConfigFolderLine() {
    static const std::string line = [] {
        const std::string user = UserConfigFolder();
        std::string folder = user, problem;
        if (user.empty()) {
            problem = "neither XDG_CONFIG_HOME (a folder from the root) nor HOME names one";
        } else if (problem = FolderProblem(user); problem.empty()) {
            // From here the message names the game's folder, which is looked at only once the
            // user's folder has passed.
            folder = GameConfigFolder();
            problem = FolderProblem(folder);
        }
        if (problem.empty())
            return std::string();
        return "warning: the configuration folder " + (folder.empty() ? "" : PrintableText(folder) + " ") +
               "cannot be used (" + problem +
               "): the game runs without its lock file, registry and settings there\n";
    }();
    return line;
}

bool TellUnusableConfigFolder() {
    // The initialiser runs once, so the warning is written at most once however often this is
    // called; later calls only return the answer.
    static const bool told = [] {
        const std::string& line = UnusableConfigFolderLine();
        if (!line.empty())
            OutputDebugString(line, DebugKind::Warning);
        return !line.empty();
    }();
    return told;
}

namespace {

// The cache file's path, empty without a cache folder or for a name that would leave it.
std::filesystem::path CachePath(std::string_view name) {
    const std::string folder = UserCacheFolder();
    if (folder.empty() || name.empty())
        return {};
    std::filesystem::path path = folder;
    std::string part;
    // The loop runs one step past the end so that the last part, which no separator closes, is
    // appended too. The index is tested first, so name[i] is not read there. "a\.\b//c" becomes
    // a/b/c below the folder.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            // Refused outright and not resolved, so even "a/../b" gives an empty path.
            if (part == "..")
                return {};
            if (!part.empty() && part != ".")
                path /= part;
            part.clear();
        } else {
            part += name[i];
        }
    }
    return path;
}

} // namespace

std::uint64_t CacheFileSize(std::string_view name) {
    const std::filesystem::path path = CachePath(name);
    std::error_code error;
    const std::uintmax_t size = path.empty() ? 0 : std::filesystem::file_size(path, error);
    // A missing file and an empty one both give 0.
    return error || size == static_cast<std::uintmax_t>(-1) ? 0 : size;
}

bool ReadCacheFile(std::string_view name, void* buffer, std::size_t count) {
    const std::filesystem::path path = CachePath(name);
    if (path.empty())
        return false;
    const std::optional<std::string> bytes = ReadRegularFileHead(path.string(), count);
    if (!bytes)
        return false;
    std::memcpy(buffer, bytes->data(), count);
    return true;
}

bool WriteCacheFile(std::string_view name, const void* buffer, std::size_t count) {
    const std::filesystem::path path = CachePath(name);
    if (path.empty())
        return false;
    std::error_code error;
    // The error is not tested: if the folder is still absent, the stream below fails to open and
    // the call ends in false.
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::path temporary = path;
    // Lying beside the target keeps the rename within one folder, so it replaces the old file in
    // one step and a reader finds no half-written cache file.
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(count));
        // Closing flushes the buffered bytes, so a failure to write them shows in good() before
        // the rename.
        out.close();
        if (out.good()) {
            std::filesystem::rename(temporary, path, error);
            if (!error)
                return true;
        }
    }
    // After a failure the temporary file goes, and an earlier cache file under the real name stays
    // as it was.
    std::filesystem::remove(temporary, error);
    return false;
}

std::string UserCacheFolder() {
    return BaseFolder("XDG_CACHE_HOME", "/.cache");
}

bool CacheFileIsOlderThan(std::string_view name, std::string_view dataName) {
    const std::filesystem::path cache = CachePath(name);
    const std::optional<std::string> data = ResolveDataPath(dataName);
    if (cache.empty() || !data)
        return false;
    std::error_code error;
    const auto cacheTime = std::filesystem::last_write_time(cache, error);
    if (error)
        return false;
    const auto dataTime = std::filesystem::last_write_time(*data, error);
    // Equal times do not count as older, and a time that cannot be read gives false as well.
    return !error && cacheTime < dataTime;
}

} // namespace platform
