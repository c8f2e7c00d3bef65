// The program's seams after its real start-up, in-process and headless on the sample world: every member of
// every hooks struct is listed below, as installed or as left unset on purpose, so that a member added
// without its installer, or left out of the table, fails here. The same start-up on a display of 5-5-5
// modes only gives the sprite layers that format.
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/base/report.h"
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "engine/media/spr.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "game1/dialogue/dlg_dialog.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp.h"
#include "platform/clock.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/process.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A member of a hooks struct of function pointers: its name and offset, and why it stays unset (null when
// the program installs it).
struct Member {
    // SET and UNSET spell this text from the member's own token, so the name in a failure message
    // always belongs to the offset beside it.
    const char* name;
    // Counted in bytes from the start of the struct; ExpectHooks reads one function pointer's
    // worth of bytes from there.
    std::size_t offset;
    // The null default lets SET leave this field out. A text given here finishes the message "is
    // set, though ...", so it is worded as a clause and not as a sentence of its own.
    const char* unsetBecause = nullptr;
};
// A macro, because a function could neither turn the member's name into text nor hand it to
// offsetof. A member that is renamed or removed from its struct stops the build here, rather than
// leaving a stale row behind.
#define SET(S, m)                                                                                            \
    Member {                                                                                                 \
#m, offsetof(S, m)                                                                                   \
    }
// Takes the reason as a third value. Its being non-null is what turns the check round, so the
// reason must never be a null pointer.
#define UNSET(S, m, why)                                                                                     \
    Member {                                                                                                 \
#m, offsetof(S, m), why                                                                              \
    }

using AnyFunction = void (*)();

// Every slot of the struct is in the table once, and each member is set or unset as the table says.
template <class Hooks>
void ExpectHooks(const char* structName, const Hooks& hooks, const std::vector<Member>& members) {
    // The expectations below have the same source lines for every struct, so the trace is what
    // tells in a failure which struct was being checked.
    SCOPED_TRACE(structName);
    // This works because the members are all function pointers of one size, with no padding
    // between them. With 8-byte pointers, the six rows of TolSprHooks make 48 bytes; a seventh
    // member in the struct would make it 56 and fail here. A member of another kind, such as an
    // int, would upset the sum.
    EXPECT_EQ(members.size() * sizeof(AnyFunction), sizeof(Hooks)) << "a member is missing from the table";
    // The size check alone would pass a table that lists one member twice and forgets another.
    // Distinct offsets together with the right count mean that no slot is left out.
    std::set<std::size_t> offsets;
    for (const Member& member : members) {
        // The second value that insert returns is false when the offset was already in the set.
        EXPECT_TRUE(offsets.insert(member.offset).second) << member.name << " is listed twice";
        AnyFunction function = nullptr;
        // The members have different signatures, so the pointer is copied as bytes instead of
        // being read through a pointer to another type. The copy is only compared with null and
        // never called, as its real signature is lost.
        std::memcpy(&function, reinterpret_cast<const char*>(&hooks) + member.offset, sizeof function);
        // Both branches are expectations and not assertions, so one run reports every wrong member
        // of the table.
        if (member.unsetBecause == nullptr)
            EXPECT_NE(function, nullptr) << member.name << " is not installed";
        else
            EXPECT_EQ(function, nullptr) << member.name << " is set, though " << member.unsetBecause;
    }
}

// Reads a module's hooks by setting them back at once.
template <class Hooks> Hooks Current(Hooks (*set)(const Hooks&)) {
    // The setter returns the struct it replaces, so handing it an empty one is the way to read
    // what is installed. Until the next call the module has no hooks, so nothing that uses them
    // may run between the two. The template argument follows from the setter, which keeps the
    // struct type and its module together.
    const Hooks hooks = set(Hooks());
    set(hooks);
    return hooks;
}

