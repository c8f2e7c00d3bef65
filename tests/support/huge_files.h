// A program run with one file far past its kind's bound, as a sparse file of zeros (no byte on the disc):
// the rows of such runs, and what each run must show.
#pragma once

#include "platform/file_bounds.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace huge_files {

// The sizes whose low 32 bits say most: 2 GB (negative as an int32) and 4 GB + 1 (1 byte in 32 bits).
inline constexpr std::uint64_t kProgramSizes[] = {std::uint64_t{1} << 31, (std::uint64_t{1} << 32) + 1};

struct Row {
    const char* name;
    bool players;      // under the configuration folder, else under the game's own folder
    const char* file;  // under its folder
    const char* shown; // as the warning names it, past the folder for a player's file
    const platform::FileBound& bound;
    int exitCode;
};

// The file made sparse at its size.
inline void Sparse(const std::filesystem::path& file, std::uint64_t size) {
    std::filesystem::create_directories(file.parent_path());
    testing_files::WriteFile(file, "");
    std::filesystem::resize_file(file, size);
}

// The run named the file once with its size and bound, ended with the row's code without a sanitizer's
// report, left the file as it was and held far less memory than it.
inline void ExpectToldAndDone(const Row& row, const std::filesystem::path& folder, std::uint64_t size,
                              const testing_files::ChildResult& result) {
    EXPECT_EQ(result.exitCode, row.exitCode) << result.standardError;
    const std::string shown = row.players ? (folder / row.shown).string() : std::string(row.shown);
    const std::string told = platform::TooLargeWarning(shown, size, row.bound);
    const std::size_t at = result.standardError.find(told);
    EXPECT_NE(at, std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardError.find(told, at + 1), std::string::npos) << "named once";
    EXPECT_EQ(result.standardError.find("runtime error"), std::string::npos) << result.standardError;
    EXPECT_EQ(std::filesystem::file_size(folder / row.file), size) << "left as it is";
    EXPECT_LT(result.peakBytes, 256 * peak_memory::kMegabyte);
}

} // namespace huge_files
