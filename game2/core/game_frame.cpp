// The game's per-frame task and timer task, the view mode, entering views and scenes, and the mouse and
// keyboard bindings.
#include "game2/core/game.h"

#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/key_tables.h"
#include "game2/core/game_keys.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"

#include <cstring>
#include <strings.h>

namespace {

// As a mask, -1 has every bit set.
constexpr std::int32_t kAllCommands = -1;

// pi / 200 with the single-precision pi.
constexpr double kTurnStep = static_cast<double>(3.1415927f) * 0.005;

// A ring: head is the oldest entry, and the next one goes to (head + count) % 16.
struct KeyQueueState {
    std::array<std::int32_t, 16> entries{};
    std::int32_t head = 0;
    std::int32_t count = 0;
};

KeyQueueState& Keys() {
    static KeyQueueState KeyQueue;
    return KeyQueue;
}

void SetStrVar(const char* name, const char* value) {
    SystemStrVars().SetValue(SystemStrVars().Find(name), value);
}

std::int32_t GetIntVar(const char* name) {
    return SystemIntVars().GetValue(SystemIntVars().Find(name));
}

void SetIntVar(const char* name, std::int32_t value) {
    SystemIntVars().SetValue(SystemIntVars().Find(name), value);
}

// Whether the mode takes the pointer for its own clicks over or instead of the view.
bool UsesThePointer(std::int32_t mode) {
    // While one of these modes is on top, FrameTask keeps the borders held; the icon bar and a
    // dialogue line do not count.
    switch (mode) {
    case ModeDialog:
    case ModeListMenu:
    case ModeMainMenu:
    case ModeEncyclopedia:
    case ModeCredits:
    case ModePictureViewer:
    case ModeMovie:
    case ModePuzzle:
    case ModeDemo:
        return true;
    default:
        return false;
    }
}

// The border zone of a turn (h, v): 0 up, then clockwise to 7 up-left; -1 for none.
std::int32_t ZoneOf(std::int32_t h, std::int32_t v) {
    // Positive h is right and positive v is up, against the screen's downward y. A turn of (-60,
    // 30) gives zone 7, which RunViewMode shows as cursor 8.
    if (h == 0 && v > 0)
        return 0;
    if (h > 0 && v > 0)
        return 1;
    if (h > 0 && v == 0)
        return 2;
    if (h > 0 && v < 0)
        return 3;
    if (h == 0 && v < 0)
        return 4;
    if (h < 0 && v < 0)
        return 5;
    if (h < 0 && v == 0)
        return 6;
    if (h < 0 && v > 0)
        return 7;
    return -1;
}

} // namespace

// Shared by the input handlers, which set its flags, and FrameTask, which takes and clears the
// per-frame ones.
MouseInputState& GameInput() {
    static MouseInputState input;
    return input;
}

void MouseInput_ButtonDown(std::int32_t buttons) {
    MouseInputState& input = GameInput();
    if ((buttons & 1) != 0)
        input.held[0] = input.pressed[0] = 1;
    // The framework has right as bit 1 and middle as bit 2, while the arrays run left, middle,
    // right, so bit value 4 goes to index 1 and 2 to index 2.
    if ((buttons & 4) != 0)
        input.held[1] = input.pressed[1] = 1;
    if ((buttons & 2) != 0)
        input.held[2] = input.pressed[2] = 1;
}

void MouseInput_ButtonUp(std::int32_t buttons) {
    MouseInputState& input = GameInput();
    const std::int32_t bits[3] = {1, 4, 2}; // left, middle, right
    for (std::size_t i = 0; i < 3; ++i) {
        // The argument holds the buttons still down after the release. With left and right held, a
        // value of 2 means left went up: left becomes a click and right stays held.
        if ((buttons & bits[i]) != 0)
            continue;
        // A click needs a press seen here first, so a release without one counts for nothing.
        if (input.held[i] != 0)
            input.clicked[i] = 1;
        input.held[i] = 0;
    }
}

void KeyInput_KeyDown() {
    // The key's number in the framework's key table is its code: 14 erase, 108 home, 111 left, 112 right,
    // 113 end, 71-82 the keypad's digits.
    const std::int32_t key =
        Velkgen::CurrentReverseKeyTable()[static_cast<std::size_t>(Velkgen::LastKey & 0xFF)];
    GameInput().keysPressed[static_cast<std::size_t>(key & 0xFF)] = 1;
    // The cast keeps a character above 127 from being sign-extended: 0xE9 stays 0x00E9 in the
    // entry's low half instead of becoming 0xFFE9.
    KeyQueue_Push(key, static_cast<unsigned char>(Velkgen::GetLastKeyChar()));
}

