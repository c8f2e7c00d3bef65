// Start-up and shutdown: the command line, the start-up steps through their seams, the failure table, the
// data-disc lookup, the single-instance guard, the display check and the wait picture.
#include "engine/framework/directx_version.h"
#include "game2/core/data_file.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/script/color_table.h"
#include "game2/script/script.h"
#include "game2/script/script_hooks.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "platform/headless/message_box_headless.h"
#include "platform/headless/window_calls_headless.h"
#include "platform/instance_guard.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "plugins/blitter/blitter.h"
#include "tests/game2/core/game_window_fixture.h"
#include "tests/game2/core/game_world_fixture.h"
#include "tests/game2/core/headless_window.h"

#include <gtest/gtest.h>

using game_fakes::Record;
using game_fakes::TakeCalls;
using game_testing::ReadFile;
using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Runs one table of word lists through the parser and compares the whole result, so a row also
// proves that a word leaves the other settings at their defaults. A new field in the parser's
// result needs a column here and an expectation below.
TEST(GameCommandLine, Words) {
    struct Case {
        std::vector<std::string> words;
        bool debug, nosound, nofmv;
        // Counted from 0, while the word counts from 1: "/PUZZLE3" gives 2 and "-puzzle8" gives 7.
        // -1 means that no puzzle was asked for. A puzzle word with a bad number still gives 0,
        // which is why badPuzzle is checked beside it.
        std::int32_t puzzle;
        std::string scene;
        // 1 when no view word is given. A number that is too large stops at the int32 maximum,
        // "12x" keeps the 12 read before the stray letter, and "abc" or nothing gives 0. Each of
        // these three is also named in badView.
        std::int32_t view;
        std::string badPuzzle = "";            // the words warned of: puzzle 1 opens
        std::vector<std::string> ignored = {}; // the words the game does not take
        std::string badView = "";              // a view word that is no int32
    };
    // The switches ignore case and take '/' or '-'; a word without either mark is ignored.
    // "/nosoundx" still counts as nosound, but "/debugx" is not debug. "-puzzle-1 -puzzle8" warns
    // of nothing, because the later good word clears the earlier bad one. The scene of 300 letters
    // must come through uncut, and its case is kept.
    const Case cases[] = {
        {{}, false, false, false, -1, "", 1},
        {{"/PUZZLE3"}, false, false, false, 2, "", 1},
        {{"-puzzle", "3"}, false, false, false, 2, "", 1},
        {{"-puzzle9"}, false, false, false, 0, "", 1, "-puzzle9"},
        {{"/puzzle0"}, false, false, false, 0, "", 1, "/puzzle0"},
        {{"/puzzle"}, false, false, false, 0, "", 1, "/puzzle"},
        {{"/puzzle", "999"}, false, false, false, 0, "", 1, "/puzzle 999"},
        {{"/puzzle", "x"}, false, false, false, 0, "", 1, "/puzzle x"},
        {{"-puzzle-1", "-puzzle8"}, false, false, false, 7, "", 1},                   // the last word holds
        {{"-puzzle", "-nosound"}, false, false, false, 0, "", 1, "-puzzle -nosound"}, // the next word is the
                                                                                      // number
        {{"/nosoundx", "/NOFMV"}, false, true, true, -1, "", 1},
        {{"/debug"}, true, false, false, -1, "", 1},
        {{"/debugx"}, false, false, false, -1, "", 1, "", {"/debugx"}},
        {{"DEBUG", "nosound", "puzzle3"},
         false,
         false,
         false,
         -1,
         "",
         1,
         "",
         {"DEBUG", "nosound", "puzzle3"}},
        {{"-frob", "-nosuond", "-", "/nofmv", ""},
         false,
         false,
         true,
         -1,
         "",
         1,
         "",
         {"-frob", "-nosuond", "-", ""}},
        {{"/wa2:Data\\Game\\Temple.wam", "-w:3"}, false, false, false, -1, "Data\\Game\\Temple.wam", 3},
        {{"-W:-12", "/Wa2:" + std::string(300, 'x')}, false, false, false, -1, std::string(300, 'x'), -12},
        {{"-w:99999999999"}, false, false, false, -1, "", 2147483647, "", {}, "-w:99999999999"},
        {{"-w:abc"}, false, false, false, -1, "", 0, "", {}, "-w:abc"},
        {{"-w:12x"}, false, false, false, -1, "", 12, "", {}, "-w:12x"},
        {{"-w:"}, false, false, false, -1, "", 0, "", {}, "-w:"},
        {{"-w:+7"}, false, false, false, -1, "", 7},
        {{"/puzzle2", "/wa2:a.wam"}, false, false, false, 1, "a.wam", 1},
    };
    for (const Case& c : cases) {
        // Prints the row's words with a failure, since the line number is the same for every row.
        SCOPED_TRACE(testing::PrintToString(c.words));
        const GameCommandLine line = ParseGameCommandLine(c.words);
        EXPECT_EQ(line.debug, c.debug);
        EXPECT_EQ(line.nosound, c.nosound);
        EXPECT_EQ(line.nofmv, c.nofmv);
        EXPECT_EQ(line.puzzle, c.puzzle);
        EXPECT_EQ(line.startScene, c.scene);
        EXPECT_EQ(line.startView, c.view);
        EXPECT_EQ(line.badPuzzleWords, c.badPuzzle);
        EXPECT_EQ(line.ignoredWords, c.ignored);
        EXPECT_EQ(line.badViewWord, c.badView);
    }
}

