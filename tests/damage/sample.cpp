// The fixed sample of the sweep that make test plays (seed 97): a few cases of each game, few enough to
// fit the tests' time. A case marked with the mend it waits for is not played until that mend is in:
// then its mark goes.
#include "tests/damage/sweep.h"

namespace damage_sweep {

const std::vector<SampleCase>& Sample() {
    static const std::vector<SampleCase> sample = {
        // A pipe in place of a player's file is told and taken as missing, never waited on.
        {Game::First, "from-a-save", "config/velkgen/registry.txt", Damage::Pipe, nullptr},
        {Game::First, "from-a-save", "install/save/TOL00_00.SAV", Damage::Pipe, nullptr},
        {Game::First, "from-a-save", "disc1/datas_t2/apc/riviere.apc", Damage::Random, nullptr},
        {Game::First, "from-a-save", "disc1/datas_t2/warp/tv0001.hnm", Damage::ZeroFilled, nullptr},
        {Game::First, "from-a-save", "install/scenar/chapi001.con", Damage::Random, nullptr},
        {Game::First, "from-a-save", "install/spr/interfac.spr", Damage::Cut, nullptr},
        {Game::First, "from-a-save", "install/scenar/defnames.con", Damage::FlippedBits, nullptr},
        {Game::First, "from-a-save", "install/spr/interfac.spr", Damage::Empty, nullptr},
        {Game::First, "from-a-save", "install/loc/messages.txt", Damage::CutAtLineEnd, nullptr},
        // A file past its bound is told with what the game then does: the scene the player enters, which
        // it cannot go on without.
        {Game::First, "the-walk", "install/wam/Annexe.wam", Damage::Huge, nullptr},
        // Read with the view and looked for later by the puzzle or the script, which cannot go on without
        // them; a puzzle's own sounds; a hero's face for a later stand, which the game goes on without.
        {Game::First, "puzzles", "disc1/datas_t2/spw/f5A1005000.SPW", Damage::Huge, nullptr},
        {Game::First, "script", "disc1/datas_t2/spw/cvA1025000.SPW", Damage::Huge, nullptr},
        {Game::First, "poet", "disc1/datas_t2/apc/merlem.apc", Damage::Huge, nullptr},
        {Game::First, "the-walk", "disc2/datas_t2/3d/dial/Hes6.db", Damage::Huge, nullptr},
        // A folder in place of a player's file, or a file in place of a player's folder, is named once and
        // left as it is.
        {Game::First, "from-a-save", "install/tolvar2.cfg", Damage::Folder, nullptr},
        {Game::First, "from-a-save", "config/velkgen/tolvaren2/settings.conf", Damage::Folder, nullptr},
        {Game::First, "from-a-save", "config/velkgen/registry.txt", Damage::Folder, nullptr},
        {Game::First, "from-a-save", "config/velkgen/Tolvaren 2", Damage::Folder, nullptr},
        {Game::First, "from-a-save", "install/save/TOL00_00.SAV", Damage::Folder, nullptr},
        {Game::First, "from-a-save", "install/save/", Damage::Folder, nullptr},
        {Game::First, "from-a-save", "install/tolvaren2.log", Damage::Folder, nullptr},
        {Game::Second, "continue", "config/velkgen/nelom/settings.conf", Damage::Folder, nullptr},
        {Game::Second, "continue", "config/velkgen/registry.txt", Damage::Folder, nullptr},
        {Game::Second, "continue", "config/velkgen/$$Nelom$$", Damage::Folder, nullptr},
        {Game::Second, "continue", "game/Data/Savegame/Auto/VILLAGE.SAV", Damage::Folder, nullptr},
        {Game::Second, "continue", "game/Data/Savegame/", Damage::Folder, nullptr},
        {Game::Second, "continue", "game/cdrom.ini", Damage::Folder, nullptr},
        {Game::Second, "continue", "config/velkgen/registry.txt", Damage::Pipe, nullptr},
        {Game::Second, "continue", "game/Data/Savegame/Auto/_AUTO_", Damage::Pipe, nullptr},
        {Game::Second, "continue", "world/disc/Data/Warp/VIft0001.jpg", Damage::ZeroFilled, nullptr},
        {Game::Second, "continue", "world/disc/Data/Warp/VIft0001.jpg", Damage::FlippedBits, nullptr},
        {Game::Second, "continue", "world/disc/Data/Warp/VIft0003.jpg", Damage::Missing, nullptr},
        {Game::Second, "continue", "world/disc/Data/Warp/VIft0001.jpg", Damage::Swapped, nullptr},
        {Game::Second, "continue", "game/Data/Game/Nelom.scp", Damage::ZeroFilled, nullptr},
        {Game::Second, "continue", "config/velkgen/nelom/settings.conf", Damage::Random, nullptr},
        {Game::Second, "continue", "game/Data/Game/Nelom.msg", Damage::CutAtLineEnd, nullptr},
        {Game::Second, "continue", "game/Data/Game/Nelom.var", Damage::Random, nullptr},
        // The new game's first scene, and the main menu's picture with no game beneath it.
        {Game::Second, "new-game", "game/Data/Game/Village.wa2", Damage::Huge, nullptr},
        {Game::Second, "continue", "game/Data/Spr/SAbg.jpg", Damage::Huge, nullptr},
        // A page of that menu opened later, and the script a visit starts with.
        {Game::Second, "saved-games", "game/Data/Spr/SFbg.jpg", Damage::Huge, nullptr},
        {Game::Second, "visit", "game/Data/Game/Visit.scp", Damage::Huge, nullptr},
    };
    return sample;
}

} // namespace damage_sweep
