// A script and a scene file at 1.5 GB, 2 GB, 4 GB and 4 GB + 1, sparse: each named once with its size and
// its kind's bound before anything is read, not loaded, and nothing sized by it.
#include "game2/script/main_script.h"
#include "game2/script/scene_file.h"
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

TEST(TooLarge, AScriptOrASceneFileIsNamedOnceAndNotLoaded) {
    testing_files::TempFolder folder;
    const testing_files::WorkingFolder inside(folder.Path());
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    const struct {
        const char* extension;
        const platform::FileBound& bound;
        std::function<bool(const std::string&)> load;
    } kinds[] = {
        {".scp", platform::bounds::kScript,
         [](const std::string& name) { return MainScript().LoadText(name.c_str()); }},
        {".wa2", platform::bounds::kSceneFile,
         [](const std::string& name) { return SceneFile().Open(name.c_str()); }},
    };
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        for (const auto& kind : kinds) {
            const std::string name = "big" + std::to_string(size) + kind.extension;
            SCOPED_TRACE(name);
            testing_files::WriteFile(folder / name, "");
            fs::resize_file(folder / name, size);
            told.clear();
            EXPECT_FALSE(kind.load(name));
            EXPECT_FALSE(kind.load(name));
            EXPECT_EQ(told, "warning: " + platform::TooLargeWarning(name, size, kind.bound) + "\n");
            fs::remove(folder / name);
        }
    }
    platform::SetDebugSink(previous);
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace

namespace {

// A script's line file past what one can hold (2 GB and more among them) is told once by its size alone,
// with what the game does: the script is read, and its errors name its own lines.
TEST(TooLarge, ALineFileIsToldOnceByItsSizeAlone) {
    testing_files::TempFolder folder;
    const testing_files::WorkingFolder inside(folder.Path());
    constexpr platform::FileBound kLineFile{std::uint64_t{1} << 20, "a line file"};
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        SCOPED_TRACE(size);
        const std::string script = "Lined" + std::to_string(size) + ".scp";
        testing_files::WriteFile(folder / script, "Label:\r\nEnd\r\n");
        testing_files::WriteFile(folder / (script + ".lines"), "");
        fs::resize_file(folder / (script + ".lines"), size);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        // Loaded again, as each new game loads it: told once.
        EXPECT_TRUE(MainScript().LoadText(script.c_str()));
        EXPECT_TRUE(MainScript().LoadText(script.c_str()));
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, "warning: " + platform::TooLargeWarning(script + ".lines", size, kLineFile) + "\n");
        EXPECT_NE(told.find("the game goes on without it"), std::string::npos);
    }
}

} // namespace
