// Files of the second game far past what their kind holds, with the program nelom itself run as a child,
// headless: each is named with its size and its kind's bound, the program ends with the code its warning
// gives (0 when it goes on without the file, 1 when it cannot), a player's file is left as it is, and the
// program holds far less memory than the file.
#include "platform/disc_drives.h"
#include "tests/e2e/nelom_child.h"
#include "tests/support/huge_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace bounds = platform::bounds;

TEST(NelomHugeFiles, EachIsNamedAndTheGameDoesWhatItSays) {
    const huge_files::Row rows[] = {
        {"the message texts", false, "Data/Game/Nelom.msg", "Data\\Game\\Nelom.msg", bounds::kMessageTable,
         1},
        {"the definitions", false, "Data/Game/Nelom.def", "Data\\Game\\Nelom.def", bounds::kDefinitions, 1},
        {"the script's variables", false, "Data/Game/Nelom.var", "Data\\Game\\Nelom.var", bounds::kVariables,
         0},
        {"the registry", true, "velkgen/registry.txt", "velkgen/registry.txt", bounds::kRegistry, 0},
        // The world's settings name the disc's folder: without them the disc is not found, and said so.
        {"the settings file", true, "velkgen/nelom/settings.conf", "velkgen/nelom/settings.conf",
         bounds::kSettings, platform::kDiscsNotFoundExitCode},
    };
    for (const std::uint64_t size : huge_files::kProgramSizes) {
        for (const huge_files::Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " of " + std::to_string(size) + " bytes");
            game_testing::WorldFolder world;
            const std::filesystem::path folder = row.players ? world.Config() : world.Game();
            huge_files::Sparse(folder / row.file, size);
            huge_files::ExpectToldAndDone(row, folder, size, game_testing::RunNelomInTheVillage(world));
        }
    }
}

} // namespace
