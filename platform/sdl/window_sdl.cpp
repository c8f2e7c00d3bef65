// The window and input on SDL2: a window the player sizes, whose client area the game sees at the size
// asked for (the picture's, scaled into the window), full screen as a borderless window over the whole
// display; SDL's events turned into window messages and DirectInput-coded key events; the game's
// exclusive mouse as SDL's relative mouse mode in full screen, and in a window only while the game holds
// the pointer there (its view turns with the hand): otherwise a window's pointer stays the desktop's, free
// to leave it, and the game reads its positions.
#include "platform/sdl/window_sdl.h"
#include "platform/sdl/tool_window_sdl.h"
#include "platform/sdl/typed_keys.h"
#include "platform/sdl/window_system.h"

#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/picture_fit.h"
#include "platform/settings.h"
#include "platform/window_backend.h"
#include "platform/window_fit.h"
#include "platform/window_settling.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace platform {

namespace {

// DirectInput key codes of SDL's scancodes on a standard keyboard; 0 where there is none.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> MakeScancodeTable() {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
    const std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_1 + i] = static_cast<std::uint8_t>(0x02 + i);
    t[SDL_SCANCODE_0] = 0x0B;
    t[SDL_SCANCODE_RETURN] = 0x1C;
    t[SDL_SCANCODE_ESCAPE] = 0x01;
    t[SDL_SCANCODE_BACKSPACE] = 0x0E;
    t[SDL_SCANCODE_TAB] = 0x0F;
    t[SDL_SCANCODE_SPACE] = 0x39;
    t[SDL_SCANCODE_MINUS] = 0x0C;
    t[SDL_SCANCODE_EQUALS] = 0x0D;
    t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
    t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
    t[SDL_SCANCODE_BACKSLASH] = 0x2B;
    t[SDL_SCANCODE_NONUSHASH] = 0x2B;
    t[SDL_SCANCODE_SEMICOLON] = 0x27;
    t[SDL_SCANCODE_APOSTROPHE] = 0x28;
    t[SDL_SCANCODE_GRAVE] = 0x29;
    t[SDL_SCANCODE_COMMA] = 0x33;
    t[SDL_SCANCODE_PERIOD] = 0x34;
    t[SDL_SCANCODE_SLASH] = 0x35;
    t[SDL_SCANCODE_CAPSLOCK] = 0x3A;
    for (int i = 0; i < 10; ++i)
        t[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(0x3B + i);
    t[SDL_SCANCODE_F11] = 0x57;
    t[SDL_SCANCODE_F12] = 0x58;
    t[SDL_SCANCODE_F13] = 0x64;
    t[SDL_SCANCODE_F14] = 0x65;
    t[SDL_SCANCODE_F15] = 0x66;
    t[SDL_SCANCODE_PRINTSCREEN] = 0xB7;
    t[SDL_SCANCODE_SYSREQ] = 0xB7;
    t[SDL_SCANCODE_SCROLLLOCK] = 0x46;
    t[SDL_SCANCODE_PAUSE] = 0xC5;
    t[SDL_SCANCODE_INSERT] = 0xD2;
    t[SDL_SCANCODE_HOME] = 0xC7;
    t[SDL_SCANCODE_PAGEUP] = 0xC9;
    t[SDL_SCANCODE_DELETE] = 0xD3;
    t[SDL_SCANCODE_END] = 0xCF;
    t[SDL_SCANCODE_PAGEDOWN] = 0xD1;
    t[SDL_SCANCODE_RIGHT] = 0xCD;
    t[SDL_SCANCODE_LEFT] = 0xCB;
    t[SDL_SCANCODE_DOWN] = 0xD0;
    t[SDL_SCANCODE_UP] = 0xC8;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
    t[SDL_SCANCODE_KP_DIVIDE] = 0xB5;
    t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
    t[SDL_SCANCODE_KP_MINUS] = 0x4A;
    t[SDL_SCANCODE_KP_PLUS] = 0x4E;
    t[SDL_SCANCODE_KP_ENTER] = 0x9C;
    t[SDL_SCANCODE_KP_1] = 0x4F;
    t[SDL_SCANCODE_KP_2] = 0x50;
    t[SDL_SCANCODE_KP_3] = 0x51;
    t[SDL_SCANCODE_KP_4] = 0x4B;
    t[SDL_SCANCODE_KP_5] = 0x4C;
    t[SDL_SCANCODE_KP_6] = 0x4D;
    t[SDL_SCANCODE_KP_7] = 0x47;
    t[SDL_SCANCODE_KP_8] = 0x48;
    t[SDL_SCANCODE_KP_9] = 0x49;
    t[SDL_SCANCODE_KP_0] = 0x52;
    t[SDL_SCANCODE_KP_PERIOD] = 0x53;
    t[SDL_SCANCODE_KP_EQUALS] = 0x8D;
    t[SDL_SCANCODE_KP_COMMA] = 0xB3;
    t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;
    t[SDL_SCANCODE_APPLICATION] = 0xDD;
    t[SDL_SCANCODE_MENU] = 0xDD;
    t[SDL_SCANCODE_STOP] = 0x95;
    t[SDL_SCANCODE_INTERNATIONAL1] = 0x73; // the ABNT C1 / ro key
    t[SDL_SCANCODE_INTERNATIONAL2] = 0x70; // kana
    t[SDL_SCANCODE_INTERNATIONAL3] = 0x7D; // yen
    t[SDL_SCANCODE_INTERNATIONAL4] = 0x79; // convert
    t[SDL_SCANCODE_INTERNATIONAL5] = 0x7B; // no convert
    t[SDL_SCANCODE_LANG1] = 0x72;          // hangul / kana toggle
    t[SDL_SCANCODE_LANG2] = 0x71;          // hanja
    t[SDL_SCANCODE_LCTRL] = 0x1D;
    t[SDL_SCANCODE_LSHIFT] = 0x2A;
    t[SDL_SCANCODE_LALT] = 0x38;
    t[SDL_SCANCODE_LGUI] = 0xDB;
    t[SDL_SCANCODE_RCTRL] = 0x9D;
    t[SDL_SCANCODE_RSHIFT] = 0x36;
    t[SDL_SCANCODE_RALT] = 0xB8;
    t[SDL_SCANCODE_RGUI] = 0xDC;
    t[SDL_SCANCODE_MUTE] = 0xA0;
    t[SDL_SCANCODE_VOLUMEUP] = 0xB0;
    t[SDL_SCANCODE_VOLUMEDOWN] = 0xAE;
    t[SDL_SCANCODE_POWER] = 0xDE;
    t[SDL_SCANCODE_SLEEP] = 0xDF;
    return t;
}

constexpr auto kScancodeToDik = MakeScancodeTable();

// DirectInput's order: left, right, middle, fourth.
int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

