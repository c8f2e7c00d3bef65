#include "game1/scene/tol_input.h"

#include "engine/base/display.h"
#include "engine/framework/clock.h"
#include "engine/framework/key_tables.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/tol_warp_internal.h"
#include "game1/scene/warp_state.h"
#include "game1/scene/z3d.h"

#include <algorithm>

std::uint8_t TolMouse_ClicFlag = 0;
std::uint8_t TolMouse_HeldFlag = 0;
std::uint8_t TolMouse_DoubleFlag = 0;
std::uint8_t TolMouse_RightFlag = 0;
std::uint8_t TolWarp_FreeCursor = 0;
std::int32_t TolMouse_X = 0;
std::int32_t TolMouse_Y = 0;
float TolWarp_MouseYaw = 0.0f;
float TolWarp_MousePitch = 0.0f;
double TolMouse_LastPressTime = 0.0;
std::int32_t TolKey_Last = 0;

std::int32_t TolMouse_InvertY = 0;
std::int32_t TolMouse_Sensitivity = 2000;

namespace {

constexpr std::int32_t kLeftButton = 1;
constexpr std::int32_t kRightButton = 2;
constexpr float kInertia = 0.8f;
constexpr float kDegreesToRadians = 3.1415927f * 0.0055555557f;
constexpr std::int32_t kNoLimit = -1;

// Loop types the callbacks tell apart.
constexpr std::int32_t kLoopView = 0;
constexpr std::int32_t kLoopVideo = 1;
constexpr std::int32_t kLoopDialogue = 2;
constexpr std::int32_t kLoopMenu = 5;
constexpr std::int32_t kLoopCanoe = 9;

TolInputHooks g_inputHooks;
// The last key pressed since the puzzles last read it: a key pressed and released within one poll
// leaves no last key code behind, yet was pressed.
std::int32_t g_keyPressedSinceRead = 0;

std::int32_t LoopType() {
    return g_inputHooks.getLoopType != nullptr ? g_inputHooks.getLoopType() : kLoopView;
}

std::int32_t ScreenWidth() {
    return TolDisplay_GetScreenWidth();
}

std::int32_t ScreenHeight() {
    return TolDisplay_GetScreenHeight();
}

// The size the game draws at now: the screen's, or 640 x 480 on an 800 x 600 screen that shows a picture
// drawn at that size and enlarged (the menus, the videos). The arrow is drawn in those pixels, and is kept
// inside them so that it never leaves the screen.
void DrawSize(std::int32_t* width, std::int32_t* height) {
    const Velkgen::ClipRect drawn = TolDisplay_GetScreenRect();
    *width = std::max(drawn.right + 1, 1);
    *height = std::max(drawn.bottom + 1, 1);
}

// A pointer that reports positions is where the arrow is; false for the hand's relative motion. Its place
// on the screen's picture is taken into the pixels the game draws in.
bool PointerPosition(std::int32_t* x, std::int32_t* y) {
    platform::PointerPoint at;
    if (g_inputHooks.window == nullptr || !platform::PointerReportsPositions() ||
        !platform::GetPointerPosition(g_inputHooks.window(), &at))
        return false;
    std::int32_t width = 0, height = 0;
    DrawSize(&width, &height);
    const std::int64_t screenWidth = std::max(ScreenWidth(), 1), screenHeight = std::max(ScreenHeight(), 1);
    *x = std::clamp(static_cast<std::int32_t>(std::int64_t{at.x} * width / screenWidth), 0, width - 1);
    *y = std::clamp(static_cast<std::int32_t>(std::int64_t{at.y} * height / screenHeight), 0, height - 1);
    return true;
}

void FindZoneAtCentre() {
    TolWarp_ZoneUnderCursor = z3d_find_zone_at(TolWarp_ZoneList, ScreenWidth() / 2, ScreenHeight() / 2);
}

void OnRightButton() {
    if (LoopType() != kLoopView) {
        TolMouse_RightFlag = 1;
        return;
    }
    if (TolWarp_PersoClicked || tol_warp::Ask(g_inputHooks.isCloseUpObjectShown)) {
        TolWarp_ResetMouseDeltas();
        TolMouse_CentreCursor();
        return;
    }
    if (tol_warp::Ask(g_inputHooks.isDialogueRunning) || tol_warp::Ask(g_inputHooks.isCloseUpOpen)) {
        Velkgen::TolSpr_reset_curseur();
        TolWarp_ResetMouseDeltas();
        TolMouse_CentreCursor();
        return;
    }
    TolMouse_RightFlag = 1;
    TolWarp_FreeCursor = TolWarp_FreeCursor != 0 ? 0 : 1;
    if (TolWarp_FreeCursor != 0) {
        Velkgen::TolSpr_set_curseur(TolInterface_GetBank(), kTolMouseFreeCursorSprite);
        if (!PointerPosition(&TolMouse_X, &TolMouse_Y)) {
            TolMouse_X = ScreenWidth() / 2;
            TolMouse_Y = ScreenHeight() / 2;
        }
    } else {
        // Leaving the free cursor drops the object in hand.
        Interp_SetVariable("OBJETENMAIN", 0);
        Velkgen::TolSpr_set_objetenmain(0, nullptr);
    }
    TolWarp_ResetMouseDeltas();
}

// Turns the camera back inside the limit of one axis; true when it was beyond it.
bool PullBack(float angle, float limit, void (*rotate)(float)) {
    if (angle > limit) {
        rotate(angle - limit);
        return true;
    }
    if (angle < -limit) {
        rotate(angle + limit);
        return true;
    }
    return false;
}

void TurnWithMouse() {
    TolWarp_MouseYaw *= kInertia;
    TolWarp_MousePitch *= kInertia;
    TolWarp_RotateYaw(TolWarp_MouseYaw);
    TolWarp_RotatePitch(TolWarp_MousePitch);
    const std::int32_t limitY = Interp_ReadVar("LIMITEANGLEWARPY");
    const std::int32_t limitX = Interp_ReadVar("LIMITEANGLEWARPX");
    float yaw = 0.0f;
    float pitch = 0.0f;
    TolWarp_GetViewAngles(&yaw, &pitch);
    if (limitY != kNoLimit &&
        PullBack(pitch, static_cast<float>(limitY) * kDegreesToRadians, TolWarp_RotatePitch))
        TolWarp_MousePitch = 0.0f;
    if (limitX != kNoLimit &&
        PullBack(yaw, static_cast<float>(limitX) * kDegreesToRadians, TolWarp_RotateYaw))
        TolWarp_MouseYaw = 0.0f;
}

} // namespace