// A start word given again replaces the one before, which is named; a scene is a name, never a path.
TEST(GameCommandLine, WordsGivenAgainAndScenesThatArePaths) {
    // Mixes the three kinds of start word, with the number both joined on and as a word of its
    // own, so that one kind replacing its own earlier word cannot be confused with another kind.
    const GameCommandLine line = ParseGameCommandLine(
        {"-wa2:Court", "-w:3", "/puzzle2", "-WA2:Temple", "-puzzle", "4", "-w:5", "-w:6"});
    EXPECT_EQ(line.startScene, "Temple");
    EXPECT_EQ(line.startView, 6);
    EXPECT_EQ(line.puzzle, 3);
    // The order is that of the replacing, not of the words: "-wa2:Court" goes when "-WA2:Temple"
    // is read, "/puzzle2" at "-puzzle 4", then "-w:3" at "-w:5" and "-w:5" at "-w:6". The words
    // keep the spelling they were given in.
    EXPECT_EQ(line.replacedWords, (std::vector<std::string>{"-wa2:Court", "/puzzle2", "-w:3", "-w:5"}));
    // One word of each kind replaces nothing, so different kinds do not count against each other.
    EXPECT_TRUE(ParseGameCommandLine({"-wa2:Temple", "-w:2", "/puzzle3"}).replacedWords.empty());
    // Dots inside a name are fine, even two in a row; only a name that is nothing but "." or ".."
    // is refused, along with names holding a slash of either kind.
    for (const char* scene : {"Temple", "Village.wa2", "a..b"})
        EXPECT_TRUE(IsSceneName(scene)) << scene;
    for (const char* scene : {"..", ".", "../../etc/passwd", "Data\\Game\\Temple.wam", "/tmp/x", "a/b"})
        EXPECT_FALSE(IsSceneName(scene)) << scene;
}

// Holds a game whose outer parts are replaced by recording hooks, so a test can run the real
// start-up and compare the list of calls it made. The display, input, message boxes, hooks and
// sound switch are shared by the whole process, hence the resets at both ends of each test.
class GameStartupTest : public testing::Test {
protected:
    void SetUp() override {
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        platform::HeadlessMessageBox::Reset();
        Velkgen::ResetInputState();
        game_fakes::InstallFakes();
        // Runs after InstallFakes so that the start-up hooks set here are the ones left standing.
        RecordStartup();
        Velkgen::Blitter_RegisterBuiltIn();
    }
    void TearDown() override {
        // Many tests have already shut the game down by now, so Shutdown has to bear a second
        // call, and also a call after a start that failed halfway. It comes before ResetGameHooks
        // so that the shutdown still meets the recording hooks.
        game_.Shutdown();
        game_testing::CloseHeadlessWindow();
        platform::HeadlessMessageBox::Reset();
        ResetGameHooks();
    }

    // The start-up's seams, recorded.
    static void RecordStartup() {
        // The hooks are changed in place and stay changed until ResetGameHooks in TearDown. Each
        // one records its name and arguments in the text form that the expected lists use.
        GameHooks& h = GetGameHooks();
        h.view.initCamera = [](std::int32_t w, std::int32_t ht) {
            Record("initCamera " + std::to_string(w) + "x" + std::to_string(ht));
        };
        h.view.attach = [](Game&) { Record("viewAttach"); };
        h.view.setPlayerPrefix = [](const char* p) { Record(std::string("playerPrefix ") + p); };
        h.screens.init = [](Game&) { Record("screensInit"); };
        h.screens.iconBarLoad = [](Game&) { Record("iconBarLoad"); };
        h.screens.bagInit = [] { Record("bagInit"); };
        h.movie.setup = [](Game&) { Record("movieSetup"); };
        h.movie.playList = [](const char* p) { Record(std::string("moviePlayList ") + p); };
        h.puzzles.create = [](Game&) { Record("puzzlesCreate"); };
        h.effects.create = [](Game&) { Record("effectsCreate"); };
        h.sound.init = [](std::int32_t rate, std::int32_t bits, std::int32_t channels) {
            Record("soundInit " + std::to_string(rate) + " " + std::to_string(bits) + " " +
                   std::to_string(channels));
            // Read at the time of the call, so a test can choose a failing sound start after the
            // hooks are in place.
            return SoundStarts();
        };
        // Succeeds only while the file is there, which lets a test make the load fail by deleting
        // it. The path is recorded as the game passes it, with backslashes, but the check spells
        // it with forward slashes for std::filesystem.
        h.sound.loadAmbientTable = [](const char* p) {
            Record(std::string("loadAmbientTable ") + p);
            return fs::exists("Data/Game/Nelom.amb");
        };
        h.sound.openMusicList = [](const char* p) {
            Record(std::string("openMusicList ") + p);
            return fs::exists("Data/Game/Nelom.mus");
        };
        h.sound.hasWaveOut = [] { return true; };
        h.sound.setWaveOutVolume = [](std::int32_t v) { Record("waveOutVolume " + std::to_string(v)); };
        h.sound.enableMusic = [](bool on) { Record(std::string("enableMusic ") + (on ? "1" : "0")); };
        h.sound.enableAmbient = [](bool on) { Record(std::string("enableAmbient ") + (on ? "1" : "0")); };
    }
    // A function-local static, because the sound hook captures nothing and could not reach a
    // fixture member. The value outlives the test, so whoever sets it to false has to set it back
    // to true.
    static bool& SoundStarts() {
        static bool starts = true;
        return starts;
    }