SDL_Window* g_window = nullptr;
void (*g_destroyListener)() = nullptr;
void (*g_arrowListener)(bool shown) = nullptr;
void (*g_resizeListener)() = nullptr;
bool g_fullscreen = false;
int g_pictureWidth = 0, g_pictureHeight = 0;
bool g_cursorShown = true;
// The window has the keyboard's focus: over a window without it the pointer is the desktop's arrow, as the
// game draws its own only while it plays.
bool g_focused = true;
// Where the last placing of the pointer put it in the window, until the motion it makes comes in.
bool g_warpPending = false;
int g_warpX = 0, g_warpY = 0;
// The game holds the mouse: relative motion in full screen, and in a window while it holds the pointer.
bool g_relativeWanted = false;
bool g_heldInWindow = false;
// Where the window lay (its client area's corner) before it went full screen: it comes back there.
bool g_windowedPlaceKnown = false;
int g_windowedX = 0, g_windowedY = 0;
// How large the window was in a window (its client area when not maximised), for the picture of that
// size: a round trip to full screen brings it back so, maximised or not. The size asked for it before it
// was fitted to the screen: a picture of another size and back, or a larger screen, gives it again. The
// size the run started with, to keep it between runs only when the player changed it.
bool g_windowedSizeKnown = false;
int g_windowedWidth = 0, g_windowedHeight = 0;
bool g_windowedMaximised = false;
WindowSize g_wantedSize;
int g_sizePictureWidth = 0, g_sizePictureHeight = 0;
std::optional<WindowSize> g_startSize;
// The state the player left the window in, kept for the next run: the kept one until the window is seen to
// change it (a manager that maximises nothing leaves it as it was kept).
bool g_keptMaximised = false;
// The state the window was last seen in, settled in a window: 0 not yet, 1 normal, 2 maximised.
int g_stateSeen = 0;
// The window made now has been seen at its normal size: its manager knows that size.
bool g_normalShown = false;
// The screen or its work area changed: the window is placed again by the rule it opened by.
bool g_screenChanged = false;
// The screen changed while the window was maximised or full screen: back at its normal size in a window,
// it is placed by that rule, not where it lay on the screen before.
bool g_placeByRule = false;
// Full screen asked for, until the window lies at the screen's corner: a manager that ignores the
// full-screen hint (twm) keeps its caption above the window.
bool g_fullscreenPlacePending = false;
int g_fullscreenX = 0, g_fullscreenY = 0;
// The window's first showing is still awaited from the manager, since when (SDL's ticks).
bool g_showAwaited = false;
Uint64 g_showAskedAt = 0;
// How often the first showing is asked again once its wait has passed.
constexpr Uint64 kShowAskAgainMs = 2000;
// The sizes the window last had when not maximised, the newest first: a manager may tell the size of a
// maximised window before it tells the state.
WindowSize g_normalSeen, g_normalSeenBefore;
// The size the window last had maximised.
WindowSize g_maximisedSeen;
// The middle of the last window on the screen, for one made anew for a picture of another size.
bool g_lastCentreKnown = false;
int g_lastCentreX = 0, g_lastCentreY = 0;
// Where the window's middle was asked to be, and where it was placed inside the work area: while it lies
// there, the middle asked for stays (a picture of another size and back brings the window back there).
int g_askedCentreX = 0, g_askedCentreY = 0, g_placedCentreX = 0, g_placedCentreY = 0;
// Placed in a window (at start, at a change of the screen, back from full screen), until it lies there: a
// manager frames the window again only after the move, so the first move may have been made without the
// frame's size and is made again with it.
bool g_windowedPlacePending = false;
// When SDL last read the window system's connection for events, and how long what it read stays the news:
// a game asks for its input several times a pass (its messages, the mouse, the keyboard, the pointer),
// and each reading costs the connection's socket a few calls; within a pass, the queue SDL keeps serves.
double g_eventsReadAt = -1;
constexpr double kEventsFreshSeconds = 0.004;
// The reading the last pump took its events from: a pump that took a newer one counts as a pass.
double g_eventsTakenAt = -1;
// When SDL's own pump last ran, and when the last pump took an event. A wait that saw nothing come counts
// as a reading, sparing SDL's pump the connection's calls, only while SDL pumped in the last quarter of a
// second (its timed work, as keeping the screen saver off, goes on) and the game took no event in it (an
// input method's text may follow its key by another route than the window system's connection).
double g_sdlPumpedAt = -1;
double g_eventsAt = -1;
constexpr double kQuietReadSeconds = 0.25;
// How the window settles where it was placed in a window, and where it was placed full screen.
platform::WindowSettling g_windowedSettling;
platform::WindowSettling g_fullscreenSettling;
// Fifteen readings of new events at rest (a sixteenth of a second at least) between two looks at where
// the pointer lies.
constexpr int kPointerLookPumps = 15;
// The window system lost the window, and the game was told as by its close button.
bool g_lossTold = false;
// The last position of the pointer in the window, which the next position's motion is measured from.
bool g_pointerKnown = false;
int g_pointerX = 0, g_pointerY = 0;
// The place in the picture the game was last told the pointer is at.
bool g_toldKnown = false;
PointerPoint g_told;
// Where the game has the pointer in the picture: the place it read or set, moved by the motion fed since.
bool g_gameAtKnown = false;
PointerPoint g_gameAt;
// Motion was fed that the game has not followed by reading the place yet.
bool g_motionUnread = false;
// In relative mode: relative motion came in this pump; the window system's pointer moved without it at the
// last pump (the hand's motion of the same move may still be on its way).
bool g_relativeArrived = false;
bool g_positionPending = false;

// The picture's size: what the display last showed, else what the window was set up for, else the window's.
void PictureSize(int* width, int* height) {
    *width = g_pictureWidth > 0 ? g_pictureWidth : g_sizePictureWidth;
    *height = g_pictureHeight > 0 ? g_pictureHeight : g_sizePictureHeight;
    if (*width <= 0 || *height <= 0)
        SDL_GetWindowSize(g_window, width, height);
}

PointerPoint WindowToPicture(int x, int y) {
    int width = 0, height = 0, pictureWidth = 0, pictureHeight = 0;
    SDL_GetWindowSize(g_window, &width, &height);
    PictureSize(&pictureWidth, &pictureHeight);
    return AreaToPicture(x, y, width, height, pictureWidth, pictureHeight);
}

// The window system asked for the picture again.
bool g_redrawAsked = true;

// The pointer lies over the black bars beside the picture (a window maximised or sized to another aspect,
// full screen): there the pointer is the system's arrow, not the game's, which the game can only draw on
// its picture.
bool g_overBar = false;

