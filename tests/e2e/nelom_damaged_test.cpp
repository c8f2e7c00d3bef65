// Damaged data, end to end: the program nelom run as a child, headless, on a copy of the sample world in
// which one file is damaged (zero-filled, random bytes, cut in half, missing, or its name taken by a
// folder), started in one of the village's views so that its panorama is read, and closed a second later.
// Each case is named in the load log or the program's output, or goes on to the close; none crashes or
// hangs.
#include "platform/disc_drives.h"
#include "tests/e2e/nelom_child.h"
#include "tests/platform/damaged_bytes.h"
#include "tests/platform/temp_folder.h"
#include "tools/nelom_save/nelom_save.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// WidthLowByte: a TGA header's width raised by 2 over the same pixels.
enum class Damage {
    ZeroFilled,
    RandomBytes,
    CutInHalf,
    FirstByte,
    Missing,
    Empty,
    WidthLowByte,
    DepthFifteen, // a TGA header's bits per pixel set to 15
    FlagsOne,     // a sprite bank's flags word set to 1
    Folder,
    FileForFolder
};

using testing_files::RandomBytes;

void DamageOneFile(const fs::path& file, Damage damage) {
    // A file where a folder should be.
    if (damage == Damage::FileForFolder) {
        fs::remove_all(file);
        testing_files::WriteFile(file, "not a folder");
        return;
    }
    const std::size_t size = fs::exists(file) ? static_cast<std::size_t>(fs::file_size(file)) : 300;
    const std::string bytes = fs::exists(file) ? testing_files::ReadFile(file) : std::string();
    fs::remove(file);
    if (damage == Damage::Missing)
        return;
    fs::create_directories(file.parent_path());
    // A folder where a file should be cannot be written, even by root.
    if (damage == Damage::Folder) {
        fs::create_directories(file);
        testing_files::WriteFile(file / "kept", "");
        return;
    }
    if (damage == Damage::DepthFifteen || damage == Damage::FlagsOne) {
        std::string header = bytes;
        if (damage == Damage::DepthFifteen)
            header[16] = 15;
        else
            header.replace(8, 4, std::string("\x01\0\0\0", 4));
        return testing_files::WriteFile(file, header);
    }
    if (damage == Damage::WidthLowByte) {
        std::string wider = bytes;
        wider[12] = static_cast<char>(wider[12] + 2);
        return testing_files::WriteFile(file, wider);
    }
    testing_files::WriteFile(file, damage == Damage::Empty         ? std::string()
                                   : damage == Damage::ZeroFilled  ? std::string(size, '\0')
                                   : damage == Damage::RandomBytes ? RandomBytes(size)
                                   : damage == Damage::FirstByte   ? bytes.substr(0, 1)
                                                                   : bytes.substr(0, size / 2));
}

// A '*' in the name stands for each of the six face codes.
void DamageFile(const fs::path& file, Damage damage) {
    const std::string name = file.string();
    const std::size_t star = name.find('*');
    if (star == std::string::npos)
        return DamageOneFile(file, damage);
    for (const char* code : {"ft", "bk", "up", "dn", "lf", "rt"})
        DamageOneFile(std::string(name).replace(star, 1, code), damage);
}

// A save showing the scene file's view (NelomSave::SaveNaming), as the bytes the tests write.
std::string SaveNaming(const char* scene, std::int32_t view, std::int32_t autoSaves = -1) {
    const std::vector<std::uint8_t> bytes = NelomSave::SaveNaming(scene, view, autoSaves);
    return std::string(bytes.begin(), bytes.end());
}

