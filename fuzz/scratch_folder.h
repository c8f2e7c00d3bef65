// A folder of its own for the files a fuzz target writes, entered on first use and removed at exit.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz_files {

struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkgen-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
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
inline void WriteScratchFile(const char* name, std::string_view bytes) {
    EnterScratchFolder();
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool ok = descriptor >= 0 &&
                    write(descriptor, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                    ftruncate(descriptor, off_t(bytes.size())) == 0;
    if (descriptor >= 0)
        close(descriptor);
    if (!ok)
        std::abort();
}

} // namespace fuzz_files