// The system's cursor shown or hidden over the window. Set again whenever SDL may have a window of its own
// cursor (made anew for the renderer, shown, full screen or not): SDL only acts on a change of its flag.
void ApplyCursor() {
    SDL_ShowCursor(g_cursorShown || !g_focused || g_overBar ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetCursor(nullptr);
}

// The pointer left the window (to its frame, the desktop or another window), as far as the game knows:
// until it is seen over the window again.
bool g_pointerOff = false;

// The focus went as the pointer left the window (a manager whose focus follows the pointer): the game, which
// draws nothing while it is inactive, hears of the loss only once it has asked whether the pointer is over
// the window and drawn its frame without it, so that no button, zone or bar stays lit where the pointer
// left; at most a second later.
bool g_focusLossHeld = false;
bool g_awayAsked = false;
Uint64 g_focusLostAt = 0;
constexpr Uint64 kFocusLossHoldMs = 1000;

void TellArrow() {
    if (g_arrowListener != nullptr)
        g_arrowListener(sdl_window::ArrowShown());
}

// Where the pointer lies, asked of the window system at every pump: off the window, over a bar, or over the
// picture. The crossing events alone do not say: a manager's frame may take the pointer at the window's
// edge and give the window an entering it never had (openbox at the left edge), and a window made anew,
// switched or restored under a still pointer hears of no crossing at all.
void FollowPointerPlace() {
    bool off = false, bar = false;
    if (SDL_GetRelativeMouseMode() != SDL_TRUE) {
        int x = 0, y = 0, width = 0, height = 0, pictureWidth = 0, pictureHeight = 0;
        sdl_window::SystemPointer(g_window, &x, &y);
        SDL_GetWindowSize(g_window, &width, &height);
        PictureSize(&pictureWidth, &pictureHeight);
        const DisplayRect fit = FitPicture(width, height, pictureWidth, pictureHeight);
        off = x < 0 || y < 0 || x >= width || y >= height;
        bar = !off && fit.right > fit.left &&
              (x < fit.left || y < fit.top || x >= fit.right || y >= fit.bottom);
    }
    if (off == g_pointerOff && bar == g_overBar)
        return;
    g_pointerOff = off;
    g_overBar = bar;
    ApplyCursor();
    TellArrow();
}

// The pointer lies off the window now, asked of the window system.
bool PointerLeft() {
    FollowPointerPlace();
    return !sdl_window::PointerOverWindow();
}

// Full screen as in a window, the game holds the pointer only while it turns its view with the hand;
// elsewhere the pointer's place is where the arrow is, so an absolute pointer and the arrow agree.
void ApplyRelativeMouse() {
    const bool relative = g_relativeWanted && g_heldInWindow;
    // Held or let go, the game reads the pointer's place anew.
    if (relative != (SDL_GetRelativeMouseMode() == SDL_TRUE))
        g_gameAtKnown = false;
    if (relative)
        SDL_SetRelativeMouseMode(SDL_TRUE);
    else
        sdl_window::LeaveRelativeMouse();
    g_pointerKnown = false;
    g_positionPending = false;
}

void RememberPointer(int x, int y) {
    g_pointerKnown = true;
    g_pointerX = x;
    g_pointerY = y;
    g_positionPending = false;
}

// The pointer came to a position in the window, (dx, dy) from where SDL saw it last: its motion is measured
// in the picture's pixels.
void PointerAt(int x, int y, int dx, int dy) {
    if (g_pointerKnown) {
        dx = x - g_pointerX;
        dy = y - g_pointerY;
    }
    const PointerPoint to = WindowToPicture(x, y);
    const PointerPoint from = WindowToPicture(x - dx, y - dy);
    FeedPointerMotion(to.x - from.x, to.y - from.y);
    if ((to.x != from.x || to.y != from.y) && MouseMotionTaken()) {
        g_motionUnread = true;
        g_gameAt = to;
    }
    RememberPointer(x, y);
}

// A real mouse moves the window system's pointer and gives relative motion with it; a pointer that only
// jumps to positions (a tablet, a remote desktop, a test's pointer) gives none. A move is taken as positions
// once a whole pump has passed without motion.
void WatchSystemPointer() {
    int x = 0, y = 0;
    sdl_window::SystemPointer(g_window, &x, &y);
    if (g_relativeArrived || !g_pointerKnown || (x == g_pointerX && y == g_pointerY)) {
        RememberPointer(x, y);
        return;
    }
    if (!g_positionPending) {
        g_positionPending = true;
        return;
    }
    PointerAt(x, y, 0, 0);
}

// The window came under the pointer somewhere else (mapped, moved, resized, out of relative mode): its place
// in the window is asked of the server at the next pump, not left until the hand moves.
void ForgetPointerPlace() {
    if (SDL_GetRelativeMouseMode() != SDL_TRUE)
        g_pointerKnown = false;
}

// The place the server gives is where the arrow is.
void TakeSystemPointer() {
    int x = 0, y = 0;
    sdl_window::SystemPointer(g_window, &x, &y);
    RememberPointer(x, y);
    // A window moved under a still pointer (a manager framing it again after full screen) makes no
    // motion: the game hears of the pointer's new place in the picture as a move.
    const PointerPoint at = WindowToPicture(x, y);
    if (g_gameAtKnown && (at.x != g_gameAt.x || at.y != g_gameAt.y) && MouseMotionTaken()) {
        FeedPointerMotion(at.x - g_gameAt.x, at.y - g_gameAt.y);
        g_motionUnread = true;
        g_gameAt = at;
    }
}

// A game told another place than where the pointer is now (or the same place in a picture of another
// size) hears of it as a move, once, until it reads the place again; a move it could not take (its mouse
// not acquired, as while the screen changes) is told again at a later pump.
void TellPointerPlace() {
    if (!g_toldKnown || !g_pointerKnown || g_motionUnread)
        return;
    const PointerPoint at = WindowToPicture(g_pointerX, g_pointerY);
    if ((at.x == g_told.x && at.y == g_told.y) || !MouseMotionTaken())
        return;
    FeedPointerMotion(at.x - g_told.x, at.y - g_told.y);
    g_motionUnread = true;
    g_gameAt = at;
}

// Motion the game lost unread (its mouse let go of its input with the focus, or was taken again, before
// the game read it) never moved its arrow: the arrow is where it was before that motion, and the game
// hears of the pointer's place again from there, as soon as its mouse takes motion.
void TakeBackLostMotion() {
    int dx = 0, dy = 0;
    if (!TakeLostPointerMotion(&dx, &dy) || !g_gameAtKnown)
        return;
    g_gameAt.x -= dx;
    g_gameAt.y -= dy;
    g_told = g_gameAt;
    g_toldKnown = true;
    g_motionUnread = false;
}

// The window has been on the screen (shown once at least): it has a place there.
bool g_shownOnce = false;

// Where the window's middle lies on the screen: asked of the window system for a window that has a place
// there (also iconified), else the middle of the last window (one made anew); nothing for a run's first.
std::optional<ScreenPoint> WindowMiddle() {
    if (g_shownOnce) {
        const ScreenRect area = sdl_window::WindowOnScreen(g_window);
        return ScreenPoint{area.x + area.width / 2, area.y + area.height / 2};
    }
    if (g_lastCentreKnown)
        return ScreenPoint{g_lastCentreX, g_lastCentreY};
    return std::nullopt;
}

// The desktop's work area on the monitor at the point (the screen less the panels), see ScreenWorkArea.
ScreenRect WorkArea(std::optional<ScreenPoint> at) {
    // SDL keeps the screen's size it found at start, and knows only outputs: the window system is asked.
    ScreenRect now;
    if (sdl_window::ScreenWorkArea(at, &now))
        return now;
    SDL_Rect usable{0, 0, 0, 0};
    const int display = std::max(SDL_GetWindowDisplayIndex(g_window), 0);
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 && SDL_GetDisplayBounds(display, &usable) != 0)
        return {0, 0, 32767, 32767};
    return {usable.x, usable.y, usable.w, usable.h};
}

