// A sample world is written beside the one it replaces and put in place only once the build succeeds,
// so that a failed build leaves the previous world whole; a lock beside it keeps two builds of one world
// from writing it at once.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Velkgen::Tools {

// Holds the lock of a world folder, the file out's name with ".lock" beside it: made when missing, it
// holds the number of the process writing the world, and the writer removes it as it ends. A writer holds
// it alone; readers (reading is true) share it with each other. Throws std::runtime_error naming the
// process that writes the world when it cannot be had: "OUT is being written by process N (it holds
// OUT.lock) ..." ("OUT is in use by another process ..." when no writer of these tools holds it). Released
// when destroyed, or when the process ends however it ends.
class WorldLock {
public:
    explicit WorldLock(const std::filesystem::path& out, bool reading = false);
    ~WorldLock();
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;

private:
    [[noreturn]] void Refuse(const std::filesystem::path& target, const std::filesystem::path& path);

    int file_ = -1;
    std::filesystem::path path_; // the lock file, removed as the last to hold it ends
    bool reading_ = false;
};

// out as an absolute path without a trailing separator: the folder whose name the staging folder and
// the lock take.
std::filesystem::path WorldFolder(const std::filesystem::path& out);

// Runs build on a fresh folder beside out (out's name with ".building"), which must write there the
// parts named (folders directly under it), while holding out's WorldLock. When build returns, each part
// of out is replaced by the new one and the folder beside is removed; what else out holds stays. When
// build throws, the folder beside is removed, out is left as it was, and the exception goes on.
void BuildBeside(const std::filesystem::path& out, const std::vector<std::string>& parts,
                 const std::function<void(const std::filesystem::path& staged)>& build);

} // namespace Velkgen::Tools
