/*
 * Moves the panoramic camera one frame at a time. TolWarp_StartTurn measures the way to the wanted
 * direction and prepares the speeds; TolWarp_ContinueTurn then gives the camera each frame's share
 * of yaw and pitch and steps the travel zoom and roll. A zoom has to be armed before the turn
 * starts, or a very short turn is reported as not needed. The shake keeps its own state but rolls
 * the same camera and sets the same field of view.
 */
#include "game1/scene/tol_warp_camera.h"

#include "engine/3d/float_math.h"
#include "engine/3d/matrix.h"
#include "engine/base/report.h"
#include "game1/scene/interp.h"
#include "game1/scene/warp_state.h"
#include "game1/scene/z3d.h"

#include <cmath>

using Velkgen::Frame3D;
using Velkgen::Quaternion;
using Velkgen::Vec3;

TolWarpTurn TolWarp_Turn;
TolWarpZoom TolWarp_Zoom;
TolWarpRoll TolWarp_RollState;
TolWarpShake TolWarp_Shake;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTopSpeed = kPi / 90.0f;          // 2 degrees a frame
constexpr float kAccelerationReach = kPi / 18.0f; // top speed after 10 degrees
constexpr float kBrakeReach = kPi / 12.0f;        // braking over the last 15 degrees
constexpr float kEndMargin = kPi * 0.00055556f;   // 0.1 degree
// The yaw of the camera's rest orientation, which looks along the world's z axis.
constexpr float kRestYaw = kPi / 2.0f;
constexpr float kPsychoRollSpeed = -0.16f;
constexpr float kShakeFieldOfViewStep = 8.0f;
constexpr float kShakeFieldOfViewMax = 90.0f;
constexpr float kShakeFieldOfViewReturn = 4.0f;
// The four steps of a cycle add up to 0, so a full cycle leaves the roll as it was. Entry 0 serves
// the call that ends the shake.
constexpr std::int32_t kShakeRoll[5] = {0, 10, -10, -10, 10}; // degrees, by the state

const Vec3 kVertical{0.0f, 1.0f, 0.0f};
const Vec3 kHorizontal{1.0f, 0.0f, 0.0f};
const Vec3 kViewAxis{0.0f, 0.0f, 1.0f};

Frame3D& CameraFrame() {
    return TolWarp_Camera.frame;
}

// Exact comparison works because the zoom never steps onto its target and TolWarp_ZoomReset gives
// both fields the same constant.
bool ZoomIdle() {
    return TolWarp_Zoom.current == TolWarp_Zoom.target;
}

} // namespace

void TolWarp_RotateYaw(float angle) {
    CameraFrame().Rotate(Velkgen::WorldFrame(), Quaternion::FromAxisAngle(kVertical, angle));
}

void TolWarp_RotatePitch(float angle) {
    CameraFrame().Rotate(CameraFrame(), Quaternion::FromAxisAngle(kHorizontal, angle));
}

void TolWarp_SetYaw(float angle) {
    CameraFrame().SetOrientation(Velkgen::WorldFrame(), Quaternion::FromAxisAngle(kVertical, angle));
}

void TolWarp_SetPitch(float angle) {
    CameraFrame().SetOrientation(CameraFrame(), Quaternion::FromAxisAngle(kHorizontal, angle));
}

void TolWarp_Roll(float angle) {
    CameraFrame().Rotate(CameraFrame(), Quaternion::FromAxisAngle(kViewAxis, angle));
}

void TolWarp_GetViewAngles(float* yaw, float* pitch) {
    const Velkgen::Camera& camera = TolWarp_Camera;
    const Vec3 p = camera.Unproject(
        {static_cast<float>(camera.Width() / 2), static_cast<float>(camera.Height() / 2), 0.0001f});
    const Velkgen::Matrix33 m =
        Velkgen::Matrix33::FromQuaternion(CameraFrame().GetOrientation(Velkgen::WorldFrame()));
    const Vec3 v = Velkgen::Matrix33::MulVec3(m, p);
    z3d_direction_angles(v.x, v.y, v.z, yaw, pitch);
}

void TolWarp_SetFieldOfView(float degrees) {
    Velkgen::Camera& camera = TolWarp_Camera;
    camera.SetProjection(degrees * kPi / 180.0f, camera.Width(), camera.Height(), camera.Width(),
                         camera.Height());
}

