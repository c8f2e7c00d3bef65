// The second game's seams after its real start-up, in-process and headless on the sample world: every
// member of every hooks struct is listed below, as filled by the program or as left at its default on
// purpose, so that a member added without its filler, or left out of the table, fails here.
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "game2/core/debug_dialog.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/legend_file.h"
#include "game2/core/trace.h"
#include "game2/puzzles/program_hooks.h"
#include "game2/screens/screen_hooks.h"
#include "game2/script/script_hooks.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "game2/sound/verizaz.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "platform/process.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"
#include "tests/e2e/nelom_in_process.h"
#include "tests/game2/core/game_world_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A member of a hooks struct: its name, offset and size, and why it keeps its default (null when the
// program fills it).
struct Member {
    // Points at a string literal made from the member's own token, so the name in a failure
    // message cannot drift from the field being checked.
    const char* name;
    // Offset and size let one routine compare members of unrelated function types as raw bytes,
    // without knowing their signatures.
    std::size_t offset;
    std::size_t size;
    // Rows made without a reason keep this null, and null is what marks the member as one the
    // program must fill.
    const char* defaultBecause = nullptr;
};
// A macro is needed because both the printed name and offsetof take the member as a token. A
// renamed or removed member therefore stops the build instead of leaving a stale row.
#define FILLED(S, m)                                                                                         \
    Member {                                                                                                 \
#m, offsetof(S, m), sizeof(S::m)                                                                     \
    }
// The reason must be a non-null string: a null one would turn the row into a FILLED one. It is
// printed after "is filled, though", so it should read on from those words.
#define DEFAULT(S, m, why)                                                                                   \
    Member {                                                                                                 \
#m, offsetof(S, m), sizeof(S::m), why                                                                \
    }

// Every slot of the struct is in the table once, and each member differs from the default or keeps it as
// the table says.
template <class Hooks>
void ExpectFilled(const char* structName, const Hooks& hooks, const Hooks& defaults,
                  const std::vector<Member>& members) {
    SCOPED_TRACE(structName);
    // Counts slots by size, which relies on every member being as large as a plain function
    // pointer. With 8-byte pointers the two rows of MainScriptHooks match a struct of 16 bytes; a
    // third member makes it 24 and fails until it gets a row.
    EXPECT_EQ(members.size() * sizeof(void (*)()), sizeof(Hooks)) << "a member is missing from the table";
    // The size check alone would accept one member listed twice in place of another. Together with
    // distinct offsets, the right count means that each slot is covered.
    std::set<std::size_t> offsets;
    for (const Member& member : members) {
        EXPECT_TRUE(offsets.insert(member.offset).second) << member.name << " is listed twice";
        // Compares the bytes of this one slot in both structs. A hook filled with the very
        // function that is its default counts as not filled.
        const bool same =
            std::memcmp(reinterpret_cast<const char*>(&hooks) + member.offset,
                        reinterpret_cast<const char*>(&defaults) + member.offset, member.size) == 0;
        // The table binds both ways: a member listed as default that the program later starts to
        // fill also fails, until its row is changed to FILLED. These are EXPECTs, so one run
        // reports every wrong row of the struct.
        if (member.defaultBecause == nullptr)
            EXPECT_FALSE(same) << member.name << " is not filled";
        else
            EXPECT_TRUE(same) << member.name << " is filled, though " << member.defaultBecause;
    }
}

// Shared by the SaveHooks rows below that stay at their default.
constexpr const char* kGameOwn = "its default is the game object's own operation";

// These three stand at namespace scope because the end hook is a lambda without captures and can
// reach no local of the test. They hold copies, so what happens to the live structs after the end
// hook's assignments does not show in them.
GameHooks g_atEnd;
ScriptHooks g_scriptAtEnd;
LegendHooks g_legendAtEnd;

