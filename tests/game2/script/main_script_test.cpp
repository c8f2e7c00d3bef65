// The main script: its section index, its runs with the event and angle variables, pauses and resumes,
// the permission mask, and the 26 commands against a recording game.
#include "game2/script/main_script.h"

#include "engine/scene/wam_records.h"
#include "game2/core/game.h"
#include "game2/core/game_time.h"
#include "game2/core/text_table.h"
#include "game2/scenes/warp_view.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_lines.h"
#include "platform/debug_sink.h"
#include "tests/game2/script/script_fixture.h"
#include "tools/scene/wam_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace main_script {

using script_testing::ScriptTest;

// The list is one function-local static, so the hook lambdas below can append to it without
// capturing anything. It outlives a test, which is why InstallRecorders clears it before a script
// runs.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

void Record(const std::string& call) {
    Calls().push_back(call);
}

// Seven significant digits are about what a float holds, so an angle computed as a float and
// widened to double prints the same text on the expected and the recorded side. Whole numbers come
// out bare: 3 gives "3" and 2.25 gives "2.25".
std::string Float(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

// Takes the place of the question put to the player at a script error. It keeps the whole box for
// tests that read script_testing::Boxes() and adds a short form to Calls(), so errors and game
// calls can be compared in one sequence. Returning true lets the run go on: a faulty line can
// record an error and still reach its hook afterwards.
bool RecordError(const char* text, const char* caption) {
    script_testing::RecordBox(text, caption);
    const std::string all = text;
    // The message lies between the first "): " and the first blank line, and both must be present
    // for the arithmetic to hold. "Nelom.scp(4): Command error", a blank line and "Continue
    // anyway?" are recorded as "error Command error".
    const auto close = all.find("): ");
    Record("error " + all.substr(close + 3, all.find("\n\n") - close - 3));
    return true;
}

// Every seam the commands reach, recorded.
void InstallRecorders() {
    // The reset comes first, so a hook that a test or an earlier case replaced does not stay in
    // place; the recorders are then laid over the default hooks. The Commands test calls this
    // again before each of its cases.
    ResetGameHooks();
    Calls().clear();
    GameHooks& h = GetGameHooks();
    // The unnamed last parameter is the place of the script line. It is left out here, so the
    // expected calls need no line numbers; tests that care about the place install their own hook.
    h.commands.playMusic = [](const char* name, bool loop, bool fade, const char*) {
        Record(std::string("music ") + name + (loop ? " loop" : " once") + (fade ? " fade" : " nofade"));
    };
    h.commands.stopMusic = [](bool fade) { Record(fade ? "stop music fade" : "stop music nofade"); };
    h.commands.playSound = [](const char* name, const char*) { Record(std::string("sound ") + name); };
    h.commands.debugOutput = [](const char* text) { Record(std::string("debug ") + text); };
    h.commands.debugShowHand = [](const char* name) { Record(std::string("show hand ") + name); };
    h.commands.debugRefillHands = [] { Record("refill hands"); };
    h.commands.syncInventory = [] { Record("sync inventory"); };
    h.commands.setDialog = [](const char* id, const char* target, std::int32_t a, std::int32_t b, bool line) {
        Record(std::string(line ? "line " : "dialog ") + id + " [" + target + "] " + std::to_string(a) + " " +
               std::to_string(b));
    };
    // Reads eight floats from p whatever the script line gave, so the command has to hand over a
    // full block. The number is the one the hook receives, which is one less than the script's:
    // "sfx 2 on 3" is recorded as "sfx 1 {3,1,1,1,1,1,1,1}".
    h.effects.start = [](std::int32_t n, const float* p) {
        std::string text = "sfx " + std::to_string(n) + " {";
        for (int i = 0; i < 8; ++i)
            text += (i ? "," : "") + Float(p[i]);
        Record(text + "}");
    };
    h.effects.stop = [](std::int32_t n) { Record("sfx stop " + std::to_string(n)); };
    // Any view id counts as present, so a jump reaches setNextView without a real scene file. The
    // test of a missing view puts SceneFile_HasView here instead.
    h.scene.hasView = [](std::int32_t) { return true; };
    h.scene.open = [](const char* path) {
        Record(std::string("open ") + path);
        return true;
    };
    h.view.setNextView = [](std::int32_t id, double a, double b) {
        Record("next view " + std::to_string(id) + " " + Float(a) + " " + Float(b));
    };
    // The two angles differ from each other and from zero, so a jump without angles shows that it
    // took both from the view and in the right order: "jump 12" gives "next view 12 6.5 7.5".
    h.view.alpha = [] { return 6.5; };
    h.view.beta = [] { return 7.5; };
}

// What a run left in the game object, besides its defaults.
std::string Summary(const Game& game) {
    // Each part is added with a leading space and only when its field differs from the value the
    // Commands test resets it to, so an untouched game gives an empty string. A new field here
    // needs a matching reset there, or one case's result shows up in the next.
    std::string text;
    // Goes from the top of the mode stack down, so the mode on top is named first: " mode 13 mode
    // 15" after "gameover 1" has 13 on top of 15. An empty stack must have a top below 0 for the
    // loop to add nothing.
    for (std::int32_t depth = game.top; depth >= 0; --depth)
        text += " mode " + std::to_string(game.GetMode(depth));
    if (game.waitLength != 0)
        text += " wait " + std::to_string(game.waitLength);
    if (!game.waitAnimation.IsEmpty())
        text += std::string(" waits for ") + game.waitAnimation.GetText();
    // The stored puzzle counts from 0 and -1 stands for none, so "puzzle 3" shows as " puzzle 2"
    // and the first puzzle, stored as 0, is still shown.
    if (game.currentPuzzle != -1)
        text += " puzzle " + std::to_string(game.currentPuzzle);
    if (!game.moviePath.IsEmpty())
        text += std::string(" movie ") + game.moviePath.GetText();
    if (game.moneyAmount != 0 || game.moneyChange != 0)
        text += " money " + std::to_string(game.moneyAmount) + " " + std::to_string(game.moneyChange);
    if (game.mouseMode != 1)
        text += " mouse " + std::to_string(game.mouseMode);
    if (game.saveRequested)
        text += " save " + std::to_string(game.requestedSlot);
    if (game.viewLocked)
        text += " locked";
    return text;
}

// Wires a script, a game, a scene and a view together by hand, with hooks that record instead of
// act. A test normally goes through RunLines, then compares Calls() for what reached the hooks and
// the members for what changed in the game. Tests that replace a hook do so in their body, after
// SetUp has installed the recorders.
class MainScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        GetScriptHooks().askRunTimeError = RecordError;
        InstallRecorders();
        // The scripts here are written without the builder's line file: that is told once, before any
        // test listens.
        static const bool told = [] {
            testing_files::WriteFile("Nelom.scp", "[Temple]\n");
            return MainScript().Load("Nelom.scp");
        }();
        (void)told;
        view_.InitCamera(640, 480);
        view_.game = &game_;
        view_.scene = &scene_;
        // This id is the 12 that ends the messages about animations, sprites and zones, as in "not
        // found (12)", and the value WARP_CURRENT reads.
        current_.id = 12;
        scene_.currentView = &current_;
    }
    void TearDown() override {
        // current_ is declared after scene_ and so is destroyed before it. Clearing the pointer
        // keeps scene_ from holding the address of a view that is already gone.
        scene_.currentView = nullptr;
        ResetGameHooks();
        ScriptTest::TearDown();
    }

    // Loads the text as the main script.
    void Load(const std::string& text) {
        testing_files::WriteFile("Nelom.scp", text);
        ASSERT_TRUE(script_.Load("Nelom.scp"));
    }
    // The init part of a one-section script holding the lines; the run's result.
    bool RunLines(const std::string& lines, std::int32_t mask = -1) {
        Load("[Temple]\n:init\nbegin\n" + lines + "\nend\n");
        EXPECT_TRUE(script_.GotoSection("Temple", 0));
        return script_.Run(view_, true, mask);
    }

    MainScript script_;
    Game game_;
    SceneFile scene_;
    vue current_{};
    WarpView view_;
};

