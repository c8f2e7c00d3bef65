// The walks of the sweep, the first game's here and the second game's in walks_nelom.cpp. Each case plays the
// walk of its game that reads the damaged file in the undamaged run (the sweep finds that out from the
// files' access times) in the least time, so a walk added here is a walk for every file it reaches; a file
// no walk reads is reported as such.
#include "tests/damage/sweep.h"
#include "tests/game1/walk/walk_save.h"
#include "tools/araig/araig_web.h"
#include "tools/save/save_writer.h"

#include <cmath>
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

// In front of the first Maya board, the chopstick in the bag.
std::string SaveAtTheBoards() {
    return SaveOf({"Enigmes.wam", 55, {}, {"BAGUETTE"}});
}

// In front of the ogham stone, as the walk through the mysteries leaves the game.
std::string SaveAtTheOghamStone() {
    return SaveOf(walk_testing::AtTheOghamStone());
}

// At the spider web's approach, facing the entrance 199, with the stages before won.
std::string SaveAtTheWeb(const std::map<std::string, int>& variables, const std::vector<std::string>& bag) {
    const Velkgen::Vec3 from = araig_tool::WebViewPosition(araig_tool::kWebApproach);
    const Velkgen::Vec3 to = araig_tool::WebViewPosition(199);
    return SaveOf(
        {"Toile.wam", araig_tool::kWebApproach, variables, bag, std::atan2(to.y - from.y, to.x - from.x)});
}

// After the first stage, the caterpillar in the bag.
std::string SaveAtTheWebAfterOneStage() {
    return SaveAtTheWeb({{"finaraign1", 1}}, {"CHENILLE"});
}

// After the first two, the feather in the bag.
std::string SaveAtTheWebAfterTwoStages() {
    return SaveAtTheWeb({{"finaraign1", 1}, {"finaraign2", 1}, {"PLUME_DONNEE", 1}}, {"PLUME"});
}

// In front of the first Maya board in the given world (MONDE), whose disc's drive the walk leaves empty.
template <int world> std::string SaveInTheWorld() {
    return SaveOf({"Enigmes.wam", 55, {{"MONDE", world}}, {"BAGUETTE"}});
}

// The first game's settings file, naming the discs of the world copy (written over by the sweep).
std::string FirstSettings() {
    return "# the discs of the world copy\ndisc-drives = "
           "@ROOT@/disc1:@ROOT@/disc2:@ROOT@/disc3:@ROOT@/disc4\n";
}

// The same with the drive of the given disc empty: a folder that holds no disc.
template <int disc> std::string SettingsWithoutDisc() {
    std::string drives;
    for (int n = 1; n <= 4; ++n)
        drives += (n == 1 ? "" : ":") +
                  (n == disc ? std::string("@ROOT@/config") : "@ROOT@/disc" + std::to_string(n));
    return "# the discs of the world copy, one drive empty\ndisc-drives = " + drives + "\n";
}

// A save whose world's disc is not in any drive, loaded from the player page: the change-disc screen asks
// for the disc until the window is closed.
const char* const kLoadWithoutTheDisc = "1.3 button-down 0\n1.35 button-up 0\n1.5 move -2000 -2000\n"
                                        "1.55 move 277 146\n2.3 button-down 0\n2.35 button-up 0\n"
                                        "2.5 move -2000 -2000\n2.55 move 320 240\n4.5 close\n";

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
    // GCC 12 sees the copy's growth inlined here construct past the two elements it allocated before the
    // growth, a false positive of its optimised builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    const auto withSave = [&](std::string (*save)()) {
        std::vector<ExtraFile> extras = firstUser;
        extras.push_back({"install/save/TOL00_00.SAV", save});
        return extras;
    };
