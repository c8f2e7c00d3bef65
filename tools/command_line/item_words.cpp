/*
 * Each check here returns its fault as text, with an empty string for none, so a caller tests the
 * string and can print it. ReadNameWithin runs the checks in order: NameOutsideFault judges the
 * name by its text alone, and only a name that passes is looked up on disk, where symbolic links
 * are followed. NamedPath gives both steps the same reading of the name.
 */
#include "tools/command_line/item_words.h"

#include <algorithm>
#include <filesystem>

namespace Velkgen::Tools {

std::string ItemWordsFault(std::size_t words, std::size_t count, const std::string& usage) {
    return ItemWordsFault(words, count, count, usage);
}

std::string ItemWordsFault(std::size_t words, std::size_t least, std::size_t count,
                           const std::string& usage) {
    if (words >= least && words <= count)
        return {};
    return "expected " + usage + (words > count ? kWordTooMany : "");
}

std::filesystem::path NamedPath(const std::string& name) {
    std::string path = name;
    // Where the system separates folders with "/" alone, a backslash is an ordinary character of a
    // name, so "art\x.png" would be one word without this.
    std::replace(path.begin(), path.end(), '\\', '/');
    return std::filesystem::path(path).lexically_normal();
}

std::string NameOutsideFault(const std::string& what, const std::string& name, const std::string& within) {
    const std::filesystem::path path = NamedPath(name);
    const std::string text = path.generic_string();
    if (name.empty() || path.is_absolute() || name.front() == '\\' || (text.size() > 1 && text[1] == ':'))
        return what + " " + name + " is named from the root: name it from " + within;
    // Looking at the first part is enough: the normal form keeps ".." only at the front of a
    // relative path. "art/../../x.png" becomes "../x.png" and is refused.
    if (!path.empty() && *path.begin() == "..")
        return what + " " + name + " leads out of " + within +
               " (\"..\"): put it in that folder or a folder of it";
    return {};
}

NameWithin ReadNameWithin(const std::filesystem::path& folder, const std::string& what,
                          const std::string& name, const std::string& within) {
    NameWithin taken;
    taken.fault = NameOutsideFault(what, name, within);
    if (!taken.fault.empty())
        return taken;
    taken.path = NamedPath(name);
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error)
        return taken;
    // canonical follows every link and fails for a path that does not exist, so a missing file
    // leaves with its path, no fault and no warning.
    const std::filesystem::path target = std::filesystem::canonical(folder / taken.path, error);
    if (error)
        return taken; // missing: said where it is read
    // The paths are compared part by part, not as text, so a root "/data/world" is not taken as
    // the start of "/data/world2". The target lies inside when every part of the root was matched.
    const auto [end, _] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (end != root.end())
        taken.warning = what + " " + name + " leads out of " + within + " by a symbolic link (to " +
                        target.string() +
                        "): put it in that folder or a folder of it, as the world is built "
                        "from that folder alone";
    return taken;
}

} // namespace Velkgen::Tools