    // Runs the start-up; the exit code when it ended the program, -1 when it went through.
    int Start(std::int32_t puzzle = -1, bool nosound = false, bool nofmv = false, bool debugWord = false) {
        // While this object lives, a process exit arrives as a thrown ProcessExit instead of
        // ending the test program. It covers only the start-up, so an exit from a later call needs
        // an interception of its own.
        platform::ExitInterception interception;
        try {
            // Init takes the debug word first, while Start takes it last so that tests can leave
            // it out. Both sound and film switches are plain bools, so a swapped pair would
            // compile unnoticed.
            game_.Init(debugWord, puzzle, nosound, nofmv);
        } catch (const platform::ProcessExit& exit) {
            return exit.code;
        }
        return -1;
    }

    // Declared before game_ so that it is constructed first and destroyed last, and is there for
    // the game's whole life.
    Velkgen::CDirectDrawInit init_;
    Game game_;
};

// Pins the exact order of the start-up calls for five ways of starting, then the state the game is
// left in, then what Shutdown undoes. A step that is added, dropped or moved in Init shows up as a
// difference in the call list.
TEST_F(GameStartupTest, TheStepsInOrder) {
    struct Case {
        const char* name;
        std::int32_t puzzle;
        bool nosound;
        bool soundStarts;
        std::string scene;
        Calls calls;
        std::string stack;
    };
    const Calls head = {"initCamera 640x480"};
    // With nosound the sound steps are absent altogether. After a failed sound start the two
    // tables are still read, but the volume, music and ambience calls are gone. A start scene is
    // opened before viewAttach and again after playerPrefix; with a puzzle as well it is opened
    // only the first time, and the puzzle's 18:0 stands after the scene's 0:0 on the stack.
    const Case cases[] = {
        {"sound on, main menu",
         -1,
         false,
         true,
         "",
         {"soundInit 22050 16 2", "loadAmbientTable Data\\Game\\Nelom.amb",
          "openMusicList Data\\Game\\Nelom.mus", "initCamera 640x480", "viewAttach", "screensInit",
          "iconBarLoad", "bagInit", "movieSetup", "puzzlesCreate", "effectsCreate", "playerPrefix HR",
          "waveOutVolume 66", "enableMusic 1", "enableAmbient 1", "moviePlayList Data\\FMV\\Logo.lst",
          "moviePlay Data\\FMV\\Prologue.hnm"},
         "13:0"},
        {"sound off",
         -1,
         true,
         true,
         "",
         {"initCamera 640x480", "viewAttach", "screensInit", "iconBarLoad", "bagInit", "movieSetup",
          "puzzlesCreate", "effectsCreate", "playerPrefix HR", "moviePlayList Data\\FMV\\Logo.lst",
          "moviePlay Data\\FMV\\Prologue.hnm"},
         "13:0"},
        {"a failed sound start",
         -1,
         false,
         false,
         "",
         {"soundInit 22050 16 2", "loadAmbientTable Data\\Game\\Nelom.amb",
          "openMusicList Data\\Game\\Nelom.mus", "initCamera 640x480", "viewAttach", "screensInit",
          "iconBarLoad", "bagInit", "movieSetup", "puzzlesCreate", "effectsCreate", "playerPrefix HR",
          "moviePlayList Data\\FMV\\Logo.lst", "moviePlay Data\\FMV\\Prologue.hnm"},
         "13:0"},
        {"a start scene",
         -1,
         true,
         true,
         "Temple.wam",
         {"initCamera 640x480", "sceneOpen Data\\Game\\Temple.wam", "setNextView 3 0.000000 0.000000",
          "viewAttach", "screensInit", "iconBarLoad", "bagInit", "movieSetup", "puzzlesCreate",
          "effectsCreate", "playerPrefix HR", "sceneOpen Data\\Game\\Temple.wam",
          "setNextView 3 0.000000 0.000000", "moviePlayList Data\\FMV\\Logo.lst",
          "moviePlay Data\\FMV\\Prologue.hnm"},
         "0:0"},
        {"a puzzle with a scene",
         4,
         true,
         true,
         "Temple.wam",
         {"initCamera 640x480", "sceneOpen Data\\Game\\Temple.wam", "setNextView 3 0.000000 0.000000",
          "viewAttach", "screensInit", "iconBarLoad", "bagInit", "movieSetup", "puzzlesCreate",
          "effectsCreate", "playerPrefix HR", "moviePlayList Data\\FMV\\Logo.lst",
          "moviePlay Data\\FMV\\Prologue.hnm"},
         "0:0 18:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each row, made before the start because the relative paths used
        // below, such as Data/Savegame/Auto and Nelom.log, are looked up in its game folder.
        game_testing::WorldFolder world;
        SoundStarts() = c.soundStarts;
        // The scene and view are set on the game directly, since Init has no parameter for them.
        // View 3 shows up as "setNextView 3" in the rows with a scene and nowhere in the rows
        // without one.
        game_.startScene = c.scene;
        game_.startView = 3;
        // Empties the record, so calls left from the shutdown of the row before do not count for
        // this one.
        TakeCalls();
        EXPECT_EQ(Start(c.puzzle, c.nosound), -1);
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(game_fakes::Stack(game_), c.stack);
        // The two reasons for silence end in the same flag: the player's word and a sound start
        // that failed.
        EXPECT_EQ(game_.soundOff, c.nosound || !c.soundStarts);
        // A game counts as in progress when a scene or a puzzle was asked for; a plain start to
        // the main menu does not count.
        EXPECT_EQ(game_.gameInProgress, c.puzzle != -1 || !c.scene.empty());
        EXPECT_EQ(game_.currentPuzzle, c.puzzle);
        // The data, the window, the folders, the tasks.
        EXPECT_TRUE(fs::is_directory("Data/Savegame/Auto"));
        EXPECT_EQ(DataDiscFolder(), "d:\\");
        EXPECT_TRUE(game_.display != nullptr);
        EXPECT_EQ(platform::HeadlessWindow::Title(), "N\xC3\xA9lom");
        EXPECT_TRUE(platform::HeadlessWindow::Fullscreen());
        EXPECT_FALSE(platform::HeadlessWindow::CursorShown());
        EXPECT_TRUE(game_.frameEvent.queued);
        EXPECT_EQ(game_.timerEvent.period, 1.0);
        EXPECT_EQ(game_.cursor.Bank(GameCursor::CursorKind).GetCount(), 19);
        EXPECT_EQ(GameLegendFile.SectionCount(), 19);
        EXPECT_DOUBLE_EQ(game_.turnSpeed, 1.0);
        EXPECT_NE(GameColorTable().Table(), nullptr);
        EXPECT_NE(EncyclopediaColorTable().Table(), nullptr);
        EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
        EXPECT_FALSE(fs::exists("Nelom.log"));
        // Whole from the end of the start-up until the shutdown begins.
        EXPECT_TRUE(game_.stateWritable);
        // Shut down here rather than in TearDown, because the same game object is started again
        // for the next row and the checks below need the state just after the shutdown.
        game_.Shutdown();
        EXPECT_FALSE(game_.stateWritable);
        EXPECT_EQ(GameColorTable().Table(), nullptr);
        EXPECT_TRUE(platform::HeadlessWindow::CursorShown());
        EXPECT_FALSE(game_.frameEvent.queued);
        // Sets the game back to its unstarted state by hand: the next row expects its own stack,
        // puzzle number and progress flag, with nothing carried over from this one.
        game_.ClearModes();
        game_.currentPuzzle = -1;
        game_.gameInProgress = false;
        SoundStarts() = true;
        game_.startScene.clear();
        // Ends the driver before the headless display is reset, so the next row opens its display
        // from nothing.
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
    }
}

// Takes away one needed file at a time and expects the same ending for each: the failure exit
// code, one warning, one box and one line in the log. A new file that the start-up cannot do
// without belongs in this table.
TEST_F(GameStartupTest, FailureTable) {
    struct Row {
        // Written as the file is named on disk, which can differ from the name reported: Nelom.Leg
        // is removed, while the log speaks of Nelom.leg.
        const char* remove; // under Data
        bool nosound;
        const char* logged; // null: no log
        const char* caption;
        const char* text;
    };
    const char* caption = "N\u00e9lom";
    const char* fatal = "Erreur fatale : r\u00e9installez le jeu depuis le CD.";
    // The first row stands apart: with Nelom.msg missing, the box falls back to an English text
    // and a caption without the accent. The font row logs the pattern of names and, in brackets,
    // the one file that failed.
    const Row rows[] = {
        {"Game/Nelom.msg", false, "Nelom.msg", "Nelom", "Fatal Error: Install the game from the CD."},
        {"Font/font03.vkf", false, "Font??.vkf (Data\\Font\\font03.vkf)", caption, fatal},
        {"Game/Nelom.def", false, "Nelom.def", caption, fatal},
        {"Game/Nelom.min", false, "Nelom.min", caption, fatal},
        {"Game/Nelom.Leg", false, "Nelom.leg", caption, fatal},
        {"Game/Nelom.dem", false, "Nelom.dem", caption, fatal},
        {"Game/Nelom.amb", false, "Nelom.amb", caption, fatal},
        {"Game/Nelom.mus", false, "Nelom.mus", caption, fatal},
        {"Game/Nelom.scp", false, "Nelom.scp", caption, fatal},
        {"Game/NelomDlg.scp", false, "NelomDlg.scp", caption, fatal},
        {"Game/Nelom.dlg", false, "Nelom.dlg", caption, fatal},
    };
    // The table runs twice because a failed sound start must not hide a missing file. Nelom.amb
    // and Nelom.mus stay fatal in the second round, as they are still read when only the sound
    // device failed.
    for (bool soundStarts : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.remove << (soundStarts ? "" : ", a failed sound start"));
            game_testing::WorldFolder world;
            SoundStarts() = soundStarts;
            fs::remove(fs::path("Data") / row.remove);
            platform::HeadlessMessageBox::Reset();
            std::string told;
            const platform::DebugSink previous =
                platform::SetDebugSink([&told](std::string_view text, platform::DebugKind kind) {
                    // Keeps warnings only, so other debug text does not get into the string
                    // searched below.
                    if (kind == platform::DebugKind::Warning)
                        told += text;
                });
            EXPECT_EQ(Start(), kGameFailureExitCode);
            EXPECT_FALSE(game_.stateWritable);
            // The sink writes into a local string by reference, so the earlier sink has to be back
            // before that string goes out of scope.
            platform::SetDebugSink(previous);
            // The box names no file: the warning does.
            EXPECT_NE(told.find(std::string("Warning: Error loading file: ") + row.logged + "\n"),
                      std::string::npos)
                << told;
            const auto boxes = platform::HeadlessMessageBox::Shown();
            // An ASSERT, because boxes[0] is read next and would be out of bounds if no box had
            // been shown.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, row.caption);
            EXPECT_EQ(boxes[0].text, row.text);
            // The box type packs the icon and the buttons into one number. Each part is masked out
            // and compared alone, which leaves further flags free.
            EXPECT_EQ(boxes[0].type & platform::kMbIconMask, platform::kMbIconStop);
            EXPECT_EQ(boxes[0].type & platform::kMbTypeMask, platform::kMbOk);
            // The log line lacks the "Warning: " in front that the debug text has, and ends in a
            // carriage return and a line feed. Comparing the whole file also proves that nothing
            // else was logged.
            EXPECT_EQ(ReadFile("Nelom.log"), std::string("Error loading file: ") + row.logged + "\r\n");
            // Shuts down a game that stopped partway through Init; the display pointer must be
            // null afterwards however far the start had got.
            game_.Shutdown();
            EXPECT_EQ(game_.display, nullptr);
            Velkgen::CDirectDraw::DriverEnd();
            platform::HeadlessDisplay::Reset();
        }
    }
    SoundStarts() = true;
    // Without sound the ambience table and the music list are not read.
    for (const char* name : {"Game/Nelom.amb", "Game/Nelom.mus"}) {
        game_testing::WorldFolder world;
        fs::remove(fs::path("Data") / name);
        TakeCalls();
        // The second argument is nosound. The start goes through although a file that is fatal in
        // the table above is missing.
        EXPECT_EQ(Start(-1, true), -1);
        const Calls calls = TakeCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "loadAmbientTable Data\\Game\\Nelom.amb"), 0);
        game_.Shutdown();
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
    }
}