// Each test runs the whole program once, in a private copy of the installed game. SetUp lays out
// the folders and points the environment at them, the test may then adjust the headless display,
// and Start runs the program until it exits. The environment, the working folder and the headless
// devices belong to the whole process, so SetUp sets them again for each test.
class ProgramSeamsTest : public testing::Test {
protected:
    void SetUp() override {
        // This folder must hold "install" and "disc1" to "disc4". The variable is tested before it
        // is used, because a path may not be built from a null pointer.
        const char* world = std::getenv("VELKGEN_WORLD1_TEST_DIR");
        ASSERT_NE(world, nullptr);
        world_ = world;
        ASSERT_TRUE(fs::is_directory(world_ / "install")) << "the world of world1.build is missing";
        // The program works in a copy, so what it writes in its working folder does not change the
        // sample world that the next test copies.
        fs::copy(world_ / "install", folder_.Path() / "game", fs::copy_options::recursive);
        // Each folder is followed by a colon, the last one too, which gives
        // "W/disc1:W/disc2:W/disc3:W/disc4:" for a world folder W.
        std::string drives;
        for (int disc = 1; disc <= 4; ++disc)
            drives += (world_ / ("disc" + std::to_string(disc))).string() + ":";
        // The final 1 replaces a value already in the environment, so the test does not depend on
        // the shell it was started from.
        setenv("VELKGEN_DISC_DRIVES", drives.c_str(), 1);
        // Keeps the configuration of the person running the test out of it: the lookup goes to a
        // folder inside the temporary one, which is not created here.
        setenv("XDG_CONFIG_HOME", (folder_.Path() / "config").c_str(), 1);
        // From here on, relative paths in this process resolve inside the copied game.
        fs::current_path(folder_.Path() / "game");
        // The headless display and input are reached through static calls and outlive a fixture,
        // so an earlier test's modes or close request must be cleared. A test that wants modes of
        // its own sets them after this point and before Start.
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
    }

    // The program's start-up as main runs it, ended by the close button a second later; its exit code.
    int Start() {
        // The tests do not go through main, so the registrations and the two installers are called
        // here. All four stand before Run, which gives control back only when the program has
        // ended.
        Velkgen::Codec_RegisterBuiltIn();
        Velkgen::Blitter_RegisterBuiltIn();
        TolMain_InstallHooks();
        TolMain_InstallProgramSeams();
        // The request is made beforehand because Run blocks. It is relative to the clock's present
        // value, which need not be zero: at 7.5 seconds the close falls at 8.5.
        platform::HeadlessInput::Close(platform::VirtualClock::Seconds() + 1.0);
        // Shaped like the arguments main receives: one name, then a null that the count of 1
        // leaves out. The cast only satisfies the char* type; the literal must not be written to.
        std::vector<char*> argv = {const_cast<char*>("tolvaren2"), nullptr};
        // While this object lives, the program's exit arrives as a ProcessExit exception instead
        // of ending the test process. It must therefore be declared outside the try and before
        // Run.
        platform::ExitInterception interception;
        try {
            // The application is a temporary, so it is destroyed while the exception unwinds,
            // before the handler returns the code.
            Velkgen::CApplication().Run(1, argv.data());
        } catch (const platform::ProcessExit& exit) {
            return exit.code;
        }
        // Reached only when Run returns without a process exit. As -1 is not 0, the callers'
        // assertion fails in that case too.
        return -1;
    }

    fs::path world_;
    // A member, so the copied game stays in place for the whole test; the framework builds a new
    // fixture, and so a new folder, for each one.
    testing_files::TempFolder folder_;
};