void KeyQueue_Push(std::int32_t code, std::int32_t character) {
    KeyQueueState& keys = Keys();
    GameInput().lastKey = code;
    // Code 14 with character 8 is stored as 917512. When the queue is full, (head + 16) % 16 is
    // head itself, so the oldest entry is overwritten and head then moves on to the next oldest.
    keys.entries[static_cast<std::size_t>((keys.head + keys.count) % 16)] = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(code) << 16) | (static_cast<std::uint32_t>(character) & 0xFFFF));
    if (keys.count == 16)
        keys.head = (keys.head + 1) % 16;
    else
        ++keys.count;
}

std::int32_t KeyQueue_Pop() {
    KeyQueueState& keys = Keys();
    // 0 stands for an empty queue.
    if (keys.count == 0)
        return 0;
    const std::int32_t entry = keys.entries[static_cast<std::size_t>(keys.head)];
    keys.head = (keys.head + 1) % 16;
    --keys.count;
    return entry;
}

void KeyQueue_Clear() {
    Keys().head = 0;
    Keys().count = 0;
}

// ---- tasks

void Game::FrameTask() {
    GameHooks& hooks = GetGameHooks();
    hooks.debug.pump();
    if (display == nullptr || !display->IsActive() || hooks.debug.isActive())
        return;
    deltaAlpha = deltaBeta = deltaGamma = 0;

    platform::PointerPoint point;
    platform::GetPointerPosition(display->window, &point);
    cursorX = point.x;
    cursorY = point.y;
    MouseInputState& input = GameInput();
    // Taken and cleared together, so a click shows in one frame only. The early return above
    // leaves clicks waiting for the next active frame.
    click = input.clicked;
    input.clicked = {};
    pressedThisFrame = input.pressed;
    input.pressed = {};
    // A pointer gone off the window, by any edge and with or without a last motion inside, is over nothing
    // the game draws: every button, zone and the icon bar lose it. Held buttons keep a drag where it is.
    if (HeldButtons() == 0 && !platform::PointerOverWindow(display->window))
        cursorX = cursorY = kPointerAway;
    const std::array<std::uint8_t, 256> keysPressed = input.keysPressed;
    input.keysPressed = {};
    const auto keyDown = [&keysPressed](Velkgen::KeyCode key) {
        return Velkgen::IsKeyDown(key) || keysPressed[static_cast<std::size_t>(key & 0xFF)] != 0;
    };

    // These are plain assignments, so right wins over left and down over up when both are held.
    // The mouse part below adds to them.
    if (keyDown(kKeyLeft))
        deltaAlpha = -kTurnStep;
    if (keyDown(kKeyRight))
        deltaAlpha = kTurnStep;
    if (keyDown(kKeyUp))
        deltaBeta = kTurnStep;
    if (keyDown(kKeyDown))
        deltaBeta = -kTurnStep;

    // The position is renewed each frame such a mode is on top, so once it closes the borders stay
    // still until the pointer leaves the last place it had there.
    if (top >= 0 && UsesThePointer(GetMode(0))) {
        borderHeld = true;
        borderHeldX = cursorX;
        borderHeldY = cursorY;
    } else if (borderHeld && (cursorX != borderHeldX || cursorY != borderHeldY)) {
        borderHeld = false;
    }

    const std::int32_t w = screenWidth, h = screenHeight;
    if (mouseMode == 1) {
        // A pointer outside the window (taken to the picture's edge) is not at the border.
        if (borderHeld || cursorX < 0 || cursorX > w - 1 || cursorY < 0 || cursorY > h - 1 ||
            !platform::PointerOverWindow(display->window)) {
            borderZone = -1;
        } else {
            // How far the pointer is inside the 80-pixel side bands or the 60-pixel top and bottom
            // bands, 0 between them. At 640 x 480, x = 20 gives dh = -60 and x = 639 gives 79; y =
            // 30 gives dv = 30 and y = 479 gives -59.
            const std::int32_t dh = cursorX < 80 ? cursorX - 80 : cursorX > w - 80 ? cursorX - w + 80 : 0;
            const std::int32_t dv = cursorY < 60 ? 60 - cursorY : cursorY > h - 60 ? h - cursorY - 60 : 0;
            borderZone = ZoneOf(dh, dv);
            // During a screen delay the whole bottom band is dead, its corners included, so they
            // do not turn sideways either.
            if (IsScreenDelayRunning() && dv < 0) {
                borderZone = -1;
            } else {
                // 0.0125 is 1/80 and the vertical factor 1/60, so the outer edge turns about as
                // fast as an arrow key; dh = -60 adds three quarters of a step to the left.
                deltaAlpha += dh * kTurnStep * 0.0125;
                deltaBeta += dv * kTurnStep * (1.0 / 60.0);
            }
        }
    } else if (mouseMode == 2) {
        // The pointer is put back to the centre below, so its offset here is the movement since
        // the previous frame.
        const std::int32_t dh = cursorX - w / 2;
        const std::int32_t dv = h / 2 - cursorY;
        borderZone = ZoneOf(dh, dv);
        deltaAlpha += dh * kTurnStep * 0.0125;
        deltaBeta += dv * kTurnStep * (1.0 / 60.0);
        cursorX = w / 2;
        cursorY = h / 2;
        platform::SetPointerPosition(display->window, {cursorX, cursorY});
    }

    const std::uint32_t now = AppClock.GetElapsedTime();
    // Scales the turn by elapsed time, so its speed does not hang on the frame rate: 20 elapsed at
    // turn speed 1.0 gives f = 0.3. The unsigned subtraction stays right when the clock wraps.
    const double f =
        static_cast<double>(static_cast<std::int32_t>(now - static_cast<std::uint32_t>(previousFrameTime))) *
        0.015 * turnSpeed;
    previousFrameTime = static_cast<std::int32_t>(now);
    deltaAlpha *= f;
    deltaBeta *= f;

    if (top < 0) {
        // Nothing presents a frame: wait for the display's next retrace instead of spinning.
        if (platform::DisplayDevice* device = Velkgen::CDirectDraw::DirectDrawObject())
            device->WaitForVerticalBlank(platform::kDdWaitVbBlockBegin, nullptr);
        return;
    }
    // The modes change the state; a display lost meanwhile (the window system is called from inside them)
    // must not write it half changed.
    stateWritable = false;
    const bool drawn = RunMode(0, false, false);
    stateWritable = true;
    // When RunMode returns false nothing is presented and the last picture stays up. The cursor is
    // drawn after the modes so that it lies over them.
    if (drawn) {
        cursor.Draw(Surface(), cursorX, cursorY, true);
        display->Flip();
    }
}