// The manager's frame around the window as the manager tells it; none where it tells none.
FrameEdges ToldFrame() {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right) != 0)
        return {};
    return {left, top, right, bottom};
}

// The manager's frame around the window: its own once the manager has told it, else room for a usual one
// (a window not yet shown has none yet, and some managers never tell it).
FrameEdges WindowFrame() {
    const FrameEdges told = ToldFrame();
    if (told.top + told.left == 0) {
        // A caption above, thin borders elsewhere.
        constexpr int kCaptionRoom = 32, kBorderRoom = 8;
        return {kBorderRoom, kCaptionRoom, kBorderRoom, kBorderRoom};
    }
    return told;
}

void NormalSizeIs(WindowSize size) {
    g_normalSeen = g_normalSeenBefore = size;
}

// SDL takes a window as maximised once it asked for it, also under a manager that maximises nothing
// (twm): one that still has the size it has when not maximised is not. And SDL forgets the state when a
// maximised window comes back from an icon (openbox): one still at the size it had maximised still is.
bool Maximised() {
    int width = 0, height = 0;
    SDL_GetWindowSize(g_window, &width, &height);
    const auto is = [&](WindowSize size) { return size.width == width && size.height == height; };
    if ((SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED) == 0)
        return g_maximisedSeen.width > 0 && is(g_maximisedSeen) && !is(g_normalSeen);
    return !is(g_normalSeen) || !is(g_normalSeenBefore);
}

// The window's size when it is not maximised.
WindowSize NormalSize() {
    int width = 0, height = 0;
    SDL_GetWindowSize(g_window, &width, &height);
    if (!Maximised())
        return {width, height};
    if (g_normalSeen.width == width && g_normalSeen.height == height)
        return g_normalSeenBefore;
    return g_normalSeen;
}

void PlaceWindowed(int centreX, int centreY, std::optional<ScreenRect> area = std::nullopt);

// A state the window takes while settled in a window is the player's change: kept for the next run. A
// window its manager only ever had maximised, restored, takes its normal size inside the work area: the
// manager has none of its own for it.
void ObserveWindowState() {
    if (g_window == nullptr || g_fullscreen || g_windowedPlacePending ||
        (SDL_GetWindowFlags(g_window) & SDL_WINDOW_SHOWN) == 0)
        return;
    const bool maximised = Maximised();
    const int now = maximised ? 2 : 1;
    if (g_stateSeen != 0 && now != g_stateSeen) {
        g_keptMaximised = maximised;
        g_windowedMaximised = maximised;
        // Restored on a screen that changed while it was maximised: the manager would give it back its
        // place on the screen before, maybe partly off this one.
        if (!maximised && (!g_normalShown || g_placeByRule)) {
            int x = 0, y = 0, width = 0, height = 0;
            SDL_GetWindowPosition(g_window, &x, &y);
            SDL_GetWindowSize(g_window, &width, &height);
            x += width / 2;
            y += height / 2;
            // In the middle of the work area of the monitor it lies on (the nearest if that one went).
            std::optional<ScreenRect> area;
            if (g_placeByRule) {
                area = WorkArea(ScreenPoint{x, y});
                x = area->x + area->width / 2;
                y = area->y + area->height / 2;
            }
            g_placeByRule = false;
            g_stateSeen = now;
            g_normalShown = true;
            PlaceWindowed(x, y, area);
            return;
        }
    }
    if (!maximised)
        g_normalShown = true;
    g_stateSeen = now;
}

// The size and state of the window as the player left it in a window; the size asked for stays while the
// window has the size it was fitted to.
void RememberWindowedSize() {
    ObserveWindowState();
    g_windowedMaximised = Maximised();
    const WindowSize normal = NormalSize();
    if (normal.width != g_windowedWidth || normal.height != g_windowedHeight || !g_windowedSizeKnown)
        g_wantedSize = normal;
    g_windowedWidth = normal.width;
    g_windowedHeight = normal.height;
    g_windowedSizeKnown = true;
}

// The size and state the player gave the window are the next run's first: the size asked for (never one
// fitted to a screen) and the state the window was seen to change to.
void KeepWindowedSize() {
    const WindowSize now{g_wantedSize.width, g_wantedSize.height, g_keptMaximised};
    if (!g_windowedSizeKnown || !g_startSize ||
        (now.width == g_startSize->width && now.height == g_startSize->height &&
         now.maximised == g_startSize->maximised))
        return;
    WriteWindowSizeSetting(now);
    g_startSize = now;
}

// The window given its size and place in a window, inside the work area (the one given, else that of the
// monitor at the point): the size asked for, fitted, the middle at the point, and maximised when it was.
// The middle of a work area is placed in that area, though monitors that overlap may take it for another's.
void PlaceWindowed(int centreX, int centreY, std::optional<ScreenRect> workArea) {
    // Still maximised (back from full screen): the manager keeps its size when not maximised.
    if (g_windowedMaximised && Maximised())
        return;
    const ScreenRect area = workArea ? *workArea : WorkArea(ScreenPoint{centreX, centreY});
    const ScreenRect place = PlaceWindow(g_wantedSize, {g_sizePictureWidth, g_sizePictureHeight}, centreX,
                                         centreY, area, WindowFrame());
    g_askedCentreX = centreX;
    g_askedCentreY = centreY;
    g_placedCentreX = place.x + place.width / 2;
    g_placedCentreY = place.y + place.height / 2;
    g_windowedWidth = place.width;
    g_windowedHeight = place.height;
    g_windowedSizeKnown = true;
    g_windowedX = place.x;
    g_windowedY = place.y;
    g_windowedPlaceKnown = true;
    NormalSizeIs({place.width, place.height});
    // Lying there already, settled, at that size and least size: not asked again (SDL moves the window
    // to where it lies as it sets a least size, and a manager that tells no frame's size takes either
    // request for its frame's place and moves the window down by its caption).
    const int leastWidth = std::min(g_sizePictureWidth, place.width);
    const int leastHeight = std::min(g_sizePictureHeight, place.height);
    int x = 0, y = 0, width = 0, height = 0, nowLeastWidth = 0, nowLeastHeight = 0;
    sdl_window::WindowPlace(g_window, &x, &y);
    SDL_GetWindowSize(g_window, &width, &height);
    SDL_GetWindowMinimumSize(g_window, &nowLeastWidth, &nowLeastHeight);
    if (!g_windowedPlacePending && !g_windowedMaximised && !Maximised() &&
        (SDL_GetWindowFlags(g_window) & SDL_WINDOW_SHOWN) != 0 && x == place.x && y == place.y &&
        width == place.width && height == place.height && nowLeastWidth == leastWidth &&
        nowLeastHeight == leastHeight)
        return;
    SDL_SetWindowMinimumSize(g_window, leastWidth, leastHeight);
    SDL_SetWindowSize(g_window, place.width, place.height);
    // A placing made anew while the last settles settles from its start.
    SDL_SetWindowPosition(g_window, place.x, place.y);
    g_windowedSettling.Begin({place.x, place.y}, SDL_GetTicks64(), sdl_window::PlacesTold());
    if (g_windowedMaximised)
        SDL_MaximizeWindow(g_window);
    // Settled where it was placed until it lies there, or is maximised: a manager that maximises nothing
    // (twm) leaves it at the size placed, framed where the window was asked to be.
    g_windowedPlacePending = true;
}

