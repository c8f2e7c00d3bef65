// The process's working folder changed for a scope: the game's readers open their files by names from the
// game's folder, so a builder reads back what it wrote from inside it, and tests run code there.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// Works in the folder while it lives, and in the one the process was in after.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace platform
