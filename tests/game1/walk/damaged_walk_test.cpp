// Damaged data, end to end: the program tolvaren2 played headless on a copy of the sample world in which
// one file is damaged (cut, zero-filled, random bytes, its head changed, or missing), through the intros
// and the player page into the hall (tools/world1/data/walk-damaged.txt). Each case ends with a report
// in the log that names the file, and either the program stops there or it goes on into the hall. The
// discs are folders of links to the world's files, with only the damaged one copied. The runs go two at a
// time on the virtual clock's retrace.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/platform/damaged_bytes.h"
#include "tools/save/save_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using walk_testing::Lines;
using walk_testing::Starting;
using walk_testing::World;

using Damage = std::function<std::string(const std::string&)>;

std::string ZeroFilled(const std::string& old) {
    return std::string(old.size(), '\0');
}

std::string RandomOfItsSize(const std::string& old) {
    return testing_files::RandomBytes(old.size());
}

std::string Cut(const std::string& bytes, std::size_t size) {
    return bytes.substr(0, std::min(size, bytes.size()));
}

// A save of the first player, slot 0, whose chapter, scene or view the install does not hold.
std::string SaveNaming(const char* scene, std::int32_t chapter, std::int32_t view) {
    save_tool::SaveValues values;
    values.scene = scene;
    values.chapter = chapter;
    values.vueId = view;
    values.saveTime = {2026, 12, 1, 14, 4, 0, 0, 0};
    const std::vector<std::uint8_t> packed = save_tool::Pack(save_tool::BuildPayload(values));
    return std::string(packed.begin(), packed.end());
}

// The text with a line inserted after the first line that starts with after.
std::string Inserted(std::string text, const std::string& after, const std::string& line) {
    const std::size_t at = text.find(after);
    const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
    if (end != std::string::npos)
        text.insert(end + 1, line);
    return text;
}

// The text without the first line that is the name (CR LF ended).
std::string WithoutLine(const std::string& text, const std::string& name) {
    const std::size_t at = text.find("\n" + name + "\r\n");
    return at == std::string::npos ? text : text.substr(0, at + 1) + text.substr(at + name.size() + 3);
}

// The number of the first line of the world's file that holds the text, from 1.
int LineOf(const char* file, const std::string& text) {
    const std::string bytes = testing_files::ReadFile(World() / file);
    const std::size_t at = bytes.find(text);
    return 1 + static_cast<int>(std::count(
                   bytes.begin(), bytes.begin() + static_cast<long>(std::min(at, bytes.size())), '\n'));
}