// Full screen is asked of the desktop, and the window is also made borderless and as large as its
// monitor by hand: without a window manager the request alone changes nothing, though SDL then reports
// the display's size. The geometry only takes while the window is not flagged full screen. The monitor is
// the one the window's middle lies on (asked of the window system: SDL keeps the screen's size it found at
// start, and knows no monitor set apart on an output), else the nearest.
void FillDisplay() {
    const std::optional<ScreenPoint> middle = WindowMiddle();
    SDL_SetWindowFullscreen(g_window, 0);
    SDL_Rect bounds{0, 0, 0, 0}, sdlBounds{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(g_window);
    const bool sdlKnown = display >= 0 && SDL_GetDisplayBounds(display, &sdlBounds) == 0;
    ScreenRect monitor;
    const bool known = sdl_window::MonitorBounds(middle, &monitor);
    bounds = known ? SDL_Rect{monitor.x, monitor.y, monitor.width, monitor.height} : sdlBounds;
    // SDL takes a window full screen for as large as the display it knew (its size at start, the whole
    // output): over a monitor of another size it learns the window's true size only from a change of it,
    // so the window is made a row shorter first, and its size is set again once it is full screen (or the
    // manager sets it).
    const bool sdlWrong = known && (!sdlKnown || bounds.x != sdlBounds.x || bounds.y != sdlBounds.y ||
                                    bounds.w != sdlBounds.w || bounds.h != sdlBounds.h);
    if (known || sdlKnown) {
        SDL_SetWindowMinimumSize(g_window, 1, 1);
        SDL_SetWindowMaximumSize(g_window, bounds.w, bounds.h);
        SDL_SetWindowBordered(g_window, SDL_FALSE);
        SDL_SetWindowSize(g_window, bounds.w, sdlWrong && bounds.h > 1 ? bounds.h - 1 : bounds.h);
        SDL_SetWindowPosition(g_window, bounds.x, bounds.y);
    }
    SDL_SetWindowFullscreen(g_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (sdlWrong)
        sdl_window::ResizeWindowTo(g_window, bounds.w, bounds.h);
    g_fullscreenX = bounds.x;
    g_fullscreenY = bounds.y;
    g_fullscreenPlacePending = known || sdlKnown;
    g_fullscreenSettling.Begin({bounds.x, bounds.y}, SDL_GetTicks64(), sdl_window::PlacesTold());
}

// A manager that ignores the full-screen hint and the request for no frame (twm) frames the window where
// it was asked to be, its caption above: the window is asked again higher and further left by what it
// lies off, so that its frame and caption lie off the screen and the window covers it.
void SettleFullscreenPlace() {
    // A window not shown yet lies nowhere a manager put it.
    if (g_showAwaited)
        return;
    platform::ScreenPoint at;
    sdl_window::WindowPlace(g_window, &at.x, &at.y);
    const platform::SettleStep step =
        g_fullscreenSettling.Look(at, platform::SettleFrame::Untold, false, platform::SettleKind::FullScreen,
                                  SDL_GetTicks64(), sdl_window::PlacesTold());
    if (step.ask)
        sdl_window::MoveWindowTo(g_window, step.ask->x, step.ask->y);
    if (!g_fullscreen || step.done)
        g_fullscreenPlacePending = false;
    ForgetPointerPlace();
}

// The screen, its work area or its monitors changed under a window in a window: placed again by the rule
// it opened by, in the middle of the work area of the monitor it lies on (the nearest if that one went):
// the kept size where it fits, else the largest whole multiple of the picture that does. A window
// maximised, full screen or iconified is the manager's or the screen's meanwhile: it takes that place when
// it comes back to its normal size.
void FollowScreen() {
    if (g_fullscreen || (!g_windowedPlacePending && Maximised())) {
        g_placeByRule = true;
        return;
    }
    // Iconified: placed as it shows again.
    if ((SDL_GetWindowFlags(g_window) & SDL_WINDOW_SHOWN) == 0) {
        g_placeByRule = true;
        return;
    }
    if (!g_windowedPlacePending)
        RememberWindowedSize();
    const ScreenRect area = WorkArea(WindowMiddle());
    g_placeByRule = false;
    PlaceWindowed(area.x + area.width / 2, area.y + area.height / 2, area);
}

class SdlBackend final : public WindowBackend {
public:
    bool Create(const std::string& title, int width, int height) override {
        sdl_window::WatchDisplayLoss();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        // The click that gives the window the focus acts as well, as the games expect of their system.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Made for OpenGL where it can be, as a renderer will want it: a renderer would otherwise make it
        // anew and show it by SDL's own show, which waits for the manager without end.
        g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (g_window == nullptr)
            g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, SDL_WINDOW_HIDDEN);
        if (g_window == nullptr)
            return false;
        sdl_window::MakeApplicationWindow(g_window);
        sdl_window::NameWindow(g_window);
        g_lossTold = false;
        g_normalShown = false;
        g_shownOnce = false;
        g_showAwaited = false;
        // The game runs unattended for long stretches (films, panoramas): no screen saver meanwhile.
        SDL_DisableScreenSaver();
        g_focused = true;
        g_focusLossHeld = false;
        ApplyCursor();
        return true;
    }
    void Destroy() override {
        if (g_window == nullptr)
            return;
        if (g_destroyListener != nullptr)
            g_destroyListener();
        if (g_focusLossHeld)
            FeedFocus(false);
        g_focusLossHeld = false;
        if (!g_fullscreen && !sdl_window::WindowSystemLost()) {
            RememberWindowedSize();
            const DisplayRect area = WindowArea();
            g_lastCentreX = (area.left + area.right) / 2;
            g_lastCentreY = (area.top + area.bottom) / 2;
            if (!g_windowedMaximised && g_lastCentreX == g_placedCentreX &&
                g_lastCentreY == g_placedCentreY) {
                g_lastCentreX = g_askedCentreX;
                g_lastCentreY = g_askedCentreY;
            }
            g_lastCentreKnown = true;
        } else if (g_fullscreen && g_windowedPlaceKnown) {
            g_lastCentreX = g_windowedX + g_windowedWidth / 2;
            g_lastCentreY = g_windowedY + g_windowedHeight / 2;
            g_lastCentreKnown = true;
        }
        KeepWindowedSize();
        // A window the window system lost is left to SDL as it is (its renderer still refers to it).
        if (!sdl_window::WindowSystemLost()) {
            sdl_window::LeaveRelativeMouse();
            SDL_DestroyWindow(g_window);
            SDL_EnableScreenSaver();
        }
        sdl_window::SettleWindowSystem();
        g_window = nullptr;
        g_fullscreen = false;
        g_windowedPlaceKnown = false;
        g_windowedPlacePending = false;
        g_fullscreenPlacePending = false;
        g_showAwaited = false;
        g_warpPending = false;
        g_pointerKnown = false;
        g_positionPending = false;
        g_pointerOff = false;
        g_overBar = false;
        // What the game was told stays: a window made anew (a new screen size) tells it again.
        g_motionUnread = false;
    }
    void SetTitle(const std::string& title) override {
        SDL_SetWindowTitle(g_window, title.c_str());
        sdl_window::NameWindow(g_window);
    }
    void SetMode(bool fullscreen, int width, int height) override {
        const bool wasFullscreen = g_fullscreen;
        g_fullscreen = fullscreen;
        ApplyRelativeMouse();
        if (fullscreen) {
            if (!wasFullscreen && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_SHOWN) != 0) {
                SDL_GetWindowPosition(g_window, &g_windowedX, &g_windowedY);
                g_windowedPlaceKnown = true;
                RememberWindowedSize();
            }
            FillDisplay();
            ApplyCursor();
            return;
        }
        SDL_SetWindowFullscreen(g_window, 0);
        SDL_SetWindowBordered(g_window, SDL_TRUE);
        // Any size from the picture's up: the display scales the picture to fit, with its aspect.
        constexpr int kLargestWindow = 32767;
        SDL_SetWindowMaximumSize(g_window, kLargestWindow, kLargestWindow);
        SDL_SetWindowResizable(g_window, SDL_TRUE);
        const WindowSize oldPicture{g_sizePictureWidth, g_sizePictureHeight};
        const bool samePicture = width == g_sizePictureWidth && height == g_sizePictureHeight;
        g_sizePictureWidth = width;
        g_sizePictureHeight = height;
        const bool shown = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_SHOWN) != 0;
        const ScreenRect area = WorkArea(WindowMiddle());
        int centreX = area.x + area.width / 2, centreY = area.y + area.height / 2;
        // Placed in that work area while its middle is the point (see PlaceWindowed).
        std::optional<ScreenRect> centredIn = area;
        if (!g_windowedSizeKnown) {
            // The run's first window: the size the settings keep, else the largest whole multiple of the
            // picture, fitted to the screen either way.
            const std::optional<WindowSize> kept = ReadWindowSizeSetting();
            // A kept size too small to show the picture whole opens at the picture's own.
            g_wantedSize = kept ? AtLeastPicture({kept->width, kept->height}, {width, height})
                                : WholeMultipleSize({width, height}, area, WindowFrame());
            g_windowedMaximised = kept && kept->maximised;
            g_keptMaximised = g_windowedMaximised;
        } else if (!samePicture) {
            // A picture of another size: the same scale, the middle where the last window's was.
            g_wantedSize = SameScaleSize(g_wantedSize, oldPicture, {width, height});
            if (g_lastCentreKnown && !wasFullscreen) {
                centreX = g_lastCentreX;
                centreY = g_lastCentreY;
                centredIn.reset();
            }
        }
        if (wasFullscreen && g_placeByRule) {
            // Back from full screen on a screen that changed meanwhile: placed by the rule it opened by,
            // in the middle of the work area.
            g_placeByRule = false;
        } else if (wasFullscreen && g_windowedPlaceKnown && samePicture) {
            // Back from full screen: where it lay, as large as it was (maximised if it was).
            centreX = g_windowedX + g_windowedWidth / 2;
            centreY = g_windowedY + g_windowedHeight / 2;
            centredIn.reset();
        } else if (shown && !wasFullscreen && samePicture) {
            // Nothing to change: the window stays as the player has it.
            ApplyCursor();
            return;
        } else if (wasFullscreen && g_lastCentreKnown && !samePicture) {
            centreX = g_lastCentreX;
            centreY = g_lastCentreY;
            centredIn.reset();
        }
        PlaceWindowed(centreX, centreY, centredIn);
        if (!g_startSize)
            g_startSize = WindowSize{g_wantedSize.width, g_wantedSize.height, g_keptMaximised};
        ApplyCursor();
    }
    void Show() override {
        // A window lost already (another program destroyed it) is not waited for: the game ends as by its
        // close button.
        if (!sdl_window::ShowWithin(g_window, sdl_window::kShowWaitMs) && !sdl_window::WindowSystemLost()) {
            // The manager has not shown it: the game goes on, and the window shows when the manager maps
            // it (asked again now and then, as a manager started since may not have heard).
            static bool told = false;
            if (!told)
                OutputDebugString("warning: the window manager has not shown the game's window after " +
                                      std::to_string(sdl_window::kShowWaitMs / 1000) +
                                      " s: the game goes on without it\n",
                                  DebugKind::Warning);
            told = true;
            g_showAwaited = true;
            g_showAskedAt = SDL_GetTicks64();
        } else {
            g_shownOnce = true;
        }
        SDL_RaiseWindow(g_window);
        ApplyCursor();
    }
    // In a window the game's client area is the picture's size wherever the player sized the window: the
    // game draws the picture whole into it and the display scales it into the window, with its aspect.
    DisplayRect ClientRect() override {
        DisplayRect r = WindowArea();
        if (!g_fullscreen && g_sizePictureWidth > 0 && g_sizePictureHeight > 0)
            r = {r.left, r.top, r.left + g_sizePictureWidth, r.top + g_sizePictureHeight};
        return r;
    }
    void MoveTo(int x, int y) override {
        if (g_fullscreen)
            return;
        SDL_SetWindowPosition(g_window, x, y);
        // Where a window still settling is to lie from now on.
        g_windowedX = x;
        g_windowedY = y;
        if (g_windowedPlacePending)
            g_windowedSettling.Retarget({x, y}, SDL_GetTicks64(), sdl_window::PlacesTold());
    }
    void TakeFocus() override {
        // Set directly, not by raising the window, which would cover the window that took it.
        SDL_SetWindowInputFocus(g_window);
    }
    DisplayRect WindowRect() override {
        DisplayRect r = WindowArea();
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right) == 0)
            r = {r.left - left, r.top - top, r.right + right, r.bottom + bottom};
        return r;
    }
    void Pump() override {
        if (g_window == nullptr)
            return;
        // A window destroyed by another client: the game ends as by the close button.
        if (sdl_window::WindowSystemLost()) {
            if (!g_lossTold)
                FeedClose();
            g_lossTold = true;
            return;
        }
        if (g_focusLossHeld && (g_awayAsked || SDL_GetTicks64() - g_focusLostAt >= kFocusLossHoldMs)) {
            g_focusLossHeld = false;
            FeedFocus(false);
        }
        g_relativeArrived = false;
        const double now = MonotonicSeconds();
        const bool read =
            g_eventsReadAt < 0 || now - g_eventsReadAt >= kEventsFreshSeconds || now < g_eventsReadAt;
        if (read) {
            SDL_PumpEvents();
            sdl_window::ConnectionRead();
            g_eventsReadAt = now;
            g_sdlPumpedAt = now;
        }
        const bool fresh = g_eventsTakenAt != g_eventsReadAt;
        g_eventsTakenAt = g_eventsReadAt;
        SDL_Event event;
        bool events = false;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            events = true;
            if (!sdl_window::TakeWindowSystemEvent(event) && !SdlToolWindowTakes(event))
                Handle(event);
        }
        if (events)
            g_eventsAt = now;
        sdl_window::FeedHeldKey();
        // A window moved under a still pointer (a manager placing it where it was asked to be, which SDL
        // does not tell): the pointer's place in it is asked again.
        if (sdl_window::TakeWindowMoved()) {
            ForgetPointerPlace();
            if (!g_fullscreen && !g_showAwaited) {
                const FrameEdges frame = ToldFrame();
                sdl_window::TellPlaceInHints(g_window, frame.left, frame.top);
            }
        }
        // Asked after any event (a crossing, a motion, the window changed), and now and then at rest.
        static int pumpsSinceLook = 0;
        const bool look = events || (fresh && ++pumpsSinceLook >= kPointerLookPumps);
        if (look) {
            pumpsSinceLook = 0;
            FollowPointerPlace();
        }
        // The screen took another size: full screen follows it, with a manager or without (SDL keeps the
        // size it found at start for a screen alone).
        int screenWidth = 0, screenHeight = 0;
        const bool resized = sdl_window::TakeScreenResize(&screenWidth, &screenHeight);
        const bool monitorsChanged = sdl_window::TakeMonitorChange(resized);
        if ((resized || monitorsChanged) && g_fullscreen)
            FillDisplay();
        // In a window, the screen's size, its work area or its monitors changed: placed again.
        const bool workAreaChanged = fresh && sdl_window::TakeWorkAreaChange();
        if (workAreaChanged || monitorsChanged || resized || g_screenChanged)
            FollowScreen();
        g_screenChanged = false;
        if (g_fullscreenPlacePending)
            SettleFullscreenPlace();
        if (g_showAwaited && SDL_GetTicks64() - g_showAskedAt >= kShowAskAgainMs) {
            sdl_window::AskShowAgain(g_window);
            g_showAskedAt = SDL_GetTicks64();
        }
        TakeBackLostMotion();
        // A pointer held still costs the window system no question each pump: it is asked by the same rule,
        // and at once while a jump waits to be taken.
        if (SDL_GetRelativeMouseMode() == SDL_TRUE) {
            if (look || g_positionPending || !g_pointerKnown)
                WatchSystemPointer();
        } else if (!g_pointerKnown)
            TakeSystemPointer();
        if (SDL_GetRelativeMouseMode() != SDL_TRUE)
            TellPointerPlace();
        if (g_windowedPlacePending)
            SettleWindowedPlace();
    }
    void SetRelativeMouse(bool on) override {
        g_relativeWanted = on;
        ApplyRelativeMouse();
    }
    void HoldPointerInWindow(bool held) override {
        if (held == g_heldInWindow)
            return;
        g_heldInWindow = held;
        if (g_window != nullptr)
            ApplyRelativeMouse();
    }
    bool RelativeMouseOn() override { return g_window != nullptr && SDL_GetRelativeMouseMode() == SDL_TRUE; }
    PointerPoint PointerPosition() override {
        if (g_window == nullptr)
            return {};
        int x = 0, y = 0;
        // In relative mode SDL's own position follows the motion, not the pointer; out of it SDL keeps the
        // place the last motion gave, which a window mapped, moved or resized under the pointer makes wrong.
        if (g_pointerKnown) {
            x = g_pointerX;
            y = g_pointerY;
        } else {
            SDL_GetMouseState(&x, &y);
        }
        g_told = WindowToPicture(x, y);
        g_toldKnown = true;
        g_gameAt = g_told;
        g_gameAtKnown = true;
        g_motionUnread = false;
        // What motion was fed before is in the place read: none of it is to be told again.
        ForgetPointerMotion();
        return g_told;
    }
    // Asked of the window system as the arrow is (see FollowPointerPlace), not of the crossing events alone.
    bool PointerInside() override {
        const bool inside = g_window != nullptr && sdl_window::PointerOverWindow();
        if (!inside)
            g_awayAsked = true;
        return inside;
    }
    void WarpPointer(PointerPoint point) override {
        if (g_window == nullptr)
            return;
        int width = 0, height = 0, pictureWidth = 0, pictureHeight = 0, x = 0, y = 0;
        SDL_GetWindowSize(g_window, &width, &height);
        PictureSize(&pictureWidth, &pictureHeight);
        PictureToArea(point, width, height, pictureWidth, pictureHeight, &x, &y);
        // In relative mode placing moves only SDL's own position, and makes no motion.
        g_warpPending = SDL_GetRelativeMouseMode() != SDL_TRUE;
        g_warpX = x;
        g_warpY = y;
        SDL_WarpMouseInWindow(g_window, x, y);
        g_gameAt = WindowToPicture(x, y);
        g_gameAtKnown = true;
        ForgetPointerMotion();
        // Wherever the placing left the window system's pointer, that is no move of it.
        if (!g_warpPending)
            sdl_window::SystemPointer(g_window, &x, &y);
        RememberPointer(x, y);
    }
    void ShowSystemCursor(bool show) override {
        g_cursorShown = show;
        if (g_window != nullptr)
            ApplyCursor();
    }

