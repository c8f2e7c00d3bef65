// The second game's text files of every kind past what any of them holds, as sparse files of zeros (no
// byte on the disc): each is named once with its size and its kind's bound before anything is read, its
// reader leaves it out, and the process's peak memory stays far below the file. The line reader itself
// never counts a position past what an int32 holds, nor reads a line past a text file's bound.
#include "game2/core/data_file.h"
#include "game2/core/dialog_file.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/script/script_vars.h"
#include "game2/sound/sound_tables.h"
#include "platform/debug_sink.h"
#include "platform/file_bounds.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace bounds = platform::bounds;

using testing_files::TempFolder;
using testing_files::WorkingFolder;

class TooLargeTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::SetDebugSink([this](std::string_view text) { told_ += text; });
    }
    void TearDown() override { platform::SetDebugSink(previous_); }

    // An empty file grown to the size: no byte of it is written.
    void Sparse(const std::string& name, std::uint64_t size) {
        testing_files::WriteFile(folder_.Path() / name, "");
        fs::resize_file(folder_.Path() / name, size);
    }

    TempFolder folder_;
    WorkingFolder working_{folder_.Path()};
    platform::DebugSink previous_;
    std::string told_;
};

std::string Told(const std::string& name, std::uint64_t size, const platform::FileBound& bound) {
    return "warning: " + platform::TooLargeWarning(name, size, bound) + "\n";
}

TEST_F(TooLargeTextTest, EachKindIsNamedOnceAndLeftOutBeforeAnythingIsRead) {
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        const std::string n = std::to_string(size);
        // Each row: the file, its kind's bound, the load (true when the reader went on as without it).
        const struct {
            std::string name;
            const platform::FileBound& bound;
            std::function<bool(const char*)> load;
        } rows[] = {
            {"msg" + n + ".msg", bounds::kMessageTable,
             [](const char* path) { return !TextTable().Load(path, nullptr, bounds::kMessageTable); }},
            {"min" + n + ".min", bounds::kCollectedTexts,
             [](const char* path) { return !TextTable().Load(path, nullptr, bounds::kCollectedTexts); }},
            {"leg" + n + ".Leg", bounds::kLegends, [](const char* path) { return !LegendFile().Open(path); }},
            {"dlg" + n + ".dlg", bounds::kDialogueFile,
             [](const char* path) { return !DialogFile().Open(path); }},
            {"amb" + n + ".amb", bounds::kAmbienceTable,
             [](const char* path) { return !AmbientTable().Load(path); }},
            {"mus" + n + ".mus", bounds::kMusicList,
             [](const char* path) { return !MusicList().Open(path); }},
            {"var" + n + ".var", bounds::kVariables,
             [](const char* path) {
                 IntVarTable table;
                 return table.Load(path) && table.GetCount() == 0;
             }},
            {"def" + n + ".def", bounds::kDefinitions,
             [](const char* path) { return !DefTable().Load(path); }},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            Sparse(row.name, size);
            told_.clear();
            EXPECT_TRUE(row.load(row.name.c_str()));
            EXPECT_TRUE(row.load(row.name.c_str())); // named once
            EXPECT_EQ(told_, Told(row.name, size, row.bound));
            fs::remove(folder_.Path() / row.name);
        }
    }
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

// A file opened without a kind, read by lines up to the last position an int32 counts: the reads stop
// there, and a line of any length comes in pieces no longer than a text file's bound.
TEST_F(TooLargeTextTest, TheLineReaderStaysInsideItsPositionsAndItsBound) {
    peak_memory::ResetPeak();
    Sparse("big.txt", (std::uint64_t{1} << 32) + 1);
    DataFile file;
    ASSERT_TRUE(file.Open("big.txt", DataFile::OpenRead));
    constexpr std::int32_t kLast = 0x7fffffff;
    ASSERT_EQ(file.Seek(kLast - 600, 0), kLast - 600);
    char line[257];
    std::int32_t lines = 0;
    while (file.ReadLine(line, 256) != nullptr && lines < 10)
        ++lines;
    EXPECT_EQ(lines, 3); // 256, 256 and the 86 bytes before the last position
    EXPECT_EQ(file.Tell(), kLast - 2);

    ASSERT_TRUE(file.Seek(0, 0) == 0);
    MbString text;
    ASSERT_TRUE(file.ReadLine(text, -1));
    EXPECT_EQ(static_cast<std::uint64_t>(text.GetByteLength()), 0u); // zeros: the text ends at the first
    EXPECT_EQ(static_cast<std::uint64_t>(file.Tell()), bounds::kText);
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace
