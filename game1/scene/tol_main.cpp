/*
 * Brings the game up and takes it down. TolMain_InstallHooks gives the framework the start, end
 * and exception functions. The start hook takes the single-instance guard, opens the log, reads
 * the settings, opens the window through Relecture, starts the game event and runs
 * TolMain_InitModules, which ends by launching the intro chain. From then on the game event's
 * period callback drives the game. The order of steps matters: the window must exist before the
 * modules that take its handle, and script variables can be written only once the name definitions
 * are initialised.
 */
#include "game1/scene/tol_main.h"

#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/base/log_variables.h"
#include "engine/base/report.h"
#include "engine/base/tol_font.h"
#include "engine/framework/application.h"
#include "engine/framework/debug_stream.h"
#include "engine/framework/direct3d.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/ms_window.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "game1/dialogue/tol_dial.h"
#include "game1/menus/tol_curseur.h"
#include "game1/menus/tol_menu.h"
#include "game1/menus/tol_savegame.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/scene/defname.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_closeup.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_message.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_faces.h"
#include "game1/scene/view_big_spr.h"
#include "game1/scene/warp_state.h"
#include "platform/config_folder.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "platform/input.h"
#include "platform/instance_guard.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/system_info.h"

#include <cstdio>
#include <utility>

std::int32_t TolLoopType = kTolLoopWarp;
// Worked out once in TolMain_Init. It decides whether Relecture installs the window hook, and the
// disc module reads it through its own hook.
bool IsWindows98orLater = false;
bool TolMain_Paused = false;
// Number of the next intro video. TolMain_InitModules sets it to 0, and a chain that has run out
// leaves it at 1.
std::int32_t TolMain_IntroCounter = 0;
// Raised by TolMain_PlayNextIntro before it tries a video, and lowered when a number has no video
// to start.
bool TolMain_IntroFlag = false;
std::int32_t TolMain_ScreenFormat = Velkgen::kFormatR5G6B5;
// A copy of the window's handle. Relecture may reopen the window, so whoever calls it takes the
// handle again afterwards.
platform::WindowHandle TolMain_WindowHandle = nullptr;
Velkgen::TimedEvent TolMain_GameEvent;

namespace {

// A function-local static is built on first use, so the guard does not depend on the order in
// which globals are initialised, and acquiring and releasing act on the same object.
platform::InstanceGuard& Guard() {
    static platform::InstanceGuard guard;
    return guard;
}

// A guard that cannot be made leaves it unknown whether another copy runs: the game goes on.
platform::InstanceGuardResult TakeGuard(const char* name) {
    return Guard().Acquire(name);
}

// The game's variables the start-up sets, when the name definitions know them.
void SetScriptVariable(const char* name, std::int32_t value) {
    if (DefName_IsInit())
        Interp_SetVariable(name, value);
}

void Terminate(int code) {
    Velkgen::CApplication().Terminate(code);
}

} // namespace

Velkgen::CDirectDrawWindow& TolMain_Window() {
    // Made before the start hook runs and kept to the end of the process.
    static auto* window = new Velkgen::CDirectDrawWindow;
    return *window;
}

// The question also takes the guard: after a false answer this process may hold it, until
// TolMain_ReleaseSingleInstance.
bool TolMain_CheckSingleInstance(const char* name) {
    return TakeGuard(name) == platform::InstanceGuardResult::AnotherCopyRuns;
}

void TolMain_ReleaseSingleInstance() {
    Guard().Release();
}

