// A script error during start-up, in the program nelom itself: run as a child, headless, on a copy of the
// sample world whose main script has a broken line in the start view's entry, the error asks in its
// Yes/No box (the headless back end writes each box it is asked for on stderr and answers Yes), and the
// game goes on to its close.
#include "tests/e2e/nelom_child.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(NelomScriptError, AnErrorInTheStartViewsEntryAsksInItsBox) {
    game_testing::WorldFolder world;
    const fs::path script = world.Game() / "Data" / "Game" / "Nelom.scp";
    std::string text = testing_files::ReadFile(script);
    const std::string entry = "[VI0001] the village, facing the map\r\n:init\r\nbegin\r\n";
    const std::size_t at = text.find(entry);
    ASSERT_NE(at, std::string::npos) << "the village's first view has no entry to break";
    const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 4;
    text.insert(at + entry.size(), "  set = 1\r\n"); // no variable: a command error
    fs::remove(script);
    testing_files::WriteFile(script, text);

    const testing_files::ChildResult result = game_testing::RunNelomInTheVillage(world);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    // The line file no longer fits the script, changed after the build: that is told, and the log names the
    // joined line alone.
    const std::string told = "Warning: line file Data\\Game\\Nelom.scp.lines cannot be used: line ";
    const std::string lineFile = result.standardError.substr(0, result.standardError.find('\n') + 1);
    EXPECT_EQ(lineFile.substr(0, told.size()), told) << result.standardError;
    EXPECT_NE(lineFile.find(" as they were joined; script errors name Data\\Game\\Nelom.scp's own lines\n"),
              std::string::npos)
        << lineFile;
    EXPECT_EQ(result.standardError.substr(lineFile.size()),
              "Warning: script error: Data\\Game\\Nelom.scp(" + std::to_string(line) +
                  "): Command error\nMessageBox caption=\"Script RunTime Error\" "
                  "text=\"Data\\\\Game\\\\Nelom.scp(" +
                  std::to_string(line) +
                  "): Command error\\n\\nContinue anyway?\" buttons=Yes/No icon=exclamation\n");
}

} // namespace
