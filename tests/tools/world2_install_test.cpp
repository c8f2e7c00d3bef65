// An install is put in place whole, keeps the player's saves, waits for no build (it stops, naming one
// that writes the world), and each later build of the world says the install is older than it.
#include "game2/core/game.h"
#include "platform/instance_guard.h"
#include "platform/paths.h"
#include "tests/platform/temp_folder.h"
#include "tests/tools/playing_game.h"
#include "tools/staged_world/staged_world.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(World2Install, IsPutInPlaceWholeAndWarnedOfOnceOlderThanTheBuild) {
    testing_files::TempFolder folder;
    const fs::path root = folder.Path();
    testing_files::ScopedEnvironment config("XDG_CONFIG_HOME", (root / "config").string());
    platform::ClearResolvedPaths();
    const fs::path world = root / "world", game = root / "game";
    testing_files::WriteFile(world / "install" / "Data" / "Game" / "Nelom.scp", "new");
    testing_files::WriteFile(world / "install" / "Data" / "Spr" / "Wait.jpg", "new");
    fs::create_directories(world / "disc" / "Data");
    testing_files::WriteFile(game / "Data" / "Game" / "Gone.scp", "of the previous build");
    testing_files::WriteFile(game / "Data" / "Savegame" / "one.sav", "the player's");
    EXPECT_EQ(Velkgen::World2::OlderInstalls(world.string()), std::vector<std::string>{});

    // While a build writes the world, the install stops and changes nothing.
    {
        const Velkgen::Tools::WorldLock building(world);
        try {
            Velkgen::World2::InstallWorld(world.string(), game.string(), "/bin/true");
            ADD_FAILURE() << "installed while the world was being written";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(world.string() + " is being written by process"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(fs::exists(game / "Data" / "Game" / "Gone.scp"));
    }

    Velkgen::World2::InstallWorld(world.string(), game.string(), "/bin/true");
    Velkgen::World2::InstallWorld(world.string(), game.string(), "/bin/true");
    EXPECT_EQ(testing_files::ReadFile(game / "Data" / "Game" / "Nelom.scp"), "new");
    EXPECT_EQ(testing_files::ReadFile(game / "Data" / "Spr" / "Wait.jpg"), "new");
    EXPECT_FALSE(fs::exists(game / "Data" / "Game" / "Gone.scp"));
    EXPECT_EQ(testing_files::ReadFile(game / "Data" / "Savegame" / "one.sav"), "the player's");
    EXPECT_FALSE(fs::exists(game / "Data.building"));
    // The install of this very build is not older than it.
    EXPECT_EQ(Velkgen::World2::OlderInstalls(world.string()), std::vector<std::string>{});
    testing_files::WriteFile(world / "install" / "Data" / "Game" / "Nelom.scp", "newer");
    EXPECT_EQ(
        Velkgen::World2::OlderInstalls(world.string()),
        std::vector<std::string>{"world2: warning: the world installed in " + game.string() +
                                 " is older than this build: world2 install it again to play this one"});
    // Nor is an install that holds a file this build no longer writes.
    testing_files::WriteFile(world / "install" / "Data" / "Game" / "Nelom.scp", "new");
    EXPECT_EQ(Velkgen::World2::OlderInstalls(world.string()), std::vector<std::string>{});
    testing_files::WriteFile(game / "Data" / "Game" / "Gone.scp", "of the previous build");
    EXPECT_EQ(Velkgen::World2::OlderInstalls(world.string()).size(), 1u);
    // A folder no longer holding an install is passed over.
    fs::remove_all(game);
    EXPECT_EQ(Velkgen::World2::OlderInstalls(world.string()), std::vector<std::string>{});
    // The next install forgets it (a run's temporary installs do not pile up in the list), and no reader
    // leaves the lock behind.
    const fs::path other = root / "other";
    Velkgen::World2::InstallWorld(world.string(), other.string(), "/bin/true");
    EXPECT_EQ(testing_files::ReadFile(root / "world.installs"), other.string() + "\n");
    EXPECT_FALSE(fs::exists(root / "world.lock"));
    // A damaged list (another file in its place: a name too long for the system, bytes of no name) is
    // passed over, not the install's or the build's end.
    testing_files::WriteFile(root / "world.installs", std::string(5000, 'x') + "\n\x7f" + "ELF\0\1\n");
    EXPECT_EQ(Velkgen::World2::OlderInstalls(world.string()), std::vector<std::string>{});
    Velkgen::World2::InstallWorld(world.string(), other.string(), "/bin/true");
    EXPECT_EQ(testing_files::ReadFile(root / "world.installs"), other.string() + "\n");
    platform::ClearResolvedPaths();
}

// A build or an install into what the game plays from is refused naming it: the game reads its files while
// it plays. Elsewhere both go on.
TEST(World2Install, NotIntoWhatTheGamePlaysFrom) {
    testing_files::TempFolder folder;
    const fs::path root = fs::canonical(folder.Path());
    testing_files::ScopedEnvironment config("XDG_CONFIG_HOME", (root / "config").string());
    const fs::path world = root / "world", game = root / "game", other = root / "other";
    testing_files::WriteFile(world / "install" / "Data" / "Game" / "Nelom.scp", "new");
    fs::create_directories(world / "disc" / "Data");
    fs::create_directories(game);
    // Copies of the game elsewhere (other tests') may play meanwhile: the one found is the one here.
    const auto foundHere = [&] {
        std::optional<Velkgen::Tools::RunningGame> here;
        for (const Velkgen::Tools::RunningGame& found :
             Velkgen::Tools::FindRunningGames(Velkgen::World2::PlayingGame()))
            if (found.folder == game)
                here = found;
        return here;
    };
    EXPECT_FALSE(foundHere());
    const testing_files::PlayingGame playing(kSingleInstanceName, game, "../world/disc");
    const std::optional<Velkgen::Tools::RunningGame> found = foundHere();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, playing.Pid());
    EXPECT_EQ(found->discs, std::vector<fs::path>{world / "disc"});
    const std::string running = "the game nelom (process " + std::to_string(playing.Pid()) + ")";
    try {
        Velkgen::World2::InstallWorld(world.string(), game.string(), "/bin/true");
        ADD_FAILURE() << "installed into the folder the game plays from";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), running + " is playing from " + game.string() +
                                             ": quit it before installing, as it reads the installed files "
                                             "while it plays");
    }
    EXPECT_FALSE(fs::exists(game / "Data"));
    try {
        Velkgen::World2::BuildWorld(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT), world.string());
        ADD_FAILURE() << "built the world whose disc the game reads";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  running + " reads its disc from " + (world / "disc").string() + ", inside " +
                      world.string() + ": quit it before building, as it reads the disc while it plays");
    }
    EXPECT_TRUE(fs::exists(world / "install" / "Data" / "Game" / "Nelom.scp"));
    Velkgen::World2::InstallWorld(world.string(), other.string(), "/bin/true");
    EXPECT_EQ(testing_files::ReadFile(other / "Data" / "Game" / "Nelom.scp"), "new");
    platform::ClearResolvedPaths();
}

} // namespace
