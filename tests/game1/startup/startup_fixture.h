// A fixture that starts the program tolvaren2 as a child on the headless back end: a working folder with
// the name definitions, a chapter and a scene file, a data disc, a configuration folder, and input
// events written as text.
#pragma once

#include "engine/base/disc.h"
#include "engine/base/log.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_main.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/game1/scene/interp_names.h"
#include "tests/game1/startup/startup_world.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tools/scene/wam_description.h"
#include "tools/spr/spr_writer.h"
#include "tools/tga/tga_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace startup_testing {

using interp_testing::Crlf;

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.Path();
        work_ = root_ / "game";
        disc_ = root_ / "cdrom";
        config_ = root_ / "config";
        std::filesystem::create_directories(work_);
        std::filesystem::create_directories(config_);
        WriteStartupWorld(work_, disc_, "vue1");
        // The first player picked on the player page, and the close button a virtual second after the
        // start.
        Input(std::string(kPickFirstPlayer) + "1 close\n");
    }

    void Input(const std::string& text) { testing_files::WriteFile(root_ / "input.txt", text); }

    std::map<std::string, std::string> Environment() const {
        return {{"VELKGEN_BACKEND", "headless"},
                {"VELKGEN_VSYNC", "on"},
                {"VELKGEN_DISC_DRIVES", disc_.string()},
                {"VELKGEN_INPUT_FILE", (root_ / "input.txt").string()},
                {"XDG_CONFIG_HOME", config_.string()}};
    }

    testing_files::ChildResult Run(const std::map<std::string, std::string>& changes = {},
                                   const std::vector<std::string>& words = {}) {
        std::map<std::string, std::string> environment = Environment();
        for (const auto& [name, value] : changes)
            environment[name] = value;
        return testing_files::RunChild(TOLVAREN2_PROGRAM, work_.string(), environment, words);
    }

    std::vector<std::string> Log() const {
        return base_testing::Lines(testing_files::ReadFile(work_ / kTolLogFile));
    }
    bool LogHas(const std::string& line) const {
        for (const std::string& l : Log())
            if (l == line)
                return true;
        return false;
    }
    std::string Config() const { return testing_files::ReadFile(work_ / kTolConfigFile); }

    testing_files::TempFolder folder_;
    std::filesystem::path root_;
    std::filesystem::path work_;
    std::filesystem::path disc_;
    std::filesystem::path config_;
};

} // namespace startup_testing