TEST_F(GameStartupTest, AMissingProbeEndsInTheDiscBox) {
    game_testing::WorldFolder world;
    // Deletes the probe from the disc folder itself, which other tests use too, so the test has to
    // write it back before it ends.
    fs::remove(world.Disc() / "Data" / "Nelom.CD");
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    EXPECT_EQ(Start(), platform::kDiscsNotFoundExitCode);
    platform::SetDebugSink(previous);
    // Stderr says where the disc was looked for and which settings name those folders.
    EXPECT_NE(told.find("error: Data\\Nelom.CD is neither in "), std::string::npos) << told;
    // The message is checked in pieces because the settings path inside it depends on the folder
    // of this run; only its beginning and its end are fixed.
    EXPECT_NE(told.find(" nor in a disc folder. The disc folders looked in: " +
                        fs::absolute(world.Disc()).string() + ", from disc-drives= in "),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("/nelom/settings.conf\n"), std::string::npos) << told;
    const auto boxes = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "N\u00e9lom");
    EXPECT_EQ(
        boxes[0].text,
        "Le disque de donn\u00e9es de N\u00e9lom est introuvable : ins\u00e9rez-le et relancez le jeu.");
    EXPECT_EQ(ReadFile("Nelom.log"), "Error loading file: Data\\Nelom.CD\r\n");
    game_.Shutdown();
    // The probe back for the other tests of this program.
    std::ofstream(world.Disc() / "Data" / "Nelom.CD") << "N\xe9lom\r\n";
}

