// The program nelom itself run as a child in a sample world's installed folder (where it finds its data
// from where it lies), headless, started in the village's first view and closed a second later.
#pragma once

#include "tests/game2/core/game_world_fixture.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"

#include <filesystem>

namespace game_testing {

inline testing_files::ChildResult RunNelomInTheVillage(const WorldFolder& world) {
    testing_files::WriteFile(world.Game() / "close.txt", "1.0 close\n");
    std::filesystem::remove(world.Game() / "nelom");
    std::filesystem::create_symlink(NELOM_PATH, world.Game() / "nelom");
    return testing_files::RunChild((world.Game() / "nelom").string(), world.Game().string(),
                                   {{"VELKGEN_BACKEND", "headless"},
                                    {"VELKGEN_INPUT_FILE", (world.Game() / "close.txt").string()},
                                    {"XDG_CONFIG_HOME", world.Config().string()}},
                                   {"-nofmv", "-wa2:Village.wa2", "-w:1"});
}

} // namespace game_testing
