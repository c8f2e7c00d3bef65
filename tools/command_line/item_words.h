// The words of a builder's item line (a line of world.txt): a line's words end at a blank, so a file name
// written with one gives its item a word too many, and both builders say so in the same words.
#pragma once

#include <cstddef>
#include <string>

namespace Velkgen::Tools {

// What follows the usage of an item given a word too many.
inline constexpr const char* kWordTooMany = " (a word too many: a file name holds no blank)";

// Empty when an item line has the count of words it takes (its keyword among them); else "expected USAGE",
// with kWordTooMany when it has more.
std::string ItemWordsFault(std::size_t words, std::size_t count, const std::string& usage);

// The same for an item of count words or fewer, down to least.
std::string ItemWordsFault(std::size_t words, std::size_t least, std::size_t count, const std::string& usage);

} // namespace Velkgen::Tools