// A disc folder from cdrom.ini that does not hold the disc: the report names the file and shows its line
// as its bytes stand, a NUL or a mark where a folder's name was expected included.
TEST_F(GameStartupTest, ADiscFolderFromCdromIniIsNamedWithTheFileWhenTheDiscIsNotThere) {
    const struct {
        std::string line;
        std::string shown;
    } rows[] = {
        {"Data\\Game", "\"Data\\Game\", the first line of cdrom.ini,"},
        {std::string("\0d:", 3), "\"\\0d:\", the first line of cdrom.ini,"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFnone", "\"\\uFEFFnone\", the first line of cdrom.ini,"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        game_testing::WorldFolder world;
        // Renamed rather than deleted, so the same file can be put back at the end of the row with
        // its contents untouched.
        fs::rename(world.Disc() / "Data" / "Nelom.CD", world.Disc() / "Data" / "Nelom.moved");
        // Opened as binary so that the bytes of the row and the line ending reach the file exactly
        // as written.
        std::ofstream("cdrom.ini", std::ios::binary) << row.line << "\r\n";
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        EXPECT_EQ(Start(), platform::kDiscsNotFoundExitCode);
        platform::SetDebugSink(previous);
        EXPECT_NE(told.find("error: Data\\Nelom.CD is neither in " + row.shown + " nor in a disc folder. "),
                  std::string::npos)
            << told;
        game_.Shutdown();
        fs::rename(world.Disc() / "Data" / "Nelom.moved", world.Disc() / "Data" / "Nelom.CD");
    }
}

TEST_F(GameStartupTest, NoDirectX6GivesTheDisplayBox) {
    game_testing::WorldFolder world;
    platform::HeadlessDisplay::ForceDirectXVersion(0x500);
    // Asks for the version again, because the forced number has to be in the engine's stored
    // answer before Init looks at it. The same pair of calls at the end undoes it for later tests.
    Velkgen::ProbeDXVersion();
    EXPECT_EQ(Start(), kGameFailureExitCode);
    const auto boxes = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "N\u00e9lom");
    EXPECT_EQ(boxes[0].text, "N\u00e9lom a besoin de DirectX 6 ou d'une version sup\u00e9rieure,\n"
                             "et d'un affichage 640 \u00d7 480 en 16 bits.");
    EXPECT_EQ(boxes[0].type & platform::kMbIconMask, platform::kMbIconStop);
    game_.Shutdown();
    platform::HeadlessDisplay::ForceDirectXVersion(std::nullopt);
    Velkgen::ProbeDXVersion();
}

