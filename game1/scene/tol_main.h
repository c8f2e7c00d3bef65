// The first game's application module: the framework's three hooks (start, end, exception), the order in
// which the game's modules start and stop, the per-pass game tick that runs one handler per loop type,
// the loop-type switch every mode uses, the intro videos and the window hook against disc autoplay.
#pragma once

#include "engine/framework/application.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/scheduler.h"
#include "platform/window.h"

#include <cstdint>
#include <exception>

// Loop types: the mode the game tick runs.
inline constexpr std::int32_t kTolLoopWarp = 0;
inline constexpr std::int32_t kTolLoopHnm = 1;
inline constexpr std::int32_t kTolLoopDial = 2;
inline constexpr std::int32_t kTolLoopMenu = 5;
inline constexpr std::int32_t kTolLoopPirogue = 9;
inline constexpr std::int32_t kTolLoopMessage = 10;
inline constexpr std::int32_t kTolLoopBigSpr = 11;

// The title of the window and the name of the single-instance guard.
inline constexpr const char* kTolMainTitle = "Tolvaren 2";

extern std::int32_t TolLoopType;
extern bool IsWindows98orLater;
// The pause flag: while set the frame clock counts no tick. Nothing sets it yet.
extern bool TolMain_Paused;
extern std::int32_t TolMain_IntroCounter;
extern bool TolMain_IntroFlag;
// The screen's named pixel format: 138 (RGB565) or 136 (RGB555).
extern std::int32_t TolMain_ScreenFormat;
extern platform::WindowHandle TolMain_WindowHandle;
// The game's event: its period callback is TolMain_Tick, on every scheduler pass.
extern Velkgen::TimedEvent TolMain_GameEvent;

// The game's one window.
Velkgen::CDirectDrawWindow& TolMain_Window();

// The framework's hooks.
void TolMain_Init(Velkgen::CApplication* application); // also named TolMain_StartHook
void OnTerminate(Velkgen::CApplication* application);
void TolMain_OnException(std::exception& exception); // also named TolMain_ExceptionHook
// Installs the three hooks above in the framework.
void TolMain_InstallHooks();

// Start-up steps, in their order within TolMain_Init.
void TolMain_InitModules();
void Relecture();

void TolMain_Tick(Velkgen::TimedEvent* event);
// Makes the type current and returns the one before; RenderWarp800 is on for types 0 and 10 only.
std::int32_t TolMain_SetLoopType(std::int32_t type);
std::int32_t TolMain_GetLoopType();
// Ends the program with exit code 0, through the end hook.
void TolMain_Quit();
// Plays intro video number TolMain_IntroCounter with its sound; the chain ends at a missing number.
bool TolMain_PlayNextIntro();
// TolMain_AutoPlayWindowProc: answers 1 to the registered message "QueryCancelAutoPlay"; other messages go to
// DefWindowProc.
std::intptr_t TolMain_WindowHook(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam);
void TolMain_ResetVariables();
// True when another copy of the game runs. A guard that cannot be made is warned about and counts as no
// other copy.
bool TolMain_CheckSingleInstance(const char* name);
// Lets the guard go (tests).
void TolMain_ReleaseSingleInstance();

// Fills the seams of the lower modules with the game loop: loop type, window, pause flag, intro chain,
// fatal report's quit, display's message box, next-music choice.
void TolMain_InstallSeams();
// Every module's seams, as the program fills them before it starts: the interpreter's, the mouse's, the
// view's, the game loop's, the dialogue's, the cursor's, the menus' and the puzzles'.
void TolMain_InstallProgramSeams();

// The module's state back to the start (tests).
void TolMain_Reset();
