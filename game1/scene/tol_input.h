// The first game's input callbacks and the mouse camera of the panoramic view. The framework polls the
// keyboard and the mouse once a pass and calls the five callbacks; they keep the mouse state the whole
// game reads (click flags, the double press, the free cursor and its position, the last key) and the
// turn the mouse still owes the camera, which the view's camera update applies with inertia within the
// view's angle limits. The player aims with the screen centre: the zone under the cursor is the zone
// hit there.
#pragma once

#include "engine/framework/direct_input.h"
#include "platform/window.h"

#include <cstdint>

// Mouse state; zero at start.
extern std::uint8_t TolMouse_ClicFlag;   // a left press not yet used by a consumer
extern std::uint8_t TolMouse_HeldFlag;   // the left button is down
extern std::uint8_t TolMouse_DoubleFlag; // the last left press came within 0.2 s of the one before
extern std::uint8_t TolMouse_RightFlag;  // a right press not yet used (outside the view, or a toggle)
extern std::uint8_t TolWarp_FreeCursor;  // the free cursor is on (the right button toggles it in the view)
extern std::int32_t TolMouse_X;          // the free cursor, 0..w-1
extern std::int32_t TolMouse_Y;          // 0..h-1
// The cursor's place while the pointer is off the window: off the picture, over nothing.
inline constexpr std::int32_t kTolMouseAway = -1;
// Whether the pointer is off the window, no button held: over nothing the game draws. The canoe keeps its
// arrow (the stone in hand) where it was, and asks this to light nothing.
bool TolMouse_PointerAway();
extern float TolWarp_MouseYaw; // the turn the mouse still owes the camera, radians
extern float TolWarp_MousePitch;
extern double TolMouse_LastPressTime; // seconds, of the last left press
extern std::int32_t TolKey_Last;      // the code of the last key pressed, 0 after a release

// Settings kept in the configuration file. The sensitivity divides the mouse counts; the configuration
// never lets it be 0.
extern std::int32_t TolMouse_InvertY;     // the vertical axis inverted when not 0
extern std::int32_t TolMouse_Sensitivity; // 2000 by default

// Two left presses closer than this make a double press.
inline constexpr double kTolMouseDoublePress = 0.2;

// Key codes the callbacks act on.
inline constexpr std::int32_t kTolKeyEscape = 1;
inline constexpr std::int32_t kTolKeyReturn = 28;
inline constexpr std::int32_t kTolKeyAlt = 122; // the framework's key number of the Alt key

// The interface sprite the free cursor shows.
inline constexpr int kTolMouseFreeCursorSprite = 40;

// The modes the callbacks ask about, built by other modules. Null members do nothing and read as false
// or 0 (loop type 0, the panoramic view).
struct TolInputHooks {
    std::int32_t (*getLoopType)() = nullptr;
    platform::WindowHandle (*window)() = nullptr; // the game's window; no cursor placing without one
    void (*toggleFullScreen)() = nullptr;         // flips the full-screen flag and re-opens the window
    bool (*isCloseUpObjectShown)() = nullptr;     // the close-up object of the inventory
    bool (*isCloseUpOpen)() = nullptr;            // TolCloseUp_IsOpen
    bool (*isDialogueRunning)() = nullptr;
    void (*stopDialogue)() = nullptr; // TolDial_stop
    void (*startMenu)() = nullptr;    // TolMenu_start
    void (*stopMenu)() = nullptr;     // TolMenu_stop
    bool (*menuMayClose)() = nullptr; // the open menu may be closed by Escape
};
// Installs the hooks and returns those they replace.
TolInputHooks TolInput_SetHooks(const TolInputHooks& hooks);

// The framework's callbacks: the motion, the button and the key come from its input state.
void TolMouse_OnMove(Velkgen::MouseEvent);
void TolMouse_OnButtonDown(Velkgen::MouseEvent);
void TolMouse_OnButtonUp(Velkgen::MouseEvent);
void TolKey_OnPress(Velkgen::KeyEvent);
void TolKey_OnRelease(Velkgen::KeyEvent);
// The last key code as the puzzles read it: the key held, else the last one pressed (and released)
// since their previous read, so that a short press between two reads is not lost.
std::int32_t TolKey_ReadLast();
// No last key, and none pressed since the last read.
void TolKey_ClearLast();
// Assigns the five callbacks to the framework's input holders.
void TolInput_InstallCallbacks();

// Puts the system cursor at the centre of the window's client area.
void TolMouse_CentreCursor();
void TolWarp_ResetMouseDeltas();
// The view turns with the mouse now (the view or a dialogue, the cursor at the centre), not an arrow at the
// pointer.
bool TolMouse_ViewTurns();
// Tells the window whether to hold the pointer: only while the view turns, so that in a window the view
// turns without limit and the pointer is free over the menus and pages. A free pointer off the window puts
// the cursor off the picture. Called once a tick.
void TolMouse_HoldPointer();
// The per-frame camera update of the panoramic view: the automatic turn while one runs, else the mouse
// turn with inertia within LIMITEANGLEWARPX and LIMITEANGLEWARPY; then the zone under the cursor.
void TolWarp_UpdateCamera();

// Fills the lower modules' seams with the camera and the mouse state: the scene's turn, zone direction
// and cursor placing, the interpreter's camera and click flags, the video player's click flags, the
// sprite layer's mouse position and the display's view camera.
void TolInput_InstallSeams();

// Back to the start-up state (tests): the mouse state cleared, the settings at their defaults.
void TolInput_Reset();
