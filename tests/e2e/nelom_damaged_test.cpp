// Damaged data, end to end: the program nelom run as a child, headless, on a copy of the sample world in
// which one file is damaged (zero-filled, random bytes or missing), started in the village's first view
// so that its panorama is read, and closed a second later. Each case either ends with the load log
// naming the file, or goes on to the close; none crashes or hangs.
#include "tests/e2e/nelom_child.h"
#include "tests/platform/damaged_bytes.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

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
    const struct {
        const char* name;
        Where where;
        const char* file;
        Damage damage;
        int exitCode;
        const char* named; // in the load log when inLog, else in the program's output ("" none)
        bool inLog;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game_testing::WorldFolder world;
        const fs::path folder = c.where == Disc   ? world.Disc()
                                : c.where == Game ? world.Game()
                                                  : world.Config();
        DamageFile(folder / c.file, c.damage);
        const testing_files::ChildResult result = game_testing::RunNelomInTheVillage(world);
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

} // namespace
