// The sample world installed into a fresh folder that becomes the current folder, with the user's
// configuration folder beside it, for the start-up tests.
#pragma once

#include "platform/disc_drives.h"
#include "platform/paths.h"
#include "tests/platform/temp_folder.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace game_testing {

namespace fs = std::filesystem;

// A folder removed with everything in it when the program ends.
struct TemporaryFolder {
    fs::path path;
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The world the test world2.build wrote (VELKGEN_WORLD2_TEST_DIR, shared and never changed); else one
// built once per test program.
inline const fs::path& BuiltWorld() {
    static const fs::path shared = [] {
        const char* folder = std::getenv("VELKGEN_WORLD2_TEST_DIR");
        return folder != nullptr && fs::is_directory(fs::path(folder) / "install") ? fs::path(folder)
                                                                                   : fs::path();
    }();
    if (!shared.empty())
        return shared;
    static const TemporaryFolder own{[] {
        const char* source = VELKGEN_SOURCE_ROOT;
        const fs::path out = fs::temp_directory_path() / ("nelom_world_" + std::to_string(getpid()));
        Velkgen::World2::BuildWorld(Velkgen::World2::DescriptionFolder(source != nullptr ? source : "."),
                                    out.string());
        return out;
    }()};
    return own.path;
}

class WorldFolder {
public:
    // built: a world as BuildWorld writes it, the tests' own by default.
    explicit WorldFolder(const fs::path& built = BuiltWorld()) {
        root_ = Base().path / std::to_string(counter_++);
        fs::remove_all(root_);
        fs::create_directories(root_ / "config");
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        platform::SetGameConfigName("nelom");
        previous_ = fs::current_path();
        // The test's own copy of the disc, which a test may change, beside the built world's install.
        fs::create_directories(root_ / "world");
        fs::create_directory_symlink(fs::absolute(built / "install"), root_ / "world" / "install");
        fs::copy(built / "disc", root_ / "world" / "disc", fs::copy_options::recursive);
        Velkgen::World2::InstallWorld((root_ / "world").string(), (root_ / "game").string(), "/bin/true");
        // The player's own drive setting, which the installer leaves alone, names the test's disc.
        fs::create_directories(root_ / "config" / "velkgen" / "nelom");
        std::ofstream(root_ / "config" / "velkgen" / "nelom" / platform::kGameSettingsFile)
            << platform::kDiscDrivesSetting << " = " << fs::absolute(Disc()).string() << "\n";
        fs::current_path(root_ / "game");
        platform::ClearResolvedPaths();
    }
    ~WorldFolder() {
        fs::current_path(previous_);
        platform::ClearResolvedPaths();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path Game() const { return root_ / "game"; }
    fs::path Disc() const { return root_ / "world" / "disc"; }
    // The world as InstallWorld takes it: the built install and this test's disc.
    fs::path World() const { return root_ / "world"; }
    fs::path Config() const { return root_ / "config"; }

private:
    static const TemporaryFolder& Base() {
        static const TemporaryFolder base{fs::temp_directory_path() /
                                          ("nelom_test_" + std::to_string(getpid()))};
        return base;
    }

    static inline int counter_ = 0;
    fs::path root_;
    fs::path previous_;
};

// A file's whole content, read by the same helper as the platform's file tests.
using testing_files::ReadFile;

} // namespace game_testing