// The number of lines of the world's file.
int LineCount(const char* file) {
    const std::string bytes = testing_files::ReadFile(World() / file);
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Where the end chunk of the world's scene file lies: ", chunk N at offset X".
std::string EndChunk(const char* file) {
    const std::string bytes = testing_files::ReadFile(World() / file);
    std::size_t at = 32;
    for (int index = 0; at + 8 <= bytes.size(); ++index) {
        std::uint32_t tag;
        std::uint32_t size;
        std::memcpy(&tag, bytes.data() + at, 4);
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (tag == 0xDEC0DE01)
            return ", chunk " + std::to_string(index) + " at offset " + std::to_string(at);
        at += 8 + size;
    }
    return ", no end chunk";
}

// The bytes with one changed: value at the offset (the file as it was when it is shorter).
std::string Changed(std::string bytes, std::size_t at, char value) {
    if (at < bytes.size())
        bytes[at] = value;
    return bytes;
}

// The text with the first character of the line that is the name (CR LF ended) changed.
std::string FirstCharacterChanged(std::string text, const std::string& name, char value) {
    const std::size_t at = text.find("\n" + name + "\r\n");
    return at == std::string::npos ? text : Changed(text, at + 1, value);
}

// Where the first picture of a video or panorama file sets the offset of its first stream: the byte after
// the file's head, the block's size, the chunk's head and the picture's quality word, its highest byte.
constexpr std::size_t kFirstStreamOffsetHighByte = 64 + 4 + 8 + 4 + 3;

struct Case {
    const char* name;
    const char* file; // under the world's folder: "install/..." or "discN/..."
    Damage damage;    // the new content from the old; missing when it gives no value
    bool missing;     // the file is removed instead
    // The report: the log line that starts with it (a fatal report or a warning) and names the file.
    std::string report;
    bool goesOn;       // the hall is entered, and no fatal report is made
    bool once = false; // however often the file is used, it is named once (a fatal report always is)
};

// What a case's run left: the program's result and its log.
struct CaseRun {
    testing_files::ChildResult result;
    std::string log;
};

class DamagedWalkTest : public testing::Test {
protected:
    // The world with the one file damaged, in a folder of the case's own: the install copied (the game
    // writes there), each disc a folder of links, and the case's own settings folder.
    static CaseRun Play(const Case& c, const fs::path& root) {
        const fs::path game = root / "game";
        fs::create_directories(root);
        fs::copy(World() / "install", game, fs::copy_options::recursive);
        std::string drives;
        for (int disc = 1; disc <= 4; ++disc) {
            const fs::path copy = root / ("disc" + std::to_string(disc));
            walk_testing::LinkTree(World() / copy.filename(), copy);
            drives += copy.string() + ":";
        }
        const std::string relative = c.file;
        const fs::path target =
            relative.starts_with("install/") ? game / relative.substr(8) : root / relative;
        const std::string old = fs::exists(target) ? testing_files::ReadFile(target) : std::string();
        fs::remove(target);
        if (!c.missing) {
            fs::create_directories(target.parent_path());
            testing_files::WriteFile(target, c.damage(old));
        }
        const fs::path frames = root / "frames";
        fs::create_directories(frames);
        fs::create_directories(root / "config");
        CaseRun run;
        run.result = walk_testing::PlayWalk({game, frames, root}, "walk-damaged.txt", 1000,
                                            {{"VELKGEN_DISC_DRIVES", drives}});
        run.log = testing_files::ReadFile(game / kTolLogFile);
        fs::remove_all(root);
        return run;
    }

    // The cases played two at a time, each in its own folder; the runs in the cases' order.
    std::vector<CaseRun> PlayAll(const std::vector<Case>& cases) {
        std::vector<CaseRun> runs(cases.size());
        std::atomic<std::size_t> next{0};
        const auto worker = [&] {
            for (std::size_t i = next++; i < cases.size(); i = next++) {
                try {
                    runs[i] = Play(cases[i], folder_.Path() / std::to_string(i));
                } catch (const std::exception& e) {
                    runs[i].result.standardError = e.what();
                }
            }
        };
        std::thread other(worker);
        worker();
        other.join();
        return runs;
    }

    testing_files::TempFolder folder_;
};

TEST_F(DamagedWalkTest, EachDamagedFileIsNamedAndTheProgramStopsOrGoesOn) {
    const std::string fatal = "<<< ERREUR : ";
    const std::string warning = "<<< erreur : ";
    const std::vector<Case> cases = {
        {"an interface bank with a damaged head", "install/spr/interfac.spr",
         [](const std::string& old) { return "SPRVELK?" + old.substr(8); }, false,
         fatal + "TolSpr_LoadBank(spr\\interfac.spr): Spr_Load err 4", false},
        {"a cut panorama", "disc1/datas_t2/warp/tv0001.hnm",
         [](const std::string& old) { return Cut(old, 70); }, false,
         fatal + "TolW512:decomp_frame(d:\\datas_t2\\warp\\tv0001.hnm, block at offset "
                 "64):adr_block_cpt=NULL >>>",
         false},
        {"a zero-filled panorama", "disc1/datas_t2/warp/tv0001.hnm", ZeroFilled, false,
         fatal + "TolW512:load_frame(d:\\datas_t2\\warp\\tv0001.hnm, block at offset 64):len <= 4 :0 >>>",
         false},
        {"an intro with a damaged head", "disc1/datas_t2/hnm/intro00.hnm",
         [](const std::string& old) { return "HNM5" + old.substr(4); }, false,
         fatal + "Erreur Hnm Version incorrecte : d:\\datas_t2\\hnm\\intro00.hnm >>>", false},
        {"a zero-filled music", "disc1/datas_t2/apc/music/muzik01.apc", ZeroFilled, false,
         warning +
             "init_read_music_data(music\\muzik01.apc) : Adpcm Error : File is not a valid APC file. >>>",
         true},
        {"the music's marks of random bytes", "disc1/datas_t2/apc/music/muzik01.spp", RandomOfItsSize, false,
         warning + "Load_Spp() : fichier SPP invalide : music\\muzik01.SPP", true},
        // A sound is a warning naming it, and the game goes on without it; a video's head is checked as the
        // music's is not: a damaged one stops the program, named.
        {"the second intro's sound zero-filled", "disc1/datas_t2/apc/intro01.apc", ZeroFilled, false,
         warning +
             "### ERREUR sur Adpcm_GetPcmSize in Tol_Sound : fichier : d:\\datas_t2\\apc\\intro01.apc >>>",
         true},
        {"the hall's ambient sound of random bytes", "disc1/datas_t2/apc/riviere.apc", RandomOfItsSize, false,
         warning +
             "### ERREUR sur Adpcm_GetPcmSize in Tol_Sound : fichier : d:\\datas_t2\\apc\\riviere.apc >>>",
         true},
        {"the second intro zero-filled", "disc1/datas_t2/hnm/intro01.hnm", ZeroFilled, false,
         fatal + "Erreur Hnm Version incorrecte : d:\\datas_t2\\hnm\\intro01.hnm >>>", false},
        {"the first chapter file of random bytes", "install/scenar/chapi000.con",
         [](const std::string&) { return testing_files::RandomBytes(300); }, false,
         fatal + "Wam file load failed : scenar\\chapi000.con >>>", false},
        // The first chapter's opening moves on to the second, whose file is the one named.
        {"the second chapter file zero-filled", "install/scenar/chapi001.con", ZeroFilled, false,
         fatal + "Wam file load failed : scenar\\chapi001.con >>>", false},
        {"the player page's picture zero-filled", "install/spr/menu/f_player.tga", ZeroFilled, false,
         fatal + "void CMnMenu::LoadTga(const string&,CSystemMemorySurface&) ERROR: spr\\menu\\f_player.tga: "
                 "header at byte 2: image type 0 is not read",
         false},
        {"the first chapter file missing", "install/scenar/chapi000.con", nullptr, true,
         fatal + "Fichier scenar non trouvé : scenar\\chapi000.con >>>", false},
        // The player's newest save, damaged or naming what the install lacks, is refused before anything
        // changes, and a new game starts.
        {"a save of random bytes", "install/save/TOL00_00.SAV",
         [](const std::string&) { return testing_files::RandomBytes(300); }, false,
         warning + "scan_savegame_file(0, save\\TOL00_00.SAV) fichier invalide(300 != 69288) >>>", true},
        {"a cut save", "install/save/TOL00_00.SAV",
         [](const std::string&) { return SaveNaming("tolvaren.wam", 1, 1).substr(0, 60); }, false,
         warning + "ZapFile::Load(save\\TOL00_00.SAV) : fichier tronque a l'offset 60 >>>", true},
        {"a save whose chapter file is missing", "install/save/TOL00_00.SAV",
         [](const std::string&) { return SaveNaming("tolvaren.wam", 7, 1); }, false,
         warning +
             "TolSaveGame_Load(save\\TOL00_00.SAV) : Fichier scenar non trouvé : scenar\\chapi007.con >>>",
         true},
        {"a save whose scene file is missing", "install/save/TOL00_00.SAV",
         [](const std::string&) { return SaveNaming("nowhere.wam", 1, 1); }, false,
         warning + "TolSaveGame_Load(save\\TOL00_00.SAV) : Can't load WAM : wam\\nowhere.wam >>>", true},
        // A chapter's video that the disc lacks is told, and the script goes on without it.
        {"a chapter naming a video the disc lacks", "install/scenar/chapi001.con",
         [](const std::string& old) { return Inserted(old, "/set (VUE=1)", "/set (CINEMA=99)\r\n"); }, false,
         warning + "SetVariables(): CINEMA : video introuvable : d:\\datas_t2\\hnm\\cine099.hnm >>>", true},
        // A chapter's sound the disc lacks is told, and the script goes on without it.
        {"a chapter naming a sound the disc lacks", "install/scenar/chapi001.con",
         [](const std::string& old) { return Inserted(old, "/set (VUE=1)", "/set (NEWSOUND=99)\r\n"); },
         false, warning + "TolSound_play_voix2(d:\\datas_t2\\apc\\sound099.apc) : missing >>>", true},
        // A scene file without the view the chapter asks for (another scene's in its place) is named.
        {"the hall's scene file replaced by the gallery's", "install/wam/Tolvaren.wam",
         [](const std::string&) { return testing_files::ReadFile(World() / "install/wam/Galerie.wam"); },
         false, fatal + "TolWam_SetCurrentVue(NULL) : vue 1 introuvable dans wam\\Tolvaren.wam >>>", false},
        // A chapter cut in its last line runs what is left of it, and says so.
        {"a chapter without its last line end", "install/scenar/chapi001.con",
         [](const std::string& old) { return old.substr(0, old.size() - 2); }, false,
         warning + "LoadCurrentChap(): derniere ligne sans fin de ligne (scenar\\chapi001.con, ligne " +
             std::to_string(LineCount("install/scenar/chapi001.con")) + ") >>>",
         true},
        // A name the chapter gives that the definitions lack is told when the chapter loads, with its line;
        // the game goes on until a line that needs it runs, and that report names the line too.
        {"the names without a variable the hall's conditions give", "install/scenar/defnames.con",
         [](const std::string& old) { return WithoutLine(old, "COFFRE_OUVERT"); }, false,
         warning +
             "LoadCurrentChap(): Nom de #VARIABLES# inconnu:COFFRE_OUVERT (scenar\\chapi001.con, ligne " +
             std::to_string(LineOf("install/scenar/chapi001.con", "(COFFRE_OUVERT=0)")) +
             "), absent de scenar\\defnames.con >>>",
         true},
        {"the names without a variable the chapter's start sets", "install/scenar/defnames.con",
         [](const std::string& old) { return WithoutLine(old, "TrajSound"); }, false,
         fatal + "DefName_GetIdName: Nom de #VARIABLES# inconnu:TRAJSOUND (scenar\\chapi001.con, ligne " +
             std::to_string(LineOf("install/scenar/chapi001.con", "/set (TrajSound=")) +
             "), absent de scenar\\defnames.con >>>",
         false},
        // A scene file whose end tag a changed bit made unknown, or with bytes after its end: told, with the
        // place, and the scene is read as far as it goes.
        {"the hall's scene file with its end tag changed", "install/wam/Tolvaren.wam",
         [](const std::string& old) {
             return old.substr(0, old.size() - 8) + std::string("\x01\xdf\xc0\xde", 4) +
                    old.substr(old.size() - 4);
         },
         false,
         warning + "wam_load_game(wam\\Tolvaren.wam" + EndChunk("install/wam/Tolvaren.wam") +
             "): unknown tag 0xDEC0DF01 skipped >>>",
         true},
        {"the hall's scene file with bytes after its end", "install/wam/Tolvaren.wam",
         [](const std::string& old) { return old + std::string(12, '\0'); }, false,
         warning + "wam_load_game(wam\\Tolvaren.wam" + EndChunk("install/wam/Tolvaren.wam") +
             "): 12 bytes after the end chunk are not read >>>",
         true},
        // Damage the readers see only at use is told once, with the file, and the game goes on without
        // what the file held (a sprite, a picture, a sound's sense) or stops where it must have it.
        {"an interface bank cut short", "install/spr/interfac.spr",
         [](const std::string& old) { return Cut(old, old.size() / 2); }, false,
         warning + "TolSpr_LoadBank(spr\\interfac.spr): banque endommagée : sprite ", true, true},
        {"a panorama picture's stream offset changed", "disc1/datas_t2/warp/tv0001.hnm",
         [](const std::string& old) { return Changed(old, kFirstStreamOffsetHighByte, '\x7f'); }, false,
         warning + "TolW512:decomp_frame(d:\\datas_t2\\warp\\tv0001.hnm, block at offset 64): image "
                   "endommagée : frame header damaged (-2) >>>",
         true, true},
        {"an intro's first picture's stream offset changed", "disc1/datas_t2/hnm/intro00.hnm",
         [](const std::string& old) { return Changed(old, kFirstStreamOffsetHighByte, '\x7f'); }, false,
         warning + "TolHnm_DecodeFrame(d:\\datas_t2\\hnm\\intro00.hnm, image ", true, true},
        {"an intro cut short", "disc1/datas_t2/hnm/intro00.hnm",
         [](const std::string& old) { return Cut(old, old.size() / 2); }, false,
         warning + "TolHnm_ReadHeader(d:\\datas_t2\\hnm\\intro00.hnm) : en-tête endommagé : taille ", true,
         true},
        {"the hall's ambient sound with a flag bit changed", "disc1/datas_t2/apc/riviere.apc",
         [](const std::string& old) { return Changed(old, 31, '\x80'); }, false,
         warning + "TolSound_LoadApc(d:\\datas_t2\\apc\\riviere.apc) : fichier endommagé : flags 0x80000001 "
                   "hold bits other than stereo >>>",
         true, true},
        {"a music's start value changed", "disc1/datas_t2/apc/music/muzik01.apc",
         [](const std::string& old) { return Changed(old, 23, '\x40'); }, false,
         warning + "init_read_music_data(music\\muzik01.apc) : fichier endommagé : start value ", true, true},
        {"the names with a byte no name holds", "install/scenar/defnames.con",
         [](const std::string& old) { return FirstCharacterChanged(old, "COFFRE_OUVERT", '\xc1'); }, false,
         fatal + "DefName_FindNext() : caractere non reconnu : \xc1 (scenar\\defnames.con, ligne " +
             std::to_string(LineOf("install/scenar/defnames.con", "COFFRE_OUVERT")) + ") >>>",
         false},
        {"the names without a zone the hall's scene file holds", "install/scenar/defnames.con",
         [](const std::string& old) { return WithoutLine(old, "COFFRE"); }, false,
         fatal +
             "DefName_GetIdName: Nom de #ZONES_CLIC# inconnu:coffre (wam\\Tolvaren.wam, vue 1), absent de "
             "scenar\\defnames.con >>>",
         false},
        // What a header or a file's size denies is named once, and the game goes on.
        {"the first intro missing, its sound there", "disc1/datas_t2/hnm/intro00.hnm", nullptr, true,
         warning + "TolMain_PlayNextIntro(d:\\datas_t2\\hnm\\intro00.hnm) : missing >>>", true, true},
        {"an intro whose header gives another size", "disc1/datas_t2/hnm/intro00.hnm",
         [](const std::string& old) { return old + std::string(4, '\0'); }, false,
         warning + "TolHnm_ReadHeader(d:\\datas_t2\\hnm\\intro00.hnm) : en-tête endommagé : taille ", true,
         true},
        {"the hall's panorama with faces of another height", "disc1/datas_t2/warp/tv0001.hnm",
         [](const std::string& old) { return Changed(old, 10, '\x01'); }, false,
         warning +
             "TolW512_Load(d:\\datas_t2\\warp\\tv0001.hnm) : en-tête endommagé : faces de 512 x 513 >>>",
         true, true},
        {"the message file empty", "install/loc/messages.txt",
         [](const std::string&) { return std::string(); }, false,
         warning + "TolMessage_MainInit(loc\\messages.txt) : empty >>>", true, true},
        {"the player page's picture of another size", "install/spr/menu/f_player.tga",
         [](const std::string& old) { return Changed(old, 14, '\xdf'); }, false,
         warning +
             "void CMnMenu::LoadTga(const string&,CSystemMemorySurface&) ERROR: spr\\menu\\f_player.tga: "
             "image de 640 x 479, les menus sont de 640 x 480 >>>",
         true, true},
        {"a save whose view is not in its scene", "install/save/TOL00_00.SAV",
         [](const std::string&) { return SaveNaming("tolvaren.wam", 1, 77); }, false,
         warning + "TolSaveGame_Load(save\\TOL00_00.SAV) : vue 77 introuvable dans wam\\tolvaren.wam >>>",
         true},
    };
    const std::vector<CaseRun> runs = PlayAll(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const testing_files::ChildResult& result = runs[i].result;
        // A fatal report ends the program with 1.
        EXPECT_EQ(result.exitCode, c.goesOn ? 0 : 1) << result.standardError;
        const std::vector<std::string> log = Lines(runs[i].log);
        const std::vector<std::string> reports = Starting(log, c.report);
        EXPECT_EQ(reports.size(), c.once || !c.goesOn ? 1u : reports.size()) << "the file is named once";
        std::string reported;
        for (const std::string& line : Starting(log, "<<< "))
            reported += line + "\n";
        EXPECT_FALSE(reports.empty()) << "no line starts with: " << c.report << "\nreported:\n" << reported;
        const bool entered = !Starting(log, "------- Warp tv0001.hnm").empty();
        const bool stopped = !Starting(log, fatal).empty();
        EXPECT_EQ(stopped, !c.goesOn);
        if (c.goesOn) {
            EXPECT_TRUE(entered) << "the hall was not entered";
        }
    }
}

} // namespace
