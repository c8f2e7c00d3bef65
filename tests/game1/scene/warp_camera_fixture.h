// A fixture for the warp camera: the camera set up as the panoramic view sets it (640 x 480, centre
// (320, 240), 76 degrees, planes 1.5 and 100000), at rest, with no turn, zoom, roll or shake, and the
// first game's reports captured.
#pragma once

#include "engine/3d/camera.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/warp_state.h"
#include "tests/engine/base/base_fixture.h"

#include <cmath>
#include <numbers>

namespace warp_testing {

inline constexpr double kPi = std::numbers::pi;

inline double Degrees(double radians) {
    return radians * 180.0 / kPi;
}
inline float Radians(double degrees) {
    return static_cast<float>(degrees * kPi / 180.0);
}
// The difference of two angles, in (-pi, pi].
inline double AngleDifference(double a, double b) {
    double d = std::remainder(a - b, 2.0 * kPi);
    return d;
}

inline void SetUpWarpCamera(int width = 640, int height = 480) {
    Velkgen::Camera& camera = TolWarp_Camera;
    camera.SetCenter({width * 0.5f, height * 0.5f});
    camera.SetViewport(Velkgen::ClipRect(0, 0, width - 1, height - 1));
    camera.SetProjection(Velkgen::Camera::kDefaultFieldOfView, width, height, width, height);
    camera.SetNear(1.5f);
    camera.SetFar(100000.0f);
    camera.frame.SetOrientation(Velkgen::WorldFrame(), Velkgen::Quaternion::Identity());
    TolWarp_ResetCameraMotion();
    TolWarp_DrawFlag = 1;
}

// The camera looking in the direction, level.
inline void LookAt(double yawDegrees, double pitchDegrees) {
    // The rest orientation looks at yaw 90 degrees; a positive turn lowers the angles.
    TolWarp_SetYaw(Radians(90.0 - yawDegrees));
    TolWarp_RotatePitch(Radians(-pitchDegrees));
}

inline void ViewAngles(double* yaw, double* pitch) {
    float y = 0.0f;
    float p = 0.0f;
    TolWarp_GetViewAngles(&y, &p);
    *yaw = y;
    *pitch = p;
}

class WarpCameraTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        SetUpWarpCamera();
    }
    void TearDown() override {
        SetUpWarpCamera();
        BaseTest::TearDown();
    }
    // The warnings given since the last call.
    std::vector<std::string> Warnings() {
        std::vector<std::string> found;
        for (const std::string& line : base_testing::Lines(TakeStream()))
            if (base_testing::IsWarningLine(line))
                found.push_back(line);
        return found;
    }
};

} // namespace warp_testing
