/*
 * Turns a game's file name into a path by splitting it into components and matching each against
 * the disk without regard to ASCII case. Resolve does the work for both public functions, which
 * differ only in whether a leading '/' may mean the system's root. It settles the root and the
 * ".." steps on the text alone, then asks the cache, and only then walks the folders. The cache is
 * shared by all callers and is read and changed under its mutex.
 */
#include "platform/paths.h"

#include "platform/disc_drives.h"
#include "platform/system_info.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Beyond this many entries the cache starts again; data names are few, so this is only a bound.
constexpr std::size_t kCacheLimit = 8192;

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> paths;
};

Cache& ResolvedPaths() {
    static Cache* cache = new Cache; // files may still be opened during static destruction
    return *cache;
}

// Only A to Z change, whatever the locale is. The length stays the same, which the size comparison
// in FindEntry relies on.
char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = FoldCase(c);
    return folded;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The entry of the folder whose name equals the component without regard to case; the first in byte
// order when several do, so that the choice does not depend on the order the folder lists them.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& component) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    const std::string wanted = Folded(component);
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Sizes are compared first to spare folding names that cannot match. With both "Save" and
        // "SAVE" in the folder, "SAVE" is chosen, as 'A' comes before 'a' in byte order.
        if (name.size() == wanted.size() && Folded(name) == wanted && (!found || name < *found))
            found = std::string(name);
    }
    closedir(dir);
    return found;
}

std::string Join(const std::string& folder, const std::string& component) {
    if (folder.empty())
        return component;
    if (folder.back() == '/')
        return folder + component;
    return folder + "/" + component;
}

std::optional<std::string> Refuse(int error) {
    SetLastSystemError(error);
    return std::nullopt;
}

std::optional<std::string> Resolve(std::string_view name, bool absoluteAllowed) {
    // A NUL would end the string early in the system calls, which would then look at a shorter
    // name than the one given.
    if (name.find('\0') != std::string_view::npos)
        return Refuse(EINVAL);
    std::string root; // empty: the current folder
    bool hasDrive = false;
    if (absoluteAllowed && !name.empty() && name[0] == '/') {
        root = "/";
        hasDrive = true;
    } else if (name.size() >= 2 && name[1] == ':') {
        const auto folder = DiscDriveFolder(name[0]);
        if (!folder)
            return Refuse(ENODEV);
        root = *folder;
        hasDrive = true;
        // What follows the drive may start with a separator, which hasDrive lets past the check
        // below, so "d:\x" and "d:x" give the same path.
        name.remove_prefix(2);
    }
    if (!hasDrive && !name.empty() && (name[0] == '\\' || name[0] == '/'))
        return Refuse(EACCES);

    std::vector<std::string> components;
    std::size_t start = 0;
    // Doubled and trailing separators produce empty components, which are skipped:
    // "save\..\datas\\x" pushes save, drops it again and ends as datas, x.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view component = name.substr(start, end - start);
        if (component == "..") {
            // Nothing is left to step back from, so this ".." would climb above the root:
            // "save\..\..\x" is refused at its second one.
            if (components.empty())
                return Refuse(EACCES);
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.emplace_back(component);
        }
        start = end + 1;
    }
    // A bare drive gives its folder, and an empty name or "." gives the current folder.
    if (components.empty())
        return root.empty() ? std::string(".") : root;

    // The root keeps its case, as this system tells such paths apart, while the components are
    // folded so that all spellings of a name share one entry. Root "/cd" with "Warp\X.HNM" gives
    // "/cd", a line feed, then "warp/x.hnm/".
    std::string key = root;
    key += '\n';
    for (const std::string& component : components)
        key += Folded(component) + "/";

    Cache& cache = ResolvedPaths();
    {
        std::lock_guard lock(cache.mutex);
        const auto hit = cache.paths.find(key);
        if (hit != cache.paths.end()) {
            // The file may have been removed or renamed since it was cached; the stale entry is
            // then dropped and the name searched for anew.
            if (Exists(hit->second))
                return hit->second;
            cache.paths.erase(hit);
        }
    }

    std::string path = root;
    for (std::size_t i = 0; i < components.size(); ++i) {
        // The spelling as given is tried first: it wins over entries that differ in case and saves
        // listing the folder.
        const std::string exact = Join(path, components[i]);
        if (Exists(exact)) {
            path = exact;
            continue;
        }
        // An empty path stands for the current folder, which opendir needs to be told as ".".
        const auto entry = FindEntry(path.empty() ? "." : path, components[i]);
        if (!entry) {
            // Not there: the rest is kept as written, for a file or folder about to be made.
            for (std::size_t j = i; j < components.size(); ++j)
                path = Join(path, components[j]);
            return path;
        }
        path = Join(path, *entry);
    }

    // Only names found in full get here. One with a missing part has already returned uncached, so
    // a file made later under another spelling can still be found.
    std::lock_guard lock(cache.mutex);
    if (cache.paths.size() >= kCacheLimit)
        cache.paths.clear();
    cache.paths[key] = path;
    return path;
}

} // namespace

std::optional<std::string> ResolveDataPath(std::string_view name) {
    return Resolve(name, false);
}

std::optional<std::string> ResolveDataOrAbsolutePath(std::string_view name) {
    return Resolve(name, true);
}

void ClearResolvedPaths() {
    Cache& cache = ResolvedPaths();
    std::lock_guard lock(cache.mutex);
    cache.paths.clear();
}

} // namespace platform
