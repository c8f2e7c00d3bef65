// The warp camera's motions: relative and absolute turns about the world's vertical axis and the camera's
// own horizontal axis, the view direction as yaw and pitch, the automatic turn toward a direction with
// its acceleration and braking, the travel zoom and roll that may run during that turn, and the shake.
//
// Angles are float radians unless a name says degrees. Yaw is atan2 (z, x) of the view direction in the
// world, pitch atan2 (y, sqrt (x x + z z)). Turning by a positive angle about the vertical axis lowers
// the yaw by that angle; about the camera's horizontal axis, it lowers the pitch.
#pragma once

#include <cstdint>

inline constexpr float kTolWarpFieldOfView = 76.0f; // degrees, the field of view of every view

void TolWarp_RotateYaw(float angle);
void TolWarp_RotatePitch(float angle);
// The camera turned by angle about the vertical axis from the rest orientation: pitch and roll become 0.
void TolWarp_SetYaw(float angle);
// A turn by angle about the camera's own horizontal axis; after TolWarp_SetYaw it gives that pitch.
void TolWarp_SetPitch(float angle);
// The direction of the screen centre.
void TolWarp_GetViewAngles(float* yaw, float* pitch);
// Rolls the camera about its own view axis.
void TolWarp_Roll(float angle);
// Sets the projection of the warp camera to the field of view (degrees) for its screen.
void TolWarp_SetFieldOfView(float degrees);

// Starts the automatic turn toward the direction: 1 when it runs, 0 when no turn is needed (the
// direction is within 2 degrees and no zoom is armed).
int TolWarp_StartTurn(float yaw, float pitch);
// One frame of the turn: 0 once it has ended (the camera at the target and the zoom done), else 1.
int TolWarp_ContinueTurn();
// The direction the next view starts with.
void TolWarp_SetNextAngles(float yaw, float pitch);

// Arms the travel zoom (step in hundredths of a degree a frame, target in degrees), which runs during the
// next automatic turn; while one runs only the step changes. A step of 0 or less or a target above 76
// degrees could never end, and a target below 0 would pass through a field of view of 0: such a zoom is
// refused with a warning.
void TolWarp_ZoomStart(float step, float target);
// The zoom with a roll of -0.16 radians a frame; only when no roll is under way.
void TolWarp_ZoomPsychoStart(float step, float target);
void TolWarp_ZoomReset();
// Turns the accumulated roll back.
void TolWarp_RollUndo();
void TolWarp_SkipNextDraw();

// n cycles of the shake (one when n is 0); ignored while a shake runs.
void TolWarp_ShakeStart(int n);
// One frame of the shake; the puzzle that shakes calls it every frame.
void TolWarp_ShakeContinue();
// Ends the shake at once: the camera levelled at its yaw and the field of view back to 76 degrees.
void TolWarp_ShakeStop();

// The turn's state, kept between frames.
struct TolWarpTurn {
    float dYaw = 0.0f; // the turn still to make when it started
    float dPitch = 0.0f;
    float distance = 0.0f; // D: the angular distance
    float end = 0.0f;      // D less 0.1 degree
    float brakePoint = 0.0f;
    float acceleration = 0.0f;
    float speed = 0.0f;
    float travelled = 0.0f;
};
extern TolWarpTurn TolWarp_Turn;

// The travel zoom, in degrees.
struct TolWarpZoom {
    float current = kTolWarpFieldOfView;
    float target = kTolWarpFieldOfView;
    float step = 1.0f; // per frame
};
extern TolWarpZoom TolWarp_Zoom;

struct TolWarpRoll {
    float speed = 0.0f; // radians a frame; 0 when none runs
    float total = 0.0f;
};
extern TolWarpRoll TolWarp_RollState;

struct TolWarpShake {
    std::int32_t state = 0; // 0 idle, 1 to 4 the step in a cycle, 5 the end of a cycle
    std::int32_t cycles = 0;
    float fieldOfView = kTolWarpFieldOfView; // degrees
};
extern TolWarpShake TolWarp_Shake;

// Back to the start-up state: no turn, no zoom, no roll, no shake (the camera is left as it is).
void TolWarp_ResetCameraMotion();
