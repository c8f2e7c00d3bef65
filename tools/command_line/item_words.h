// The words of a builder's item line (a line of world.txt): a line's words end at a blank, so a file name
// written with one gives its item a word too many, and both builders say so in the same words.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace Velkgen::Tools {

// What follows the usage of an item given a word too many.
inline constexpr const char* kWordTooMany = " (a word too many: a file name holds no blank)";

// Empty when an item line has the count of words it takes (its keyword among them); else "expected USAGE",
// with kWordTooMany when it has more.
std::string ItemWordsFault(std::size_t words, std::size_t count, const std::string& usage);

// The same for an item of count words or fewer, down to least.
std::string ItemWordsFault(std::size_t words, std::size_t least, std::size_t count, const std::string& usage);

// A name an item gives for a file or a folder, as a path under the folder it is taken from: '\\' separates
// as '/' does, and its ".." parts are resolved by name ("art/../art2/x.png" is "art2/x.png").
std::filesystem::path NamedPath(const std::string& name);

// Why a name an item gives for a file or a folder cannot stand under the folder it is taken from
// (within, such as "the descriptions' folder"): "the file NAME is named from the root: name it from
// WITHIN" for a name from the root (or a drive, "c:"), or "the file NAME leads out of WITHIN (\"..\"):
// put it in that folder or a folder of it" for a name that leads out once its ".." parts are resolved;
// what is "the file" or "the folder". Empty when it stands there.
std::string NameOutsideFault(const std::string& what, const std::string& name, const std::string& within);

// A file or a folder an item reads, named under folder (within): its path there, or the fault of
// NameOutsideFault; and a warning when a symbolic link on its way leads out of that folder, as the world
// would then depend on what lies outside it.
struct NameWithin {
    std::filesystem::path path;
    std::string fault;
    std::string warning;
};
NameWithin ReadNameWithin(const std::filesystem::path& folder, const std::string& what,
                          const std::string& name, const std::string& within);

} // namespace Velkgen::Tools
