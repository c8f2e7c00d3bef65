// Damaged data, end to end: the program nelom run as a child, headless, on a copy of the sample world in
// which one file is damaged (zero-filled, random bytes or missing), started in the village's first view
// so that its panorama is read, and closed a second later. Each case either ends with the load log
// naming the file, or goes on to the close; none crashes or hangs.
#include "tests/e2e/nelom_child.h"
#include "tests/platform/damaged_bytes.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Damage { ZeroFilled, RandomBytes, Missing };

using testing_files::RandomBytes;

void DamageFile(const fs::path& file, Damage damage) {
    const std::size_t size = fs::exists(file) ? static_cast<std::size_t>(fs::file_size(file)) : 300;
    fs::remove(file);
    if (damage == Damage::Missing)
        return;
    fs::create_directories(file.parent_path());
    testing_files::WriteFile(file,
                             damage == Damage::ZeroFilled ? std::string(size, '\0') : RandomBytes(size));
}

TEST(NelomDamagedData, EachDamagedFileIsNamedOrTheGameGoesOn) {
    enum Where { Disc, Game, Config };
    // Where the program starts: the village's first view, without movies; the main menu, without movies
    // (its music plays); or the start with its movies, then the menu.
    enum Start { Village, Menu, Movies };
    const struct {
        const char* name;
        Where where;
        const char* file;
        Damage damage;
        int exitCode;
        const char* named; // in the load log when inLog, else in the program's output ("" none)
        bool inLog;
        Start start = Village;
    } cases[] = {
        {"a zero-filled panorama face", Disc, "Data/Warp/VIft0001.jpg", Damage::ZeroFilled, 0,
         "VIft0001.jpg face 0 cannot be read", false},
        {"the disc marker missing", Disc, "Data/Nelom.CD", Damage::Missing, 1,
         "Error loading file: Data\\Nelom.CD", true},
        {"the disc marker of random bytes", Disc, "Data/Nelom.CD", Damage::RandomBytes, 0, "", false},
        {"a zero-filled music", Disc, "Data/Music/theme.apc", Damage::ZeroFilled, 0, "", false},
        {"cdrom.ini of random bytes", Game, "cdrom.ini", Damage::RandomBytes, 0, "", false},
        {"the registry of random bytes", Config, "velkgen/registry.txt", Damage::RandomBytes, 0, "", false},
        // A line that cannot be read stops the program, as a bad setting does, naming the file and line.
        {"settings.conf of random bytes", Config, "velkgen/nelom/settings.conf", Damage::RandomBytes, 2,
         "nelom/settings.conf:1: ", false},
        // A scene, a sprite bank, a picture, a sound or a movie that cannot be read is named, passed over,
        // and the game goes on.
        {"the village's scene file zero-filled", Game, "Data/Game/Village.wa2", Damage::ZeroFilled, 0,
         "Warning: scene file Data\\Game\\Village.wa2 cannot be read", false},
        {"the cursors' bank of random bytes", Game, "Data/Spr/CURSOR.SPR", Damage::RandomBytes, 0,
         "Warning: sprite bank Data\\Spr\\CURSOR.SPR cannot be read", false, Menu},
        {"the menu's picture zero-filled", Game, "Data/Spr/SAbg.jpg", Damage::ZeroFilled, 0,
         "Warning: picture Data\\Spr\\SAbg.jpg cannot be read", false, Menu},
        {"the menu's music zero-filled", Disc, "Data/Music/credits.apc", Damage::ZeroFilled, 0,
         "Warning: sound d:\\Data\\Music\\credits.apc cannot be read", false, Menu},
        {"the first start movie zero-filled", Disc, "Data/FMV/Velk.hnm", Damage::ZeroFilled, 0,
         "Warning: movie Data\\FMV\\Velk.hnm cannot be played (error -4)", false, Movies},
        {"the prologue of random bytes", Disc, "Data/FMV/Prologue.hnm", Damage::RandomBytes, 0,
         "Warning: movie Data\\FMV\\Prologue.hnm cannot be played (error -4)", false, Movies},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game_testing::WorldFolder world;
        const fs::path folder = c.where == Disc   ? world.Disc()
                                : c.where == Game ? world.Game()
                                                  : world.Config();
        DamageFile(folder / c.file, c.damage);
        const std::vector<std::string> words =
            c.start == Village ? std::vector<std::string>{"-nofmv", "-wa2:Village.wa2", "-w:1"}
            : c.start == Menu  ? std::vector<std::string>{"-nofmv"}
                               : std::vector<std::string>{};
        const testing_files::ChildResult result =
            game_testing::RunNelom(world, c.start == Movies ? "6.0 close\n" : "1.0 close\n", words);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
        EXPECT_EQ(result.standardError.find("runtime error"), std::string::npos) << result.standardError;
        const std::string named = c.named;
        if (c.inLog) {
            EXPECT_EQ(game_testing::ReadFile(world.Game() / "Nelom.log"), named + "\r\n");
        } else if (!named.empty()) {
            EXPECT_NE(result.standardError.find(named), std::string::npos) << result.standardError;
        }
    }
}