TEST_F(MainScriptTest, SectionIndex) {
    Load("; a comment\n"             // 1
         ":init before any header\n" // 2
         "[Village] and more\n"      // 3
         "  :INIT\n"                 // 4
         "begin\nend\n"              // 5, 6
         "\t:loopy\n"                // 7
         "begin\nend\n"              // 8, 9
         "[Ab]\n"                    // 10
         ":loop\n"                   // 11
         "begin\nend\n"              // 12, 13
         "[Village2]\n"              // 14
         ":init\n");                 // 15
    ASSERT_EQ(script_.GetSectionCount(), 3);
    struct Expected {
        const char* name;
        std::int32_t init, loop;
    };
    // Names are cut to six characters, so Village and Village2 are both kept as "Villag". The last
    // ":init" is the script's final line, 15, and its record is 16, one past the end.
    const Expected expected[] = {{"Villag", 5, 8}, {"Ab", 0, 12}, {"Villag", 16, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(script_.GetSection(i).name, expected[i].name) << i;
        EXPECT_EQ(script_.GetSection(i).initLine, expected[i].init) << i;
        EXPECT_EQ(script_.GetSection(i).loopLine, expected[i].loop) << i;
    }
    // The first record of the name wins; 6 characters compared, ignoring case.
    EXPECT_TRUE(script_.GotoSection("VILLAGE_NORTH", 0));
    EXPECT_EQ(script_.GetLine(), 5);
    EXPECT_TRUE(script_.GotoSection("villag", 1));
    EXPECT_EQ(script_.GetLine(), 8);
    EXPECT_TRUE(script_.GotoSection("ab", 1));
    struct False {
        const char* name;
        std::int32_t part;
    };
    // Names shorter than six characters must match in full: neither "Abbey" nor "A" finds "Ab".
    // Part 0 of "Ab" fails because its init line is 0, and parts other than 0 and 1 are refused,
    // as are a null and an empty name.
    const False cases[] = {{nullptr, 0}, {"", 0}, {"Abbey", 1}, {"A", 1}, {"Ab", 0}, {"Ab", 2}, {"Ab", -1}};
    for (const False& c : cases)
        EXPECT_FALSE(script_.GotoSection(c.name, c.part)) << (c.name ? c.name : "null") << " " << c.part;
}

TEST_F(MainScriptTest, TooManySections) {
    std::string text;
    // 255 sections are the most a script may have; one header more makes the whole load fail
    // instead of dropping the extra section.
    for (int i = 0; i < 255; ++i)
        text += "[S" + std::to_string(i) + "]\n";
    testing_files::WriteFile("Nelom.scp", text);
    EXPECT_TRUE(script_.Load("Nelom.scp"));
    EXPECT_EQ(script_.GetSectionCount(), 255);
    testing_files::WriteFile("Nelom.scp", text + "[Last]\n");
    EXPECT_FALSE(script_.Load("Nelom.scp"));
    // A script that is not there is named.
    std::string told;
    // The sink writes into a local string by reference, so the previous sink has to be put back
    // before that string goes out of scope.
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    EXPECT_FALSE(script_.Load("Missing.scp"));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: script Missing.scp cannot be read: missing\n");
}

// A line file's line for the script's lines from `joined` on, as the builder writes one.
std::string Entry(const std::string& description, int joined, int from, int count,
                  const std::string& script) {
    std::size_t start = 0;
    // Steps over joined - 1 line ends, since lines count from 1: for 4 the text starts just after
    // the third newline.
    for (int n = 1; n < joined; ++n)
        start = script.find('\n', start) + 1;
    char sum[16];
    // The sum takes in the description's name, its first line and the count besides the text, so a
    // change to any of them alone is noticed. It is written as eight hexadecimal digits, padded
    // with zeros.
    std::snprintf(sum, sizeof sum, "%08x", ScriptLines_Sum(description, from, count, script.substr(start)));
    return std::to_string(joined) + " " + description + " " + std::to_string(from) + " " +
           std::to_string(count) + " " + sum + "\r\n";
}

// The builder joins the modder's scripts into Nelom.scp and notes where each run of lines came from: an
// error names the description's line beside the joined one in the log, the box keeps the joined line, and
// a loop section that meets the error on every pass tells it once.
TEST_F(MainScriptTest, AnErrorNamesTheDescriptionsLineAndIsToldOnce) {
    const std::string script =
        "[Orchard]\n:loop\nbegin\n  set ORCHARD_SEEN = ORCHARD_SEEN + 1\n  sound \"bell\"\nend\n";
    testing_files::WriteFile("Nelom.scp.lines",
                             Entry("Nelom.scp", 1, 1, 3, script) + Entry("Map.scp", 4, 6, 3, script));
    Load(script);
    // Records the place instead of the sound's name, to show that a hook gets the joined line and
    // the description's line together.
    GetGameHooks().commands.playSound = [](const char*, const char* place) { Record(place); };
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    // Each pass starts the loop section again, as the game would on later frames. The sound is
    // asked for three times, because the run goes on after the error, while the error itself is
    // reported on the first pass only.
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(script_.GotoSection("Orchard", 1));
        script_.Run(view_, true, -1);
    }
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: script error: Nelom.scp(4), Map.scp:6: Command error\n");
    ASSERT_EQ(script_testing::Boxes().size(), 1u);
    EXPECT_EQ(script_testing::Boxes()[0].text, "Nelom.scp(4): Command error\n\nContinue anyway?");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"error Command error", "Nelom.scp(5), Map.scp:7",
                                                 "Nelom.scp(5), Map.scp:7", "Nelom.scp(5), Map.scp:7"}));
    // A script loaded again tells its errors again; one changed after it was joined (a line fewer) names its
    // own lines alone.
    Load("[Orchard]\n:loop\nbegin\n  set ORCHARD_SEEN = 1\nend\n");
    ASSERT_TRUE(script_.GotoSection("Orchard", 1));
    script_.Run(view_, true, -1);
    EXPECT_EQ(script_testing::Boxes().size(), 2u);
    EXPECT_EQ(script_.SourcePlace(4), "");
}

