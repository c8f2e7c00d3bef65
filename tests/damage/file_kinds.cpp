// The kinds of file the sweep damages: every file of both worlds' copies and of the player's folders
// falls under one row (the first that matches), and a file of no row fails the sweep, so a new kind of
// file gets its row. Paths are those of the world copy: the first game's "install/" (its working folder,
// a copy of the installed world), "disc1/" to "disc4/" and "config/" (the configuration folder); the
// second game's "game/" (its program folder), "world/disc/" and "config/".
#include "tests/damage/sweep.h"

namespace damage_sweep {

namespace {

// Shared by the four marker rows of the first game's discs, as the reason why a run leaves those
// files unread. The second game's marker, nelom.cd, carries its own wording, because there the
// disc is a folder and not a drive.
const char* const kMarkerOnly = "only looked for: the drive that holds it holds its disc";
// Goes with two rows that split the pages by their tens digit: f_cred0[4-9] takes 04 to 09 and
// f_cred1[0-6] takes 10 to 16, thirteen pictures in all. Should the sample world's credits gain a
// page, the first range and this text must change together.
const char* const kPastTheCredits =
    "a page's background is read as the credits reach it, and the sample world's credits hold three pages";
// Used by the rows for floor.zbf and for the prop folder. Both stand above the general rows of the
// 3d folder, which would otherwise claim the same files and lose this reason.
const char* const kEngineSample =
    "the engine's own 3D sample, for its render tool and tests: no scene, chapter "
    "or puzzle of the game names it";

} // namespace

// The table is built on the first call and then kept for the rest of the program, so the rows
// never move. KindOf relies on this when it hands out the address of a row.
const std::vector<FileKind>& FileKinds() {
    static const std::vector<FileKind> kinds = {
        // The player's own files.
        {Game::First, "config/velkgen/registry.txt", "the registry", true},
        {Game::First, "config/velkgen/tolvaren2/settings.conf", "the settings file"},
        {Game::First, "install/save/*.sav", "a save", true},
        {Game::First, "install/tolvar2.cfg", "the configuration file"},
        {Game::First, "config/velkgen/tolvaren 2", "the lock"},
        {Game::Second, "config/velkgen/registry.txt", "the registry", true},
        {Game::Second, "config/velkgen/nelom/settings.conf", "the settings file"},
        {Game::Second, "game/data/savegame/**", "a save", true},
        {Game::Second, "game/cdrom.ini", "the disc's place"},
        {Game::Second, "config/velkgen/$$nelom$$", "the lock"},
        // The first game's installed files.
        {Game::First, "install/scenar/chapi*.con", "a chapter"},
        {Game::First, "install/scenar/defnames.con", "the name definitions"},
        {Game::First, "install/scenar/com*.txt", "the dialogues' commands"},
        {Game::First, "install/scenar/info*.txt", "the dialogues' informations"},
        {Game::First, "install/scenar/**", "a scenario file"},
        {Game::First, "install/loc/dial*.txt", "the dialogue texts"},
        {Game::First, "install/loc/messages.txt", "the message texts"},
        {Game::First, "install/loc/menu.txt", "the menu texts"},
        {Game::First, "install/loc/credits.txt", "the credits"},
        {Game::First, "install/loc/font.txt", "the font list"},
        {Game::First, "install/loc/*.ttf", "a font"},
        {Game::First, "install/loc/**", "a localised file"},
        {Game::First, "install/wam/*.wam", "a scene file"},
        {Game::First, "install/spr/menu/b_cd3.spr", "the third disc's change-disc button", false,
         "the change-disc screen asks for the third disc only to enter the third world, whose files the "
         "sample world does not hold"},
        // The credits' backgrounds past the sample world's three pages: one is read as its page comes.
        {Game::First, "install/spr/menu/f_cred0[4-9].tga", "a credits background", false, kPastTheCredits},
        {Game::First, "install/spr/menu/f_cred1[0-6].tga", "a credits background", false, kPastTheCredits},
        {Game::First, "install/spr/menu/*.tga", "a menu picture"},
        {Game::First, "install/spr/menu/*.spr", "a menu bank"},
        {Game::First, "install/spr/**.spr", "a sprite bank"},
        {Game::First, "install/spr/**", "an interface file"},
        {Game::First, "install/**", "an installed file"},
        // The first game's discs.
        {Game::First, "disc*/datas_t2/warp/*.hnm", "a panorama"},
        {Game::First, "disc*/datas_t2/warp/*.tga", "a panorama face"},
        {Game::First, "disc*/datas_t2/warp/**", "a view file"},
        {Game::First, "disc*/datas_t2/hnm/dial/*", "a talking body's video"},
        {Game::First, "disc*/datas_t2/hnm/*.hnm", "a video"},
        {Game::First, "disc*/datas_t2/apc/music/*.apc", "a music"},
        {Game::First, "disc*/datas_t2/apc/music/*.spp", "a music's marks"},
        {Game::First, "disc*/datas_t2/apc/dial/**", "a voice"},
        {Game::First, "disc*/datas_t2/apc/**.apc", "a sound"},
        // The discs' markers: the game only looks for them (their size), to find which drive holds which
        // disc.
        {Game::First, "disc1/datas_t2/spf/sphex.spr", "the first disc's marker", false, kMarkerOnly},
        {Game::First, "disc2/datas_t2/spf/cerceris.spr", "the second disc's marker", false, kMarkerOnly},
        {Game::First, "disc3/datas_t2/spf/bousier.spr", "the third disc's marker", false, kMarkerOnly},
        {Game::First, "disc4/datas_t2/spf/mante.spr", "the fourth disc's marker", false, kMarkerOnly},
        {Game::First, "disc*/datas_t2/spf/*.spr", "a disc's sprite bank"},
        {Game::First, "disc*/datas_t2/spw/**", "a view animation"},
        {Game::First, "disc*/datas_t2/3d/dial/**", "a talking head"},
        {Game::First, "disc*/datas_t2/3d/floor.zbf", "the engine's 3D sample", false, kEngineSample},
        {Game::First, "disc*/datas_t2/3d/prop/**", "the engine's 3D sample", false, kEngineSample},
        {Game::First, "disc*/datas_t2/3d/**.db", "a 3D database"},
        {Game::First, "disc*/datas_t2/3d/**", "a 3D file"},
        {Game::First, "disc*/**", "a disc file"},
        // The second game's program folder.
        {Game::Second, "game/data/game/*.wa2", "a scene file"},
        {Game::Second, "game/data/game/*.scp", "a script"},
        {Game::Second, "game/data/game/*.var", "a script's variables"},
        {Game::Second, "game/data/game/*.def", "the definitions"},
        {Game::Second, "game/data/game/*.msg", "a message text"},
        {Game::Second, "game/data/game/*.dlg", "the dialogue texts"},
        {Game::Second, "game/data/game/*.amb", "the ambience list"},
        {Game::Second, "game/data/game/*.mus", "the music list"},
        {Game::Second, "game/data/game/*.min", "a menu file"},
        {Game::Second, "game/data/game/*.cr*", "the credits"},
        {Game::Second, "game/data/game/*.leg", "the legends"},
        {Game::Second, "game/data/game/*.de*", "the encyclopaedia"},
        {Game::Second, "game/data/game/*.scp.lines", "the script's line file"},
        {Game::Second, "game/data/game/demo.txt", "the demo screen's text", false,
         "the demo screen is kept for a mode none of the game's operations opens"},
        {Game::Second, "game/data/game/**", "a game file"},
        {Game::Second, "game/data/spr/*.jpg", "a menu picture"},
        {Game::Second, "game/data/spr/*.spr", "a sprite bank"},
        {Game::Second, "game/data/spr/**", "an interface file"},
        {Game::Second, "game/data/font/**", "a font"},
        {Game::Second, "game/data/special/**.spr", "a puzzle's sprite bank"},
        {Game::Second, "game/data/special/*/sound/**", "a puzzle's sound"},
        {Game::Second, "game/**", "an installed file"},
        // The builder's own list beside the world.
        {Game::Second, "world.installs", "the builder's list of the world's installs", false,
         "the builder's own: the game never opens it"},
        // The second game's disc.
        {Game::Second, "world/disc/data/nelom.cd", "the disc marker", true,
         "only looked for: the disc is the folder that holds it"},
        {Game::Second, "world/disc/data/warp/*.jpg", "a panorama face (JPEG)"},
        {Game::Second, "world/disc/data/warp/*.tga", "a panorama face (TGA)"},
        {Game::Second, "world/disc/data/warp/*.jp6", "a panorama (six JPEG)"},
        {Game::Second, "world/disc/data/warp/**", "a panorama file"},
        {Game::Second, "world/disc/data/fmv/*.lst", "a movie list"},
        {Game::Second, "world/disc/data/fmv/**", "a movie"},
        {Game::Second, "world/disc/data/music/**", "a music"},
        {Game::Second, "world/disc/data/sound/drop.apc", "a sound", false,
         "no script of the sample world plays it"},
        {Game::Second, "world/disc/data/sound/kkoout.wav", "a sound", false,
         "played as beans leave the purse, which no script of the sample world takes"},
        {Game::Second, "world/disc/data/sound/**", "a sound"},
        {Game::Second, "world/disc/data/dialog/hello.apc", "a voice", false,
         "a voice is read by its dialogue line's name, and no line of the sample world bears this one"},
        {Game::Second, "world/disc/data/dialog/**", "a voice"},
        {Game::Second, "world/disc/data/doczone/*.jpg", "an encyclopaedia picture"},
        {Game::Second, "world/disc/data/**.spw", "an animation bank"},
        {Game::Second, "world/disc/data/**.spz", "a packed animation bank"},
        {Game::Second, "world/disc/data/**.jpg", "a picture"},
        {Game::Second, "world/disc/data/**.tga", "a picture (TGA)"},
        {Game::Second, "world/disc/data/**.apc", "a voice"},
        {Game::Second, "world/disc/**", "a disc file"},
    };
    // Returned by reference, not by value: KindOf keeps a pointer to a row after its loop ends,
    // and a row of a temporary copy would be gone by then.
    return kinds;
}

// The result points into the shared table: the caller does not own it, may keep it, and must check
// it for null before use.
const FileKind* KindOf(Game game, const std::string& path) {
    // The game is compared as well as the pattern, because both games have a row for
    // "config/velkgen/registry.txt". For the first game, "install/spr/menu/f_cred07.tga" stops at
    // the credits row with its reason, while "install/spr/menu/f_cred02.tga" passes both credits
    // rows and ends as a menu picture. In the same way sphex.spr is a marker on disc1 only; under
    // disc2 it would be an ordinary sprite bank.
    for (const FileKind& kind : FileKinds())
        if (kind.game == game && Matches(kind.pattern, path))
            return &kind;
    // Reached mostly by paths under "config/" or at the top of a world, as no catch-all row covers
    // those. A new sort of file inside the installed folders or the discs does not end here: it
    // falls under the broad row of its folder.
    return nullptr;
}

} // namespace damage_sweep
