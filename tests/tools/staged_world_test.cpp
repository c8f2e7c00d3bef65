// A sample world written beside the one it replaces: put in place once whole, or not at all.
#include "tests/platform/temp_folder.h"
#include "tools/staged_world/staged_world.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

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

// Two builds of one world at once: the second stops naming the first, which goes on and puts its whole world
// in place; the lock goes with the first build.
TEST(StagedWorld, ASecondBuildOfTheSameWorldStopsNamingTheFirst) {
    testing_files::TempFolder folder;
    const fs::path out = folder.Path() / "world";
    std::string second;
    Velkgen::Tools::BuildBeside(out, {"install"}, [&](const fs::path& staged) {
        testing_files::WriteFile(staged / "install" / "a.txt", "first");
        try {
            Velkgen::Tools::BuildBeside(out / "", {"install"}, [](const fs::path& other) {
                testing_files::WriteFile(other / "install" / "a.txt", "second");
            });
        } catch (const std::runtime_error& e) {
            second = e.what();
        }
        EXPECT_EQ(testing_files::ReadFile(staged / "install" / "a.txt"), "first");
    });
    EXPECT_EQ(second, out.string() + " is being written by process " + std::to_string(getpid()) +
                          " (it holds " + out.string() + ".lock): try again once it ends");
    EXPECT_EQ(testing_files::ReadFile(out / "install" / "a.txt"), "first");
    Velkgen::Tools::BuildBeside(out, {"install"}, [](const fs::path& staged) {
        testing_files::WriteFile(staged / "install" / "a.txt", "third");
    });
    EXPECT_EQ(testing_files::ReadFile(out / "install" / "a.txt"), "third");
}

// Readers (an install from the world) share the lock; the last of them to end takes the file away, as a
// writer does, and a writer meanwhile is refused.
TEST(StagedWorld, TheLastReaderToEndRemovesTheLock) {
    testing_files::TempFolder folder;
    const fs::path out = folder.Path() / "world";
    const fs::path lockFile = out.string() + ".lock";
    {
        const Velkgen::Tools::WorldLock first(out, true);
        {
            const Velkgen::Tools::WorldLock second(out, true);
            EXPECT_THROW(Velkgen::Tools::WorldLock(out, false), std::runtime_error);
        }
        EXPECT_TRUE(fs::exists(lockFile)) << "a reader took the lock away from another";
    }
    EXPECT_FALSE(fs::exists(lockFile));
    { const Velkgen::Tools::WorldLock writer(out, false); }
    EXPECT_FALSE(fs::exists(lockFile));
}

} // namespace
