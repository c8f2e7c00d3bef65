// The walks of the sweep, the first game's here and the second game's in walks_nelom.cpp. Each case plays the
// walk of its game that reads the damaged file in the undamaged run (the sweep finds that out from the
// files' access times) in the least time, so a walk added here is a walk for every file it reaches; a file
// no walk reads is reported as such.
#include "tests/damage/sweep.h"
#include "tests/game1/walk/walk_save.h"
#include "tools/save/save_writer.h"

#include <cstdlib>

namespace damage_sweep {

namespace {

// The first player's save, in the hall: the player page goes on from it.
std::string SaveInTheHall() {
    save_tool::SaveValues values = save_tool::NewGameValues();
    values.scene = "tolvaren.wam";
    values.chapter = 1;
    values.vueId = 1;
    values.saveTime = {2026, 12, 1, 14, 4, 0, 0, 0};
    const std::vector<std::uint8_t> packed = save_tool::Pack(save_tool::BuildPayload(values));
    return std::string(packed.begin(), packed.end());
}

// The first player's save as the sample world's walks start from it (tests/game1/walk), its names looked
// up in the source tree's name definitions.
std::string SaveOf(const walk_testing::SaveStart& start) {
    const char* source = std::getenv("VELKGEN_SOURCE_DIR");
    const fs::path defnames =
        fs::path(source != nullptr && *source != '\0' ? source : VELKGEN_SOURCE_FOLDER) /
        "tools/world1/data/defnames.con";
    std::string unknown;
    const std::vector<std::uint8_t> bytes = walk_testing::SaveBytes(start, defnames, unknown);
    return std::string(bytes.begin(), bytes.end());
}

// In the annex, facing the passage to the gallery (its back wall).
std::string SaveInTheAnnex() {
    return SaveOf({"Annexe.wam", 4, {}, {}, -1.570796f});
}

// On the stage, whose timer passes run, with the key in the bag.
std::string SaveOnTheStage() {
    return SaveOf({"Tolvaren.wam", 25, {{"TESTTIME1", 1}}, {"CLE"}});
}

// The first game's settings file, naming the discs of the world copy (written over by the sweep).
std::string FirstSettings() {
    return "# the discs of the world copy\ndisc-drives = "
           "@ROOT@/disc1:@ROOT@/disc2:@ROOT@/disc3:@ROOT@/disc4\n";
}

// The registry as the first game leaves it: the autorun value it turns off while it runs.
std::string FirstRegistry() {
    return "HKEY_CURRENT_USER\tSoftware\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\t"
           "NoDriveTypeAutoRun\tbinary\t95000000\n";
}

} // namespace

std::vector<Walk> FirstGameWalks() {
    // The first game's settings file and registry, there before every walk of it.
    const std::vector<ExtraFile> firstUser = {{"config/velkgen/tolvaren2/settings.conf", FirstSettings},
                                              {"config/velkgen/registry.txt", FirstRegistry}};
    const auto withSave = [&](std::string (*save)()) {
        std::vector<ExtraFile> extras = firstUser;
        extras.push_back({"install/save/TOL00_00.SAV", save});
        return extras;
    };
    return {
        // The intros, the player page's first player (a new game), the hall; then the end.
        {Game::First,
         "new-game",
         {},
         "@tools/world1/data/walk-damaged.txt",
         20,
         {{"config/velkgen/tolvaren2/settings.conf", FirstSettings},
          {"config/velkgen/registry.txt", FirstRegistry}}},
        // The same from the first player's save in the hall.
        {Game::First,
         "from-a-save",
         {},
         "@tools/world1/data/walk-damaged.txt",
         20,
         {{"config/velkgen/tolvaren2/settings.conf", FirstSettings},
          {"config/velkgen/registry.txt", FirstRegistry},
          {"install/save/TOL00_00.SAV", SaveInTheHall}}},
        // The sample world's walks that start with a new game: they go on through the scenes, the
        // dialogue, the puzzles and the menus, and reach what the short walks above do not.
        {Game::First, "the-walk", {}, "@tools/world1/data/walk.txt", 20, firstUser},
        {Game::First, "dialogue", {}, "@tools/world1/data/walk-dialogue.txt", 20, firstUser},
        {Game::First, "puzzles", {}, "@tools/world1/data/walk-puzzles.txt", 20, firstUser},
        {Game::First, "menus", {}, "@tools/world1/data/walk-menu.txt", 20, firstUser},
        {Game::First, "sound", {}, "@tools/world1/data/walk-sound.txt", 20, firstUser},
        // The reading room: the chapter's video and sound, the close-ups' banks.
        {Game::First, "chapter", {}, "@tools/world1/data/walk-chapter.txt", 20, firstUser},
        // From the annex through the gallery and the garden into the greenhouse, whose faces are TGA files.
        {Game::First, "moves", {}, "@tools/world1/data/walk-moves.txt", 20, withSave(SaveInTheAnnex)},
        // Into the spider web, where the spider catches the player: its 3D actors and the catch's video.
        {Game::First, "spider", {}, "@tools/world1/data/walk-spider-caught.txt", 20, firstUser},
        // The canoe: its 3D models and depth images.
        {Game::First, "canoe", {}, "@tools/world1/data/walk-canoe.txt", 20, firstUser},
        // The stage's script commands, a sound of the second disc and the second chapter.
        {Game::First, "script", {}, "@tools/world1/data/walk-script.txt", 20, withSave(SaveOnTheStage)},
        // The souls' labyrinth and the octopus (Abimes.wam).
        {Game::First, "abyss", {}, "@tools/world1/data/walk-random-lost.txt", 20, firstUser},
        // The puzzles kept in script variables (Mysteres.wam, Voiles.wam).
        {Game::First, "mysteries", {}, "@tools/world1/data/walk-variables.txt", 20, firstUser},
    };
}

const std::vector<Walk>& Walks() {
    static const std::vector<Walk> walks = [] {
        std::vector<Walk> all = FirstGameWalks();
        for (Walk& walk : SecondGameWalks())
            all.push_back(std::move(walk));
        return all;
    }();
    return walks;
}

} // namespace damage_sweep