// A save file of three chunks: the version, a view block naming the scene file and the view, the end.
std::string SaveNaming(const char* scene, std::int32_t view) {
    const auto chunk = [](const char* tag, const std::string& data) {
        std::string bytes(tag, 4);
        const auto length = static_cast<std::uint32_t>(data.size());
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((length >> (8 * i)) & 0xFF);
        return bytes + data;
    };
    std::string block(45021, '\0');
    const double zoom = 1.0;
    std::memcpy(block.data() + 320, &zoom, sizeof zoom);
    std::memcpy(block.data() + 585, scene, std::strlen(scene));
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(841 + i)] = static_cast<char>((view >> (8 * i)) & 0xFF);
    return chunk("KUVO", std::string("\x01\x00\x01\x00", 4)) + chunk("XI  ", block) + chunk("END ", "");
}

// The main menu's continue over an automatic save that is damaged, or that names a scene or view the
// install does not hold: a box names the file and what is wrong, and the game goes on to its close.
TEST(NelomDamagedData, AContinuedSaveThatCannotBeRestoredIsToldAndTheGameGoesOn) {
    const struct {
        const char* name;
        std::string save; // the automatic save's bytes
        const char* told; // in the program's output after the file's name
    } cases[] = {
        {"zero-filled", std::string(300, '\0'), "Bad file format"},
        {"random bytes", RandomBytes(300), "Unexpected EOF"},
        {"cut", SaveNaming("Data\\Game\\Village.wa2", 1).substr(0, 600), "Unexpected EOF"},
        {"naming a missing scene", SaveNaming("Data\\Game\\Nowhere.wa2", 1),
         "scene file not found: Data\\Game\\Nowhere.wa2"},
        {"naming a missing view", SaveNaming("Data\\Game\\Village.wa2", 777),
         "view 777 not found in Data\\Game\\Village.wa2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game_testing::WorldFolder world;
        testing_files::WriteFile(world.Game() / "Data/Savegame/Auto/_AUTO_", c.save);
        // The main menu opens at start; its first choice continues the automatic save.
        const testing_files::ChildResult result = game_testing::RunNelom(
            world, "1.0 pointer 240 252\n1.2 button-down 0\n1.3 button-up 0\n3.0 close\n", {"-nofmv"});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(result.standardError.find("runtime error"), std::string::npos) << result.standardError;
        // The box is written with its backslashes doubled.
        std::string out;
        for (std::size_t i = 0; i < result.standardError.size(); ++i) {
            out += result.standardError[i];
            if (result.standardError.compare(i, 2, "\\\\") == 0)
                ++i;
        }
        const std::size_t named = out.find("Data\\Savegame\\Auto\\_AUTO_");
        ASSERT_NE(named, std::string::npos) << out;
        EXPECT_NE(out.find(c.told, named), std::string::npos) << out;
    }
}

} // namespace