TolInputHooks TolInput_SetHooks(const TolInputHooks& hooks) {
    const TolInputHooks previous = g_inputHooks;
    g_inputHooks = hooks;
    return previous;
}

void TolMouse_OnMove(Velkgen::MouseEvent) {
    const std::int32_t dx = Velkgen::MouseMove.x;
    const std::int32_t dy = Velkgen::MouseMove.y;
    if (!PointerPosition(&TolMouse_X, &TolMouse_Y)) {
        std::int32_t width = 0, height = 0;
        DrawSize(&width, &height);
        TolMouse_X = std::clamp(TolMouse_X + dx, 0, width - 1);
        TolMouse_Y = std::clamp(TolMouse_Y + dy, 0, height - 1);
    }
    // Only the modes that turn the camera take the move: one made under a menu page, a video or a puzzle
    // would otherwise turn the view all at once when it comes back.
    if (LoopType() == kLoopView || LoopType() == kLoopDialogue) {
        const float sensitivity = static_cast<float>(TolMouse_Sensitivity);
        TolWarp_MouseYaw += static_cast<float>(dx) / sensitivity;
        if (TolMouse_InvertY == 0)
            TolWarp_MousePitch -= static_cast<float>(dy) / sensitivity;
        else
            TolWarp_MousePitch += static_cast<float>(dy) / sensitivity;
    }
    TolMouse_CentreCursor();
    FindZoneAtCentre();
}