TEST_F(GameStartupTest, ASecondCopySaysWhichLockHoldsItAndDoesNothingElse) {
    game_testing::WorldFolder world;
    platform::InstanceGuard other;
    // Has to succeed before the start, since the rest of the test means nothing unless the lock is
    // really taken.
    ASSERT_EQ(other.Acquire(kSingleInstanceName), platform::InstanceGuardResult::OnlyCopy);
    // The guard is per process (flock on a descriptor of its own); a second descriptor in this process
    // stands for another copy.
    TakeCalls();
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    EXPECT_EQ(Start(), platform::kAnotherCopyExitCode);
    platform::SetDebugSink(previous);
    // Compares the whole output, so the refusal must be this single line with the full path of the
    // lock file.
    EXPECT_EQ(told, "error: a copy of the game is running: it holds the lock file " +
                        (world.Config() / "velkgen" / kSingleInstanceName).string() + "\n");
    EXPECT_TRUE(game_.secondCopy);
    // No recorded hook, no display and no savegame folder: the check for another copy comes before
    // any of those steps.
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(game_.display, nullptr);
    EXPECT_FALSE(fs::exists("Data/Savegame"));
    game_.Shutdown();
    // A folder that cannot hold the lock counts as the only copy.
    other.Release();
    // No folder can be made below /proc, so the lock file cannot be created. The game must start
    // all the same: only a lock held by someone else counts as a second copy.
    setenv("XDG_CONFIG_HOME", "/proc/none", 1);
    // A new game, because game_ is already marked as the second copy.
    Game alone;
    EXPECT_TRUE(alone.CheckSingleInstance());
    alone.ReleaseSingleInstance();
}

TEST_F(GameStartupTest, ScriptErrorsGoToTheYesNoBox) {
    game_testing::WorldFolder world;
    ASSERT_EQ(Start(-1, true, true), -1);
    // Clears the record after the start, so the count of two below covers only the questions asked
    // here.
    platform::HeadlessMessageBox::Reset();
    // Queues a single answer. The first question uses it up and returns false for No; the second
    // finds the queue empty and returns true.
    platform::HeadlessMessageBox::Answer({platform::kIdNo});
    EXPECT_FALSE(GetScriptHooks().askRunTimeError("Line 3: Invalid expression", "Script RunTime Error"));
    EXPECT_TRUE(GetScriptHooks().askRunTimeError("Line 4", "Script RunTime Error"));
    const auto boxes = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Script RunTime Error");
    EXPECT_EQ(boxes[0].text, "Line 3: Invalid expression");
    EXPECT_EQ(boxes[0].type, platform::kMbYesNo | platform::kMbIconExclamation | platform::kMbSetForeground);
    // The script hooks are shared by the process, so the plain ones are put back before this
    // test's game goes away.
    GetScriptHooks() = DefaultScriptHooks();
}

// The game hides the system cursor: a box over it shows the arrow and gives the game's cursor back after,
// and the window the focus; the window is never minimised for a box (the shutdown still minimises it).
TEST_F(GameStartupTest, BoxesOverTheGameShowTheArrowAndLeaveTheWindowAsItIs) {
    game_testing::WorldFolder world;
    ASSERT_EQ(Start(-1, true, true), -1);
    ASSERT_FALSE(platform::HeadlessWindow::CursorShown());
    // The order matters as much as the calls: the arrow is chosen before the cursor is shown, and
    // after the box the cursor is hidden before its shape changes back. The window is raised last.
    const Calls around = {"cursor arrow", "cursor shown"};
    const Calls after = {"cursor hidden", "cursor window", "raise"};
    // Takes its first list by value, so the shared lists stay unchanged and calls can be nested to
    // join three parts.
    const auto with = [](Calls calls, const Calls& more) {
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };

    // The cases of a suite share a process: start from the game's own cursor whatever the last case left.
    platform::SetSystemCursor(platform::SystemCursor::Window);
    // Comes after the cursor is set, so that call is not part of the record compared below.
    platform::HeadlessWindowCalls::Reset();
    platform::HeadlessMessageBox::Answer({platform::kIdNo});
    EXPECT_EQ(game_.BoxOverWindow(MbString("Continue anyway?"), MbString("Script RunTime Error"),
                                  platform::kMbYesNo),
              platform::kIdNo);
    EXPECT_EQ(platform::HeadlessWindowCalls::Calls(),
              with(with(around, {"box Script RunTime Error"}), after));
    EXPECT_FALSE(platform::HeadlessWindow::CursorShown());

    platform::HeadlessWindowCalls::Reset();
    {
        // FatalLoadError ends the program after its box; without the interception it would end the
        // test run as well.
        platform::ExitInterception interception;
        EXPECT_THROW(game_.FatalLoadError("Data\\Game\\Nelom.leg"), platform::ProcessExit);
    }
    // The record stops at the box: the program is ending, so neither the game's cursor nor the
    // focus is given back.
    EXPECT_EQ(platform::HeadlessWindowCalls::Calls(), with(around, {"box N\u00e9lom"}));
    // Restores by hand what the fatal box left changed, so the shutdown below starts from the
    // hidden cursor of a running game. The reset that follows drops these two calls from the
    // record.
    platform::ShowCursor(false);
    platform::SetSystemCursor(platform::SystemCursor::Window);

    platform::HeadlessWindowCalls::Reset();
    game_.Shutdown();
    EXPECT_EQ(platform::HeadlessWindowCalls::Calls(), (Calls{"cursor shown", "minimise"}));
}