void TolMain_Init(Velkgen::CApplication*) {
    // The guard comes before the log, so that a second copy leaves the running copy's log alone. A
    // configuration folder the game cannot use is named first, once for the lock and the settings.
    platform::TellUnusableConfigFolder();
    const platform::InstanceGuardResult guard = TakeGuard(kTolMainTitle);
    // The system error is read straight after the attempt, before another call can replace it. The
    // text waits here until the log is open.
    const std::string guardNotMade =
        guard == platform::InstanceGuardResult::NotCreated
            ? platform::InstanceGuard::NotCreatedText(kTolMainTitle, platform::GetLastSystemError())
            : std::string();
    if (guard == platform::InstanceGuardResult::AnotherCopyRuns) {
        // The log is not open at this point, so the line goes to the debug output.
        platform::OutputDebugString(platform::InstanceGuard::AnotherCopyRunsLine(kTolMainTitle),
                                    platform::DebugKind::Warning);
        Terminate(platform::kAnotherCopyExitCode);
    }

    debug_maininit();
    debug_log("Tolvaren 2 - Version 3.15 - 8/10/1999");
    debug_log("%s", TolCD_GetInstallPath());
    debug_log("Après debug_maininit");
    // The game takes no command-line words: each is named, and the game goes on.
    for (int i = 1; i < Velkgen::CApplication::GetArgCount(); ++i)
        TolDebug_OwnWarning("%s", Velkgen::IgnoredWordText(Velkgen::CApplication::GetArg(i)).c_str());
    for (int i = 0; i < Velkgen::CApplication::GetEmptyArgCount(); ++i)
        TolDebug_OwnWarning("%s", Velkgen::IgnoredWordText("").c_str());
    // What stderr was told before the log began, the log keeps too.
    if (const std::string& folder = platform::UnusableConfigFolderLine(); !folder.empty())
        debug_log("%s", folder.substr(0, folder.size() - 1).c_str());
    if (!guardNotMade.empty())
        TolDebug_OwnWarning("%s", guardNotMade.c_str());

    platform::OsVersionInfo version;
    // The structure carries its own size, which the Win32 call expects to be filled in beforehand.
    version.size = platform::kOsVersionInfoSize;
    platform::GetVersionEx(&version);
    // Windows 95 reports 4.0 and gives false; Windows 98 reports 4.10 and gives true. The NT
    // family has another platform id, so it gives false whatever its version number.
    IsWindows98orLater =
        version.platformId == platform::kVerPlatformWin32Windows &&
        (version.majorVersion > 4 || (version.majorVersion == 4 && version.minorVersion > 0));
    debug_log("Os detection: dwMajorversion=%d, dwMinorVersion=%d", static_cast<int>(version.majorVersion),
              static_cast<int>(version.minorVersion));
    debug_log("IsWindows98orLater: %d", IsWindows98orLater ? 1 : 0);

    // The settings are read before the window is opened and before any module starts.
    TolConfig_Load();
    debug_log("Après config_load");

    Relecture();
    debug_log("Après openwindow");
    debug_log("Après window.instance");
    TolMain_WindowHandle = TolMain_Window().window;
    debug_log("Après window.handle");

    // The callback is in place before the event starts, so its first period already has a tick to
    // run.
    TolMain_GameEvent.onPeriod = TolMain_Tick;
    TolMain_GameEvent.StartNow();
    TolInput_InstallCallbacks();

    TolMain_InitModules();
}

// Starts the modules in order, with the window already open. A missing drive or missing game discs
// end the program here, while a clock that does not start is only warned about.
void TolMain_InitModules() {
    TolMain_Window().Clear(0, false);
    // The chain launched at the end of this function therefore opens with intro00.
    TolMain_IntroCounter = 0;

    debug_log("Avant recherche lecteur cdrom");
    if (!TolCD_ScanDrives())
        TolDebug_FatalWithCode(platform::kDiscsNotFoundExitCode, "Lecteur CDROM Non trouvé!!!! %s",
                               platform::DescribeDiscFolders().c_str());

    debug_log("Avant tolsound");
    // Sound is given the window handle, so this has to come after Relecture and the copy of the
    // handle in TolMain_Init.
    TolSound_MainInit(TolMain_WindowHandle);
    debug_log("Après tolsound");

    TolMuzik_Init();
    debug_log("Après tolmusikinit");
    // The interpreter picks the next piece of music. Only the callback is registered here, ahead
    // of Interp_Init below.
    TolMuzik_SetNextMusicCallback(Interp_MusicChoice);

    TolWarp_MainInit();
    debug_log("Après warp3d_maininit");
    Velkgen::TolSpw_MainInit();
    debug_log("Après spw_maininit");
    Velkgen::Tol3D_MainInit();
    debug_log("Après tol3d_maininit");
    Velkgen::TolSpr_MainInit();
    debug_log("Après tolspr_maininit");
    TolDial_ResetMonde();
    debug_log("Après dial_maininit");

    TolDisplay_CreateOffscreenSurface();
    TolSaveGame_MakeFolder();
    TolFont_MainInit();
    TolFont_CheckGameFonts();
    TolInterface_LoadBank();
    TolMessage_MainInit();
    TolMenu_MainInit();

    // A second, narrower check than the drive scan above: drives were found, but none of the
    // game's discs was recognised. The player gets a warning and the launch box, then the program
    // ends.
    if (!TolCD_IdentifyDiscs()) {
        TolDebug_Warning("Aucun CDROM d'TOLVAREN II dans le Lecteur. %s",
                         platform::DescribeDiscFolders().c_str());
        // The box closed by a session's end (the display gone with it) still ends the game with this code.
        platform::EndingWith(platform::kDiscsNotFoundExitCode);
        TolMenu_start_LaunchBox();
        Terminate(platform::kDiscsNotFoundExitCode);
    }

    TolCD_SelectAnyDisc();
    platform::ShowCursor(false);
    TolMouse_CentreCursor();

    Interp_Init();
    // Comes after Interp_Init because the script variables it sets are skipped while the name
    // definitions are not initialised.
    TolMain_ResetVariables();
    Inventaire_MainInit();
    debug_log("Après initinventaire");

    Interp_SetChapterVar();
    // Only the low byte of the chapter number counts: 0x0102 would load chapter 2. The error text
    // builds its path from the same masked number.
    if (!LoadCurrentChap(Interp_GetChapter() & 0xFF))
        TolDebug_Fatal("Fichier scenar non trouvé : %s",
                       Interp_ChapterPath(Interp_GetChapter() & 0xFF).c_str());

    if (!TolClock_Start(15.0f))
        TolDebug_Warning("Timer can't start");

    // The view becomes the current mode before the intro starts, since the video player can change
    // the loop type through its hook.
    TolMain_SetLoopType(kTolLoopWarp);
    TolMenu_start_Player();
    TolMain_PlayNextIntro();
}

