// The game object's mode stack, every mode's first frame, later frames and end, and the operations that
// open modes.
#include "game2/core/game.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "platform/file_bounds.h"
#include "tests/game2/core/game_fakes.h"

#include <gtest/gtest.h>

using game_fakes::Answer;
using game_fakes::Stack;
using game_fakes::TakeCalls;
using Calls = std::vector<std::string>;

namespace {

// Exercises the game object against fake hooks that record each call as text, so a test can
// compare the exact order of work done in a frame. A test usually puts modes on the stack, sets
// the fakes' replies through Answer, empties the record with TakeCalls, runs one frame with
// RunMode and then compares both the new record and the stack. Stack prints the entries bottom
// first as id:started, so "0:1 11:0" is mode 11, not yet started, on top of mode 0. Depth
// arguments count the other way, with 0 as the top entry. Time comes from the virtual clock and
// moves only when a test moves it.
class GameModesTest : public testing::Test {
protected:
    // The hooks, clocks and mouse state live outside game_, so a new fixture does not reset them
    // and they are set up again here. The virtual time is set before the two clocks are
    // initialised, so that both begin from the same known instant.
    void SetUp() override {
        game_fakes::InstallFakes();
        InitSystemVars();
        platform::VirtualClock::SetNanoseconds(1'000'000'000);
        GameClock.Init();
        AppClock.Init();
        GameInput() = MouseInputState{};
    }
    // Several tests put their own lambdas into the hooks; resetting them keeps those from reaching
    // the next test.
    void TearDown() override { ResetGameHooks(); }

    // Pushes the ids in order, so the last one ends on top. The flag is set straight after each
    // push because depth 0 is then the entry just added. With started true, RunMode treats the
    // mode as already opened and makes only its later-frame calls.
    void Push(std::initializer_list<std::int32_t> ids, bool started = true) {
        for (std::int32_t id : ids) {
            game_.PushMode(id);
            game_.SetModeStarted(0, started);
        }
    }

    // googletest builds a new fixture object for each test, so the stack, the puzzle states and
    // the settings held here begin fresh every time.
    Game game_;
};

TEST_F(GameModesTest, StackOperations) {
    // Pushing a 17th mode leaves 16 entries, and the push answers 15.
    for (std::int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(game_.PushMode(i), i);
    // The 16th push also answered 15, so the answer alone does not tell a caller that 99 was
    // dropped; the next check does, since 15 is still on top.
    EXPECT_EQ(game_.PushMode(99), 15);
    EXPECT_EQ(game_.GetMode(0), 15);
    EXPECT_EQ(game_.GetMode(15), 0);
    // Valid depths on a full stack run from 0 to 15; one step beyond either end answers -1 instead
    // of reading outside the entries.
    EXPECT_EQ(game_.GetMode(16), -1);
    EXPECT_EQ(game_.GetMode(-1), -1);
    game_.ClearModes();

    // RemoveMode (8) with [0, 8, 11] leaves [0, 11], 11's started flag kept.
    Push({0, 8});
    // Mode 11 goes from index 2 to index 1 when 8 is removed. Its started flag has to move with
    // it, or the mode would be opened a second time on its next frame.
    game_.PushMode(11);
    game_.SetModeStarted(0, true);
    EXPECT_EQ(game_.RemoveMode(8), 8);
    EXPECT_EQ(Stack(game_), "0:1 11:1");
    // An absent id changes nothing.
    EXPECT_EQ(game_.RemoveMode(8), -1);
    EXPECT_EQ(Stack(game_), "0:1 11:1");
    // FindMode gives the depth of the lowest entry of that id.
    game_.PushMode(0);
    // The stack is now 0, 11, 0 from the bottom. Mode 0 sits at depths 0 and 2, and the answer is
    // 2, so the search does not stop at the first match from the top.
    EXPECT_EQ(game_.FindMode(0), 2);
    EXPECT_EQ(game_.FindMode(11), 1);
    EXPECT_EQ(game_.FindMode(5), -1);
    EXPECT_FALSE(game_.IsModeStarted(0));
    EXPECT_TRUE(game_.IsModeStarted(1));
    EXPECT_FALSE(game_.IsModeStarted(3));
    game_.SetModeStarted(7, true); // outside: nothing
    // Here -1 is not an id to look for but asks for the top entry. The answer 0 is the id of the
    // mode taken off, not a status.
    EXPECT_EQ(game_.RemoveMode(-1), 0);
    EXPECT_EQ(Stack(game_), "0:1 11:1");
    // RemoveMode (-1) on an empty stack reads nothing and changes nothing.
    game_.ClearModes();
    EXPECT_EQ(game_.RemoveMode(-1), -1);
    EXPECT_EQ(game_.top, -1);
}

// A refused slot must be turned away before anything is touched: the icon bar stays open, the
// running puzzle is not left, and its started flag stays set.
TEST_F(GameModesTest, StartPuzzleRefusesASlotOutsideTheEight) {
    Answer().iconBarOpen = true;
    Push({0});
    game_.currentPuzzle = 4;
    // ModePuzzle is the 18 in the stack texts. It is marked as started so that a restart shows up
    // as the flag falling from 1 to 0.
    game_.PushMode(ModePuzzle);
    game_.SetModeStarted(0, true);
    TakeCalls();
    for (std::int32_t slot : {-1, 8, 100}) {
        EXPECT_EQ(game_.StartPuzzle(slot), -1);
        EXPECT_EQ(Stack(game_), "0:1 18:1");
        EXPECT_EQ(game_.currentPuzzle, 4);
        EXPECT_EQ(TakeCalls(), Calls{});
    }
    for (std::int32_t slot = 0; slot < 8; ++slot) {
        // With a puzzle mode already on the stack, a new start reuses that entry and clears its
        // flag rather than pushing a second one, so the next frame enters the new puzzle.
        EXPECT_EQ(game_.StartPuzzle(slot), slot);
        EXPECT_EQ(game_.currentPuzzle, slot);
        EXPECT_EQ(Stack(game_), "0:1 18:0");
        const Calls calls = TakeCalls();
        // Calling front or back on an empty vector is undefined, so the test stops here if nothing
        // was recorded.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "iconBarClose");
        // The puzzle left is the one that was current before the call: slot 0 leaves puzzle 4 from
        // the setup, slot 1 leaves 0, and slot 7 leaves 6.
        EXPECT_EQ(calls.back(), "leave puzzle " + std::to_string(slot == 0 ? 4 : slot - 1));
    }
}

TEST_F(GameModesTest, EndPuzzleKeepsTheStateBuffer) {
    // Starting only prepares the mode. The puzzle is entered by the first RunMode, which also
    // makes the automatic save before the puzzle runs.
    game_.StartPuzzle(2);
    EXPECT_TRUE(game_.RunMode(0, false, false));
    EXPECT_EQ(TakeCalls(), (Calls{"enter 2", "autoSave", "puzzleRun 2", "iconBarOnMouse 0"}));
    game_.EndPuzzle();
    // The state is taken before the puzzle is left, while the puzzle still holds it. The 2 is the
    // slot and the 4 the size in bytes, matching the four bytes checked below.
    EXPECT_EQ(TakeCalls(), (Calls{"saveState 2 4", "leave puzzle 2"}));
    ASSERT_TRUE(game_.puzzleStates[2].has_value());
    EXPECT_EQ(*game_.puzzleStates[2], (std::vector<std::uint8_t>{3, 3, 3, 3}));
    EXPECT_EQ(game_.currentPuzzle, -1);
    EXPECT_EQ(game_.top, -1);
    // The next visit enters with the kept state.
    game_.StartPuzzle(2);
    game_.RunMode(0, false, false);
    EXPECT_EQ(TakeCalls().front(), "enter 2 state");
    // A puzzle without a state keeps no buffer.
    Answer().keepsState = false;
    // Puzzle 2 is still current here, so this start leaves it first; those calls are discarded so
    // that only the end of puzzle 5 is compared. Puzzle 5 never ran a frame, yet ending it still
    // leaves it.
    game_.StartPuzzle(5);
    TakeCalls();
    game_.EndPuzzle();
    EXPECT_EQ(TakeCalls(), (Calls{"leave puzzle 5"}));
    EXPECT_FALSE(game_.puzzleStates[5].has_value());
    // A slot without a puzzle runs nothing and ends nothing.
    Answer().puzzleExists = false;
    game_.StartPuzzle(1);
    TakeCalls();
    EXPECT_FALSE(game_.RunMode(0, false, false));
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(GameModesTest, PuzzleEndsWhenItsRunSaysSo) {
    game_.StartPuzzle(0);
    game_.RunMode(0, false, false);
    TakeCalls();
    Answer().puzzleRun = false;
    // The flags are set beforehand so that the zeros checked after the frame prove that the
    // puzzle's end cleared them. Otherwise a held button could carry over into the mode below.
    GameInput().held = {1, 1, 1};
    GameInput().clicked = {1, 0, 1};
    EXPECT_TRUE(game_.RunMode(0, false, false));
    // The end happens inside the same frame as the run that asked for it, and the icon bar still
    // gets its mouse call afterwards.
    EXPECT_EQ(TakeCalls(), (Calls{"puzzleRun 0", "saveState 0 4", "leave puzzle 0", "iconBarOnMouse 0"}));
    EXPECT_EQ(GameInput().held, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(GameInput().clicked, (std::array<std::uint8_t, 3>{}));
    EXPECT_TRUE(game_.IsScreenDelayRunning());
}

// One row of the mode table: the calls of the first frame and of a later frame, and the frame's result.
TEST_F(GameModesTest, EveryModesFirstAndLaterFrames) {
    struct Row {
        std::int32_t mode;
        Calls first;
        Calls later;
        bool result;
    };
    // Each first list ends with the whole later list: the opening work is done and the mode then
    // runs its normal frame at once, so no frame is spent on opening alone.
    const Row rows[] = {
        {ModeAutoMove,
         {"resumeAutoMove", "updateAutoMove", "drawView", "drawDialog+"},
         {"updateAutoMove", "drawView", "drawDialog+"},
         true},
        {ModeCrossFade,
         {"updateCamera", "reloadView", "gotoSection TEMPLE01 0", "run", "clearSpwTargets", "crossFadeStart",
          "crossFadeStep"},
         {"crossFadeStep"},
         true},
        {ModeDialog,
         {"startDialog", "runDialog", "drawView", "drawDialog+"},
         {"runDialog", "drawView", "drawDialog+"},
         true},
        // Alone on the stack, the bar has no picture below it: the frame ends without drawing.
        {ModeIconBar, {"iconBarOpen", "iconBarUpdate"}, {"iconBarUpdate"}, false},
        {ModeListMenu, {"open 12 ", "screenRun 12"}, {"screenRun 12"}, true},
        {ModeEncyclopedia,
         {"open 14 ", "stopAmbient", "playRandomMusic main forced", "stopEffectsAndVoice",
          "playRandomMusic main", "screenRun 14"},
         {"playRandomMusic main", "screenRun 14"},
         true},
        {ModePictureViewer, {"open 16 ", "screenRun 16"}, {"screenRun 16"}, true},
        {ModeDemo, {"open 20 ", "screenRun 20"}, {"screenRun 20"}, true},
        {ModeCredits,
         {"open 15 Data\\Game", "stopAmbient", "playMusicFromList credits", "screenRun 15"},
         {"screenRun 15"},
         true},
        {ModeMainMenu,
         {"mainMenuOpen 0", "stopAmbient", "playRandomMusic main forced", "stopEffectsAndVoice",
          "playRandomMusic main"},
         {"playRandomMusic main"},
         true},
        {ModeMoney, {"bagLoad 7 2", "bagRun"}, {"bagRun"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        game_.ClearModes();
        // These two amounts are what the purse is loaded with; they appear as "bagLoad 7 2" in the
        // ModeMoney row.
        game_.moneyAmount = 7;
        game_.moneyChange = 2;
        game_.PushMode(row.mode);
        TakeCalls();
        EXPECT_EQ(game_.RunMode(0, false, false), row.result);
        EXPECT_EQ(TakeCalls(), row.first);
        // RunMode sets the flag itself during the first frame, which is why the second call below
        // takes the later path.
        EXPECT_TRUE(game_.IsModeStarted(0));
        EXPECT_EQ(game_.RunMode(0, false, false), row.result);
        EXPECT_EQ(TakeCalls(), row.later);
        EXPECT_EQ(game_.GetMode(0), row.mode);
    }
    // Ids with no behaviour behind them answer false and call nothing, so a stray id on the stack
    // does no work.
    for (std::int32_t unused : {2, 4, 5, 9, 21, 99}) {
        game_.ClearModes();
        game_.PushMode(unused);
        EXPECT_FALSE(game_.RunMode(0, false, false));
        EXPECT_EQ(TakeCalls(), Calls{});
    }
}

// The calls made, each with " needed" when a file it read would be one the game cannot go on without.
std::vector<std::string>& NeededCalls() {
    // The recording lambdas capture nothing, so the list they share is a function-level static. It
    // outlives a single run and has to be cleared before each one.
    static std::vector<std::string> calls;
    return calls;
}
// NeededHere is asked at the moment of the call, so the suffix tells whether the caller had marked
// that stretch of work as needed, not whether a file was really read.
void RecordNeeded(const std::string& call) {
    NeededCalls().push_back(call + (platform::NeededHere(platform::bounds::kStreamedSound) ? " needed" : ""));
}

// With nothing beneath it, the main menu cannot be shown without its pictures: their reads are needed ones.
// Its music, the sounds it stops and the saves it looks at are not: the game goes on without them.
TEST_F(GameModesTest, TheMainMenuNeedsItsPicturesAndNothingElse) {
    GameHooks& h = GetGameHooks();
    h.saves.canResume = [](Game&) {
        RecordNeeded("canResume");
        return false;
    };
    h.screens.mainMenuOpen = [](bool, bool) { RecordNeeded("mainMenuOpen"); };
    h.sound.stopAmbient = [] { RecordNeeded("stopAmbient"); };
    h.sound.playRandomMusic = [](const char*, bool) { RecordNeeded("playRandomMusic"); };
    h.sound.stopEffectsAndVoice = [] { RecordNeeded("stopEffectsAndVoice"); };
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone" : "over the view");
        NeededCalls().clear();
        game_.ClearModes();
        if (!alone)
            Push({ModeView});
        game_.PushMode(ModeMainMenu);
        game_.RunMode(0, false, false);
        // Both runs expect the same six calls in the same order; only the menu's opening differs.
        // The mark must therefore cover that one call and be gone again before the sounds are
        // handled.
        EXPECT_EQ(NeededCalls(),
                  (std::vector<std::string>{"canResume", alone ? "mainMenuOpen needed" : "mainMenuOpen",
                                            "stopAmbient", "playRandomMusic", "stopEffectsAndVoice",
                                            "playRandomMusic"}));
    }
}

// One row per mode's end: what makes it end and what the end calls.
TEST_F(GameModesTest, EveryModesEnd) {
    struct Row {
        std::int32_t mode;
        void (*makeEnd)();
        Calls calls;
        std::string stack;
    };
    // Each mode runs already started above a started view, so no opening calls appear. Calls such
    // as "drawView" come from the view beneath. The icon bar's row is the exception in its stack:
    // after the close, 11 is still there and the bar is drawn last, over the view's picture.
    const Row rows[] = {
        {ModeAutoMove,
         [] { Answer().autoMoveEnds = true; },
         {"updateAutoMove", "finishAutoMove", "drawView", "drawDialog+"},
         "0:1"},
        {ModeCrossFade, [] { Answer().crossFadeEnds = true; }, {"crossFadeStep", "crossFadeEnd"}, "0:1"},
        {ModeDialog,
         [] { Answer().runDialog = false; },
         {"runDialog", "endDialog", "drawView", "drawDialog+"},
         "0:1"},
        {ModeDialogLine,
         [] { Answer().lineRunning = false; },
         {"turnAlpha", "turnBeta", "turnGamma", "onMouseOver", "updateCursor", "playRandomMusic TEMPLE",
          "iconBarOnMouse 0", "drawView", "drawDialog+", "abortDialog"},
         "0:1"},
        {ModeIconBar,
         [] { Answer().iconBarUpdate = false; },
         {"turnAlpha", "turnBeta", "turnGamma", "updateCursor", "playRandomMusic TEMPLE", "iconBarOnMouse 0",
          "drawView", "drawDialog+", "iconBarUpdate", "iconBarClose", "iconBarDraw"},
         "0:1 11:1"},
        {ModeListMenu, [] { Answer().screenRun = false; }, {"screenRun 12", "leave 12"}, "0:1"},
        {ModeDemo, [] { Answer().screenRun = false; }, {"screenRun 20", "leave 20"}, "0:1"},
        {ModePictureViewer,
         [] { Answer().screenRun = false; },
         {"screenRun 16", "leave 16", "inventorySelect -1"},
         "0:1"},
        {ModeEncyclopedia,
         [] { Answer().screenRun = false; },
         {"playRandomMusic main", "screenRun 14", "leave 14", "stopMusic", "resumeMusic", "resumeAmbient"},
         "0:1"},
        {ModeCredits,
         [] { Answer().screenRun = false; },
         {"screenRun 15", "leave 15", "stopMusic", "playRandomMusic main forced"},
         "0:1"},
        {ModeMoney,
         [] { Answer().bagRun = false; },
         {"drawView", "drawDialog+", "bagRun", "bagUnload"},
         "0:1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // The replies are put back to their defaults for each row, since the previous makeEnd
        // changed one. This has to come before row.makeEnd, or it would undo the row's own change.
        Answer() = game_fakes::Answers{};
        game_.ClearModes();
        Push({ModeView, row.mode});
        game_.cursorY = 470; // over the icon bar
        GameInput().held = {1, 0, 0};
        row.makeEnd();
        TakeCalls();
        game_.RunMode(0, false, false);
        EXPECT_EQ(TakeCalls(), row.calls);
        EXPECT_EQ(Stack(game_), row.stack);
    }
    // A screen's close clears the six mouse flags.
    EXPECT_EQ(GameInput().held, (std::array<std::uint8_t, 3>{1, 0, 0})); // the purse's end clears none
    game_.ClearModes();
    Push({ModeListMenu});
    GameInput().held = {1, 1, 1};
    GameInput().clicked = {1, 1, 1};
    Answer().screenRun = false;
    game_.RunMode(0, false, false);
    EXPECT_EQ(GameInput().held, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(GameInput().clicked, (std::array<std::uint8_t, 3>{}));
    EXPECT_TRUE(game_.IsScreenDelayRunning());
}

TEST_F(GameModesTest, ScreensPauseTheGameClock) {
    Push({ModeView});
    game_.PushMode(ModeListMenu);
    game_.RunMode(0, false, false);
    // The pauses are counted, so each opening needs exactly one resume at its close; a surplus
    // pause would leave the game clock standing after the screen is gone.
    EXPECT_EQ(GameClock.GetPauseDepth(), 1);
    const std::uint32_t before = GameClock.GetElapsedTime();
    platform::VirtualClock::Advance(5.0);
    EXPECT_EQ(GameClock.GetElapsedTime(), before);
    Answer().screenRun = false;
    game_.RunMode(0, false, false);
    EXPECT_EQ(GameClock.GetPauseDepth(), 0);
    // The five seconds spent in the screen are dropped and not made up after the resume, so
    // anything timed by the game clock carries on where it stood.
    EXPECT_EQ(GameClock.GetElapsedTime(), before);
}

TEST_F(GameModesTest, WaitsCountGameTimeAndRunTheModeBelowWithoutInput) {
    // A length of zero or less pushes no mode at all, so such a wait costs not even one frame.
    game_.StartWait(0);
    game_.StartWait(-3);
    EXPECT_EQ(game_.top, -1);
    Push({ModeView});
    game_.StartWait(2);
    EXPECT_EQ(Stack(game_), "0:1 8:0");
    TakeCalls();
    EXPECT_TRUE(game_.RunMode(0, false, false));
    // The view below runs with underlay: it only draws.
    EXPECT_EQ(TakeCalls(), (Calls{"drawView", "drawDialog+"}));
    // The main menu over it stops the game clock: 10 s of menu count nothing.
    game_.OpenMainMenu();
    // This first frame of the menu is what pauses the clock, so it must run before the ten seconds
    // pass. The -1 set afterwards closes the menu and resumes the clock.
    game_.RunMode(0, false, false);
    platform::VirtualClock::Advance(10.0);
    Answer().mainMenu = -1;
    game_.RunMode(0, false, false);
    EXPECT_EQ(Stack(game_), "0:1 8:1");
    platform::VirtualClock::Advance(1.9);
    game_.RunMode(0, false, false);
    EXPECT_EQ(Stack(game_), "0:1 8:1");
    // Game time is now 1.9 s + 0.1 s = 2.0 s since the wait began. The wait ends on reaching its
    // length, not only after passing it.
    platform::VirtualClock::Advance(0.1);
    game_.RunMode(0, false, false);
    EXPECT_EQ(Stack(game_), "0:1");
    // A huge wait does not overflow its milliseconds.
    game_.StartWait(2147483647);
    // 2147483647 s is 2147483647000 ms. Cut to 32 signed bits that would be -1000, a length
    // already over, and the wait would end at once; it must still be there after 100 s.
    game_.RunMode(0, false, false);
    platform::VirtualClock::Advance(100.0);
    game_.RunMode(0, false, false);
    EXPECT_EQ(Stack(game_), "0:1 8:1");
}

TEST_F(GameModesTest, WaitForAnAnimation) {
    struct Case {
        const char* name;
        bool found;
        std::int32_t flags;
        bool ends;
    };
    // The first two rows differ only in bit 0x08, so that bit ends the wait while 0x10 alone does
    // not. An animation that is not found ends it too, since otherwise the wait could go on
    // forever.
    const Case cases[] = {{"Fire", true, 0x10, false},
                          {"Fire", true, 0x18, true},
                          {"Fire", false, 0, true},
                          {"", true, 0, true}};
    for (const Case& c : cases) {
        game_.ClearModes();
        Push({ModeView});
        game_.StartWaitAnimation(c.name);
        Answer().findSpw = c.found;
        Answer().spwFlags = c.flags;
        EXPECT_TRUE(game_.RunMode(0, false, false));
        // top is an index: 0 means only the view is left, 1 that the wait still sits on it. A wait
        // with nothing to wait for is over within its first frame.
        EXPECT_EQ(game_.top, c.ends ? 0 : 1) << c.name << " " << c.flags;
        EXPECT_EQ(game_.waitAnimation.IsEmpty(), c.ends);
    }
}

TEST_F(GameModesTest, MainMenuResults) {
    struct Row {
        std::int32_t r;
        bool inProgress;
        Calls calls;
        std::string stack;
        bool result;
    };
    // Result 2 depends on gameInProgress: without a game the menu stays, with one it closes just
    // as -1 does. Result 5 saves before leaving and clears the menu's flag, so the menu is opened
    // anew on the next frame. Results 7 and 8 push a screen above the menu, which stays started
    // and is not left.
    const Row rows[] = {
        {-1, false, {"mainMenuLeave", "stopMusic", "resumeMusic", "resumeAmbient"}, "0:1", false},
        {0, false, {"mainMenuLeave", "quit"}, "0:1", false},
        {1, false, {}, "0:1 13:1", true},
        {2, false, {}, "0:1 13:1", false},
        {2, true, {"mainMenuLeave", "stopMusic", "resumeMusic", "resumeAmbient"}, "0:1", false},
        {3, false, {"mainMenuLeave", "newGame"}, "0:1", false},
        {4, false, {"mainMenuLeave", "loadGame Save one"}, "0:1", false},
        {5, false, {"saveGame Save one", "mainMenuLeave"}, "0:1 13:0", false},
        {6, false, {"mainMenuLeave", "startVisit"}, "0:1", false},
        {7, false, {}, "0:1 13:1 14:0", false},
        {8, false, {}, "0:1 13:1 15:0", false},
        {9, false, {"mainMenuLeave", "loadAutoSave"}, "0:1", false},
        {10, false, {}, "0:1 13:1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.r);
        game_.ClearModes();
        game_.gameInProgress = row.inProgress;
        Push({ModeView, ModeMainMenu});
        Answer().mainMenu = row.r;
        GameClock.Pause(); // as the menu's opening did
        TakeCalls();
        EXPECT_EQ(game_.RunMode(0, false, false), row.result);
        Calls calls = TakeCalls();
        calls.erase(calls.begin()); // the music of every frame
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(Stack(game_), row.stack);
        // Rows that keep the menu open leave the clock paused. Undoing it here stops the pause
        // depth from growing from row to row.
        while (GameClock.GetPauseDepth() > 0)
            GameClock.Resume();
    }
}

TEST_F(GameModesTest, StopAllModes) {
    game_.StartSfx(1, nullptr);
    game_.StartSfx(7, nullptr); // outside 0-3: nothing
    Push({ModeView, ModeDialog, ModeIconBar});
    game_.PushMode(ModeWait); // not started: left to the clearing
    TakeCalls();
    // The unstarted wait on top ends the passes at once, so the modes below get no closing calls;
    // the stack is emptied all the same. Effect 1 also keeps running and is stopped only by the
    // second StopAllModes.
    game_.StopAllModes();
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(game_.top, -1);

    Push({ModeView, ModeDialog, ModeIconBar, ModeWait});
    // The slot is set directly instead of through StartPuzzle, so that the puzzle's end has a slot
    // to save and leave without a start being recorded.
    game_.currentPuzzle = 3;
    Push({ModePuzzle, ModeMoney, ModeDialogLine, ModeAutoMove});
    game_.StopAllModes();
    // The modes are ended from the top down, and the wait contributes no call. The effect is
    // stopped last, once the modes above the view are closed.
    EXPECT_EQ(TakeCalls(), (Calls{"finishAutoMove", "abortDialog", "bagUnload", "saveState 3 4",
                                  "leave puzzle 3", "iconBarClose", "endDialog", "sfxStop 1"}));
    EXPECT_EQ(game_.top, -1);
    // A mode without an end stops the passes.
    Push({ModeView, ModeCredits});
    // Credits are on top and have no end here, so not even "leave 15" is recorded, and the stack
    // is simply cleared.
    game_.StopAllModes();
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(game_.top, -1);
}

TEST_F(GameModesTest, EffectsLockAndMouseMode) {
    game_.StartSfx(0, nullptr);
    game_.StartSfx(3, nullptr);
    game_.StartSfx(4, nullptr);
    // Effect 2 was never started, so stopping it records nothing; likewise StopAllSfx stops only
    // the running 0 and 3, in slot order.
    game_.StopSfx(2);
    game_.StopAllSfx();
    EXPECT_EQ(TakeCalls(), (Calls{"sfxStart 0", "sfxStart 3", "sfxStop 0", "sfxStop 3"}));
    // An effect whose drawing ends stops.
    game_.StartSfx(2, nullptr);
    GetGameHooks().effects.beforeDraw = [](std::int32_t) { return false; };
    TakeCalls();
    // The effect is asked before the view is drawn, and a false answer stops it first, so the
    // picture of this frame is already made without it.
    game_.DrawFrame();
    EXPECT_EQ(TakeCalls(), (Calls{"sfxStop 2", "drawView", "drawDialog+"}));
    game_.SetMouseMode(0);
    EXPECT_EQ(game_.mouseMode, 1);
    EXPECT_FALSE(game_.MouseModeChanged());
    // The watch is turned on before the change it should notice: with it on, going from 1 to 3 is
    // reported.
    game_.WatchMouseMode();
    game_.SetMouseMode(3);
    EXPECT_TRUE(game_.MouseModeChanged());
    game_.UnwatchMouseMode();
    game_.LockView();
    EXPECT_TRUE(game_.viewLocked);
    game_.UnlockView();
    EXPECT_FALSE(game_.viewLocked);
}

TEST_F(GameModesTest, MovieModeTakesTheHnsWhenItExists) {
    // The bare name is turned into a full path at once, but nothing plays until the mode's frame
    // runs.
    game_.PlayMovie("Intro");
    EXPECT_EQ(game_.moviePath, "Data\\FMV\\Intro.hnm");
    TakeCalls();
    // The whole movie plays inside this one call, with the ambient sound stopped before it and
    // resumed after. The mode then takes itself off the stack, and the false answer tells the
    // caller that no picture was drawn by it.
    EXPECT_FALSE(game_.RunMode(0, false, false));
    EXPECT_EQ(TakeCalls(), (Calls{"clearRememberedMusic", "stopAmbient", "moviePlay Data\\FMV\\Intro.hnm",
                                  "resumeAmbient"}));
    EXPECT_EQ(game_.top, -1);
}

TEST_F(GameModesTest, TurnSpeedSetting) {
    // The factors mirror each other around setting 2: 0 and 4 give 0.5 and 2.0, 1 and 3 give 1 /
    // 1.5 and 1.5, so each pair multiplies to 1.
    const std::pair<std::int32_t, double> cases[] = {{0, 0.5}, {1, 1.0 / 1.5}, {2, 1.0}, {3, 1.5}, {4, 2.0}};
    for (const auto& [setting, factor] : cases) {
        game_.SetTurnSpeed(setting);
        EXPECT_DOUBLE_EQ(game_.turnSpeed, factor) << setting;
    }
}

} // namespace