// A line file that does not fit its script (damaged, another's, written for the script before it changed)
// is told once, saying why, and names no description's line: never a wrong one.
TEST_F(MainScriptTest, ALineFileThatDoesNotFitIsToldOnceAndNotUsed) {
    const std::string script = "[Orchard]\n:loop\nbegin\n  set ORCHARD_SEEN = 1\n  debug 1\nend\n";
    const std::string first = Entry("Nelom.scp", 1, 1, 3, script),
                      good = first + Entry("Map.scp", 4, 6, 3, script);
    // Changes the first occurrence only. The text searched for must be there, since
    // std::string::replace throws when given npos as its position.
    const auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // Six lines, as many as the real script has, so the foreign line file covers the right range
    // and can be told apart by its sum alone.
    const std::string other = "[Garden]\n:init\nbegin\nend\n:loop\nbegin\n";
    const struct {
        const char* damage;
        std::string file;
        std::string why;
    } kCases[] = {
        {"cut inside a line", good.substr(0, good.size() - 5),
         "line 2 does not read JOINED DESCRIPTION FIRST COUNT SUM"},
        {"cut at a line end", first, "the script's line 4 is in no run"},
        {"a flipped bit", replaced(good, "Map", "Lap"),
         "line 2: the script's lines 4 to 6 are not Lap.scp's lines 6 to 8 as they were joined"},
        {"another world's", Entry("Yard.scp", 1, 1, 6, other),
         "line 1: the script's lines 1 to 6 are not Yard.scp's lines 1 to 6 as they were joined"},
        {"emptied", "", "it holds no line"},
        {"a blank line", "\r\n", "line 1 does not read JOINED DESCRIPTION FIRST COUNT SUM"},
        {"an entry naming another file", replaced(good, "Map.scp", "Yard.scp"),
         "line 2: the script's lines 4 to 6 are not Yard.scp's lines 6 to 8 as they were joined"},
        {"a line past its file's end", replaced(good, "Map.scp 6", "Map.scp 916"),
         "line 2: the script's lines 4 to 6 are not Map.scp's lines 916 to 918 as they were joined"},
        {"a run past the script's end", first + "4 Map.scp 6 30 00000000\r\n",
         "line 2 runs to line 33, past the script's last line (6)"},
        {"runs that overlap", first + Entry("Map.scp", 3, 6, 4, script),
         "line 2 starts its run at line 3, inside the run before"},
        {"a description twice", first + Entry("Nelom.scp", 4, 6, 3, script),
         "line 2 names Nelom.scp a second time"},
        {"a path", first + Entry("../Map.scp", 4, 6, 3, script),
         "line 2 names ../Map.scp, which is no description of a world"},
        {"numbers too large", "2147483647 Map.scp 1 2147483647 00000000\r\n",
         "line 1 does not read JOINED DESCRIPTION FIRST COUNT SUM"},
        {"a count below 0", replaced(good, "1 3 ", "1 -3 "),
         "line 1 does not read JOINED DESCRIPTION FIRST COUNT SUM"},
        {"no sums (an older build)", "1 Nelom.scp 1 3\r\n4 Map.scp 6 3\r\n",
         "line 1 does not read JOINED DESCRIPTION FIRST COUNT SUM"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.damage);
        testing_files::WriteFile("Nelom.scp.lines", c.file);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        // Loaded twice with the same damaged file, and the warning may appear once. The last three
        // cases share one reason yet must each be told, so the "once" cannot go by the message
        // alone.
        Load(script);
        Load(script);
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, "Warning: line file Nelom.scp.lines cannot be used: " + c.why +
                            "; script errors name Nelom.scp's own lines\n");
        // Goes one line past the script's six, so an out-of-range line must also give an empty
        // place. Even lines whose own entry was sound get no place: one bad entry discards the
        // whole file.
        for (std::int32_t line = 1; line <= 7; ++line)
            EXPECT_EQ(script_.SourcePlace(line), "") << line;
    }
    // The whole file names every line, and is taken without a word; a line between runs (the builder puts
    // blank ones there) names none.
    const std::string gap = "[Orchard]\n:loop\nbegin\n\n  debug 1\nend\n";
    testing_files::WriteFile("Nelom.scp.lines", first + Entry("Map.scp", 5, 6, 2, gap));
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    Load(gap);
    // A main script the builder joined, without its line file, is told once too; another script is not
    // the builder's.
    std::filesystem::create_directories("Sub");
    // The same script is loaded twice and must be told once, so a single warning is expected from
    // three loads. Visit.scp has no line file either but gives none, because only the name
    // Nelom.scp marks a joined script, whatever its folder.
    for (const char* name : {"Sub/Nelom.scp", "Sub/Nelom.scp", "Sub/Visit.scp"}) {
        testing_files::WriteFile(name, script);
        EXPECT_TRUE(script_.Load(name));
    }
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: line file Sub/Nelom.scp.lines cannot be used: it is not there; script errors "
                    "name Sub/Nelom.scp's own lines\n");
    Load(gap);
    EXPECT_EQ(script_.SourcePlace(3), "Nelom.scp:3");
    EXPECT_EQ(script_.SourcePlace(4), "");
    EXPECT_EQ(script_.SourcePlace(6), "Map.scp:7");
    EXPECT_EQ(script_.SourcePlace(7), "");
}

