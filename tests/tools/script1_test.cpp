// The script runner on the small scenario kept beside this test: its transcript of a list of steps is
// compared with the one kept there (VELKGEN_UPDATE_GOLDEN=1 rewrites it).
#include "platform/paths.h"
#include "tests/platform/temp_folder.h"
#include "tools/scene/wam_description.h"
#include "tools/script1/script_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path Beside() {
    return VELKGEN_SCRIPT1_FOLDER;
}

TEST(ScriptRunner, TranscriptOfTheScenario) {
    testing_files::TempFolder folder;
    // The steps run on a copy, so whatever they write under the working folder leaves the kept
    // scenario as it was.
    std::filesystem::copy(Beside() / "scenario", folder.Path(), std::filesystem::copy_options::recursive);
    const scene_tool::DescriptionResult scene =
        scene_tool::BuildFromDescription(testing_files::ReadFile(folder.Path() / "wam/ville.txt"));
    ASSERT_TRUE(scene.ok) << scene.error;
    // The scene exists only as text in the scenario; its built form must be in place before the
    // steps run.
    testing_files::WriteFile(folder.Path() / "wam/ville.wam", scene.bytes);

    std::vector<std::string> steps;
    std::istringstream lines(testing_files::ReadFile(Beside() / "steps.txt"));
    // Empty lines are dropped, so steps.txt may be spaced into groups; a line holding just a blank
    // would still count as a step.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            steps.push_back(line);

    std::string transcript;
    {
        testing_files::WorkingFolder work(folder.Path());
        // Cleared after the folder change and before the run, so that no path resolved earlier is
        // used for this scenario.
        platform::ClearResolvedPaths();
        transcript = script_tool::RunSteps(1, steps);
    }
    const std::filesystem::path expected = Beside() / "expected.txt";
    // Any value but exactly "1" leaves the file alone. After a rewrite the comparison below reads
    // back what was just written.
    if (const char* update = std::getenv("VELKGEN_UPDATE_GOLDEN");
        update != nullptr && std::string(update) == "1")
        testing_files::WriteFile(expected, transcript);
    EXPECT_EQ(transcript, testing_files::ReadFile(expected));
}

} // namespace