// A script error raised early in the start-up, before the main script loads, asks as every later one.
TEST_F(GameStartupTest, AScriptErrorBeforeTheScriptsLoadAsksInItsBox) {
    game_testing::WorldFolder world;
    // Starts from the plain hooks, so a question hook left by an earlier test cannot make this one
    // pass.
    GetScriptHooks() = DefaultScriptHooks();
    platform::HeadlessMessageBox::Reset();
    platform::HeadlessMessageBox::Answer({platform::kIdYes});
    // Replaces the recorder with a hook that raises a script error. With sound off, initCamera is
    // the first recorded step of the start-up, so the hook that asks the question must be in place
    // before it.
    GetGameHooks().view.initCamera = [](std::int32_t, std::int32_t) { Script().Error(3); };
    // Yes was queued as the answer, so the start-up carries on after the error and goes through to
    // its end.
    ASSERT_EQ(Start(-1, true, true), -1);
    const auto boxes = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Script RunTime Error");
    EXPECT_EQ(boxes[0].type, platform::kMbYesNo | platform::kMbIconExclamation | platform::kMbSetForeground);
    GetScriptHooks() = DefaultScriptHooks();
}

TEST_F(GameStartupTest, TheExceptionHookShowsItsBox) {
    // Called directly, with no game started, so the box must not depend on a window. Its type is
    // compared whole: one OK button and no icon.
    GameExceptionHook("CDirectDrawWindow::Open failed");
    const auto boxes = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "CDirectDrawWindow::Open failed");
    EXPECT_EQ(boxes[0].type, platform::kMbOk);
}

// The data-disc lookup, one row per way of finding the disc.
TEST_F(GameStartupTest, DataDiscLookup) {
    // Each row sets the three sources, cdrom.ini, the registry and the drives, and names the
    // folder that must come out.
    struct Row {
        const char* name;
        const char* ini;      // "cdrom.ini"'s first line; null for none
        bool registryKey;     // the installer's key present
        // May be null only when registryKey is false: with the key present its length is taken to
        // build the value.
        const char* registry; // its "CDRom"
        bool driveHasProbe;
        std::string expected;
    };
    // A cdrom.ini folder that holds the probe wins over the registry and is returned as written,
    // so "d:" gains no backslash. Without the probe there, the search goes on to the drives and
    // gives "d:\". If they fail too, the cdrom.ini folder is returned after all, and "." when
    // there was no cdrom.ini and no key.
    const Row rows[] = {
        {"the installed key", nullptr, true, "d:\\", true, "d:\\"},
        {"cdrom.ini first", "d:", true, "e:\\", true, "d:"},
        {"cdrom.ini after a byte-order mark",
         "\xEF\xBB\xBF"
         "d:",
         true, "e:\\", true, "d:"},
        {"cdrom.ini without the probe: the drives", "Data\\Game", true, "", true, "d:\\"},
        {"nothing anywhere", "Data\\Game", true, "", false, "Data\\Game"},
        {"an empty registry value", nullptr, true, "", true, "d:\\"},
        {"no key: the drives", nullptr, false, nullptr, true, "d:\\"},
        {"no key and no drive", nullptr, false, nullptr, false, "."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        game_testing::WorldFolder world;
        SetDataDiscFolder(""); // as at start-up: no retry under a disc folder yet
        // A fresh world comes with the installer's key already made, so the stored registry is
        // removed and each row begins with no key.
        fs::remove(world.Config() / "velkgen" / "registry.txt");
        if (row.registryKey) {
            // Open makes the key if it is missing, unlike OpenExisting, which the end of this test
            // uses to show that an absent key stays absent.
            auto key = platform::RegistryKey::Open(platform::RegistryRoot::LocalMachine, kGameRegistryKey);
            ASSERT_TRUE(key);
            // The +1 takes in the closing NUL, which a registry string value carries as part of
            // its data. An empty value is therefore one byte long, not zero.
            std::vector<std::uint8_t> text(row.registry, row.registry + std::strlen(row.registry) + 1);
            key->SetValue("CDRom", platform::RegistryType::String, text);
        }
        // The second line is there to show that only the first one is read as a folder.
        if (row.ini != nullptr)
            std::ofstream("cdrom.ini") << row.ini << "\r\nsecond line\r\n";
        // Hides the probe, so the disc folder is still there but no longer counts as the data
        // disc. It is put back before the result is checked, so that a wrong result does not leave
        // later rows without it.
        if (!row.driveHasProbe)
            fs::rename(world.Disc() / "Data" / "Nelom.CD", world.Disc() / "Data" / "Nelom.moved");
        const MbString found = FindDataDisc("Data\\Nelom.CD");
        if (!row.driveHasProbe)
            fs::rename(world.Disc() / "Data" / "Nelom.moved", world.Disc() / "Data" / "Nelom.CD");
        EXPECT_EQ(std::string(found.GetText()), row.expected);
    }
    {
        // A folder named from the system's root, as "/media/cdrom" would be; files are then found in it.
        game_testing::WorldFolder world;
        SetDataDiscFolder("");
        // The closing slash is part of what is expected: the folder comes back exactly as
        // cdrom.ini spells it.
        const std::string disc = fs::absolute(world.Disc()).string() + "/";
        std::ofstream("cdrom.ini") << disc << "\r\n";
        EXPECT_EQ(std::string(FindDataDisc("Data\\Nelom.CD").GetText()), disc);
        SetDataDiscFolder(disc.c_str());
        DataFile file;
        // The name differs from the one on disk in case and in its slash, and must still be found
        // under the disc folder set just before.
        EXPECT_TRUE(file.Open("DATA\\nelom.cd", DataFile::OpenRead));
        // The disc folder is shared by the process; left set, it would let later lookups find
        // files they should miss.
        SetDataDiscFolder("");
    }
    // A key nobody made gives no "CDRom", even with a value file around it.
    game_testing::WorldFolder world;
    EXPECT_FALSE(
        platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, "Software\\Velk\\Other"));
    EXPECT_TRUE(platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, kGameRegistryKey));
}

