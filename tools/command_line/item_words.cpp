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

std::string NameOutsideFault(const std::string& what, const std::string& name, const std::string& within) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.front() == '/' || (path.size() > 1 && path[1] == ':'))
        return what + " " + name + " is named from the root: name it from " + within;
    for (const std::filesystem::path& part : std::filesystem::path(path))
        if (part == "..")
            return what + " " + name + " leads out of " + within +
                   " (\"..\"): put it in that folder or a folder of it";
    return {};
}

} // namespace Velkgen::Tools