// A single start-up serves all the tables below, which are read one after another once the program
// has ended. A new hook needs a row in its struct's table: SET when the start-up installs it,
// UNSET with a reason when it does not.
TEST_F(ProgramSeamsTest, TheStartUpInstallsEveryHook) {
    // An assertion, because the tables would say nothing useful after a start-up that failed.
    ASSERT_EQ(Start(), 0);

    // Rows may stand in any order, since each member is found by its offset.
    ExpectHooks("TolHnmHooks", Current(TolHnm_SetHooks),
                {SET(TolHnmHooks, getLoopType), SET(TolHnmHooks, setLoopType),
                 SET(TolHnmHooks, isIntroRunning), SET(TolHnmHooks, playNextIntro),
                 SET(TolHnmHooks, isClicked), SET(TolHnmHooks, isDoubleClicked), SET(TolHnmHooks, clearClick),
                 SET(TolHnmHooks, dialogueInitialise), SET(TolHnmHooks, dialogueUpdate),
                 SET(TolHnmHooks, dialogueDisplay), SET(TolHnmHooks, dialogueRemove),
                 SET(TolHnmHooks, hasDeferredLines), SET(TolHnmHooks, clearDeferredLines),
                 SET(TolHnmHooks, runSetLines)});

    using Velkgen::TolSpwHooks;
    ExpectHooks("TolSpwHooks", Current(Velkgen::TolSpw_SetHooks),
                {SET(TolSpwHooks, chevalId), SET(TolSpwHooks, getFrameCheval),
                 SET(TolSpwHooks, setFrameCheval), SET(TolSpwHooks, viewEntry), SET(TolSpwHooks, currentView),
                 SET(TolSpwHooks, sceneName),
                 UNSET(TolSpwHooks, primaryPixelFormat, "the layer asks the primary surface itself"),
                 SET(TolSpwHooks, faceCameras), SET(TolSpwHooks, warpCamera), SET(TolSpwHooks, screenSize)});

    using Velkgen::TolSprHooks;
    // The null primaryPixelFormat here and in TolSpwHooks is checked by its effect in the second
    // test, which looks at the format both layers end up with.
    ExpectHooks("TolSprHooks", Current(Velkgen::TolSpr_SetHooks),
                {SET(TolSprHooks, screenSize),
                 UNSET(TolSprHooks, primaryPixelFormat, "the layer asks the primary surface itself"),
                 SET(TolSprHooks, mousePosition), SET(TolSprHooks, clearObjectInHandVariable),
                 SET(TolSprHooks, refillMusic), SET(TolSprHooks, overlayCharacters)});

    // If the start-up began to install freeDiskSpace, this would fail with "freeDiskSpace is set,
    // though the module asks the installation's drive itself", and the row would have to become a
    // SET.
    ExpectHooks(
        "TolSoundHooks", Current(TolSound_SetHooks),
        {SET(TolSoundHooks, currentView), SET(TolSoundHooks, sceneSound), SET(TolSoundHooks, sceneName),
         SET(TolSoundHooks, viewAngles), SET(TolSoundHooks, soundPan3D), SET(TolSoundHooks, startPleaseWait),
         SET(TolSoundHooks, menuContinue), SET(TolSoundHooks, menuStop), SET(TolSoundHooks, startDiskFull),
         SET(TolSoundHooks, startDiskError), SET(TolSoundHooks, flip),
         UNSET(TolSoundHooks, freeDiskSpace, "the module asks the installation's drive itself")});

    ExpectHooks("TolFatalHooks", Current(TolDebug_SetFatalHooks),
                {SET(TolFatalHooks, isViewCurrent), SET(TolFatalHooks, setSavePlayer),
                 SET(TolFatalHooks, saveGame),
                 UNSET(TolFatalHooks, quit, "its default ends the program through the end hook")});

    ExpectHooks("TolClockHooks", Current(TolClock_SetHooks),
                {SET(TolClockHooks, isWindowActive), SET(TolClockHooks, isPaused),
                 SET(TolClockHooks, loopType), SET(TolClockHooks, musicFadeStep),
                 SET(TolClockHooks, dialogueContinue), SET(TolClockHooks, dialogueStop),
                 SET(TolClockHooks, scriptSecondStep)});

    ExpectHooks("TolCDHooks", Current(TolCD_SetHooks),
                {SET(TolCDHooks, isWindows98orLater), SET(TolCDHooks, isInterpreterInCommand),
                 SET(TolCDHooks, isResumePending), SET(TolCDHooks, setResumePending),
                 SET(TolCDHooks, resumeScript), SET(TolCDHooks, startChangeDiscMenu)});

    ExpectHooks("TolDisplayHooks", Current(TolDisplay_SetHooks),
                {SET(TolDisplayHooks, viewCamera), SET(TolDisplayHooks, setSpriteClip),
                 SET(TolDisplayHooks, messageBox), SET(TolDisplayHooks, setWindowHandle),
                 SET(TolDisplayHooks, getLoopType), SET(TolDisplayHooks, setLoopType),
                 SET(TolDisplayHooks, set3DScreenSize)});

    // Members that stay null need their rows as well, because the size check counts slots and not
    // installed functions. Dropping one of these eight would fail even though nothing is
    // installed.
    ExpectHooks("dlg_TextHooks", Current(dlg_Dialog_SetTextHooks),
                {UNSET(dlg_TextHooks, printBegin, "the subtitles print through the font layer"),
                 UNSET(dlg_TextHooks, setColour, "the subtitles print through the font layer"),
                 UNSET(dlg_TextHooks, printAt, "the subtitles print through the font layer"),
                 UNSET(dlg_TextHooks, textSize, "the subtitles print through the font layer"),
                 UNSET(dlg_TextHooks, printEnd, "the subtitles print through the font layer"),
                 UNSET(dlg_TextHooks, height, "the subtitles print through the font layer"),
                 UNSET(dlg_TextHooks, isPartitionCode, "the subtitles print through the font layer"),
                 UNSET(dlg_TextHooks, screenSize, "the subtitles print through the font layer")});

    ExpectHooks("dlg_DialogHooks", Current(dlg_Dialog_SetHooks),
                {UNSET(dlg_DialogHooks, addPerso, "the script side's tests stand in for the player"),
                 UNSET(dlg_DialogHooks, addReplique, "the script side's tests stand in for the player")});

    // The check sees only whether a pointer is there, not what it does. That is why
    // firefliesEndOfMove can be required here while luciolesEndMove in TolPuzzleHooks is expected
    // to be null.
    ExpectHooks("TolWarpHooks", Current(TolWarp_SetHooks),
                {SET(TolWarpHooks, isDialogueRunning),
                 SET(TolWarpHooks, subjectCount),
                 SET(TolWarpHooks, drawSujets),
                 SET(TolWarpHooks, drawSujetColumn),
                 SET(TolWarpHooks, hitSujet),
                 SET(TolWarpHooks, runConditions),
                 SET(TolWarpHooks, isCloseUpObjectShown),
                 SET(TolWarpHooks, isCloseUpOpen),
                 SET(TolWarpHooks, closeUpContinue),
                 SET(TolWarpHooks, puzzleMode),
                 SET(TolWarpHooks, puzzleContinue),
                 SET(TolWarpHooks, spiderDraw),
                 SET(TolWarpHooks, octopusDrawsSight),
                 SET(TolWarpHooks, blackbirdBusy),
                 SET(TolWarpHooks, blackbirdState),
                 SET(TolWarpHooks, setBlackbirdState),
                 SET(TolWarpHooks, blackbirdHover),
                 SET(TolWarpHooks, blackbirdClick),
                 SET(TolWarpHooks, spiderZoneAtCentre),
                 SET(TolWarpHooks, spiderClick),
                 SET(TolWarpHooks, puzzleClick),
                 SET(TolWarpHooks, firefliesEndOfMove),
                 SET(TolWarpHooks, takeObject),
                 SET(TolWarpHooks, objectBank),
                 SET(TolWarpHooks, inventoryBar),
                 SET(TolWarpHooks, bigObject),
                 SET(TolWarpHooks, interfaceBank),
                 SET(TolWarpHooks, cursorUpdate),
                 SET(TolWarpHooks, cursorReset),
                 SET(TolWarpHooks, quit)});

    ExpectHooks("TolWamHooks", Current(TolWam_SetHooks),
                {SET(TolWamHooks, setVariable),
                 UNSET(TolWamHooks, freeViewSounds, "the sound module frees the view's sounds itself"),
                 SET(TolWamHooks, loadTravelSprites), SET(TolWamHooks, zoneAngles),
                 SET(TolWamHooks, startTurn), SET(TolWamHooks, changeVue), SET(TolWamHooks, centreCursor)});

    // Some names, such as drawSujets and hitSujet, also occur in TolWarpHooks. Each row names its
    // struct, so the offsets are not mixed up, and a function installed in one struct does not
    // count for the other.
    ExpectHooks("TolDialHooks", Current(TolDial_SetHooks),
                {SET(TolDialHooks, resetMonde), SET(TolDialHooks, free), SET(TolDialHooks, isRunning),
                 SET(TolDialHooks, replyMode), SET(TolDialHooks, display), SET(TolDialHooks, drawSujets),
                 SET(TolDialHooks, drawSujetColumn), SET(TolDialHooks, hitSujet),
                 SET(TolDialHooks, subjectCount), SET(TolDialHooks, stop), SET(TolDialHooks, enableSuj),
                 SET(TolDialHooks, disableSuj), SET(TolDialHooks, killSuj), SET(TolDialHooks, clearSuj),
                 SET(TolDialHooks, loadMonde)});

    // The underscore in continue_ is part of the member's name, as the bare word is a C++ keyword.
    ExpectHooks("TolMenuHooks", Current(TolMenu_SetHooks),
                {SET(TolMenuHooks, mainInit), SET(TolMenuHooks, free), SET(TolMenuHooks, start),
                 SET(TolMenuHooks, stop), SET(TolMenuHooks, continue_), SET(TolMenuHooks, startLaunchBox),
                 SET(TolMenuHooks, startPlayer), SET(TolMenuHooks, loadInterfaceBank),
                 SET(TolMenuHooks, freeInterfaceBank), SET(TolMenuHooks, interfaceBank),
                 SET(TolMenuHooks, curseurUpdate)});

    ExpectHooks("TolPuzzleHooks", Current(TolPuzzle_SetHooks),
                {SET(TolPuzzleHooks, mandalaLogSolution), SET(TolPuzzleHooks, terminate),
                 SET(TolPuzzleHooks, merleGereClic), SET(TolPuzzleHooks, araigGereClic),
                 SET(TolPuzzleHooks, gereClic), SET(TolPuzzleHooks, continue_), SET(TolPuzzleHooks, mode),
                 SET(TolPuzzleHooks, araigDraw), SET(TolPuzzleHooks, araigZoneAtCentre),
                 SET(TolPuzzleHooks, poulpeAffViseur), SET(TolPuzzleHooks, merleSurvol),
                 SET(TolPuzzleHooks, merleState), SET(TolPuzzleHooks, setMerleState),
                 SET(TolPuzzleHooks, merleBusy), SET(TolPuzzleHooks, pirogueLoop),
                 UNSET(TolPuzzleHooks, luciolesEndMove, "the fireflies do nothing at the end of a move"),
                 SET(TolPuzzleHooks, batonUp)});

    ExpectHooks("TolInputHooks", Current(TolInput_SetHooks),
                {SET(TolInputHooks, getLoopType), SET(TolInputHooks, window),
                 SET(TolInputHooks, toggleFullScreen), SET(TolInputHooks, isCloseUpObjectShown),
                 SET(TolInputHooks, isCloseUpOpen), SET(TolInputHooks, isDialogueRunning),
                 SET(TolInputHooks, stopDialogue), SET(TolInputHooks, startMenu),
                 SET(TolInputHooks, stopMenu), SET(TolInputHooks, menuMayClose)});

    ExpectHooks(
        "InterpHooks", Current(Interp_SetHooks),
        {SET(InterpHooks, setYaw), SET(InterpHooks, setPitch), SET(InterpHooks, zoomStart),
         SET(InterpHooks, zoomPsychoStart), SET(InterpHooks, cameraAngles), SET(InterpHooks, changeVue),
         SET(InterpHooks, setPendingVue), SET(InterpHooks, cancelDeparture), SET(InterpHooks, clickFlag),
         SET(InterpHooks, setClickFlag), SET(InterpHooks, clearMouseFlags), SET(InterpHooks, requestQuit),
         SET(InterpHooks, isObjectHeld), SET(InterpHooks, setObjectInHand),
         SET(InterpHooks, isDialogueRunning), SET(InterpHooks, startDialogue), SET(InterpHooks, stopDialogue),
         SET(InterpHooks, startCredits), SET(InterpHooks, isWaitingForDisc)});

    // Interp has two structs, each with its own setter, so a complete InterpHooks proves nothing
    // about this one.
    ExpectHooks("InterpMedia", Current(Interp_SetMedia),
                {SET(InterpMedia, fadeMusicToVolume), SET(InterpMedia, stopMusic),
                 SET(InterpMedia, playMusic), SET(InterpMedia, currentMusic), SET(InterpMedia, currentMark),
                 SET(InterpMedia, loadVoice2), SET(InterpMedia, isVoice2Busy), SET(InterpMedia, startVideo),
                 SET(InterpMedia, startDialogueVideo), SET(InterpMedia, animationFrame),
                 SET(InterpMedia, animationNumberFrame), SET(InterpMedia, rewindAnimation),
                 SET(InterpMedia, animationState), SET(InterpMedia, setTrajSound),
                 SET(InterpMedia, playVoice2), SET(InterpMedia, copyMusic), SET(InterpMedia, deleteMusic)});

    // All ten are expected to be null, so this table guards against an installer that would put
    // other drawing in place of the two layers named in the reasons.
    ExpectHooks("TolDrawHooks", Current(TolDraw_SetHooks),
                {UNSET(TolDrawHooks, sprite, "the services draw through the sprite layer"),
                 UNSET(TolDrawHooks, spriteCentre, "the services draw through the sprite layer"),
                 UNSET(TolDrawHooks, mouseCursor, "the services draw through the sprite layer"),
                 UNSET(TolDrawHooks, printBegin, "the services print through the font layer"),
                 UNSET(TolDrawHooks, setColour, "the services print through the font layer"),
                 UNSET(TolDrawHooks, printAt, "the services print through the font layer"),
                 UNSET(TolDrawHooks, textSize, "the services print through the font layer"),
                 UNSET(TolDrawHooks, printEnd, "the services print through the font layer"),
                 UNSET(TolDrawHooks, printBeginOn, "the services print through the font layer"),
                 UNSET(TolDrawHooks, fontHeight, "the services print through the font layer")});
}

// On a display whose 16-bit modes are all 5-5-5, both sprite layers take that format from the primary
// surface.
TEST_F(ProgramSeamsTest, TheSpriteLayersTakeTheDisplaysFormat) {
    // Both sizes are offered in 5-5-5 only, so the start-up has no 5-6-5 mode to pick.
    std::vector<platform::DisplayModeInfo> modes;
    for (auto [width, height] : {std::pair{640u, 480u}, std::pair{800u, 600u}})
        modes.push_back({width, height, platform::Rgb555Format()});
    // Has to come after the reset in SetUp, and before Start, during which the display mode is
    // chosen.
    platform::HeadlessDisplay::SetModes(modes);
    ASSERT_EQ(Start(), 0);
    // The display and the two sprite layers are asked separately, so one that kept assuming 5-6-5
    // fails by itself. The difference shows in the pixels: full green is 0x03E0 in 5-5-5 but
    // 0x07E0 in 5-6-5.
    EXPECT_FALSE(TolDisplay_IsRGB565());
    EXPECT_EQ(Velkgen::Spr_ScreenFormat().mode, Velkgen::kSprModeRgb555);
    EXPECT_FALSE(Velkgen::TolSpw_DisplayIsRgb565());
}

} // namespace