// Opens the window in the configured size and pixel format, then adopts the format the back
// surface really has. It runs at start-up and again at each full-screen switch, so nothing here
// may assume a first call.
void Relecture() {
    const bool found = TolDisplay_CheckDriver("display");
    // A first guess from the display settings, used to ask for the window. The back surface has
    // the last word below.
    TolMain_ScreenFormat = TolDisplay_IsRGB565() ? Velkgen::kFormatR5G6B5 : Velkgen::kFormatR5G5B5;
    if (!found) {
        debug_log("No Direct3D Device found");
        platform::MessageBox(nullptr, "No Direct3D Device found", "Error", platform::kMbOk);
        Terminate(0);
    }

    Velkgen::CDirectDrawWindow& window = TolMain_Window();
    window.Open(TolDisplay_GetScreenWidth(), TolDisplay_GetScreenHeight(),
                Velkgen::CPixelFormat().SetNamed(static_cast<std::uint32_t>(TolMain_ScreenFormat)),
                TolDisplay_IsFullScreen() ? 3 : 2, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatD16),
                kTolMainTitle);

    const Velkgen::CPixelFormat& format = Velkgen::CDirectDrawWindow::BackSurface().format;
    // Taken before TolDisplay_SetDisplayFormat can change the answer, so that a mismatch between
    // the setting and the real surface can still be logged.
    const bool was565 = TolDisplay_IsRGB565();
    // If the settings say 565 but the surface is 555, the second branch logs the difference and
    // moves both the display module and TolMain_ScreenFormat to 555.
    if (format == Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5)) {
        debug_log("Relecture: window.Surface().PixelFormat()=565");
        if (!was565)
            debug_log("!!!!!!! >>>>>>> vrai pixel format = 565");
        TolDisplay_SetDisplayFormat(Velkgen::kFormatR5G6B5);
        TolMain_ScreenFormat = Velkgen::kFormatR5G6B5;
    } else if (format == Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G5B5)) {
        debug_log("Relecture: window.Surface().PixelFormat()=555");
        if (was565)
            debug_log("!!!!!!! >>>>>>> vrai pixel format = 555");
        TolDisplay_SetDisplayFormat(Velkgen::kFormatR5G5B5);
        TolMain_ScreenFormat = Velkgen::kFormatR5G5B5;
    } else {
        debug_log("window.Surface().PixelFormat()=???");
        // With a surface in neither format, the display module keeps its setting and the screen
        // format follows it.
        TolMain_ScreenFormat = TolDisplay_IsRGB565() ? Velkgen::kFormatR5G6B5 : Velkgen::kFormatR5G5B5;
    }

    std::ostream& out = Velkgen::DebugOut();
    out << "Formats disponibles pour les textures : " << '\n';
    for (const Velkgen::CPixelFormat& texture : Velkgen::CDirect3D::TextureFormats())
        out << Velkgen::DescribePixelFormat(texture) << '\n';
    out << std::flush;

    if (IsWindows98orLater)
        Velkgen::UserWindowProc = TolMain_WindowHook;

    // The 3D layer's textures are made in the display's format.
    Velkgen::Tol3D_TextureFormat = format;
}

