// The program nelom itself run as a child in a sample world's installed folder (where it finds its data
// from where it lies), headless: with an input and words of one's own, or started in the village's first
// view and closed a second later.
#pragma once

#include "tests/game2/core/game_world_fixture.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace game_testing {

// The program itself in the installed folder, which finds its data from where it lies, headless with the
// input given and the words of its command line. Its frames wait for a sixtieth of a second of the
// virtual clock, as on a screen: without it a headless frame passes only the moment the game waits
// between frames, and a second of play draws hundreds of pictures nobody looks at.
inline testing_files::ChildResult RunNelom(const WorldFolder& world, const std::string& input,
                                           const std::vector<std::string>& words) {
    testing_files::WriteFile(world.Game() / "input.txt", input);
    std::filesystem::remove(world.Game() / "nelom");
    std::filesystem::create_symlink(NELOM_PATH, world.Game() / "nelom");
    return testing_files::RunChild((world.Game() / "nelom").string(), world.Game().string(),
                                   {{"VELKGEN_BACKEND", "headless"},
                                    {"VELKGEN_VSYNC", "on"},
                                    {"VELKGEN_INPUT_FILE", (world.Game() / "input.txt").string()},
                                    {"XDG_CONFIG_HOME", world.Config().string()}},
                                   words);
}

inline testing_files::ChildResult RunNelomInTheVillage(const WorldFolder& world) {
    return RunNelom(world, "1.0 close\n", {"-nofmv", "-wa2:Village.wa2", "-w:1"});
}

} // namespace game_testing