// The installer writes its key only when nobody made it: a player's settings stay.
TEST(GameInstaller, LeavesAPresentKeyAlone) {
    game_testing::WorldFolder world;
    // Uses OpenExisting, which proves that the installation made the key; Open would have created
    // it here and hidden its absence.
    auto key = platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, kGameRegistryKey);
    ASSERT_TRUE(key);
    const auto volume = key->QueryValue("Volume");
    ASSERT_TRUE(volume);
    // A Dword is stored with its lowest byte first, so 66, 0, 0, 0 is 66, the same value as
    // "waveOutVolume 66" in the start-up list.
    EXPECT_EQ(volume->data, (std::vector<std::uint8_t>{66, 0, 0, 0}));
    key->SetValue("Volume", platform::RegistryType::Dword, {10, 0, 0, 0});
    key->SetValue("CDRom", platform::RegistryType::String, {'e', ':', '\\', 0});
    // Installs a second time over the same folders. The two values changed above must both
    // survive, not only the one that a player would set in the game.
    Velkgen::World2::InstallWorld(world.World().string(), world.Game().string(), "/bin/true");
    EXPECT_EQ(key->QueryValue("Volume")->data, (std::vector<std::uint8_t>{10, 0, 0, 0}));
    EXPECT_EQ(key->QueryValue("CDRom")->data, (std::vector<std::uint8_t>{'e', ':', '\\', 0}));
}

// Two folders installed from two copies of the world under one user: neither install changes what the
// user's files say (the player's drive setting stays theirs), and each game, started as the run script
// starts it, finds its own copy's disc.
TEST(GameInstaller, TwoInstallsLeaveEachOthersDiscAlone) {
    game_testing::WorldFolder first;
    // The second clone: its own world and game folder beside the first, under the same user.
    const fs::path second = first.World().parent_path() / "second";
    fs::create_directories(second / "world");
    // The link needs an absolute target, since a relative one would be looked up from the folder
    // that holds the link. The disc is copied instead, because this test adds a file to it that
    // the first disc must not have.
    fs::create_directory_symlink(fs::absolute(game_testing::BuiltWorld() / "install"),
                                 second / "world" / "install");
    fs::copy(game_testing::BuiltWorld() / "disc", second / "world" / "disc", fs::copy_options::recursive);
    const fs::path settings = first.Config() / "velkgen" / "nelom" / "settings.conf";
    const fs::path registry = first.Config() / "velkgen" / "registry.txt";
    // Written before the installs and pointing at the first disc. Comparing it whole afterwards
    // shows that even the player's comment line is kept.
    testing_files::WriteFile(settings, "# the player's own\ndisc-drives = " + first.Disc().string() + "\n");
    const std::string registryBefore = ReadFile(registry);
    // Guards the comparison below: two empty texts would be equal and prove nothing.
    ASSERT_FALSE(registryBefore.empty());

    // Each folder is installed once, the second one first, so either install would be caught
    // changing the shared files.
    Velkgen::World2::InstallWorld((second / "world").string(), (second / "game").string(), "/bin/true");
    Velkgen::World2::InstallWorld(first.World().string(), first.Game().string(), "/bin/true");
    EXPECT_EQ(ReadFile(settings), "# the player's own\ndisc-drives = " + first.Disc().string() + "\n");
    EXPECT_EQ(ReadFile(registry), registryBefore);
    // The lookup reads cdrom.ini before anything else, so one written by an installer would tie
    // the game to that folder whatever disc its run names.
    EXPECT_FALSE(fs::exists(first.Game() / "cdrom.ini"));
    EXPECT_FALSE(fs::exists(second / "game" / "cdrom.ini"));

    // Each game with its own disc named for its run, as make run-nelom names it; the disc folders are
    // told apart by a file only one of them holds.
    testing_files::WriteFile(second / "world" / "disc" / "Data" / "second.txt", "");
    for (const fs::path& world : {first.World(), second / "world"}) {
        SCOPED_TRACE(world.string());
        // Relative names are looked up from the current folder, so each game runs from its own,
        // which lies beside its world.
        fs::current_path(world.parent_path() / "game");
        // Resolved paths are remembered, and the same names now stand for files in another folder.
        // Without this the second round could be given the first one's files.
        platform::ClearResolvedPaths();
        // Names the drive for this round only. The settings file still names the first disc, so
        // the second round passes only if the variable goes before the file.
        testing_files::ScopedEnvironment drives(platform::kDiscDrivesVariable, (world / "disc").string());
        const MbString found = FindDataDisc("Data\\Nelom.CD");
        // Both rounds give the same drive letter, so this alone does not tell the discs apart; the
        // folder behind the letter and the marker file below do.
        ASSERT_EQ(std::string(found.GetText()), "d:\\");
        EXPECT_EQ(platform::DiscDriveFolder('d'), fs::absolute(world / "disc").string());
        DataFile file;
        EXPECT_EQ(file.Open("d:\\Data\\second.txt", DataFile::OpenRead), world == second / "world");
    }
    // Leaves the second folder before it is deleted, so the process is not left in a folder that
    // no longer exists.
    fs::current_path(first.Game());
    platform::ClearResolvedPaths();
    // Removes the link to the shared install folder and not what it points to, since remove_all
    // does not follow symbolic links.
    fs::remove_all(second);
}

} // namespace
