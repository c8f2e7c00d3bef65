// Saves are written beside the old one and take its name only when whole: a failure at any step, or
// the program killed at any moment, leaves the previous save loading whole.
#include "tests/game2/saves/save_fixture.h"

#include "platform/debug_sink.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <random>

namespace save_testing {
namespace {

std::vector<SaveChunk> Chunks(std::uint8_t fill, std::size_t blockSize) {
    std::vector<SaveChunk> chunks{{"KUVO", {1, 0, 1, 0}}};
    for (int i = 0; i < 12; ++i)
        chunks.push_back({"DEM ", std::vector<std::uint8_t>(blockSize, fill)});
    chunks.push_back({"END ", {}});
    return chunks;
}

TEST_F(SaveTest, AFailureAtAnyStepKeepsThePreviousSave) {
    ASSERT_TRUE(SaveGame_WriteChunks("game.sav", Chunks(1, 40000)));
    const std::vector<std::uint8_t> previous = ReadBytes("game.sav");
    struct Step {
        platform::FileCall call;
        const char* name;
        const char* reported;
    };
    const std::vector<Step> steps = {{platform::FileCall::Open, "open", "open"},
                                     {platform::FileCall::Write, "write", "write"},
                                     {platform::FileCall::Sync, "sync", "sync"},
                                     {platform::FileCall::Close, "close", "close"},
                                     {platform::FileCall::Rename, "rename", "rename"}};
    for (const Step& step : steps) {
        // Every call of the kind in turn: the first, the second, ... until the save gets through.
        for (int after = 0;; ++after) {
            SCOPED_TRACE(std::string(step.name) + " " + std::to_string(after));
            std::string debug;
            const auto sink = platform::SetDebugSink([&](std::string_view text) { debug += text; });
            platform::ClearFileFailures();
            platform::InjectFileFailure(step.call, ENOSPC, 1, after, "game.sav");
            const bool saved = SaveGame_WriteChunks("game.sav", Chunks(2, 40000));
            platform::ClearFileFailures();
            platform::SetDebugSink(sink);
            EXPECT_FALSE(std::filesystem::exists("game.sav.tmp"));
            if (saved) {
                EXPECT_GT(after, 0);
                // Put the previous save back for the next step.
                ASSERT_TRUE(SaveGame_WriteChunks("game.sav", Chunks(1, 40000)));
                break;
            }
            // A write that the buffer holds back fails at the flush.
            const std::string reported = std::string(step.reported);
            EXPECT_TRUE(debug == "SaveGame_Write: " + reported + " failed: game.sav\n" ||
                        (reported == "write" && debug == "SaveGame_Write: flush failed: game.sav\n"))
                << debug;
            EXPECT_EQ(ReadBytes("game.sav"), previous);
            ASSERT_LT(after, 100);
        }
    }
}

TEST_F(SaveTest, AFailedSaveLoadsThePreviousWhole) {
    ASSERT_TRUE(SaveGame_Write("game.sav", game_));
    game_.autoSaveCounter = 3;
    platform::InjectFileFailure(platform::FileCall::Sync, EIO, 1, 0, "game.sav");
    EXPECT_FALSE(SaveGame_Write("game.sav", game_));
    platform::ClearFileFailures();
    Game loaded;
    loaded.autoSaveCounter = 8;
    EXPECT_TRUE(SaveGame_Read("game.sav", loaded));
    EXPECT_EQ(loaded.autoSaveCounter, 0);
    EXPECT_TRUE(Boxes().empty());
}

// A save from the saved-games page into a folder that cannot be written (refused at the open, as a
// read-only folder does) or onto a full disc: the player is told in a box, the earlier save of that name
// stays whole, and no temporary file is left.
TEST_F(SaveTest, ASaveThatCannotBeWrittenIsToldAndKeepsTheEarlierSave) {
    GetGameHooks().saves.writeSave = SaveGame_Write;
    std::filesystem::create_directories("Data/Savegame");
    ASSERT_TRUE(game_.SaveGame("Soir"));
    const std::vector<std::uint8_t> earlier = ReadBytes("Data/Savegame/Soir.SAV");
    ASSERT_FALSE(earlier.empty());
    EXPECT_TRUE(Boxes().empty());
    const struct {
        const char* name;
        platform::FileCall call;
        int error;
    } cases[] = {
        {"a folder that cannot be written", platform::FileCall::Open, EROFS},
        {"a folder the player may not write", platform::FileCall::Open, EACCES},
        {"a full disc", platform::FileCall::Write, ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::HeadlessMessageBox::Reset();
        platform::InjectFileFailure(c.call, c.error, 100, 0, "Soir.SAV");
        EXPECT_FALSE(game_.SaveGame("Soir"));
        platform::ClearFileFailures();
        EXPECT_EQ(Boxes(),
                  std::vector<std::string>{"Nelom|The game was not saved:\nData\\Savegame\\Soir.SAV"});
        EXPECT_EQ(ReadBytes("Data/Savegame/Soir.SAV"), earlier);
        EXPECT_FALSE(std::filesystem::exists("Data/Savegame/Soir.SAV.tmp"));
    }
}

// The automatic save into a folder that cannot be written is told as a named save is, once until an
// automatic save succeeds again (it is tried at every view), and the earlier one stays whole.
TEST_F(SaveTest, AnAutomaticSaveThatCannotBeWrittenIsToldOnce) {
    GetGameHooks().saves.writeSave = SaveGame_Write;
    std::filesystem::create_directories("Data/Savegame/Auto");
    game_.gameInProgress = true;
    game_.autoSaveCounter = 6;
    ASSERT_TRUE(game_.AutoSave());
    std::vector<std::uint8_t> earlier = ReadBytes("Data/Savegame/Auto/_AUTO_");
    ASSERT_FALSE(earlier.empty());
    const std::vector<std::string> told = {"Nelom|The game was not saved:\nData\\Savegame\\Auto\\_AUTO_"};
    const struct {
        bool fails;
        bool toldNow;
    } steps[] = {{true, true}, {true, false}, {false, false}, {true, true}};
    for (const auto& step : steps) {
        platform::HeadlessMessageBox::Reset();
        if (step.fails)
            platform::InjectFileFailure(platform::FileCall::Open, EROFS, 100, 0, "_AUTO_");
        EXPECT_EQ(game_.AutoSave(), !step.fails);
        platform::ClearFileFailures();
        EXPECT_EQ(Boxes(), step.toldNow ? told : std::vector<std::string>{});
        // The save holds its own counter: a save that succeeds changes it.
        if (step.fails) {
            EXPECT_EQ(ReadBytes("Data/Savegame/Auto/_AUTO_"), earlier);
        } else {
            earlier = ReadBytes("Data/Savegame/Auto/_AUTO_");
        }
    }
}

// A child saves in a loop, two contents in turn, and is killed at random moments: the save is always
// one of them, whole.
TEST_F(SaveTest, KilledWhileSavingLeavesTheOldOrTheNew) {
    ASSERT_TRUE(SaveGame_WriteChunks("game.sav", Chunks(1, 30000)));
    const std::vector<std::uint8_t> one = ReadBytes("game.sav");
    ASSERT_TRUE(SaveGame_WriteChunks("other.sav", Chunks(2, 30000)));
    const std::vector<std::uint8_t> two = ReadBytes("other.sav");
    std::mt19937 random(58);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (std::uint8_t fill = 2;; fill = fill == 1 ? 2 : 1)
                SaveGame_WriteChunks("game.sav", Chunks(fill, 30000));
        }
        usleep(2000 + random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::vector<std::uint8_t> now = ReadBytes("game.sav");
        EXPECT_TRUE(now == one || now == two) << round << " " << now.size();
    }
}

} // namespace
} // namespace save_testing
