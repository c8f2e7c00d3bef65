// Fuzz targets that read files: a folder of their own, removed at exit, and the input written there.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_files {

inline void Check(bool condition) {
    if (!condition)
        std::abort();
}

// A folder of its own for the files, made the working folder, removed at exit.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkgen-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        path = pattern;
        std::filesystem::current_path(path);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(path, error);
    }
};

inline void EnterScratchFolder() {
    static ScratchFolder folder;
}

// Written over and cut to its size, never emptied first: the file system then flushes nothing.
inline void WriteWhole(const char* name, const std::string& bytes) {
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    Check(descriptor >= 0 && write(descriptor, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
          ftruncate(descriptor, off_t(bytes.size())) == 0);
    close(descriptor);
}

} // namespace fuzz_files