private:
    // Where the window's client area really lies on the screen, and how large it is.
    static DisplayRect WindowArea() {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(g_window, &x, &y);
        SDL_GetWindowSize(g_window, &w, &h);
        return {x, y, x + w, y + h};
    }

    // Where the window lies, asked of the window system (SDL has it where it last asked it to be until the
    // manager's answer comes, and a manager may then put it elsewhere), and in what frame: what its
    // settling does next.
    static platform::SettleStep LookAtWindowedPlace() {
        platform::ScreenPoint at;
        sdl_window::WindowPlace(g_window, &at.x, &at.y);
        int top = 0, left = 0;
        platform::SettleFrame frame = platform::SettleFrame::None;
        if (SDL_GetWindowBordersSize(g_window, &top, &left, nullptr, nullptr) == 0 && (top > 0 || left > 0))
            frame = platform::SettleFrame::Told;
        else if (sdl_window::InManagersFrame(g_window))
            frame = platform::SettleFrame::Untold;
        return g_windowedSettling.Look(at, frame, g_windowedMaximised, platform::SettleKind::Windowed,
                                       SDL_GetTicks64(), sdl_window::PlacesTold());
    }

    // Moved again until it lies where it was placed, as WindowSettling decides (without a manager the
    // first move was exact, and it is settled at once).
    static void SettleWindowedPlace() {
        if (g_windowedMaximised && Maximised()) {
            // The manager maximised it: it lies where the manager put it.
            g_windowedPlacePending = false;
            ObserveWindowState();
            return;
        }
        // Full screen meanwhile: the place in a window waits for the way back.
        const platform::SettleStep step =
            g_fullscreen ? platform::SettleStep{std::nullopt, true} : LookAtWindowedPlace();
        if (step.ask)
            SDL_SetWindowPosition(g_window, step.ask->x, step.ask->y);
        if (step.done)
            g_windowedPlacePending = false;
        // SDL tells no move to where it was last asked to be: the pointer's place in the window is asked
        // again while the window settles.
        ForgetPointerPlace();
        if (!g_windowedPlacePending)
            ObserveWindowState();
    }

    // What the window system may have left without its picture (or shows now on another screen).
    static void AskRedraw(Uint8 windowEvent) {
        switch (windowEvent) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            g_redrawAsked = true;
            break;
        default:
            break;
        }
    }

    static void Handle(const SDL_Event& event) {
        // A key's press waits for the text it typed, which comes next if at all.
        if (event.type != SDL_TEXTINPUT)
            sdl_window::FeedHeldKey();
        switch (event.type) {
        case SDL_QUIT:
            FeedQuit();
            break;
        case SDL_WINDOWEVENT:
            HandleWindow(event.window);
            break;
        case SDL_DISPLAYEVENT:
            g_screenChanged = true;
            g_redrawAsked = true;
            FeedDisplayChange();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Repeats are not key changes.
            if (event.key.repeat == 0 && event.key.keysym.scancode < SDL_NUM_SCANCODES) {
                const std::uint8_t dik = kScancodeToDik[event.key.keysym.scancode];
                if (dik != 0 && event.type == SDL_KEYDOWN)
                    sdl_window::HoldKeyPress(dik, event.key.keysym.mod);
                else if (dik != 0)
                    FeedKey(dik, false, 0);
            }
            break;
        case SDL_TEXTINPUT:
            sdl_window::TypeHeldKey(event.text.text);
            break;
        case SDL_MOUSEMOTION:
            if (SDL_GetRelativeMouseMode() == SDL_TRUE) {
                g_relativeArrived = true;
                FeedMouseMotion(event.motion.xrel, event.motion.yrel);
                break;
            }
            // Placing the pointer is no motion of the hand.
            if (g_warpPending && event.motion.x == g_warpX && event.motion.y == g_warpY) {
                g_warpPending = false;
                RememberPointer(event.motion.x, event.motion.y);
                break;
            }
            PointerAt(event.motion.x, event.motion.y, event.motion.xrel, event.motion.yrel);
            break;
        case SDL_MOUSEWHEEL:
            FeedWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            FeedMouseButton(ButtonIndex(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            break;
        default:
            break;
        }
    }

    static void HandleWindow(const SDL_WindowEvent& event) {
        AskRedraw(event.event);
        switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            g_focused = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            ApplyCursor();
            TellArrow();
            if (!g_focused && !g_focusLossHeld && PointerLeft()) {
                g_focusLossHeld = true;
                g_awayAsked = false;
                g_focusLostAt = SDL_GetTicks64();
            } else if (g_focused && g_focusLossHeld) {
                // Back before the game heard of the loss.
                g_focusLossHeld = false;
            } else {
                FeedFocus(g_focused);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            FeedMinimised(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            FeedMinimised(false);
            ObserveWindowState();
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            ObserveWindowState();
            break;
        case SDL_WINDOWEVENT_MOVED:
            ForgetPointerPlace();
            FeedMoved();
            break;
        case SDL_WINDOWEVENT_SHOWN:
            // Shown late: the manager that held the showing may have held the place and size asked too.
            if (g_showAwaited) {
                if (g_fullscreen)
                    FillDisplay();
                else
                    PlaceWindowed(g_windowedX + g_windowedWidth / 2, g_windowedY + g_windowedHeight / 2);
            } else if (g_placeByRule && !g_fullscreen && !Maximised()) {
                // Back from an icon on a screen that changed meanwhile.
                FollowScreen();
            }
            g_showAwaited = false;
            g_shownOnce = true;
            ForgetPointerPlace();
            FeedMinimised(false);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            // Unmapped (iconified by a manager that does not say so otherwise): as minimised.
            FeedMinimised(true);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A size of the window in a window, not maximised, settled (not one on the way back from
            // full screen): the size it has when not maximised.
            if (!g_fullscreen && !g_windowedPlacePending && !Maximised() &&
                (event.data1 != g_normalSeen.width || event.data2 != g_normalSeen.height)) {
                g_normalSeenBefore = g_normalSeen;
                g_normalSeen = {event.data1, event.data2};
            }
            if (!g_fullscreen && Maximised())
                g_maximisedSeen = {event.data1, event.data2};
            ForgetPointerPlace();
            ObserveWindowState();
            if (g_resizeListener != nullptr)
                g_resizeListener();
            break;
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
            g_pointerOff = event.event == SDL_WINDOWEVENT_LEAVE;
            TellArrow();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            FeedExposed();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            FeedClose();
            break;
        default:
            break;
        }
    }
};

} // namespace

WindowBackend& SdlWindowBackend() {
    // Kept to the very end: the game's window, a static of its own, is destroyed through it.
    static auto* backend = new SdlBackend;
    return *backend;
}

namespace sdl_window {

SDL_Window* MainWindow() {
    return g_window;
}

int DirectInputCodeOf(SDL_Scancode scancode) {
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? kScancodeToDik[scancode] : 0;
}

void SetDestroyListener(void (*listener)()) {
    g_destroyListener = listener;
}

void LeaveRelativeMouse() {
    // Leaving relative mode, SDL puts the pointer back where its own position is, which only the motion
    // it saw moved: the pointer would jump away from the game's arrow (to the middle of a window made
    // anew). Its own position is made the pointer's first (in relative mode that moves nothing).
    if (SDL_GetRelativeMouseMode() == SDL_TRUE && g_window != nullptr) {
        int x = 0, y = 0;
        SystemPointer(g_window, &x, &y);
        SDL_WarpMouseInWindow(g_window, x, y);
    }
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

void SetArrowListener(void (*listener)(bool shown)) {
    g_arrowListener = listener;
}

void SetResizeListener(void (*listener)()) {
    g_resizeListener = listener;
}

bool PointerOverWindow() {
    // Held by the game, or full screen, the pointer cannot leave the picture.
    return g_window == nullptr || g_fullscreen || SDL_GetRelativeMouseMode() == SDL_TRUE || !g_pointerOff;
}

bool ArrowShown() {
    return g_focused && PointerOverWindow() && !g_overBar;
}

void EventsRead() {
    sdl_window::ConnectionRead();
    g_eventsReadAt = MonotonicSeconds();
    g_sdlPumpedAt = g_eventsReadAt;
}

void NothingCame() {
    const double now = MonotonicSeconds();
    if (g_sdlPumpedAt >= 0 && now >= g_sdlPumpedAt && now - g_sdlPumpedAt < kQuietReadSeconds &&
        (g_eventsAt < 0 || now - g_eventsAt >= kQuietReadSeconds))
        g_eventsReadAt = now;
}

bool TakeRedrawAsked() {
    const bool asked = g_redrawAsked;
    g_redrawAsked = false;
    return asked;
}

void RendererMade() {
    g_redrawAsked = true;
    // Making a renderer may have made the window anew, at its windowed place and under another id.
    if (g_window != nullptr) {
        sdl_window::MakeApplicationWindow(g_window);
        sdl_window::NameWindow(g_window);
    }
    if (g_window != nullptr && g_fullscreen)
        FillDisplay();
    if (g_window != nullptr)
        ApplyCursor();
}

void SetPictureSize(int width, int height) {
    if (width != g_pictureWidth || height != g_pictureHeight)
        ForgetPointerPlace();
    g_pictureWidth = width;
    g_pictureHeight = height;
}

} // namespace sdl_window

} // namespace platform