void TolMouse_OnButtonDown(Velkgen::MouseEvent) {
    // A press acts where the pointer is, even one that came there with no motion read yet.
    PointerPosition(&TolMouse_X, &TolMouse_Y);
    if (Velkgen::LastMouseButton == kLeftButton) {
        TolMouse_ClicFlag = 1;
        TolMouse_HeldFlag = 1;
        TolMouse_DoubleFlag = 0;
        const double now = Velkgen::Win32Clock::Instance().Now();
        if (now - TolMouse_LastPressTime < kTolMouseDoublePress)
            TolMouse_DoubleFlag = 1;
        TolMouse_LastPressTime = now;
    } else if (Velkgen::LastMouseButton == kRightButton) {
        OnRightButton();
    }
}

void TolMouse_OnButtonUp(Velkgen::MouseEvent) {
    if (Velkgen::PreviousMouseButtons == kLeftButton)
        TolMouse_HeldFlag = 0;
}

void TolKey_OnPress(Velkgen::KeyEvent) {
    TolKey_Last = Velkgen::LastKey;
    g_keyPressedSinceRead = TolKey_Last;
    if (TolKey_Last == kTolKeyReturn && Velkgen::IsKeyDown(kTolKeyAlt)) {
        tol_warp::Call(g_inputHooks.toggleFullScreen);
        return;
    }
    if (TolKey_Last != kTolKeyEscape)
        return;
    switch (LoopType()) {
    case kLoopVideo:
    case kLoopCanoe:
        break;
    case kLoopDialogue:
        tol_warp::Call(g_inputHooks.stopDialogue);
        break;
    case kLoopMenu:
        if (tol_warp::Ask(g_inputHooks.menuMayClose))
            tol_warp::Call(g_inputHooks.stopMenu);
        break;
    default:
        tol_warp::Call(g_inputHooks.startMenu);
        break;
    }
}

void TolKey_OnRelease(Velkgen::KeyEvent) {
    TolKey_Last = 0;
}

std::int32_t TolKey_ReadLast() {
    const std::int32_t key = TolKey_Last != 0 ? TolKey_Last : g_keyPressedSinceRead;
    g_keyPressedSinceRead = 0;
    return key;
}

void TolKey_ClearLast() {
    TolKey_Last = 0;
    g_keyPressedSinceRead = 0;
}

void TolInput_InstallCallbacks() {
    Velkgen::KeyUpCallback = TolKey_OnRelease;
    Velkgen::KeyDownCallback = TolKey_OnPress;
    Velkgen::MouseMoveCallback = TolMouse_OnMove;
    Velkgen::MouseButtonDownCallback = TolMouse_OnButtonDown;
    Velkgen::MouseButtonUpCallback = TolMouse_OnButtonUp;
}

void TolMouse_CentreCursor() {
    // A pointer that reports positions stays under the hand: the arrow is where it is.
    if (g_inputHooks.window == nullptr || platform::PointerReportsPositions())
        return;
    platform::SetPointerPosition(g_inputHooks.window(), {ScreenWidth() / 2, ScreenHeight() / 2});
}

bool TolMouse_ViewTurns() {
    const std::int32_t loop = LoopType();
    if (loop != kLoopView && loop != kLoopDialogue)
        return false;
    // The arrow is drawn at the pointer: the free cursor, the subjects, the close-up, the blackbird's song.
    const TolWarpHooks& warp = tol_warp::Hooks();
    return TolWarp_FreeCursor == 0 && !TolWarp_PersoClicked &&
           !tol_warp::Ask(g_inputHooks.isCloseUpObjectShown) &&
           (warp.blackbirdState == nullptr || warp.blackbirdState() != 2);
}

namespace {
bool g_pointerAway = false;
} // namespace

void TolMouse_HoldPointer() {
    platform::HoldPointerInWindow(TolMouse_ViewTurns());
    // A pointer let go (a menu over the view, a window after full screen) is where the arrow is from this
    // frame on, not from its next move.
    static bool positions = false;
    const bool now = g_inputHooks.window != nullptr && platform::PointerReportsPositions();
    if (now && !positions)
        PointerPosition(&TolMouse_X, &TolMouse_Y);
    positions = now;
    // A pointer gone off the window, by any edge and with or without a last motion inside, is over nothing
    // the game draws: the buttons, subjects and bars under the arrow's last place lose it (its next move
    // brings the arrow back). Held buttons keep a drag where it is, and the canoe's stone stays in hand.
    const bool wasAway = g_pointerAway;
    g_pointerAway = now && Velkgen::MouseButtons == 0 && !platform::PointerOverWindow(g_inputHooks.window());
    if (g_pointerAway && LoopType() != kLoopCanoe)
        TolMouse_X = TolMouse_Y = kTolMouseAway;
    // Back over the window, the arrow is where the pointer is from this frame on: the motion that took it
    // out and the motion that brought it back may add up to nothing (back to the place it left from), and
    // the arrow would stay over nothing until the hand moved again.
    if (wasAway && !g_pointerAway && now)
        PointerPosition(&TolMouse_X, &TolMouse_Y);
}

