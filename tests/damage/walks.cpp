// The walks of the sweep. Each case plays the first walk of its game that reads the damaged file in the
// undamaged run (the sweep finds that out from the files' access times), so a walk added here is a walk
// for every file it reaches; a file no walk reads is reported as such.
#include "tests/damage/sweep.h"
#include "tools/save/save_writer.h"

#include <cstring>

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

// An automatic save of the second game at the village's first view, made at the tenth occasion, so the
// main menu's first choice continues it.
std::string AutoSaveInTheVillage() {
    const auto chunk = [](const char* tag, const std::string& data) {
        std::string bytes(tag, 4);
        const auto length = static_cast<std::uint32_t>(data.size());
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((length >> (8 * i)) & 0xFF);
        return bytes + data;
    };
    const auto put32 = [](std::string& block, std::size_t at, std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            block[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string view(45021, '\0');
    const double zoom = 1.0;
    std::memcpy(view.data() + 320, &zoom, sizeof zoom);
    const std::string scene = "Data\\Game\\Village.wa2";
    std::memcpy(view.data() + 585, scene.data(), scene.size());
    put32(view, 841, 1);
    std::string game(169, '\0');
    put32(game, 134, -1); // no puzzle
    put32(game, 165, 10);
    return chunk("KUVO", std::string("\x01\x00\x01\x00", 4)) + chunk("YDRE", game) + chunk("XI  ", view) +
           chunk("END ", "");
}

// The second game closed once its view has been drawn a while.
const std::string kClose = "1.5 close\n";

} // namespace

const std::vector<Walk>& Walks() {
    // The first game's settings file and registry, there before every walk of it.
    const std::vector<ExtraFile> firstUser = {{"config/velkgen/tolvaren2/settings.conf", FirstSettings},
                                              {"config/velkgen/registry.txt", FirstRegistry}};
    static const std::vector<Walk> walks = {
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
        // The start movies, then the main menu.
        {Game::Second, "start", {}, "6.0 close\n", 20, {}},
        // The main menu's continue of the automatic save.
        {Game::Second,
         "continue",
         {"-nofmv"},
         "1.0 pointer 240 252\n1.2 button-down 0\n1.3 button-up 0\n3.0 close\n",
         20,
         {{"game/Data/Savegame/Auto/_AUTO_", AutoSaveInTheVillage}}},
        // The village's four views: the four kinds of panorama.
        {Game::Second, "village-1", {"-nofmv", "-wa2:Village.wa2", "-w:1"}, kClose, 20, {}},
        {Game::Second, "village-2", {"-nofmv", "-wa2:Village.wa2", "-w:2"}, kClose, 20, {}},
        {Game::Second, "village-3", {"-nofmv", "-wa2:Village.wa2", "-w:3"}, kClose, 20, {}},
        {Game::Second, "village-4", {"-nofmv", "-wa2:Village.wa2", "-w:4"}, kClose, 20, {}},
        // The court, where a click beside the guard starts a conversation.
        {Game::Second,
         "court",
         {"-nofmv", "-wa2:Court", "-w:20"},
         "1.0 pointer 420 300\n1.1 button-down 0\n1.2 button-up 0\n4.0 close\n",
         20,
         {}},
        // The yard: the guard, the packed ring and the flame.
        {Game::Second, "yard", {"-nofmv", "-wa2:Yard", "-w:21"}, "3.0 close\n", 20, {}},
        // The walk of make run-nelom: the start movies, a new game from the main menu, a look around the
        // village, the icon bar's way back to the menu and quit.
        {Game::Second, "the-walk", {}, "@tools/world2/walk.txt", 20, {}},
        // The workshop and the garden.
        {Game::Second, "workshop", {"-nofmv", "-wa2:Atelier", "-w:80"}, kClose, 20, {}},
        {Game::Second, "garden", {"-nofmv", "-wa2:Garden"}, kClose, 20, {}},
        // Each puzzle opened at start.
        {Game::Second, "puzzle-1", {"-nofmv", "/puzzle", "1"}, kClose, 20, {}},
        {Game::Second, "puzzle-2", {"-nofmv", "/puzzle", "2"}, kClose, 20, {}},
        {Game::Second, "puzzle-3", {"-nofmv", "/puzzle", "3"}, kClose, 20, {}},
        {Game::Second, "puzzle-4", {"-nofmv", "/puzzle", "4"}, kClose, 20, {}},
        {Game::Second, "puzzle-5", {"-nofmv", "/puzzle", "5"}, kClose, 20, {}},
        {Game::Second, "puzzle-6", {"-nofmv", "/puzzle", "6"}, kClose, 20, {}},
        {Game::Second, "puzzle-7", {"-nofmv", "/puzzle", "7"}, kClose, 20, {}},
        {Game::Second, "puzzle-8", {"-nofmv", "/puzzle", "8"}, kClose, 20, {}},
        // The temple and the archive.
        {Game::Second, "temple", {"-nofmv", "-wa2:Temple"}, kClose, 20, {}},
        {Game::Second, "archive", {"-nofmv", "-wa2:Archive", "-w:110"}, kClose, 20, {}},
    };
    return walks;
}

} // namespace damage_sweep
