// The one read every tool makes of its inputs: a file up to its bound whole, one past it refused before a
// byte is read (or as it is read, when it grows past it), what stands in a file's place named; and the
// table of bounds docs/damage.md shows.
#include "tests/platform/temp_folder.h"
#include "tests/support/huge_files.h"
#include "tests/support/peak_memory.h"
#include "tools/input_bounds.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Velkgen::Tools::InputBound;
using Velkgen::Tools::InputTooLarge;
using Velkgen::Tools::ReadBoundedFile;

constexpr InputBound kSmall{16, "a test file"};

// The text of the error the read throws; empty when it reads.
template <class Error> std::string Thrown(const fs::path& path, const InputBound& bound) {
    try {
        ReadBoundedFile(path, bound);
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

TEST(InputBounds, AFileUpToItsBoundIsReadWholeAndOnePastItIsRefused) {
    testing_files::TempFolder folder;
    testing_files::WriteFile(folder / "at.bin", std::string(16, 'a'));
    EXPECT_EQ(ReadBoundedFile(folder / "at.bin", kSmall), std::string(16, 'a'));
    EXPECT_EQ(ReadBoundedFile<std::vector<unsigned char>>(folder / "at.bin", kSmall).size(), 16u);
    testing_files::WriteFile(folder / "empty.bin", "");
    EXPECT_EQ(ReadBoundedFile(folder / "empty.bin", kSmall), "");
    testing_files::WriteFile(folder / "past.bin", std::string(17, 'a'));
    EXPECT_EQ(Thrown<InputTooLarge>(folder / "past.bin", kSmall),
              (folder / "past.bin") +
                  ": it holds 17 bytes, more than the 16 bytes a test file may hold, and is refused");
}

// A file whose size says nothing of its bytes (the system's own, sized 0) is read no further than the bound
// and one byte, and refused as one past it.
TEST(InputBounds, AFileThatGrowsPastItsBoundAsItIsReadIsRefused) {
    struct stat info {};
    ASSERT_EQ(stat("/proc/self/status", &info), 0);
    ASSERT_EQ(info.st_size, 0);
    try {
        ReadBoundedFile("/proc/self/status", kSmall);
        ADD_FAILURE() << "read whole";
    } catch (const InputTooLarge& e) {
        EXPECT_EQ(e.fault(), "holds 17 bytes, more than the 16 bytes a test file may hold, and is refused");
    }
}

TEST(InputBounds, AHugeFileIsRefusedWithoutBeingRead) {
    testing_files::TempFolder folder;
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        huge_files::Sparse(folder / "huge.txt", size);
        EXPECT_EQ(Thrown<InputTooLarge>(folder / "huge.txt", Velkgen::Tools::input_bounds::kDescription),
                  (folder / "huge.txt") + ": it holds " + std::to_string(size) +
                      " bytes, more than the 67108864 bytes a description may hold, and is refused");
    }
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

// A pipe is opened without waiting for a writer, and named with a folder as what they are.
TEST(InputBounds, WhatStandsInAFilesPlaceIsNamed) {
    testing_files::TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    EXPECT_EQ(Thrown<std::runtime_error>(folder / "pipe", kSmall),
              "cannot read " + (folder / "pipe") + ": it is a named pipe, not a file");
    EXPECT_EQ(Thrown<std::runtime_error>(folder / "folder", kSmall),
              "cannot read " + (folder / "folder") + ": it is a folder, not a file");
    EXPECT_EQ(Thrown<std::runtime_error>("/dev/zero", kSmall),
              "cannot read /dev/zero: it is a device, not a file");
    EXPECT_EQ(Thrown<std::runtime_error>(folder / "absent", kSmall),
              "cannot read " + (folder / "absent"));
}

// docs/damage.md shows the tools' table of bounds as it stands: a row for each, in its order.
TEST(InputBounds, TheDamagePageShowsEveryBound) {
    std::string table;
    for (const Velkgen::Tools::input_bounds::BoundRow& row : Velkgen::Tools::input_bounds::kTable)
        table += std::string("| ") + row.tools + " | " + row.files + " | " + row.bound->what + " | " +
                 std::to_string(row.bound->bytes) + " |\n";
    std::ifstream in(fs::path(VELKGEN_SOURCE_ROOT) / "docs/damage.md");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(page.find(table), std::string::npos) << "the rows as they stand:\n" << table;
}

} // namespace