// A jump to a view the scene file does not give leaves the player where he is; the scene file is named,
// once, as the script names only itself.
TEST_F(MainScriptTest, AJumpToAViewTheSceneFileLacksNamesIt) {
    scene_tool::WamWriter w;
    w.Add(scene_tool::Lieu{"place", 1});
    w.Add(scene_tool::Vue{"AB0012", 12, {0, 0, 0}});
    w.End();
    std::filesystem::create_directories("Data/Game");
    testing_files::WriteFile("Data/Game/Forest.wa2", w.Bytes());
    // Both hooks go to the real scene file, so the missing view is found by reading Forest.wa2.
    // This open does not record, which is why Calls() below holds no "open" entry.
    GetGameHooks().scene.open = [](const char* path) { return TheSceneFile().Open(path); };
    GetGameHooks().scene.hasView = SceneFile_HasView;
    view_.scene = nullptr;
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    // The first jump opens the scene and asks for a view it lacks, the second asks for the same
    // view in the scene now open and must stay silent, and the third finds view 12. A refused jump
    // ends the run as well, so all three return false.
    for (const char* line : {"jump \"Forest\" 13", "jump 13", "jump 12"})
        EXPECT_FALSE(RunLines(line)) << line; // a jump ends the run
    platform::SetDebugSink(previous);
    // TheSceneFile() is shared by the whole process, so the scene opened through the hook is
    // closed here and does not reach later tests.
    TheSceneFile().Close();
    EXPECT_EQ(told,
              "Warning: scene file Data\\Game\\Forest.wa2: view 13 is not given, and a script jumps to it\n");
    EXPECT_EQ(Calls(), std::vector<std::string>{"next view 12 6.5 7.5"});
}

