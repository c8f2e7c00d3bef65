// A sample world is written beside the one it replaces and put in place only once the build succeeds,
// so that a failed build leaves the previous world whole.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Velkgen::Tools {

// Runs build on a fresh folder beside out (out's name with ".building"), which must write there the
// parts named (folders directly under it). When build returns, each part of out is replaced by the new
// one and the folder beside is removed; what else out holds stays. When build throws, the folder beside
// is removed, out is left as it was, and the exception goes on.
void BuildBeside(const std::filesystem::path& out, const std::vector<std::string>& parts,
                 const std::function<void(const std::filesystem::path& staged)>& build);

} // namespace Velkgen::Tools
