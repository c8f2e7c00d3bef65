// Fuzz targets that read files: a folder of their own, removed at exit. Each input is read inside it,
// and the working folder is given back after the input, before libFuzzer writes anything of its own.
#pragma once

#include "tests/platform/temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz_files {

inline void Check(bool condition) {
    if (!condition)
        std::abort();
}

struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkgen-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

inline const std::filesystem::path& ScratchPath() {
    static const ScratchFolder folder;
    return folder.path;
}

// The scratch folder is the working folder while this lives.
class InsideScratchFolder : public testing_files::WorkingFolder {
public:
    InsideScratchFolder() : WorkingFolder(ScratchPath()) {}
};

// Written over and cut to its size, never emptied first: the file system then flushes nothing (a file
// cut to nothing and written again is flushed to the disc when it closes).
inline void WriteFileOver(const std::string& path, std::string_view bytes) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool ok = descriptor >= 0 &&
                    write(descriptor, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                    ftruncate(descriptor, off_t(bytes.size())) == 0;
    if (descriptor >= 0)
        close(descriptor);
    Check(ok);
}

inline void WriteScratchFile(const char* name, std::string_view bytes) {
    WriteFileOver((ScratchPath() / name).string(), bytes);
}

} // namespace fuzz_files
