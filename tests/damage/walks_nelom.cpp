// The second game's walks of the sweep (see walks.cpp).
#include "tests/damage/sweep.h"
#include "tools/nelom_save/nelom_save.h"

namespace damage_sweep {

namespace {

// An automatic save of the second game at the village's first view, made at the tenth occasion, so the
// main menu's first choice continues it.
std::string AutoSaveInTheVillage() {
    const std::vector<std::uint8_t> bytes = NelomSave::SaveNaming("Data\\Game\\Village.wa2", 1, 10);
    return std::string(bytes.begin(), bytes.end());
}

// A click on the main menu's choice at x, y once it takes clicks, and the close at the given time.
std::string MenuChoice(int x, int y, const char* close) {
    return "1.0 pointer " + std::to_string(x) + " " + std::to_string(y) +
           "\n1.2 button-down 0\n1.3 button-up 0\n" + close + " close\n";
}

// Clicks at the places, half a second apart from the first second on, and the close half a second after
// the last.
std::string Clicks(const std::vector<std::pair<int, int>>& places) {
    std::string input = "0 pointer 320 240\n";
    int tenths = 10;
    for (const auto& [x, y] : places) {
        const auto at = [&](int t) { return std::to_string(t / 10) + "." + std::to_string(t % 10); };
        input += at(tenths) + " pointer " + std::to_string(x) + " " + std::to_string(y) + "\n" +
                 at(tenths + 1) + " button-down 0\n" + at(tenths + 2) + " button-up 0\n";
        tenths += 5;
    }
    return input + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " close\n";
}

// The second game closed once its view has been drawn a while.
const std::string kClose = "1.5 close\n";

// A view of a scene, shown a while.
Walk View(const char* name, const char* scene, int view) {
    return {Game::Second, name, {"-nofmv", std::string("-wa2:") + scene, "-w:" + std::to_string(view)},
            kClose,       20,   {}};
}

} // namespace

std::vector<Walk> SecondGameWalks() {
    return {
        // The main menu's continue of the automatic save: it reads every file of the start but the movies'.
        {Game::Second,
         "continue",
         {"-nofmv"},
         MenuChoice(240, 252, "3.0"),
         20,
         {{"game/Data/Savegame/Auto/VILLAGE.SAV", AutoSaveInTheVillage}}},
        // The main menu's new game: the first scene, which the new game cannot go on without.
        {Game::Second, "new-game", {"-nofmv"}, MenuChoice(240, 279, "4.0"), 20, {}},
        // The start movies, then the main menu: after the continue, as its runs under a loaded machine
        // have written fewer frames than the undamaged ones.
        {Game::Second, "start", {}, "6.0 close\n", 20, {}},
        // The village's four views: the four kinds of panorama.
        {Game::Second, "village-1", {"-nofmv", "-wa2:Village.wa2", "-w:1"}, kClose, 20, {}},
        {Game::Second, "village-2", {"-nofmv", "-wa2:Village.wa2", "-w:2"}, kClose, 20, {}},
        {Game::Second, "village-3", {"-nofmv", "-wa2:Village.wa2", "-w:3"}, kClose, 20, {}},
        {Game::Second, "village-4", {"-nofmv", "-wa2:Village.wa2", "-w:4"}, kClose, 20, {}},
        // The court: the zone left of the guard starts a conversation (his idle and talking banks, his
        // voice), and the first reply brings his answer. The pointer rests in the middle at once, or the
        // view turns up.
        {Game::Second,
         "court",
         {"-nofmv", "-wa2:Court", "-w:20"},
         "0 pointer 320 240\n1.0 pointer 180 280\n1.1 button-down 0\n1.2 button-up 0\n3.6 pointer 320 462\n"
         "3.7 button-down 0\n3.8 button-up 0\n5.0 close\n",
         20,
         {}},
        // The zone right of him: the player's own line over the view, a WAV voice.
        {Game::Second,
         "court-muse",
         {"-nofmv", "-wa2:Court", "-w:20"},
         "0 pointer 320 240\n1.0 pointer 520 280\n1.1 button-down 0\n1.2 button-up 0\n3.0 close\n",
         20,
         {}},
        // The yard: the guard, the packed ring and the flame.
        {Game::Second, "yard", {"-nofmv", "-wa2:Yard", "-w:21"}, "3.0 close\n", 20, {}},
        // The walk of make run-nelom: the start movies, a new game from the main menu, a look around the
        // village, the icon bar's way back to the menu and quit.
        {Game::Second, "the-walk", {}, "@tools/world2/walk.txt", 20, {}},
        // The workshop and the garden.
        {Game::Second, "workshop", {"-nofmv", "-wa2:Atelier", "-w:80"}, kClose, 20, {}},
        {Game::Second, "garden", {"-nofmv", "-wa2:Garden", "-w:10"}, kClose, 20, {}},
        // The views no walk above reaches, each for its faces and the scene file that holds it: the
        // workshop's others, the garden's and the temple's second, the court of the districts and the
        // districts themselves, the shrine.
        View("workshop-81", "Atelier", 81),
        View("workshop-82", "Atelier", 82),
        View("workshop-83", "Atelier", 83),
        View("workshop-84", "Atelier", 84),
        View("workshop-85", "Atelier", 85),
        View("workshop-86", "Atelier", 86),
        View("workshop-87", "Atelier", 87),
        View("workshop-88", "Atelier", 88),
        View("workshop-89", "Atelier", 89),
        View("garden-11", "Garden", 11),
        View("temple-2", "Temple", 2),
        View("cour-91", "Cour", 91),
        View("cour-92", "Cour", 92),
        View("cour-93", "Cour", 93),
        View("chapu", "chapu", 1),
        View("marche", "marche", 1),
        View("place", "place", 1),
        View("quartier", "quartier", 1),
        View("shrine-70", "Shrine", 70),
        View("shrine-71", "Shrine", 71),
        // Each puzzle opened at start.
        {Game::Second, "puzzle-1", {"-nofmv", "/puzzle", "1"}, kClose, 20, {}},
        {Game::Second, "puzzle-2", {"-nofmv", "/puzzle", "2"}, kClose, 20, {}},
        {Game::Second, "puzzle-3", {"-nofmv", "/puzzle", "3"}, kClose, 20, {}},
        {Game::Second, "puzzle-4", {"-nofmv", "/puzzle", "4"}, kClose, 20, {}},
        {Game::Second, "puzzle-5", {"-nofmv", "/puzzle", "5"}, kClose, 20, {}},
        {Game::Second, "puzzle-6", {"-nofmv", "/puzzle", "6"}, kClose, 20, {}},
        {Game::Second, "puzzle-7", {"-nofmv", "/puzzle", "7"}, kClose, 20, {}},
        {Game::Second, "puzzle-8", {"-nofmv", "/puzzle", "8"}, kClose, 20, {}},
        // The puzzles played a little, for their sounds: the tribute's goods taken from their stocks and
        // laid back; the shields' piece from the pile, the green piece moved to the side, the big places
        // and back; the skull rack's bones; the patolli's beans thrown.
        {Game::Second,
         "tribute-goods",
         {"-nofmv", "/puzzle", "1"},
         Clicks({{270, 50}, {270, 50}, {50, 40}, {50, 40}, {500, 35}, {500, 35}}),
         20,
         {}},
        {Game::Second,
         "shields-pieces",
         {"-nofmv", "/puzzle", "2"},
         Clicks({{428, 33}, {428, 33}, {28, 33}, {565, 150}, {565, 150}, {160, 280}, {160, 280}, {28, 33}}),
         20,
         {}},
        // The skull rack's top bones lifted and let fall on other poles.
        {Game::Second,
         "skull-rack-bones",
         {"-nofmv", "/puzzle", "4"},
         "0 pointer 320 240\n1.0 pointer 235 325\n1.1 button-down 0\n1.2 button-up 0\n1.5 pointer 235 220\n"
         "2.0 pointer 307 220\n2.5 button-down 0\n2.6 button-up 0\n4.0 pointer 595 385\n4.1 button-down 0\n"
         "4.2 button-up 0\n4.5 pointer 595 220\n5.0 pointer 235 220\n5.5 button-down 0\n5.6 button-up 0\n"
         "7.5 close\n",
         20,
         {}},
        {Game::Second,
         "patolli-throws",
         {"-nofmv", "/puzzle", "3"},
         "0 pointer 550 200\n1.0 button-down 0\n1.1 button-up 0\n2.5 button-down 0\n2.6 button-up 0\n"
         "4.0 button-down 0\n4.1 button-up 0\n6.0 close\n",
         20,
         {}},
        // The temple, whose view turns to the altar by itself: a click on it rings the bell, a scene's
        // sound. Then the archive.
        {Game::Second,
         "temple",
         {"-nofmv", "-wa2:Temple"},
         "0 pointer 320 240\n2.0 button-down 0\n2.1 button-up 0\n3.0 close\n",
         20,
         {}},
        {Game::Second, "archive", {"-nofmv", "-wa2:Archive", "-w:110"}, kClose, 20, {}},
        // The main menu's credits, its encyclopaedia at the sun's page (its two pictures) and a visit.
        {Game::Second, "credits", {"-nofmv"}, MenuChoice(199, 407, "3.0"), 20, {}},
        {Game::Second,
         "encyclopaedia",
         {"-nofmv"},
         "1.0 pointer 202 353\n1.2 button-down 0\n1.3 button-up 0\n2.0 pointer 330 166\n2.1 button-down 0\n"
         "2.2 button-up 0\n3.5 close\n",
         20,
         {}},
        {Game::Second, "visit", {"-nofmv"}, MenuChoice(206, 326, "3.0"), 20, {}},
        // The encyclopaedia's fire tab and its temple's page, with its two pictures.
        {Game::Second,
         "encyclopaedia-temple",
         {"-nofmv"},
         "1.0 pointer 202 353\n1.2 button-down 0\n1.3 button-up 0\n2.0 pointer 370 50\n2.1 button-down 0\n"
         "2.2 button-up 0\n3.0 pointer 330 166\n3.1 button-down 0\n3.2 button-up 0\n4.5 close\n",
         20,
         {}},
        // The main menu's saved games page, which an automatic save enables while they are on, and its
        // options
        // page.
        {Game::Second,
         "saved-games",
         {"-nofmv"},
         "1.0 pointer 214 299\n1.2 button-down 0\n1.3 button-up 0\n2.0 pointer 300 228\n2.1 button-down 0\n"
         "2.15 button-up 0\n2.2 button-down 0\n2.25 button-up 0\n4.0 close\n",
         20,
         {{"game/Data/Savegame/Auto/VILLAGE.SAV", AutoSaveInTheVillage}}},
        {Game::Second, "options", {"-nofmv"}, MenuChoice(198, 380, "3.0"), 20, {}},
        // The market: the nest's key, the offering's beans falling into the purse with the coin's sound;
        // the icon bar's use button shows the key's photo, and its list menu the collected texts, scrolled.
        {Game::Second,
         "market",
         {"-nofmv", "-wa2:Garden", "-w:11"},
         "0 pointer 320 240\n1.0 button-down 0\n1.1 button-up 0\n3.0 button-down 0\n3.1 button-up 0\n"
         "5.0 button-down 1\n5.1 button-up 1\n6.0 pointer 30 405\n6.1 button-down 0\n6.2 button-up 0\n"
         "7.0 button-down 0\n7.1 button-up 0\n8.0 pointer 610 410\n8.1 button-down 0\n8.2 button-up 0\n"
         "9.0 pointer 50 70\n9.1 button-down 0\n9.6 button-up 0\n10.0 close\n",
         20,
         {}},
        // The shrine's cell: its screen plays its movie (so not without movies; the start movies play
        // first).
        {Game::Second,
         "shrine-screen",
         {"-wa2:Shrine", "-w:71"},
         "0 pointer 320 240\n4.5 pointer 130 240\n5.0 button-down 0\n5.1 button-up 0\n8.0 close\n",
         20,
         {}},
        // The yard's guard spoken to: his talking animation.
        {Game::Second,
         "yard-guard",
         {"-nofmv", "-wa2:Yard", "-w:21"},
         "0 pointer 320 240\n2.0 pointer 210 250\n2.2 button-down 0\n2.3 button-up 0\n5.0 close\n",
         20,
         {}},
    };
}

} // namespace damage_sweep