void Game::TimerTask() {
    if (display == nullptr || !display->IsActive() || GetGameHooks().debug.isActive())
        return;
    const std::uint32_t now = GameClock.GetElapsedTime();
    std::int32_t s = 0;
    // -1 marks the first tick, which adds nothing. Later ones add whole seconds: 2500 elapsed adds
    // 2 to each of the four variables.
    if (previousTimerTime != -1)
        s = static_cast<std::int32_t>((now - static_cast<std::uint32_t>(previousTimerTime)) / 1000);
    for (const char* name : {"TIME1", "TIME2", "TIME3", "TIME4"})
        SetIntVar(name, GetIntVar(name) + s);
    // Makes RunViewMode run the view's loop section even if the pointer rests, so scripts can
    // react to the new times.
    timerTick = true;
    previousTimerTime = static_cast<std::int32_t>(now);
}

// ---- the view mode

MbString Game::SceneKey() const {
    // The first six characters of the view's name are the key for both its music and its ambient
    // sound.
    return GetGameHooks().scene.currentViewName().Left(6);
}

void Game::ViewTail() {
    GameHooks& hooks = GetGameHooks();
    hooks.sound.playRandomMusic(SceneKey().GetText(), false);
    // The right button's click is passed as 4, the bit HeldButtons uses for it.
    hooks.screens.iconBarOnMouse(*this, cursorX, cursorY, click[2] != 0 ? 4 : 0,
                                 Velkgen::IsKeyDown(kKeySpace));
}

void Game::ViewDrawTail(bool noinput) {
    DrawFrame();
    if (noinput)
        return;
    MbString page;
    // A page of "***" gets neither the cursor shape nor a click. This runs after updateCursor, so
    // shape 13 replaces the view's own cursor.
    if (GetGameHooks().view.legendPageAt(cursorX, cursorY, page) && !(page == "***")) {
        cursor.Set(0, 13);
        if (click[0] != 0)
            OpenEncyclopedia(page.GetText());
    }
}