TEST(NelomDamagedData, EachDamagedFileIsNamedOrTheGameGoesOn) {
    enum Where { Disc, Game, Config };
    // Where the program starts: a view of the village (the first unless given), without movies; the main
    // menu, without movies (its music plays); the start with its movies, then the menu; or the main
    // menu's continue of an automatic save made at the village's first view, without movies.
    enum Start { Village, Menu, Movies, Continue };
    const struct {
        const char* name;
        Where where;
        const char* file;
        Damage damage;
        int exitCode;
        const char* named; // in the load log when inLog, else in the program's output ("" none)
        bool inLog;
        Start start = Village;
        int view = 1;
    } cases[] = {
        // A face of another size than the view's is named and scaled to it; one missing or empty is named
        // and the other five are drawn.
        {"a panorama face's width raised over its pixels", Disc, "Data/Warp/VIft0003.tga",
         Damage::WidthLowByte, 0,
         "Warning: Data\\Warp\\VIft0003.tga face 0 is 258 x 256, the view's faces are 256 x 256: drawn "
         "scaled",
         false, Village, 3},
        {"a panorama face missing", Disc, "Data/Warp/VIft0001.jpg", Damage::Missing, 0,
         "Warning: panorama face Data\\Warp\\VIft0001.jpg cannot be read: missing", false},
        {"a panorama face empty", Disc, "Data/Warp/VIbk0001.jpg", Damage::Empty, 0,
         "Warning: panorama face Data\\Warp\\VIbk0001.jpg cannot be read: empty", false},
        // A view whose panorama is in none of its forms is named with every file looked for.
        {"a .jp6 panorama missing", Disc, "Data/Warp/VI0002.jp6", Damage::Missing, 0,
         "Warning: panorama Data\\Warp\\VI0002 cannot be read: missing (neither Data\\Warp\\VI0002, "
         "Data\\Warp\\VI0002.jp6, Data\\Warp\\VIft0002.jpg nor Data\\Warp\\VIft0002.tga is there), named by "
         "view 2 of Data\\Game\\Village.wa2",
         false, Village, 2},
        {"the icon bar's bank empty", Game, "Data/Spr/ICONBAR.SPR", Damage::Empty, 0,
         "Warning: sprite bank Data\\Spr\\ICONBAR.SPR cannot be read: empty", false},
        // A header whose depth or flags belie the bytes after it is named, as the first game names it.
        {"a panorama face's depth 15 over 24-bit pixels", Disc, "Data/Warp/VIft0003.tga",
         Damage::DepthFifteen, 0,
         "warning: Data\\Warp\\VIft0003.tga: 65536 bytes follow the picture from byte 131090, more than its "
         "header's 256 x 256 at 15 bits per pixel needs",
         false, Village, 3},
        {"the icon bar's flags 0x1", Game, "Data/Spr/ICONBAR.SPR", Damage::FlagsOne, 0,
         "Warning: sprite bank Data\\Spr\\ICONBAR.SPR cannot be read: its flags 0x1 are of no sprites the "
         "game "
         "draws",
         false},
        {"the cursors' bank empty", Game, "Data/Spr/CURSOR.SPR", Damage::Empty, 0,
         "Warning: sprite bank Data\\Spr\\CURSOR.SPR cannot be read: empty", false, Menu},
        {"a zero-filled panorama face", Disc, "Data/Warp/VIft0001.jpg", Damage::ZeroFilled, 0,
         "VIft0001.jpg face 0 cannot be read", false},
        // Every face that cannot be read is named, however many of a view fail.
        {"six zero-filled .jpg faces", Disc, "Data/Warp/VI*0001.jpg", Damage::ZeroFilled, 0,
         "Warning: Data\\Warp\\VIrt0001.jpg face 5 cannot be read", false},
        {"six .jpg faces of random bytes", Disc, "Data/Warp/VI*0001.jpg", Damage::RandomBytes, 0,
         "Warning: Data\\Warp\\VIft0001.jpg face 0 cannot be read", false},
        {"a zero-filled .jp6 file", Disc, "Data/Warp/VI0002.jp6", Damage::ZeroFilled, 0,
         "Warning: panorama file Data\\Warp\\VI0002.jp6 cannot be read: it does not begin with \"JPEG6\"",
         false, Village, 2},
        {"a .jp6 file cut in half", Disc, "Data/Warp/VI0002.jp6", Damage::CutInHalf, 0,
         "Warning: panorama file Data\\Warp\\VI0002.jp6 cannot be read: its streams run past its end", false,
         Village, 2},
        {"six .tga faces of random bytes", Disc, "Data/Warp/VI*0003.tga", Damage::RandomBytes, 0,
         "Warning: Data\\Warp\\VIdn0003.tga face 3 cannot be read", false, Village, 3},
        // A panorama file the codec cannot take is named with what failed; the codec is not missing. Its
        // blocks then end the program, named, as a file cut short does.
        {"a zero-filled panorama file", Disc, "Data/Warp/VI0004", Damage::ZeroFilled, 1,
         "VI0004 cannot be read: its picture width is not 512, 640, 800 or 1024 (error -14)", false, Village,
         4},
        {"a panorama file of random bytes", Disc, "Data/Warp/VI0004", Damage::RandomBytes, 1,
         "VI0004 cannot be read: ", false, Village, 4},
        {"a panorama file cut in half", Disc, "Data/Warp/VI0004", Damage::CutInHalf, 1,
         "Data\\Warp\\VI0004, block at offset ", false, Village, 4},
        {"the disc marker missing", Disc, "Data/Nelom.CD", Damage::Missing, platform::kDiscsNotFoundExitCode,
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
        // The scene the start words name cannot be read: nothing is left to show.
        {"the village's scene file zero-filled", Game, "Data/Game/Village.wa2", Damage::ZeroFilled, 2,
         "Warning: scene file Data\\Game\\Village.wa2 cannot be read", false},
        // Text that is read but holds nothing of use is named with where it first fails.
        {"the main script of random bytes", Game, "Data/Game/Nelom.scp", Damage::RandomBytes, 0,
         "Warning: script Data\\Game\\Nelom.scp cannot be read: byte 0x", false},
        {"the main script zero-filled", Game, "Data/Game/Nelom.scp", Damage::ZeroFilled, 0,
         "Warning: script Data\\Game\\Nelom.scp cannot be read: byte 0x00 at offset 0 (line 1) is not text",
         false},
        {"the dialogue script zero-filled", Game, "Data/Game/NelomDlg.scp", Damage::ZeroFilled, 0,
         "Warning: script Data\\Game\\NelomDlg.scp cannot be read: byte 0x00 at offset 0 (line 1) is not "
         "text",
         false},
        {"the dialogue texts of random bytes", Game, "Data/Game/Nelom.dlg", Damage::RandomBytes, 0,
         "Warning: dialogue file Data\\Game\\Nelom.dlg cannot be read: byte 0x", false},
        {"the start movies' list of random bytes", Disc, "Data/FMV/Logo.lst", Damage::RandomBytes, 0,
         "Warning: movie list Data\\FMV\\Logo.lst cannot be read: line 1 is not a file name (", false,
         Movies},
        // Texts the game asks for are named; the main menu's title missing leaves nothing to show, and the
        // program ends.
        {"the messages cut in half", Game, "Data/Game/Nelom.msg", Damage::CutInHalf, 1,
         "Warning: text file Data\\Game\\Nelom.msg has no text [1]\nerror: the main menu cannot be shown, "
         "and "
         "no game is open: the program ends\n",
         false, Movies},
        // A list, a movie, a picture or a folder used as far as it goes is named.
        {"the start movies' list cut to one byte", Disc, "Data/FMV/Logo.lst", Damage::FirstByte, 0,
         "Warning: movie list Data\\FMV\\Logo.lst cannot be read: it names no movie", false, Movies},
        {"the prologue cut in half", Disc, "Data/FMV/Prologue.hnm", Damage::CutInHalf, 0,
         "Warning: movie Data\\FMV\\Prologue.hnm is cut short: it holds ", false, Movies},
        {"the menu's picture cut in half", Game, "Data/Spr/SAbg.jpg", Damage::CutInHalf, 0,
         "SAbg.jpg is damaged: Premature end of JPEG file; drawn as far as it goes", false, Menu},
        {"a file in place of the panorama folder", Disc, "Data/Warp", Damage::FileForFolder, 0,
         "Warning: panorama Data\\Warp\\VI0001 cannot be opened: Not a directory", false},
        {"the cursors' bank cut in half", Game, "Data/Spr/CURSOR.SPR", Damage::CutInHalf, 0,
         "Warning: sprite bank Data\\Spr\\CURSOR.SPR cannot be read: sprite ", false, Menu},
        {"the cursors' bank of random bytes", Game, "Data/Spr/CURSOR.SPR", Damage::RandomBytes, 0,
         "Warning: sprite bank Data\\Spr\\CURSOR.SPR cannot be read", false, Menu},
        // Without its picture the main menu cannot be shown: with no game beneath it the program ends.
        {"the menu's picture zero-filled", Game, "Data/Spr/SAbg.jpg", Damage::ZeroFilled, 1,
         "Warning: picture Data\\Spr\\SAbg.jpg cannot be read\nerror: the main menu cannot be shown, and no "
         "game is open: the program ends\n",
         false, Menu},
        {"the menu's music zero-filled", Disc, "Data/Music/credits.apc", Damage::ZeroFilled, 0,
         "Warning: sound d:\\Data\\Music\\credits.apc cannot be read", false, Menu},
        {"the first start movie zero-filled", Disc, "Data/FMV/Velk.hnm", Damage::ZeroFilled, 0,
         "Warning: movie Data\\FMV\\Velk.hnm cannot be played: it is no HNM6 movie", false, Movies},
        {"the prologue of random bytes", Disc, "Data/FMV/Prologue.hnm", Damage::RandomBytes, 0,
         "Warning: movie Data\\FMV\\Prologue.hnm cannot be played: it is no HNM6 movie", false, Movies},
        // An automatic save that cannot be written is told in a box (written here with its backslashes
        // doubled), as a save by name is.
        {"the automatic save's place taken by a folder", Game, "Data/Savegame/Auto/_AUTO_.tmp",
         Damage::Folder, 0, "The game was not saved:\\nData\\\\Savegame\\\\Auto\\\\_AUTO_", false, Continue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game_testing::WorldFolder world;
        const fs::path folder = c.where == Disc   ? world.Disc()
                                : c.where == Game ? world.Game()
                                                  : world.Config();
        if (c.start == Continue)
            testing_files::WriteFile(world.Game() / "Data/Savegame/Auto/_AUTO_",
                                     SaveNaming("Data\\Game\\Village.wa2", 1, 10));
        DamageFile(folder / c.file, c.damage);
        const std::vector<std::string> words =
            c.start == Village
                ? std::vector<std::string>{"-nofmv", "-wa2:Village.wa2", "-w:" + std::to_string(c.view)}
            : c.start == Movies ? std::vector<std::string>{}
                                : std::vector<std::string>{"-nofmv"};
        // The main menu's first choice continues the automatic save.
        const char* input = c.start == Movies ? "6.0 close\n"
                            : c.start == Continue
                                ? "1.0 pointer 240 252\n1.2 button-down 0\n1.3 button-up 0\n3.0 close\n"
                                : "1.0 close\n";
        const testing_files::ChildResult result = game_testing::RunNelom(world, input, words);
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

// Start words that name no scene or view the install holds leave nothing to show: one line names the
// word as given and what it accepts, and the program ends as a bad setting does. A puzzle number outside
// 1-8 opens puzzle 1, as it always has, and says so; a word the game does not take is named, and the game
// goes on without it.
TEST(NelomDamagedData, StartWordsThatNameNothingAreTold) {
    const std::string longName(5000, 'n');
    const struct {
        const char* name;
        std::vector<std::string> words;
        int exitCode;
        std::string told; // a line of the program's output
    } cases[] = {
        {"an unknown scene",
         {"-wa2:Nowhere"},
         2,
         "error: -wa2: \"Nowhere\" is not a scene file that can be read (Data\\Game\\Nowhere.wa2)\n"},
        {"a scene outside the game's folder",
         {"-wa2:../../x"},
         2,
         "error: -wa2: \"../../x\" is not a scene of this world: a scene is named by its file in Data\\Game "
         "alone, without a folder (-wa2:Temple)\n"},
        {"a scene given twice",
         {"-wa2:Nowhere", "-wa2:Temple"},
         0,
         "warning: \"-wa2:Nowhere\" is given again later on the command line; the last one holds\n"},
        {"a scene name of 5000 characters",
         {"-wa2:" + longName},
         2,
         "error: -wa2: \"" + longName.substr(0, 100) +
             "... (5000 characters)\" is not a scene file that can be read (" + "Data\\Game\\" +
             longName.substr(0, 90) + "... (5014 characters))\n"},
        {"an unknown view",
         {"-wa2:Temple", "-w:99999"},
         2,
         "error: -w: 99999 is not a view of Data\\Game\\Temple.wa2\n"},
        {"a negative view",
         {"-wa2:Temple", "-w:-5"},
         2,
         "error: -w: -5 is not a view of Data\\Game\\Temple.wa2\n"},
        {"a view that is no number",
         {"-wa2:Temple", "-w:abc"},
         2,
         "error: -w: abc is not a view of Data\\Game\\Temple.wa2\n"},
        {"a view number with more after it",
         {"-wa2:Temple", "-w:1x"},
         0,
         "warning: \"-w:1x\" is not a view number; it reads as 1\n"},
        {"a word the game does not take",
         {"-frob"},
         0,
         "warning: \"-frob\" is not a command-line word of this game; it is ignored (--help lists them)\n"},
        {"a mistyped word", {"-nosuond"}, 0, "warning: \"-nosuond\" is not a command-line word of this game"},
        {"an empty word",
         {"-nofmv", ""},
         0,
         "warning: \"\" is not a command-line word of this game; it is ignored (--help lists them)\n"},
        {"a word without its dash",
         {"nosound"},
         0,
         "warning: \"nosound\" is not a command-line word of this game"},
        {"a puzzle number above 8",
         {"/puzzle", "999"},
         0,
         "warning: \"/puzzle 999\" is not a puzzle number from 1 to 8; puzzle 1 opens\n"},
        {"a negative puzzle number",
         {"/puzzle-1"},
         0,
         "warning: \"/puzzle-1\" is not a puzzle number from 1 to 8; puzzle 1 opens\n"},
        {"a puzzle word without a number",
         {"-puzzle", "x"},
         0,
         "warning: \"-puzzle x\" is not a puzzle number from 1 to 8; puzzle 1 opens\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game_testing::WorldFolder world;
        std::vector<std::string> words = {"-nofmv"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const testing_files::ChildResult result = game_testing::RunNelom(world, "1.0 close\n", words);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
        EXPECT_NE(result.standardError.find(c.told), std::string::npos) << result.standardError;
        EXPECT_EQ(result.standardError.find("runtime error"), std::string::npos) << result.standardError;
    }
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
        // One click, one box of each kind: none comes again while the button is held.
        for (std::size_t box = out.find("MessageBox"); box != std::string::npos;
             box = out.find("MessageBox", box + 1)) {
            const std::string line = out.substr(box, out.find('\n', box) - box);
            EXPECT_EQ(out.find(line, box + 1), std::string::npos) << out;
        }
    }
}

} // namespace