// A music or sound a script line names is asked for with that line, so that one that is not there is named
// with the script.
TEST_F(MainScriptTest, MusicAndSoundComeWithTheScriptLineThatNamesThem) {
    // Static, so the lambdas can use it without a capture; it keeps its contents if the test is
    // run again in the same process and is cleared for that reason.
    static std::vector<std::string> named;
    named.clear();
    GetGameHooks().commands.playMusic = [](const char* name, bool, bool, const char* by) {
        named.push_back(std::string(name) + " " + by);
    };
    GetGameHooks().commands.playSound = [](const char* name, const char* by) {
        named.push_back(std::string(name) + " " + by);
    };
    EXPECT_TRUE(RunLines("music \"theme\"\nsound \"bell\""));
    EXPECT_EQ(named, (std::vector<std::string>{"theme Nelom.scp(4)", "bell Nelom.scp(5)"}));
}

TEST_F(MainScriptTest, RandomAndAngleVariables) {
    // Starts the generator from a value with all bits set, to check that RANDOM does not come out
    // negative.
    SetPreviousRandom(0xFFFFFFFFu);
    view_.SetAlpha(0.5);
    view_.SetBeta(-0.25);
    // The angles are read back after being set and later compared exactly, not approximately:
    // reading them as whole degrees must not write the rounded value into the view.
    const double alpha = view_.alpha, beta = view_.beta;
    // 0.5 radians is about 28.6 degrees and -0.25 about -14.3. SCORE is set twice, so the later
    // value, the current view's id 12, is the one that remains.
    ASSERT_TRUE(RunLines("set SCORE = RANDOM\nset V = WARP_ALPHA\nset A = WARP_BETA\nset B = WARP_BETA_MIN\n"
                         "set C = WARP_BETA_MAX\nset SCORE = WARP_CURRENT"));
    EXPECT_GE(SystemIntVars().GetValue(SystemIntVars().Find("RANDOM")), 0);
    EXPECT_EQ(UserIntVars().GetValue(UserIntVars().Find("V")), 28);  // 28.6 truncated
    EXPECT_EQ(UserIntVars().GetValue(UserIntVars().Find("A")), -14); // -14.3 truncated toward zero
    EXPECT_EQ(UserIntVars().GetValue(UserIntVars().Find("B")), -90);
    EXPECT_EQ(UserIntVars().GetValue(UserIntVars().Find("C")), 90);
    EXPECT_EQ(UserIntVars().GetValue(UserIntVars().Find("Score")), 12);
    // Rounding to whole degrees never moves the view.
    EXPECT_EQ(view_.alpha, alpha);
    EXPECT_EQ(view_.beta, beta);

    // Degrees are turned into radians when written. A negative constant is spelled as a
    // subtraction, and -90 is stored as such, not as 270. Setting the upper limit to 45 leaves
    // beta alone, since it lies within it.
    ASSERT_TRUE(RunLines("set WARP_ALPHA = 0 - 90\nset WARP_BETA_MAX = 45"));
    EXPECT_FLOAT_EQ(static_cast<float>(view_.alpha), -90 * 3.1415927f / 180);
    EXPECT_EQ(view_.beta, beta);
    EXPECT_FLOAT_EQ(static_cast<float>(view_.betaMax), 45 * 3.1415927f / 180);
}

