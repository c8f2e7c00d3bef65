// The player's settings file, the registry, a TrueType font and the input file past what any of them holds,
// as sparse files of zeros (no byte on the disc): each is named once with its size and its kind's bound
// before anything is read, the game goes on without it (a font's reason says so for the game that stops),
// a file the game would write is left as it is, and the process's peak memory stays far below the file.
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "platform/font.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace bounds = platform::bounds;

using testing_files::ScopedEnvironment;
using testing_files::TempFolder;

void Sparse(const fs::path& file, std::uint64_t size) {
    fs::create_directories(file.parent_path());
    testing_files::WriteFile(file, "");
    fs::resize_file(file, size);
}

TEST(TooLarge, EachPlayersFileIsNamedOnceLeftOutAndLeftAsItIs) {
    TempFolder folder;
    const ScopedEnvironment config("XDG_CONFIG_HOME", folder / "config");
    const testing_files::WorkingFolder work(folder.Path());
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        SCOPED_TRACE(size);
        const struct {
            const char* kind;
            fs::path file;
            const platform::FileBound& bound;
            std::function<void()> read; // reads it as the game does, and writes where the game would
        } rows[] = {
            {"the settings file", folder / "config/velkgen/tolvaren2/settings.conf", bounds::kSettings,
             [] {
                 EXPECT_TRUE(platform::ReadGameSettingsFile().empty());
                 EXPECT_FALSE(platform::ReadWindowSizeSetting());
                 EXPECT_FALSE(platform::WriteWindowSizeSetting({800, 600}));
             }},
            {"the registry", platform::RegistryFilePath(), bounds::kRegistry,
             [] {
                 auto key =
                     platform::RegistryKey::Open(platform::RegistryRoot::CurrentUser, "Software\\Velk");
                 ASSERT_TRUE(key.has_value());
                 EXPECT_FALSE(key->QueryValue("Volume").has_value());
                 EXPECT_FALSE(key->SetValue("Volume", platform::RegistryType::Dword, {66, 0, 0, 0}));
             }},
            {"the input file", folder / "input.txt", bounds::kInputScript,
             [&] {
                 EXPECT_EQ(platform::ReadRegularFile(folder / "input.txt", bounds::kInputScript),
                           std::nullopt);
             }},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.kind);
            Sparse(row.file, size);
            told.clear();
            row.read();
            EXPECT_EQ(told,
                      "warning: " + platform::TooLargeWarning(row.file.string(), size, row.bound) + "\n");
            EXPECT_EQ(fs::file_size(row.file), size) << "left as it is";
            fs::remove(row.file);
        }
    }
    platform::SetDebugSink(previous);
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

// A file whose size says less than it holds (as a file growing while it is read, or one of /proc, which
// says 0) is read no further than one byte past its bound, and left out as too large: its head alone is
// never taken, and then written back, for the whole.
TEST(TooLarge, AFileHoldingMoreThanItsSizeSaysIsLeftOutAtTheBound) {
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    constexpr platform::FileBound kSmall{16, "a small file", false, true};
    bool tooLarge = false;
    EXPECT_EQ(platform::ReadRegularFile("/proc/self/status", kSmall, &tooLarge), std::nullopt);
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(told.starts_with("warning: /proc/self/status holds 17 bytes, more than the 16 bytes a small "
                                 "file can use: the game goes on without it and leaves it as it is"))
        << told;
    told.clear();
    const platform::PlayerFile file = platform::ReadPlayerFile("/proc/self/status", kSmall);
    EXPECT_FALSE(file.text);
    EXPECT_FALSE(file.Writable());
    platform::SetDebugSink(previous);
}

TEST(TooLarge, AFontIsRefusedWithItsSizeAndBoundAsItsReason) {
    TempFolder folder;
    const testing_files::WorkingFolder work(folder.Path());
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        Sparse(folder / "loc/Arial.ttf", size);
        std::string why;
        EXPECT_EQ(platform::AddFontResource("loc\\Arial.ttf", &why), 0);
        EXPECT_EQ(why, platform::TooLargeWarning("loc/Arial.ttf", size, bounds::kTrueTypeFont));
    }
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

// docs/damage.md shows the table of bounds as it stands: a row for each, in its order.
TEST(TooLarge, TheDamagePageShowsEveryBound) {
    std::string table;
    for (const platform::bounds::BoundRow& row : platform::bounds::kTable)
        table += std::string("| ") + row.game + " | " + row.files + " | " + row.bound->what + " | " +
                 std::to_string(row.bound->bytes) + " | " +
                 (row.bound->needed ? "stops"
                  : row.bound->kept ? "goes on, leaves it as it is"
                                    : "goes on") +
                 (row.stopsFor != nullptr ? std::string("; stops for ") + row.stopsFor : std::string()) +
                 " |\n";
    std::ifstream in(VELKGEN_DAMAGE_PAGE);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(page.find(table), std::string::npos) << "the rows as they stand:\n" << table;
}

} // namespace