bool TolMouse_PointerAway() {
    return g_pointerAway;
}

void TolWarp_ResetMouseDeltas() {
    TolWarp_MouseYaw = 0.0f;
    TolWarp_MousePitch = 0.0f;
}

void TolWarp_UpdateCamera() {
    if (TolWarp_TurningFlag != 0) {
        // The mouse does not turn the camera during the automatic turn.
        TolWarp_TurningFlag = TolWarp_ContinueTurn();
        if (TolWarp_TurningFlag == 0)
            TolWarp_GoFlag = 1;
    } else {
        TurnWithMouse();
    }
    FindZoneAtCentre();
}

void TolInput_InstallSeams() {
    TolWamHooks wam = TolWam_SetHooks(TolWamHooks());
    wam.zoneAngles = z3d_get_zone_angles;
    wam.startTurn = TolWarp_StartTurn;
    wam.centreCursor = TolMouse_CentreCursor;
    TolWam_SetHooks(wam);

    InterpHooks interp = Interp_SetHooks(InterpHooks());
    interp.setYaw = TolWarp_SetYaw;
    interp.setPitch = TolWarp_SetPitch;
    interp.zoomStart = TolWarp_ZoomStart;
    interp.zoomPsychoStart = TolWarp_ZoomPsychoStart;
    interp.cameraAngles = [](float* yaw, float* pitch) {
        TolWarp_GetViewAngles(yaw, pitch);
        return true;
    };
    interp.clickFlag = [] { return TolMouse_ClicFlag != 0; };
    interp.setClickFlag = [](bool set) { TolMouse_ClicFlag = set ? 1 : 0; };
    interp.clearMouseFlags = [](unsigned flags) {
        if (flags & kInterpMouseClick)
            TolMouse_ClicFlag = 0;
        if (flags & kInterpMouseDoubleClick)
            TolMouse_DoubleFlag = 0;
        if (flags & kInterpMouseRightClick)
            TolMouse_RightFlag = 0;
        if (flags & kInterpMouseFreeCursor)
            TolWarp_FreeCursor = 0;
    };
    Interp_SetHooks(interp);

    TolHnmHooks hnm = TolHnm_SetHooks(TolHnmHooks());
    hnm.isClicked = [] { return TolMouse_ClicFlag != 0; };
    hnm.isDoubleClicked = [] { return TolMouse_DoubleFlag != 0; };
    hnm.clearClick = [] { TolMouse_ClicFlag = 0; };
    TolHnm_SetHooks(hnm);

    Velkgen::TolSprHooks spr = Velkgen::TolSpr_SetHooks(Velkgen::TolSprHooks());
    spr.mousePosition = [](int* x, int* y) {
        *x = TolMouse_X;
        *y = TolMouse_Y;
    };
    Velkgen::TolSpr_SetHooks(spr);

    TolDisplayHooks display = TolDisplay_SetHooks(TolDisplayHooks());
    display.viewCamera = [] { return &TolWarp_Camera; };
    TolDisplay_SetHooks(display);
}

void TolInput_Reset() {
    TolMouse_ClicFlag = 0;
    TolMouse_HeldFlag = 0;
    TolMouse_DoubleFlag = 0;
    TolMouse_RightFlag = 0;
    TolWarp_FreeCursor = 0;
    TolMouse_X = 0;
    TolMouse_Y = 0;
    TolWarp_ResetMouseDeltas();
    TolMouse_LastPressTime = 0.0;
    TolKey_ClearLast();
    TolMouse_InvertY = 0;
    TolMouse_Sensitivity = 2000;
    g_inputHooks = TolInputHooks();
}