TEST_F(MainScriptTest, PauseAndResume) {
    // The run stops just after "wait 2" and keeps its position. Passing false to Run takes it up
    // from there, so each later call plays one more sound until the end clears the position.
    EXPECT_FALSE(RunLines("sound \"a\"\nwait 2\nsound \"b\"\nwait\nsound \"c\""));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sound a"}));
    EXPECT_EQ(game_.waitLength, 2);
    EXPECT_FALSE(script_.Run(view_, false, -1));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sound a", "sound b"}));
    EXPECT_TRUE(script_.Run(view_, false, -1));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sound a", "sound b", "sound c"}));
    EXPECT_EQ(script_.GetResumePosition(), nullptr);
    // Nothing pending: the run ends at once.
    EXPECT_TRUE(script_.Run(view_, false, -1));
    EXPECT_EQ(Calls().size(), 3u);
    // A pause on the very last line resumes to the end.
    EXPECT_FALSE(RunLines("wait 1"));
    EXPECT_TRUE(script_.Run(view_, false, -1));
}

TEST_F(MainScriptTest, AFromStartRunWithoutBeginEndsAPausedRun) {
    Load("[Temple]\n:init\nbegin\nwait 2\nsound \"late\"\nend\n[Porch]\n:init\nsound \"never\"\n");
    ASSERT_TRUE(script_.GotoSection("Temple", 0));
    EXPECT_FALSE(script_.Run(view_, true, -1));
    ASSERT_NE(script_.GetResumePosition(), nullptr);
    // The porch's section has no "begin": nothing runs, and the temple's pause is no longer pending.
    ASSERT_TRUE(script_.GotoSection("Porch", 0));
    EXPECT_TRUE(script_.Run(view_, true, -1));
    EXPECT_EQ(script_.GetResumePosition(), nullptr);
    // Asks to resume although nothing is pending. If the pause had survived the run in the porch,
    // this call would play "late".
    EXPECT_TRUE(script_.Run(view_, false, -1));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MainScriptTest, DrawingMask) {
    // Only "debug" and the animation commands run; a "showspw" with "wait" still pauses.
    EXPECT_FALSE(RunLines("set V = 5\ndebug \"x\"\nsound \"s\"\nlock\nhidespr\nshowspw \"Fire\" wait\n"
                          "debug \"after\"",
                          MainScript::kDrawingCommands));
    EXPECT_EQ(UserIntVars().GetValue(UserIntVars().Find("V")), 0);
    EXPECT_FALSE(game_.viewLocked);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"debug 5: \"x\"", "error Spw \"Fire(0)\" not found (12)"}));
    // The mask is not part of the saved position and is passed again for the rest of the run.
    EXPECT_TRUE(script_.Run(view_, false, MainScript::kDrawingCommands));
    EXPECT_EQ(Calls().back(), "debug 10: \"after\"");
}