// The run comes first and the tables are checked after it, on the copies the end hook took. The
// sound library's box and the trace cannot be judged from those copies, so they are called for
// real at the end.
TEST(NelomSeams, TheStartUpFillsEveryHook) {
    game_testing::WorldFolder world;
    // The headless back ends are reached through static calls and shared by the whole process, so
    // what an earlier test left in them is cleared before the run.
    platform::HeadlessDisplay::Reset();
    platform::HeadlessInput::Reset();
    platform::HeadlessMessageBox::Reset();
    Velkgen::Codec_RegisterBuiltIn();
    Velkgen::Blitter_RegisterBuiltIn();
    // A local of the test, so it outlives the run that uses it. It is installed before the run and
    // taken out again at the end, before it is destroyed.
    SoundPlayer player;
    InstallSoundPlayer(&player);
    // The program's start hook, and its end hook after what the shutdown unhooks is kept.
    Velkgen::CApplication::SetStartHook(Velkgen::ApplicationHolder(
        Velkgen::FunctionCallback<Velkgen::CApplication*>([](Velkgen::CApplication*) {
            // Filled before the game's start hook, so that the start-up itself already runs with
            // the program's hooks in place.
            Program_FillHooks(GetGameHooks());
            GameStartHook();
        })));
    Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder(
        Velkgen::FunctionCallback<Velkgen::CApplication*>([](Velkgen::CApplication*) {
            // The copies have to be taken before GameEndHook; afterwards the tables would be
            // checked against structs the shutdown has already changed.
            g_atEnd = GetGameHooks();
            g_scriptAtEnd = GetScriptHooks();
            g_legendAtEnd = GetLegendHooks();
            GameEndHook();
        })));
    // The time is counted from the clock's present reading, not from zero, because earlier tests
    // in the process may have moved the clock on: at 12.0 seconds the close comes at 12.5.
    platform::HeadlessInput::Close(platform::VirtualClock::Seconds() + 0.5);
    // Zero also shows that the program ended through its exit path, since RunInProcess gives -1
    // when the main merely returns. If the end hook never ran, g_atEnd would still hold its
    // defaults and the FILLED rows below would fail too.
    EXPECT_EQ(nelom_e2e::RunInProcess({(world.Game() / "nelom").string(), "-nofmv"}), 0);
    // A freshly built object supplies the default of each member for the comparisons with h.
    const GameHooks defaults;
    const GameHooks& h = g_atEnd;

    ExpectFilled("ViewHooks", h.view, defaults.view,
                 {FILLED(ViewHooks, initCamera),      FILLED(ViewHooks, attach),
                  FILLED(ViewHooks, setPlayerPrefix), FILLED(ViewHooks, unload),
                  FILLED(ViewHooks, reloadView),      FILLED(ViewHooks, turnAlpha),
                  FILLED(ViewHooks, turnBeta),        FILLED(ViewHooks, turnGamma),
                  FILLED(ViewHooks, onMouseOver),     FILLED(ViewHooks, onMouseClick),
                  FILLED(ViewHooks, processWarpTo),   FILLED(ViewHooks, updateCursor),
                  FILLED(ViewHooks, drawView),        FILLED(ViewHooks, drawDialog),
                  FILLED(ViewHooks, alpha),           FILLED(ViewHooks, beta),
                  FILLED(ViewHooks, setNextView),     FILLED(ViewHooks, resumeAutoMove),
                  FILLED(ViewHooks, updateAutoMove),  FILLED(ViewHooks, finishAutoMove),
                  FILLED(ViewHooks, isInDialog),      FILLED(ViewHooks, startDialog),
                  FILLED(ViewHooks, runDialog),       FILLED(ViewHooks, endDialog),
                  FILLED(ViewHooks, abortDialog),     FILLED(ViewHooks, startLineOverView),
                  FILLED(ViewHooks, isLineRunning),   FILLED(ViewHooks, findSpw),
                  FILLED(ViewHooks, updateCamera),    FILLED(ViewHooks, clearSpwTargets),
                  FILLED(ViewHooks, legendPageAt)});
    // Members that stay at their default still need rows, as the size check counts them as well.
    ExpectFilled("SceneHooks", h.scene, defaults.scene,
                 {DEFAULT(SceneHooks, open, "its default is the scene-file manager itself"),
                  DEFAULT(SceneHooks, unload, "its default is the scene-file manager itself"),
                  DEFAULT(SceneHooks, currentViewName, "its default is the scene-file manager itself"),
                  DEFAULT(SceneHooks, hasView, "its default is the scene-file manager itself")});
    ExpectFilled("MainScriptHooks", h.mainScript, defaults.mainScript,
                 {FILLED(MainScriptHooks, gotoSection), FILLED(MainScriptHooks, run)});
    ExpectFilled("ScreenHooks", h.screens, defaults.screens,
                 {FILLED(ScreenHooks, init),
                  FILLED(ScreenHooks, unload),
                  FILLED(ScreenHooks, open),
                  FILLED(ScreenHooks, run),
                  FILLED(ScreenHooks, leave),
                  FILLED(ScreenHooks, mainMenuOpen),
                  FILLED(ScreenHooks, mainMenuRun),
                  FILLED(ScreenHooks, mainMenuLeave),
                  FILLED(ScreenHooks, saveFileName),
                  FILLED(ScreenHooks, iconBarLoad),
                  FILLED(ScreenHooks, iconBarUnload),
                  FILLED(ScreenHooks, iconBarIsOpen),
                  FILLED(ScreenHooks, iconBarOpen),
                  FILLED(ScreenHooks, iconBarClose),
                  FILLED(ScreenHooks, iconBarSlideOut),
                  FILLED(ScreenHooks, iconBarUpdate),
                  FILLED(ScreenHooks, iconBarDraw),
                  FILLED(ScreenHooks, iconBarOnMouse),
                  FILLED(ScreenHooks, inventorySelect),
                  FILLED(ScreenHooks, inventoryClear),
                  FILLED(ScreenHooks, inventorySync),
                  FILLED(ScreenHooks, bagInit),
                  FILLED(ScreenHooks, bagLoad),
                  FILLED(ScreenHooks, bagRun),
                  FILLED(ScreenHooks, bagUnload)});
    ExpectFilled("PuzzleHooks", h.puzzles, defaults.puzzles,
                 {FILLED(PuzzleHooks, create), FILLED(PuzzleHooks, destroy), FILLED(PuzzleHooks, exists),
                  FILLED(PuzzleHooks, enter), FILLED(PuzzleHooks, run), FILLED(PuzzleHooks, keepsState),
                  FILLED(PuzzleHooks, stateSize), FILLED(PuzzleHooks, saveState), FILLED(PuzzleHooks, leave),
                  FILLED(PuzzleHooks, checkState)});
    // Only the three cross-fade members stay at their default here; the general effect calls must
    // be filled.
    ExpectFilled("EffectHooks", h.effects, defaults.effects,
                 {FILLED(EffectHooks, create), FILLED(EffectHooks, destroy), FILLED(EffectHooks, start),
                  FILLED(EffectHooks, stop), FILLED(EffectHooks, beforeDraw), FILLED(EffectHooks, afterDraw),
                  DEFAULT(EffectHooks, crossFadeStart, "its default is the game's own cross-fade"),
                  DEFAULT(EffectHooks, crossFadeStep, "its default is the game's own cross-fade"),
                  DEFAULT(EffectHooks, crossFadeEnd, "its default is the game's own cross-fade")});
    // init is filled while release is not: nothing has to free the player at shutdown, because its
    // owner keeps it beyond the run.
    ExpectFilled("SoundHooks", h.sound, defaults.sound,
                 {FILLED(SoundHooks, init), DEFAULT(SoundHooks, release, "the player lives as long as main"),
                  FILLED(SoundHooks, loadAmbientTable), FILLED(SoundHooks, openMusicList),
                  FILLED(SoundHooks, hasWaveOut), FILLED(SoundHooks, setWaveOutVolume),
                  FILLED(SoundHooks, enableMusic), FILLED(SoundHooks, enableAmbient),
                  FILLED(SoundHooks, playAmbient), FILLED(SoundHooks, playRandomMusic),
                  FILLED(SoundHooks, playMusicFromList), FILLED(SoundHooks, stopAmbient),
                  FILLED(SoundHooks, stopMusic), FILLED(SoundHooks, resumeMusic),
                  FILLED(SoundHooks, resumeAmbient), FILLED(SoundHooks, stopEffectsAndVoice),
                  FILLED(SoundHooks, clearRememberedMusic), FILLED(SoundHooks, stopAll)});
    ExpectFilled("MovieHooks", h.movie, defaults.movie,
                 {FILLED(MovieHooks, setup), FILLED(MovieHooks, release), FILLED(MovieHooks, play),
                  FILLED(MovieHooks, playList), FILLED(MovieHooks, handleMessage)});
    // Ten of the thirteen stay with the game object; only the reading, writing and checking of a
    // save are filled from outside.
    ExpectFilled("SaveHooks", h.saves, defaults.saves,
                 {DEFAULT(SaveHooks, autoSave, kGameOwn), DEFAULT(SaveHooks, saveGameSlot, kGameOwn),
                  DEFAULT(SaveHooks, newGame, kGameOwn), DEFAULT(SaveHooks, loadGame, kGameOwn),
                  DEFAULT(SaveHooks, saveGame, kGameOwn), DEFAULT(SaveHooks, startVisit, kGameOwn),
                  DEFAULT(SaveHooks, loadAutoSave, kGameOwn), DEFAULT(SaveHooks, canResume, kGameOwn),
                  DEFAULT(SaveHooks, quit, kGameOwn), DEFAULT(SaveHooks, setting, kGameOwn),
                  FILLED(SaveHooks, readSave), FILLED(SaveHooks, writeSave), FILLED(SaveHooks, checkSave)});
    ExpectFilled("DataHooks", h.data, defaults.data,
                 {FILLED(DataHooks, loadHyperText),
                  DEFAULT(DataHooks, loadJpeg, "its default is the game's own JPEG decoder")});
    ExpectFilled("DebugHooks", h.debug, defaults.debug,
                 {FILLED(DebugHooks, debugWordSetsFlag), FILLED(DebugHooks, create),
                  FILLED(DebugHooks, destroy), FILLED(DebugHooks, isActive), FILLED(DebugHooks, pump),
                  FILLED(DebugHooks, setWamText), FILLED(DebugHooks, setMivelText)});
    ExpectFilled("CommandHooks", h.commands, defaults.commands,
                 {FILLED(CommandHooks, playMusic), FILLED(CommandHooks, stopMusic),
                  FILLED(CommandHooks, playSound), FILLED(CommandHooks, debugWindowExists),
                  FILLED(CommandHooks, debugOutput), FILLED(CommandHooks, debugShowHand),
                  FILLED(CommandHooks, debugRefillHands), FILLED(CommandHooks, syncInventory),
                  FILLED(CommandHooks, handObject), FILLED(CommandHooks, dropHand),
                  FILLED(CommandHooks, setDialog)});
    // The tables above cover the twelve structs summed here. A thirteenth added to GameHooks makes
    // it larger than the sum and fails, even though no table mentions it.
    EXPECT_EQ(sizeof(GameHooks), sizeof(ViewHooks) + sizeof(SceneHooks) + sizeof(MainScriptHooks) +
                                     sizeof(ScreenHooks) + sizeof(PuzzleHooks) + sizeof(EffectHooks) +
                                     sizeof(SoundHooks) + sizeof(MovieHooks) + sizeof(SaveHooks) +
                                     sizeof(DataHooks) + sizeof(DebugHooks) + sizeof(CommandHooks))
        << "a hooks struct is missing from the tables";

    // The script and legend hooks live outside GameHooks, so the sum above does not cover them and
    // each has its own copy. The baseline here is what DefaultScriptHooks() returns, not a newly
    // built ScriptHooks.
    ExpectFilled("ScriptHooks", g_scriptAtEnd, DefaultScriptHooks(),
                 {FILLED(ScriptHooks, askRunTimeError), FILLED(ScriptHooks, refreshVariables),
                  FILLED(ScriptHooks, setObjectList)});
    ExpectFilled("LegendHooks", g_legendAtEnd, LegendHooks(), {FILLED(LegendHooks, darkenTextBox)});
    // Holds only while messageBox is the struct's single member. This stands in for a table, since
    // the hook is tested by calling it.
    EXPECT_EQ(sizeof(SoundLibraryHooks), sizeof(SoundLibrary_Hooks().messageBox));
    // Drops any box the run itself showed, so that the count of one below can only come from the
    // call that follows.
    platform::HeadlessMessageBox::Reset();
    SoundLibrary_Hooks().messageBox("WARNING...", "header");
    // An ASSERT, because the next check indexes the first box and must not run on an empty list.
    ASSERT_EQ(platform::HeadlessMessageBox::Shown().size(), 1u) << "the sound library's box is not filled";
    // The first argument has to arrive as the caption, so a filler that swapped the two strings
    // would fail here.
    EXPECT_EQ(platform::HeadlessMessageBox::Shown()[0].caption, "WARNING...");

    // The trace's sink: its warnings reach the player, its other lines are routine.
    std::vector<std::pair<std::string, platform::DebugKind>> lines;
    // The sink writes into the local list through a reference, so the previous one is kept and put
    // back before that list goes out of scope.
    const platform::DebugSink previous = platform::SetDebugSink(
        [&lines](std::string_view text, platform::DebugKind kind) { lines.emplace_back(text, kind); });
    // The two lines differ in kind as well as in text: the one that starts with "Warning:" must
    // arrive as a Warning, the PlayMusic one as Routine. Both carry an argument, so the formatting
    // is checked too.
    Trace("Warning: %s is damaged\n", "Data\\Spw\\X.spw");
    Trace("PlayMusic(\"%s\")\n", "x");
    platform::SetDebugSink(previous);
    const std::vector<std::pair<std::string, platform::DebugKind>> expected = {
        {"Warning: Data\\Spw\\X.spw is damaged\n", platform::DebugKind::Warning},
        {"PlayMusic(\"x\")\n", platform::DebugKind::Routine}};
    // Comparing whole lists checks the number and order of the lines as well, so a line sent twice
    // or an extra one fails.
    EXPECT_EQ(lines, expected) << "the trace's sink is not installed";

    // Taken out while the player still exists, so that no pointer to it stays installed after the
    // test returns.
    InstallSoundPlayer(nullptr);
    nelom_e2e::EndInProcessRun();
}

} // namespace