int TolWarp_StartTurn(float yaw, float pitch) {
    float y0 = 0.0f;
    float p0 = 0.0f;
    TolWarp_GetViewAngles(&y0, &p0);
    TolWarpTurn& t = TolWarp_Turn;
    t.dPitch = pitch - p0;
    t.dYaw = yaw - y0;
    // Takes the short way round: from 170 to -170 degrees, -340 becomes 20. One correction is
    // enough while both yaws lie between -180 and 180 degrees.
    if (t.dYaw < -kPi)
        t.dYaw += 2.0f * kPi;
    if (t.dYaw > kPi)
        t.dYaw -= 2.0f * kPi;
    t.speed = 0.0f;
    t.travelled = 0.0f;
    t.distance = std::sqrt(t.dYaw * t.dYaw + t.dPitch * t.dPitch);
    t.end = t.distance - kEndMargin;
    t.brakePoint = t.distance - kBrakeReach;
    // From v * v = 2 * a * d: 2 degrees a frame reached over 10 degrees gives 4 / 20 = 0.2 degree
    // a frame gained per frame.
    t.acceleration = kTopSpeed * kTopSpeed / (2.0f * kAccelerationReach);
    if (t.distance < kTopSpeed && ZoomIdle())
        return 0;
    // A short turn brakes over its last 40 %.
    if (t.distance < kAccelerationReach + kBrakeReach)
        t.brakePoint = t.distance * kBrakeReach / (kAccelerationReach + kBrakeReach);
    return 1;
}

int TolWarp_ContinueTurn() {
    TolWarpTurn& t = TolWarp_Turn;
    const float s0 = t.travelled;
    if (t.travelled >= t.distance) {
        // The camera is there (or never had to move): only the zoom and the roll go on.
        t.speed = 0.0f;
    } else if (t.travelled >= t.brakePoint) {
        // The deceleration that would stop the camera just at the target, worked out again from
        // what is left: at 2 degrees a frame with 15 to go it is 4 / 30 = 0.13, so the step
        // becomes 1.87.
        const float deceleration = t.speed * t.speed / (2.0f * (t.distance - t.travelled));
        t.speed -= deceleration;
        // The speed turns negative when less than half a step is left. Adding it below brings
        // travelled back to distance, so the camera does not turn back.
        if (t.speed < 0.0f)
            t.travelled = t.distance - t.speed;
    } else if (t.speed < kTopSpeed) {
        t.speed += t.acceleration;
    }
    t.travelled += t.speed;
    // Braking in steps may never quite reach the target, so the last 0.1 degree is taken at once.
    // The tests for the end below need travelled exactly equal to distance.
    if (t.travelled < 0.0f || t.travelled > t.end)
        t.travelled = t.distance;

    const float f = t.distance > 0.0f ? (t.travelled - s0) / t.distance : 0.0f;
    // While a roll runs the camera does not follow the turn.
    if (TolWarp_RollState.speed == 0.0f) {
        TolWarp_RotateYaw(-(f * t.dYaw));
        TolWarp_RotatePitch(-(f * t.dPitch));
    }

    TolWarpZoom& zoom = TolWarp_Zoom;
    if (zoom.current > zoom.target) {
        const float next = zoom.current - zoom.step;
        // The zoom stops short of its target and waits there for the turn to end: from 76 by 1
        // toward 40 it holds at 41.
        if (next > zoom.target) {
            zoom.current = next;
        } else if (t.travelled == t.distance) {
            // Reset before the lines below, so that they set 76 degrees again, add no further roll
            // and let this same call return 0.
            TolWarp_ZoomReset();
            TolWarp_RollUndo();
            TolWarp_SkipNextDraw();
        }
        TolWarp_SetFieldOfView(zoom.current);
    }

    if (TolWarp_RollState.speed != 0.0f) {
        TolWarp_Roll(TolWarp_RollState.speed);
        TolWarp_RollState.total += TolWarp_RollState.speed;
    }
    return t.travelled == t.distance && ZoomIdle() ? 0 : 1;
}

void TolWarp_SetNextAngles(float yaw, float pitch) {
    TolWarp_NextYaw = yaw;
    TolWarp_NextPitch = pitch;
}