TEST_F(MainScriptTest, Commands) {
    struct Case {
        const char* line;
        // True when Run returns false, which covers commands that wait and those that end the run,
        // such as a jump. A command can do so without leaving a mark on the game: "wait 0" and
        // "jump 0" show an empty state.
        bool pauses;
        // Errors and game calls in the order they happen. An argument that is not understood
        // records an error and the command still acts: "dialog" with the extra "b", 3 and loud
        // gives three errors, then opens D with [a] 1 2.
        std::vector<std::string> calls;
        // In the form Summary gives, where an empty string means that none of the fields it looks
        // at changed.
        const char* state;
    };
    const float keep = Game::kKeepAngle;
    // Compared exactly, so the constant has to be the very float that the conversion from degrees
    // gives for 360.
    ASSERT_EQ(360 * 3.1415927f / 180.0f, keep);
    // An effect takes up to eight values: those not given are 1, those beyond the eighth are
    // dropped, and a negative one ends the list, so "sfx 4 on 5 -2 7" keeps just the 5. In "jump"
    // the angles are degrees; with none given both come from the view, and with one given the
    // second is 0.
    const Case cases[] = {
        {"set HAND = \"Key\"", false, {"show hand Key", "sync inventory"}, ""},
        {"set INVENT = INVENT + \"Key\"", false, {"refill hands", "sync inventory"}, ""},
        {"debug SCORE", false, {"debug 4: Score= 0"}, ""},
        {"music \"theme\"", false, {"music theme once fade"}, ""},
        {"music loop nofade \"theme\"", false, {"music theme loop nofade"}, ""},
        {"music \"theme\" stop nofade", false, {"stop music nofade"}, ""},
        {"music \"theme\" loud", false, {"error Command error", "music theme once fade"}, ""},
        {"sound \"bell\"", false, {"sound bell"}, ""},
        {"sound MOUSE_OVER", false, {"error Command error", "sound "}, ""},
        {"sound 42", false, {"error Command error", "sound 42"}, ""},
        {"minute 2", false, {}, ""},
        {"minute SCORE", false, {"error Command error"}, ""},
        {"showspw \"Fire\" 2 once reverse wait",
         true,
         {"error Spw \"Fire(2)\" not found (12)"},
         " mode 10 waits for Fire"},
        {"showspw \"Fire\" back first next", false, {"error Spw \"Fire(0)\" not found (12)"}, ""},
        {"showspw \"Fire\" sideways",
         false,
         {"error Command error", "error Spw \"Fire(0)\" not found (12)"},
         ""},
        {"hidespw \"Fire\"", false, {"error Spw \"Fire\" not found (12)"}, ""},
        {"hidespw 7", false, {"error Command error", "error Spw \"7\" not found (12)"}, ""},
        {"showspr \"NoSuch\" 3 wait", false, {"error Spr \"NoSuch\" not found (12)"}, ""},
        {"hidespr", false, {}, ""},
        {"enableclick \"Nothing\"", false, {"error Can't enable/disable Spw/Zone \"Nothing\" (12)"}, ""},
        {"disableclick 0", false, {"error Can't enable/disable Spw/Zone \"0\" (12)"}, ""},
        {"enableinfo \"Nothing\"", false, {"error Can't enable/disable Spw/Zone info\"Nothing\" (12)"}, ""},
        {"disableinfo 5", false, {"error Can't enable/disable Spw/Zone info\"5\" (12)"}, ""},
        {"dialog \"Guard1\"", true, {"dialog Guard1 [] 1 2"}, " mode 6"},
        {"dialog Guard1 \"Guard\" 3 4", true, {"dialog Guard1 [Guard] 3 4"}, " mode 6"},
        {"dialog \"Line9\" off", true, {"line Line9 [] 1 2"}, " mode 7"},
        {"dialog \"D\" \"a\" \"b\" 1 2 3 loud",
         true,
         {"error Command error", "error Command error", "error Command error", "dialog D [a] 1 2"},
         " mode 6"},
        {"automove 3", true, {}, ""},
        {"automove \"Door\"", true, {}, ""},
        {"automove SCORE", true, {"error Command error"}, ""},
        {"wait", true, {}, " mode 8 wait 1"},
        {"wait 3", true, {}, " mode 8 wait 3"},
        {"wait 0", true, {}, ""},
        {"wait SCORE", true, {"error Command error"}, " mode 8 wait 1"},
        {"lock", false, {}, " locked"},
        {"unlock", false, {}, ""},
        {"puzzle 3", true, {}, " mode 18 puzzle 2"},
        {"puzzle", true, {"error Command error"}, ""},
        {"puzzle \"x\"", true, {"error Command error"}, ""},
        {"sfx 2 on 3", true, {"sfx 1 {3,1,1,1,1,1,1,1}"}, ""},
        {"sfx 2 1.5 2.25", true, {"sfx 1 {1.5,2.25,1,1,1,1,1,1}"}, ""},
        {"sfx 1 on 1 2 3 4 5 6 7 8 9 10", true, {"sfx 0 {1,2,3,4,5,6,7,8}"}, ""},
        {"sfx 4 on 5 -2 7", true, {"sfx 3 {5,1,1,1,1,1,1,1}"}, ""},
        {"sfx \"x\" on", true, {"error Command error"}, ""},
        {"gameover", true, {}, " mode 13"},
        {"gameover 1", true, {}, " mode 13 mode 15"},
        {"gameover SCORE", true, {}, " mode 13"},
        {"gameover \"x\"", true, {"error Command error"}, " mode 13"},
        {"fmv \"intro\"", true, {}, " mode 17 movie Data\\FMV\\intro.hnm"},
        {"fmv intro", true, {"error Command error"}, " mode 17 movie Data\\FMV\\.hnm"},
        {"jump \"Forest\" 12", true, {"open Data\\Game\\Forest", "next view 12 6.5 7.5"}, " mode 0"},
        {"jump 12 -90 10",
         true,
         {"next view 12 " + Float(-90 * 3.1415927f / 180.0f) + " " + Float(10 * 3.1415927f / 180.0f)},
         " mode 0"},
        {"jump 12 45", true, {"next view 12 " + Float(45 * 3.1415927f / 180.0f) + " 0"}, " mode 0"},
        {"jump 0", true, {}, ""},
        {"jump", true, {"error Command error"}, ""},
        {"money 100 0 - 25", true, {}, " mode 19 money 100 -25"},
        {"money", true, {"error Command error"}, " mode 19"},
        {"mousemode center", false, {}, " mouse 2"},
        {"mousemode border", false, {}, ""},
        {"mousemode wild", false, {"error Command error"}, ""},
        {"savegame", true, {}, " save 0"},
        {"savegame 3", true, {}, " save 3"},
    };
    for (const Case& c : cases) {
        // The cases share one game object, so the recorders and each field that Summary reads are
        // put back before a case runs. Otherwise a mode or a movie path left by one line would
        // count as the result of the next.
        InstallRecorders();
        game_.ClearModes();
        game_.waitLength = 0;
        game_.waitAnimation.Empty();
        game_.currentPuzzle = -1;
        game_.moviePath.Empty();
        game_.moneyAmount = game_.moneyChange = 0;
        game_.mouseMode = 1;
        game_.saveRequested = false;
        game_.requestedSlot = 0;
        game_.viewLocked = false;
        // Several cases start the same effect, and each has to begin with none marked as active.
        game_.effectActive = {};
        EXPECT_EQ(RunLines(c.line), !c.pauses) << c.line;
        EXPECT_EQ(Calls(), c.calls) << c.line;
        EXPECT_EQ(Summary(game_), c.state) << c.line;
    }
}

} // namespace main_script