std::intptr_t TolMain_WindowHook(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    // The system assigns the number of a registered message at run time, so it cannot be a
    // compile-time constant. The static registers it on the first call only.
    static const std::uint32_t queryCancelAutoPlay = platform::RegisterWindowMessage("QueryCancelAutoPlay");
    // Answering 1 tells the shell to cancel AutoPlay for the inserted disc.
    if (message == queryCancelAutoPlay)
        return 1;
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// The three script variables are written only if the name definitions are initialised; the two
// click flags are cleared in either case.
void TolMain_ResetVariables() {
    SetScriptVariable("LIMITEANGLEWARPY", 70);
    SetScriptVariable("LIMITEANGLEWARPX", -1);
    SetScriptVariable("NEARW77", 6);
    TolMouse_ClicFlag = 0;
    TolMouse_RightFlag = 0;
}

// Saves the settings and releases the modules. Terminate is also called part-way through start-up,
// so the steps that need the script's names first ask DefName_IsInit.
void OnTerminate(Velkgen::CApplication*) {
    if (DefName_IsInit())
        pz_mandala_log_solution();
    TolConfig_Save();
    // The variables are logged while the interpreter still holds them, well before
    // Interp_Shutdown.
    TolDebug_LogVariables("OnTerminate()");

    TolMenu_Free();
    TolDial_Free();
    TolClock_End();
    TolMuzik_Free();
    TolSound_End();
    Velkgen::TolSpw_End();
    // The puzzles write their script variables as they quit: only once a game has read its names.
    if (DefName_IsInit())
        pz_terminate();
    Velkgen::TolSpr_End();
    Velkgen::TolSpw_End();
    TolInterface_FreeBank();
    TolFont_EndAll();

    TolW512_End();

    // Must stay after pz_terminate, since the puzzles write script variables as they quit.
    Interp_Shutdown();
    Inventaire_FreeBank();
    ViewBigSpr_Reset();
    TolCloseUp_Reset();
    TolDisplay_FreeOffscreenSurface();
    TolCD_RestoreAutoRun();
    TolMessage_Free();
    TolMenu_stop();
    Velkgen::CDirectDrawWindow::BackSurface().Release();
    TolWam_Reset();

    // Cleared after the scene reset, so that neither pointer goes on naming a zone of a scene that
    // is gone.
    TolWarp_ZoneList = nullptr;
    TolWarp_ZoneUnderCursor = nullptr;

    // Runs after the module releases above, so that it looks at the state they leave behind.
    debug_check_all("end");
    debug_log_quit_time();
}

// Only reports. The flush gets the line out even if the process ends right afterwards.
void TolMain_OnException(std::exception& exception) {
    Velkgen::DebugWarnings() << "Exception : " << exception.what() << '\n' << std::flush;
}

void TolMain_InstallHooks() {
    Velkgen::CApplication::SetStartHook(
        Velkgen::ApplicationHolder(Velkgen::FunctionCallback<Velkgen::CApplication*>(TolMain_Init)));
    Velkgen::CApplication::SetEndHook(
        Velkgen::ApplicationHolder(Velkgen::FunctionCallback<Velkgen::CApplication*>(OnTerminate)));
    Velkgen::CApplication::SetExceptionHook(
        Velkgen::ExceptionHolder(Velkgen::FunctionCallback<std::exception&>(TolMain_OnException)));
}

void TolMain_InstallProgramSeams() {
    Interp_InstallSeams();
    TolInput_InstallSeams();
    TolWarp_InstallSeams();
    TolMain_InstallSeams();
    TolDial_InstallSeams();
    TolCurseur_InstallSeams();
    TolMenu_InstallSeams();
    pz_InstallSeams();
}

void TolMain_Quit() {
    Terminate(0);
}

// The event is stopped first, so that no tick runs on half-reset state. The window object itself
// is kept.
void TolMain_Reset() {
    TolMain_GameEvent.Stop();
    TolLoopType = kTolLoopWarp;
    IsWindows98orLater = false;
    TolMain_Paused = false;
    TolMain_IntroCounter = 0;
    TolMain_IntroFlag = false;
    TolMain_ScreenFormat = Velkgen::kFormatR5G6B5;
    TolMain_WindowHandle = nullptr;
    // Takes out the hook that Relecture may have installed.
    Velkgen::UserWindowProc = nullptr;
    TolMain_ReleaseSingleInstance();
}
