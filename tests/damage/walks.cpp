// The walks of the sweep, the first game's here and the second game's in walks_nelom.cpp. Each case plays the
// first walk of its game that reads the damaged file in the undamaged run (the sweep finds that out from the
// files' access times), so a walk added here is a walk for every file it reaches; a file no walk reads is
// reported as such.
#include "tests/damage/sweep.h"
#include "tools/save/save_writer.h"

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