namespace {

// False, with a warning, for a zoom that could never end or would pass through a field of view of 0: it
// ends only by passing its target from 76 degrees down, and it stops at its last value above the target.
bool StartZoom(float step, float target) {
    const float perFrame = step * 0.01f;
    if (!(perFrame > 0.0f) || (ZoomIdle() && !(target >= 0.0f && target <= kTolWarpFieldOfView))) {
        TolDebug_Warning("TolWarp_ZoomStart(%g, %g) : zoom impossible%s", static_cast<double>(step),
                         static_cast<double>(target), Interp_ChapterPlaceShown().c_str());
        return false;
    }
    TolWarp_Zoom.step = perFrame;
    if (ZoomIdle()) {
        TolWarp_Zoom.current = kTolWarpFieldOfView;
        TolWarp_Zoom.target = target;
    }
    return true;
}

} // namespace

void TolWarp_ZoomStart(float step, float target) {
    StartZoom(step, target);
}

void TolWarp_ZoomPsychoStart(float step, float target) {
    // total has to hold the whole roll of one run for TolWarp_RollUndo, so a second call changes
    // neither roll nor zoom.
    if (TolWarp_RollState.total != 0.0f || TolWarp_RollState.speed != 0.0f)
        return;
    // A refused zoom starts no roll: nothing would undo it.
    if (!StartZoom(step, target))
        return;
    TolWarp_RollState.total = 0.0f;
    TolWarp_RollState.speed = kPsychoRollSpeed;
}

void TolWarp_ZoomReset() {
    TolWarp_Zoom.current = kTolWarpFieldOfView;
    TolWarp_Zoom.target = kTolWarpFieldOfView;
}

void TolWarp_RollUndo() {
    // One opposite roll is enough because the automatic turn is held back while the roll runs: 20
    // frames add up to -3.2 radians, undone by 3.2.
    TolWarp_Roll(-TolWarp_RollState.total);
    TolWarp_RollState.total = 0.0f;
    TolWarp_RollState.speed = 0.0f;
}

void TolWarp_SkipNextDraw() {
    TolWarp_DrawFlag = 0;
}

void TolWarp_ShakeStart(int n) {
    if (TolWarp_Shake.state != 0)
        return;
    TolWarp_Shake.state = 1;
    TolWarp_Shake.cycles = n == 0 ? 1 : n;
    TolWarp_Shake.fieldOfView = kTolWarpFieldOfView;
}

void TolWarp_ShakeContinue() {
    TolWarpShake& s = TolWarp_Shake;
    if (s.state != 0) {
        // A cycle takes four calls. With one cycle the field of view goes 76, 84, 90, 90; the
        // fifth call ends the shake, and the next four go through 86, 82 and 78 to 76. With cycles
        // left, the fifth call starts the next one.
        if (s.state >= 5) {
            --s.cycles;
            s.state = s.cycles != 0 ? 1 : 0;
        }
        TolWarp_Roll(static_cast<float>(kShakeRoll[s.state]) * kPi / 180.0f);
        TolWarp_SetFieldOfView(s.fieldOfView);
        s.fieldOfView = std::fmin(s.fieldOfView + kShakeFieldOfViewStep, kShakeFieldOfViewMax);
        if (s.state != 0)
            ++s.state;
        return;
    }
    if (s.fieldOfView > kTolWarpFieldOfView) {
        s.fieldOfView = std::fmax(s.fieldOfView - kShakeFieldOfViewReturn, kTolWarpFieldOfView);
        TolWarp_SetFieldOfView(s.fieldOfView);
    }
}

void TolWarp_ShakeStop() {
    TolWarp_Shake.state = 0;
    TolWarp_Shake.fieldOfView = kTolWarpFieldOfView;
    float yaw = 0.0f;
    float pitch = 0.0f;
    // Read first, because TolWarp_SetYaw discards the old orientation. For a yaw of 30 degrees the
    // camera turns 60 from rest, which lowers the yaw from 90 to 30.
    TolWarp_GetViewAngles(&yaw, &pitch);
    // Turned from the rest direction (yaw 90 degrees), so that the view keeps its yaw.
    TolWarp_SetYaw(kRestYaw - yaw);
    TolWarp_SetFieldOfView(kTolWarpFieldOfView);
}

void TolWarp_ResetCameraMotion() {
    TolWarp_Turn = TolWarpTurn();
    TolWarp_Zoom = TolWarpZoom();
    TolWarp_RollState = TolWarpRoll();
    TolWarp_Shake = TolWarpShake();
}