#pragma GCC diagnostic pop
    // The change-disc screen for a disc: its world's save, its drive empty.
    const auto withoutDisc = [](const char* name, std::string (*settings)(), std::string (*save)()) {
        return Walk{Game::First,
                    name,
                    {},
                    kLoadWithoutTheDisc,
                    20,
                    {{"config/velkgen/tolvaren2/settings.conf", settings},
                     {"config/velkgen/registry.txt", FirstRegistry},
                     {"install/save/TOL00_00.SAV", save}}};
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
        // The souls' labyrinth and the octopus (Abimes.wam). The lost fight's chapter ends the game, sooner
        // or later as the souls and the strikes draw the game's numbers.
        {Game::First,
         "abyss",
         {},
         "@tools/world1/data/walk-random-lost.txt",
         20,
         firstUser,
         "interp: SET(chapter=201)"},
        // The puzzles kept in script variables (Mysteres.wam, Voiles.wam).
        {Game::First, "mysteries", {}, "@tools/world1/data/walk-variables.txt", 20, firstUser},
        // The Maya boards, the statue, the skull and the cross, from a save in front of the first board.
        {Game::First, "boards", {}, "@tools/world1/data/walk-boards.txt", 20, withSave(SaveAtTheBoards)},
        // The ogham stone, the poet's blackbird songs with his voices, and the fireflies of Voiles.wam.
        {Game::First, "poet", {}, "@tools/world1/data/walk-poet.txt", 20, withSave(SaveAtTheOghamStone)},
        // The web's first stage, from a new game: the caterpillar taken at the centre.
        {Game::First, "spider-stage1", {}, "@tools/world1/data/walk-spider.txt", 20, firstUser},
        // Its second, from a save at the approach: the grasshopper.
        {Game::First,
         "spider-stage2",
         {},
         "@tools/world1/data/walk-spider-stage2.txt",
         20,
         withSave(SaveAtTheWebAfterOneStage)},
        // The web's third stage: the large spider, the sword and its blow's video, the skull.
        {Game::First,
         "spider-stage3",
         {},
         "@tools/world1/data/walk-spider-stage3.txt",
         20,
         withSave(SaveAtTheWebAfterTwoStages)},
        // The souls' labyrinth and the octopus beaten: the chapter of the won fight.
        {Game::First, "octopus", {}, "@tools/world1/data/walk-random.txt", 20, firstUser},
        // A save refused: the folder in place of the save's temporary file makes its writing fail, and the
        // disk-error page shows over the menu until a click.
        {Game::First,
         "refused-save",
         {},
         "1.3 button-down 0\n1.35 button-up 0\n1.5 move -2000 -2000\n1.55 move 277 146\n2.3 button-down 0\n"
         "2.35 button-up 0\n4 key 1\n4.6 move -2000 -2000\n4.65 move 100 280\n4.8 button-down 0\n"
         "4.85 button-up 0\n5.5 move -2000 -2000\n5.55 move 120 370\n5.7 button-down 0\n5.75 button-up 0\n"
         "5.9 move -2000 -2000\n5.95 move 285 225\n7.1 button-down 0\n7.15 button-up 0\n8.5 button-down 0\n"
         "8.55 button-up 0\n10 close\n",
         20,
         {{"config/velkgen/tolvaren2/settings.conf", FirstSettings},
          {"config/velkgen/registry.txt", FirstRegistry},
          {"install/save/TOL00_00.SAV", SaveInTheHall},
          {"install/save/TOL00_01.SAV.tmp", nullptr}}},
        // The player page's exit, answered yes: the credits, every page to their end, which ends the game.
        {Game::First,
         "credits",
         {},
         "1.3 button-down 0\n1.35 button-up 0\n1.5 move -2000 -2000\n1.55 move 600 440\n2.3 button-down 0\n"
         "2.35 button-up 0\n2.5 move -2000 -2000\n2.55 move 285 225\n3.7 button-down 0\n3.75 button-up 0\n"
         "45 close\n",
         20,
         firstUser,
         "TolMenu_start_Credits()"},
        // The change-disc screen of the discs of the worlds whose files the sample world holds: the first
        // and second worlds' and the sixth's (the second's objects and dialogues on the fourth disc).
        withoutDisc("disc-1", SettingsWithoutDisc<1>, SaveInTheWorld<1>),
        withoutDisc("disc-2", SettingsWithoutDisc<2>, SaveInTheWorld<2>),
        withoutDisc("disc-4", SettingsWithoutDisc<4>, SaveInTheWorld<6>),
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
