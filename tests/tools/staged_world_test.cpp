// A sample world written beside the one it replaces: put in place once whole, or not at all.
#include "tests/platform/temp_folder.h"
#include "tools/staged_world/staged_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

struct StagedCase {
    const char* name;
    bool fails;
    const char* install; // install/a.txt after the build
    bool discLeft;       // whether disc/old.txt is still there
};

class StagedWorld : public testing::TestWithParam<StagedCase> {};

TEST_P(StagedWorld, ReplacesThePartsOnlyWhenTheBuildSucceeds) {
    const StagedCase& c = GetParam();
    testing_files::TempFolder folder;
    const fs::path out = folder.Path() / "world";
    testing_files::WriteFile(out / "install" / "a.txt", "old");
    testing_files::WriteFile(out / "disc" / "old.txt", "old");
    testing_files::WriteFile(out / "notes.txt", "kept");
    const auto build = [&](const fs::path& staged) {
        EXPECT_EQ(staged, folder.Path() / "world.building");
        testing_files::WriteFile(staged / "install" / "a.txt", "new");
        fs::create_directories(staged / "disc");
        if (c.fails)
            throw std::runtime_error("a fault");
    };
    if (c.fails)
        EXPECT_THROW(Velkgen::Tools::BuildBeside(out, {"install", "disc"}, build), std::runtime_error);
    else
        Velkgen::Tools::BuildBeside(out / "", {"install", "disc"}, build);
    EXPECT_EQ(testing_files::ReadFile(out / "install" / "a.txt"), c.install);
    EXPECT_EQ(fs::exists(out / "disc" / "old.txt"), c.discLeft);
    EXPECT_TRUE(fs::is_directory(out / "disc"));
    EXPECT_EQ(testing_files::ReadFile(out / "notes.txt"), "kept");
    EXPECT_FALSE(fs::exists(folder.Path() / "world.building"));
}

INSTANTIATE_TEST_SUITE_P(Tools, StagedWorld,
                         testing::Values(StagedCase{"built", false, "new", false},
                                         StagedCase{"failed", true, "old", true}),
                         [](const testing::TestParamInfo<StagedCase>& info) { return info.param.name; });

} // namespace