bool Game::RunViewMode(std::int32_t depth, bool underlay, bool noinput) {
    GameHooks& hooks = GetGameHooks();
    // As an underlay the view is only drawn. Otherwise one of three branches runs: resume an
    // interrupted script, enter the view, or do a normal frame. False means the script has not
    // finished, and nothing is drawn.
    if (!underlay) {
        // Without a current view there is no script left to resume.
        if (hooks.scene.currentViewName().IsEmpty())
            viewInitPending = viewLoopPending = false;
        if (viewInitPending || viewLoopPending) {
            // A requested save is written while the script is still halted, before it goes on.
            if (saveRequested) {
                hooks.saves.saveGameSlot(*this, requestedSlot);
                saveRequested = false;
            }
            if (!ContinueMainScript(kAllCommands))
                return false;
            // Completes what the interrupted run left out: the warp after a loop section, the
            // automatic save after an entry section. If the script halts again, the return above
            // keeps the flags for the next frame.
            if (viewLoopPending)
                hooks.view.processWarpTo();
            else if (viewInitPending)
                hooks.saves.autoSave(*this);
            viewInitPending = viewLoopPending = false;
            ViewTail();
        } else if (!IsModeStarted(depth)) {
            StopAllSfx();
            // Set before the entry section runs, because GotoView clears it: a view change made
            // during the section is then seen next frame instead of being overwritten.
            SetModeStarted(depth, true);
            hooks.view.reloadView();
            SetMouseMode(0);
            hooks.sound.playAmbient(SceneKey().GetText());
            if (!RunViewSection(0, kAllCommands)) {
                viewInitPending = true;
                return false;
            }
            hooks.saves.autoSave(*this);
            ViewTail();
        } else {
            if (!viewLocked && !noinput) {
                hooks.view.turnAlpha(deltaAlpha);
                hooks.view.turnBeta(deltaBeta);
                hooks.view.turnGamma(deltaGamma);
            }
            // Zones 0 to 7 map to cursors 1 to 8. In mouse mode 2 a zone only reflects movement,
            // so the cursor is left alone.
            if (borderZone == -1)
                cursor.Set(0, 0);
            else if (mouseMode != 2)
                cursor.Set(0, borderZone + 1);
            bool runLoop = false;
            // Blanked so that a loop section run by the timer does not act on an old click, hover
            // or warp.
            if (noinput) {
                SetStrVar("MOUSE_CLICK", "");
                SetStrVar("MOUSE_OVER", "");
                SetIntVar("WARP_TO", 0);
            } else {
                const bool changed = hooks.view.onMouseOver(cursorX, cursorY);
                if (click[0] != 0) {
                    hooks.view.onMouseClick(cursorX, cursorY);
                    runLoop = true;
                } else if (changed) {
                    runLoop = true;
                }
            }
            if (!runLoop && timerTick)
                runLoop = true;
            if (runLoop) {
                // Section 1 is the view's loop and section 0 its entry. The warp is handled after
                // the section has finished, so a WARP_TO it sets takes effect in the same frame.
                if (!RunViewSection(1, kAllCommands)) {
                    viewLoopPending = true;
                    return false;
                }
                hooks.view.processWarpTo();
                timerTick = false;
            }
            hooks.view.updateCursor();
            ViewTail();
        }
    }
    ViewDrawTail(noinput);
    return true;
}

bool Game::RunViewSection(std::int32_t part, std::int32_t mask) {
    GameHooks& hooks = GetGameHooks();
    const MbString name = hooks.scene.currentViewName();
    // A view without this section counts as finished, so callers carry on as after a complete run.
    if (!hooks.mainScript.gotoSection(name.GetText(), part))
        return true;
    return hooks.mainScript.run(*this, true, mask);
}

bool Game::ContinueMainScript(std::int32_t mask) {
    // False continues the script where it halted; RunViewSection passes true after placing it at a
    // section.
    return GetGameHooks().mainScript.run(*this, false, mask);
}

bool Game::GotoView(std::int32_t viewId, float alpha, float beta) {
    GameHooks& hooks = GetGameHooks();
    // Cleared before the check, so a halted script is dropped even when the view does not exist
    // and false is returned.
    viewInitPending = viewLoopPending = false;
    if (!hooks.scene.hasView(viewId))
        return false;
    // A view mode already on the stack is marked unstarted instead of being pushed twice;
    // RunViewMode then enters the new view when it next runs as the active mode.
    const std::int32_t depth = FindMode(ModeView);
    if (depth >= 0)
        SetModeStarted(depth, false);
    else
        PushMode(ModeView);
    // The exact float comparison works because callers pass kKeepAngle itself; a value merely
    // close to it is taken as an angle.
    const double a = alpha == kKeepAngle ? hooks.view.alpha() : static_cast<double>(alpha);
    const double b = beta == kKeepAngle ? hooks.view.beta() : static_cast<double>(beta);
    hooks.view.setNextView(viewId, a, b);
    // The click and warp that led here must not act again in the new view.
    SetStrVar("MOUSE_CLICK", "");
    SetIntVar("WARP_TO", 0);
    return true;
}

MbString ScenePath(const char* name) {
    MbString path(name);
    if (path.Find('\\') < 0)
        path = FolderGame.JoinPath(path);
    return path;
}

bool Game::OpenScene(const char* name) {
    viewInitPending = viewLoopPending = false;
    if (!GetGameHooks().scene.open(ScenePath(name).GetText()))
        return false;
    // Reset only once the scene is open; a failed open leaves the variable as it was.
    SetIntVar("WARP_FROM", 0);
    return true;
}

bool Game::GotoScene(const char* name, std::int32_t viewId, float alpha, float beta) {
    // The order matters, as the view is looked up in the scene just opened. If that scene lacks it
    // the result is false, but the new scene stays open.
    return OpenScene(name) && GotoView(viewId, alpha, beta);
}
