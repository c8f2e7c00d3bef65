// The warp camera against a double-precision model in Eigen, the automatic turn with its zoom and roll,
// and the shake.
#include "tests/game1/scene/warp_camera_fixture.h"

#include "engine/3d/quaternion.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace warp_testing {
namespace {

// The camera's orientation in double precision, turned as the camera's operations say.
struct Model {
    // Takes camera coordinates to world coordinates, so a factor put on the left turns about a
    // world axis and one on the right about the camera's own axis. The methods below differ in
    // just that side.
    Eigen::Quaterniond q = Eigen::Quaterniond::Identity();

    // The axis has to be of unit length, or the result is not a pure rotation. The angle is in
    // radians.
    static Eigen::Quaterniond About(const Eigen::Vector3d& axis, double angle) {
        return Eigen::Quaterniond(Eigen::AngleAxisd(angle, axis));
    }
    // Yaw goes on the left, about the world's vertical, so it keeps the height of the view
    // direction whatever the pitch and roll are. Pitch and roll go on the right, about the
    // camera's own axes.
    void RotateYaw(double a) { q = About(Eigen::Vector3d::UnitY(), a) * q; }
    void RotatePitch(double a) { q = q * About(Eigen::Vector3d::UnitX(), a); }
    // Replaces the whole orientation: earlier pitch and roll are lost along with the old yaw.
    void SetYaw(double a) { q = About(Eigen::Vector3d::UnitY(), a); }
    // Unlike SetYaw this adds to what is there, exactly as RotatePitch does. It gives an absolute
    // pitch only straight after SetYaw.
    void SetPitch(double a) { q = q * About(Eigen::Vector3d::UnitX(), a); }
    void Roll(double a) { q = q * About(Eigen::Vector3d::UnitZ(), a); }

    // The camera looks along its own z axis.
    Eigen::Vector3d Direction() const { return q * Eigen::Vector3d::UnitZ(); }
    // Yaw is measured in the horizontal plane from x toward z, and pitch upward from that plane,
    // both in radians. The rest direction (0, 0, 1) gives yaw atan2(1, 0), which is 90 degrees,
    // and pitch 0.
    void Angles(double* yaw, double* pitch) const {
        // Roll turns about the view axis and leaves this direction as it is, so the two angles
        // cannot show a roll by themselves. It shows in them once a later pitch turns about the
        // rolled x axis.
        const Eigen::Vector3d d = Direction();
        *yaw = std::atan2(d.z(), d.x());
        *pitch = std::atan2(d.y(), std::hypot(d.x(), d.z()));
    }
};

class WarpCamera : public WarpCameraTest {};

TEST_F(WarpCamera, RandomTurnsMatchTheModel) {
    // The fixed seed makes a failing sequence come back on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    std::uniform_int_distribution<int> operation(0, 4);
    for (int sequence = 0; sequence < 200; ++sequence) {
        Model model;
        // Camera and model both restart from the identity for each sequence, so rounding errors
        // add up over at most 12 operations and the tolerance of 1e-4 can stay tight.
        TolWarp_Camera.frame.SetOrientation(Velkgen::WorldFrame(), Velkgen::Quaternion::Identity());
        std::string trace;
        for (int step = 0; step < 12; ++step) {
            // Rounded to float first, so the model turns by exactly the angle the camera is given
            // and the comparison measures only the camera's own arithmetic.
            const double a = static_cast<float>(angle(random));
            const int op = operation(random);
            // Collects operation number and angle of every step so far, so a failure prints the
            // whole path that led to it.
            trace += std::to_string(op) + ":" + std::to_string(a) + " ";
            switch (op) {
            case 0:
                TolWarp_RotateYaw(static_cast<float>(a));
                model.RotateYaw(a);
                break;
            case 1:
                TolWarp_RotatePitch(static_cast<float>(a));
                model.RotatePitch(a);
                break;
            case 2:
                TolWarp_SetYaw(static_cast<float>(a));
                model.SetYaw(a);
                break;
            case 3:
                TolWarp_SetPitch(static_cast<float>(a));
                model.SetPitch(a);
                break;
            default:
                TolWarp_Roll(static_cast<float>(a));
                model.Roll(a);
                break;
            }
            double yaw = 0, pitch = 0, modelYaw = 0, modelPitch = 0;
            ViewAngles(&yaw, &pitch);
            model.Angles(&modelYaw, &modelPitch);
            ASSERT_NEAR(pitch, modelPitch, 1e-4) << trace;
            // Near the vertical the yaw means nothing.
            if (std::fabs(modelPitch) < Radians(85.0)) {
                // Compared as an angle difference because yaws just below pi and just above -pi
                // are nearly the same heading but almost 2 pi apart as numbers.
                ASSERT_NEAR(AngleDifference(yaw, modelYaw), 0.0, 1e-4) << trace;
            }
        }
    }
}

// Fixes the sign convention the view change relies on. A turn by +a about y takes the rest
// direction to (sin a, 0, cos a), whose yaw is 90 degrees minus a; a turn by +a about x takes it
// to (0, -sin a, cos a), whose pitch is -a.
TEST_F(WarpCamera, PositiveTurnsLowerTheAngles) {
    LookAt(30.0, 20.0);
    double yaw = 0, pitch = 0;
    ViewAngles(&yaw, &pitch);
    EXPECT_NEAR(Degrees(yaw), 30.0, 1e-3);
    EXPECT_NEAR(Degrees(pitch), 20.0, 1e-3);

    // 30 - 10 = 20 for the yaw. The pitch has to stay at 20, since the turn is about the world's
    // vertical.
    TolWarp_RotateYaw(Radians(10.0));
    ViewAngles(&yaw, &pitch);
    EXPECT_NEAR(Degrees(yaw), 20.0, 1e-3);
    EXPECT_NEAR(Degrees(pitch), 20.0, 1e-3);

    TolWarp_RotatePitch(Radians(5.0));
    ViewAngles(&yaw, &pitch);
    EXPECT_NEAR(Degrees(yaw), 20.0, 1e-3);
    EXPECT_NEAR(Degrees(pitch), 15.0, 1e-3);

    // The rest orientation looks along the world's z axis: yaw 90 degrees.
    TolWarp_SetYaw(0.0f);
    ViewAngles(&yaw, &pitch);
    EXPECT_NEAR(Degrees(yaw), 90.0, 1e-3);
    EXPECT_NEAR(Degrees(pitch), 0.0, 1e-3);
}

// A view change levels the camera by its view angles, then turns it by minus the arrival angles.
TEST_F(WarpCamera, LevellingThenArrivalGivesTheArrivalDirection) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> yaws(-180.0, 180.0);
    // Kept away from the vertical, where the yaw read back would be undefined and the levelling
    // could not work.
    std::uniform_real_distribution<double> pitches(-70.0, 70.0);
    for (int i = 0; i < 300; ++i) {
        LookAt(yaws(random), pitches(random));
        const double arrivalYaw = yaws(random);
        const double arrivalPitch = pitches(random);
        double yaw = 0, pitch = 0;
        ViewAngles(&yaw, &pitch);
        // A positive turn lowers the angle, so turning by the angles just read brings both to 0.
        // From yaw 50 and pitch 20, turns of +50 and +20 leave the camera looking along the
        // world's x axis.
        TolWarp_RotateYaw(static_cast<float>(yaw));
        TolWarp_RotatePitch(static_cast<float>(pitch));
        ViewAngles(&yaw, &pitch);
        ASSERT_NEAR(Degrees(AngleDifference(yaw, 0.0)), 0.0, 1e-2);
        ASSERT_NEAR(Degrees(pitch), 0.0, 1e-2);
        // From the level state a turn by minus an angle raises that angle from 0 to the arrival
        // value: an arrival yaw of 30 needs a turn of -30.
        TolWarp_RotateYaw(-Radians(arrivalYaw));
        TolWarp_RotatePitch(-Radians(arrivalPitch));

        ViewAngles(&yaw, &pitch);
        EXPECT_NEAR(Degrees(AngleDifference(yaw, Radians(arrivalYaw))), 0.0, 1e-2);
        EXPECT_NEAR(Degrees(pitch), arrivalPitch, 1e-2);
        // The direction itself, against the one the angles name.
        const Velkgen::Quaternion q = TolWarp_Camera.frame.GetOrientation(Velkgen::WorldFrame());
        // Eigen's constructor takes w first, then x, y and z.
        const Eigen::Vector3d d = Eigen::Quaterniond(q.w, q.x, q.y, q.z) * Eigen::Vector3d::UnitZ();
        const double ay = Radians(arrivalYaw), ap = Radians(arrivalPitch);
        // Yaw 0 and pitch 0 name (1, 0, 0), and yaw 90 names (0, 0, 1). Comparing vectors checks
        // the direction without going through ViewAngles, and has no jump at 180 degrees.
        const Eigen::Vector3d expected(std::cos(ap) * std::cos(ay), std::sin(ap),
                                       std::cos(ap) * std::sin(ay));
        EXPECT_LT((d.normalized() - expected).norm(), 1e-3);
    }
}

// Steps the turn until it ends; the frames it took, or -1 when it had not ended after the limit.
int RunTurn(int limit, const std::function<void()>& eachFrame = {}) {
    // The count includes the frame on which TolWarp_ContinueTurn returns 0, and eachFrame runs
    // after that last step too, so it also sees the state the end leaves behind. Callers test for
    // a result above 0, which rules out the -1.
    for (int frame = 1; frame <= limit; ++frame) {
        const int more = TolWarp_ContinueTurn();
        // Calling an empty std::function would throw, so the default argument has to be skipped.
        if (eachFrame)
            eachFrame();
        if (more == 0)
            return frame;
    }
    return -1;
}

// Covers the state of the turn, the zoom and the roll together with the orientation and lens
// values that come out of it, so a division by a zero distance or step would show up in one of
// them.
bool AllFinite() {
    const TolWarpTurn& t = TolWarp_Turn;
    const Velkgen::Quaternion q = TolWarp_Camera.frame.GetOrientation(Velkgen::WorldFrame());
    for (float v :
         {t.dYaw, t.dPitch, t.distance, t.end, t.brakePoint, t.acceleration, t.speed, t.travelled,
          TolWarp_Zoom.current, TolWarp_Zoom.target, TolWarp_Zoom.step, TolWarp_RollState.speed,
          TolWarp_RollState.total, q.x, q.y, q.z, q.w, TolWarp_Camera.FieldOfView(), TolWarp_Camera.FocalX()})
        if (!std::isfinite(v))
            return false;
    return true;
}

// A failed ASSERT inside check returns from that function only, so the remaining cases still run.
struct TurnCase {
    const char* name;
    std::function<void()> check;
};

TEST_F(WarpCamera, TurnEdgeCases) {
    const float topSpeed = Radians(2.0);
    const TurnCase cases[] = {
        {"toward the current direction: no turn",
         [] {
             LookAt(40, 10);
             // A return of 0 means there is nothing to run; 1 means TolWarp_ContinueTurn has to be
             // called until it returns 0.
             EXPECT_EQ(TolWarp_StartTurn(Radians(40), Radians(10)), 0);
             EXPECT_EQ(TolWarp_StartTurn(Radians(41), Radians(10)), 0); // within 2 degrees
         }},
        {"toward the current direction with a zoom armed: the zoom runs, the camera stays",
         [] {
             LookAt(40, 10);
             // The step is given in hundredths of a degree: 300 narrows the view by 3 degrees a
             // frame.
             TolWarp_ZoomStart(300.0f, 35.0f);
             ASSERT_EQ(TolWarp_StartTurn(Radians(40), Radians(10)), 1);
             // An ASSERT in this callback leaves only the callback; the turn itself goes on to its
             // end.
             int frames = RunTurn(100, [] {
                 ASSERT_TRUE(AllFinite());
                 double yaw = 0, pitch = 0;
                 ViewAngles(&yaw, &pitch);
                 ASSERT_NEAR(Degrees(yaw), 40.0, 1e-2);
                 ASSERT_NEAR(Degrees(pitch), 10.0, 1e-2);
             });
             // 76 down to above 35 by 3 degrees a frame: 13 steps, then the end.
             EXPECT_EQ(frames, 14);
             // After 13 steps the view is at 76 - 39 = 37; a 14th would give 34, below the target
             // of 35, so the zoom ends there. The end restores the full 76 degrees and does not
             // keep the narrow view.
             EXPECT_FLOAT_EQ(TolWarp_Zoom.current, 76.0f);
             EXPECT_EQ(TolWarp_DrawFlag, 0);
         }},
        {"one degree away with a zoom armed: a turn",
         [] {
             LookAt(40, 10);
             TolWarp_ZoomStart(300.0f, 35.0f);
             // The same one degree gave no turn in the first case: the 2 degree tolerance refuses
             // a start only while no zoom is armed.
             EXPECT_EQ(TolWarp_StartTurn(Radians(41), Radians(10)), 1);
         }},
        {"20 degrees brakes from 12 on",
         [] {
             LookAt(0, 0);
             ASSERT_EQ(TolWarp_StartTurn(Radians(20), 0.0f), 1);
             // The brake point is an angle travelled, not one left to go: here the last 8 degrees
             // are for braking, in the 90 degree turn below the last 15.
             EXPECT_NEAR(Degrees(TolWarp_Turn.brakePoint), 12.0, 1e-3);
         }},
        {"90 degrees brakes from 75 on; the speed stays at 2 degrees a frame",
         [topSpeed] {
             LookAt(0, 0);
             ASSERT_EQ(TolWarp_StartTurn(Radians(90), 0.0f), 1);
             EXPECT_NEAR(Degrees(TolWarp_Turn.brakePoint), 75.0, 1e-3);
             float fastest = 0.0f;
             bool braked = false;
             float lastSpeed = 0.0f;
             const int frames = RunTurn(200, [&] {
                 fastest = std::max(fastest, TolWarp_Turn.speed);
                 // Catches only the first drop in speed. The margin of 2.1 degrees in the check is
                 // a little more than one frame at top speed.
                 if (TolWarp_Turn.speed < lastSpeed && !braked) {
                     braked = true;
                     // Braking begins on the first frame past the brake point.
                     EXPECT_GE(Degrees(TolWarp_Turn.travelled), 75.0 - 2.1);
                 }
                 lastSpeed = TolWarp_Turn.speed;
             });
             // 90 degrees at a constant 2 a frame would take 45 frames; gaining speed and braking
             // must make it longer.
             EXPECT_GT(frames, 45);
             // The speed grows in steps of the acceleration, so it may pass the top speed by up to
             // one such step.
             EXPECT_LE(fastest, topSpeed + TolWarp_Turn.acceleration);
             EXPECT_GT(fastest, topSpeed * 0.99f);
             double yaw = 0, pitch = 0;
             ViewAngles(&yaw, &pitch);
             EXPECT_NEAR(Degrees(yaw), 90.0, 0.1);
         }},
        {"170 to -170 degrees goes the short way",
         [] {
             LookAt(170, 0);
             ASSERT_EQ(TolWarp_StartTurn(Radians(-170), 0.0f), 1);
             // The plain difference is -340 degrees; a full circle more makes it 20, so the yaw
             // rises through 180 to 190, which is -170.
             EXPECT_NEAR(Degrees(TolWarp_Turn.dYaw), 20.0, 1e-3);
             EXPECT_NEAR(Degrees(TolWarp_Turn.distance), 20.0, 1e-3);
             ASSERT_GT(RunTurn(100), 0);
             double yaw = 0, pitch = 0;
             ViewAngles(&yaw, &pitch);
             EXPECT_NEAR(Degrees(yaw), -170.0, 0.1);
         }},
        {"a second zoom start while one runs changes only the step",
         [] {
             TolWarp_ZoomStart(100.0f, 35.0f);
             // A current value different from the target is what marks a zoom as running.
             TolWarp_Zoom.current = 60.0f; // part way
             TolWarp_ZoomStart(250.0f, 50.0f);
             EXPECT_FLOAT_EQ(TolWarp_Zoom.step, 2.5f);
             // The second target, 50, is dropped, while the new step 250 is taken as 2.5 degrees.
             EXPECT_FLOAT_EQ(TolWarp_Zoom.target, 35.0f);
             EXPECT_FLOAT_EQ(TolWarp_Zoom.current, 60.0f);
         }},
        {"a psycho zoom while a roll is accumulated does nothing",
         [] {
             TolWarp_RollState.total = 0.3f;
             TolWarp_ZoomPsychoStart(100.0f, 35.0f);
             // Target and roll speed keep their rest values, so no zoom was armed either.
             EXPECT_FLOAT_EQ(TolWarp_Zoom.target, 76.0f);
             EXPECT_FLOAT_EQ(TolWarp_RollState.speed, 0.0f);
         }},
        {"a psycho zoom rolls and ends level",
         [] {
             LookAt(10, 5);
             TolWarp_ZoomPsychoStart(200.0f, 40.0f);
             EXPECT_FLOAT_EQ(TolWarp_RollState.speed, -0.16f);
             ASSERT_EQ(TolWarp_StartTurn(Radians(50), Radians(5)), 1);
             ASSERT_GT(RunTurn(100), 0);
             ASSERT_TRUE(AllFinite());
             // The camera did not follow the turn while it rolled, and the roll is undone.
             EXPECT_FLOAT_EQ(TolWarp_RollState.total, 0.0f);
             const Velkgen::Quaternion q = TolWarp_Camera.frame.GetOrientation(Velkgen::WorldFrame());
             // The camera's x axis stays horizontal under yaw and pitch, and only roll tilts it.
             // At pitch 5 a roll of 1 degree would give it a height of about 0.017, far above the
             // tolerance.
             const Eigen::Vector3d x = Eigen::Quaterniond(q.w, q.x, q.y, q.z) * Eigen::Vector3d::UnitX();
             EXPECT_NEAR(x.y(), 0.0, 1e-4); // level
             double yaw = 0, pitch = 0;
             ViewAngles(&yaw, &pitch);
             // Still the starting yaw of 10, although the turn asked for 50: a rolling zoom keeps
             // the direction it began with.
             EXPECT_NEAR(Degrees(yaw), 10.0, 0.01);
             EXPECT_NEAR(Degrees(TolWarp_Camera.FieldOfView()), 76.0, 1e-3);
         }},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh camera for each case, since the cases leave zoom, roll and orientation changed.
        SetUpWarpCamera();
        c.check();
    }
}

// A zoom that could never end (a step of 0 or less, a target above the view's 76 degrees), or one that
// would pass through a field of view of 0 (a target below 0), is refused with a warning.
TEST_F(WarpCamera, ZoomsThatCouldNeverEndAreRefused) {
    // NaN is in the list because every ordered comparison with it is false: a test for a step of 0
    // or less would let it through.
    const struct {
        float step, target;
    } refused[] = {{0.0f, 35.0f}, {-50.0f, 35.0f}, {100.0f, 80.0f}, {100.0f, -20.0f}, {std::nanf(""), 35.0f}};
    for (const auto& z : refused) {
        SCOPED_TRACE(std::to_string(z.step) + " " + std::to_string(z.target));
        SetUpWarpCamera();
        TolWarp_ZoomStart(z.step, z.target);
        EXPECT_EQ(Warnings().size(), 1u);
        EXPECT_FLOAT_EQ(TolWarp_Zoom.target, 76.0f);
        EXPECT_FLOAT_EQ(TolWarp_Zoom.step, 1.0f);
        TolWarp_ZoomPsychoStart(z.step, z.target);
        // Again exactly one, though this is the second refused start: the earlier reading has
        // already taken its own warning out of the list.
        EXPECT_EQ(Warnings().size(), 1u);
        EXPECT_FLOAT_EQ(TolWarp_RollState.speed, 0.0f);
        LookAt(0, 0);
        // With no zoom armed, a turn toward the current direction has nothing to do and returns 0.
        // A refused zoom that had left its state behind would return 1 here.
        EXPECT_EQ(TolWarp_StartTurn(0.0f, 0.0f), 0);
    }
    // A target of 0 is reached from above and never passed: the field of view stays above 0.
    SetUpWarpCamera();
    // 19 degrees a frame: 76, 57, 38, 19, and the next step would be 0, which is the target and
    // ends the zoom. So 19 is the narrowest view seen.
    TolWarp_ZoomStart(1900.0f, 0.0f);
    EXPECT_TRUE(Warnings().empty());
    LookAt(0, 0);
    ASSERT_EQ(TolWarp_StartTurn(Radians(30), 0.0f), 1);
    float narrowest = 90.0f;
    ASSERT_GT(RunTurn(100, [&] { narrowest = std::min(narrowest, TolWarp_Zoom.current); }), 0);
    EXPECT_FLOAT_EQ(narrowest, 19.0f);
    EXPECT_TRUE(AllFinite());

    // A running zoom refuses a step that would stall it, and keeps its own.
    SetUpWarpCamera();
    TolWarp_ZoomStart(100.0f, 35.0f);
    TolWarp_ZoomStart(0.0f, 35.0f);
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_FLOAT_EQ(TolWarp_Zoom.step, 1.0f);
}

// Random targets, zooms and rolls: every turn ends within a bound, at its target unless a roll ran, and
// nothing becomes infinite or NaN.
TEST_F(WarpCamera, EveryTurnEnds) {
    std::mt19937 random(23);
    std::uniform_real_distribution<double> yaws(-180.0, 180.0);
    std::uniform_real_distribution<double> pitches(-60.0, 60.0);
    // Steps of 0 or less are refused; the others at least 0.25 degree a frame.
    std::uniform_real_distribution<float> steps(-40.0f, 300.0f);
    // Reaches past both ends of the accepted range, 0 to 76, so refused targets come up as well as
    // refused steps.
    std::uniform_real_distribution<float> targets(-10.0f, 90.0f);
    // Kinds 0 and 3 start no zoom, so about half the rounds are plain turns.
    std::uniform_int_distribution<int> zoomKind(0, 3);
    for (int i = 0; i < 300; ++i) {
        SetUpWarpCamera();
        const double startYaw = yaws(random), startPitch = pitches(random);
        // Every tenth round aims at its own starting direction, which random angles would hardly
        // ever hit; this exercises the return of 0 and the zoom without a turn.
        const double yaw = i % 10 == 0 ? startYaw : yaws(random);
        const double pitch = i % 10 == 0 ? startPitch : pitches(random);
        LookAt(startYaw, startPitch);
        const int kind = zoomKind(random);
        float step = steps(random);
        // Lifts small positive steps to between 25 and 50, so the slowest zoom needs at most 76 /
        // 0.25 = 304 frames and fits the limit of 400.
        if (step > 0.0f && step < 25.0f)
            step += 25.0f;
        const float target = targets(random);
        if (kind == 1)
            TolWarp_ZoomStart(step, target);
        else if (kind == 2)
            TolWarp_ZoomPsychoStart(step, target);
        // Empties the list of warnings that refused zooms may have left; here they are expected.
        Warnings();
        // Both flags have to be read before the turn runs, because its end puts zoom and roll back
        // to rest.
        const bool rolled = TolWarp_RollState.speed != 0.0f;
        const bool zoomed = TolWarp_Zoom.current != TolWarp_Zoom.target;
        SCOPED_TRACE(std::to_string(i) + ": from " + std::to_string(startYaw) + "," +
                     std::to_string(startPitch) + " to " + std::to_string(yaw) + "," + std::to_string(pitch) +
                     " zoom " + std::to_string(kind) + " " + std::to_string(step) + " " +
                     std::to_string(target));
        if (TolWarp_StartTurn(Radians(yaw), Radians(pitch)) == 0) {
            EXPECT_FALSE(zoomed);
            continue;
        }
        // 216 degrees at 2 a frame and the braking, or 76 degrees at the smallest step of 0.25 a frame.
        bool finite = true;
        // The result is gathered in a flag, since an ASSERT in the callback would not stop the
        // test. 216 degrees is the diagonal of the largest differences, 180 in yaw and 120 in
        // pitch, and takes about 108 frames at top speed.
        const int frames = RunTurn(400, [&] { finite = finite && AllFinite(); });
        ASSERT_TRUE(finite);
        ASSERT_GT(frames, 0);
        EXPECT_FLOAT_EQ(TolWarp_Zoom.current, TolWarp_Zoom.target);
        EXPECT_FLOAT_EQ(TolWarp_RollState.total, 0.0f);
        if (zoomed) {
            EXPECT_EQ(TolWarp_DrawFlag, 0);
            EXPECT_NEAR(Degrees(TolWarp_Camera.FieldOfView()), 76.0, 1e-3);
        }
        double endYaw = 0, endPitch = 0;
        ViewAngles(&endYaw, &endPitch);
        // A rolling zoom does not follow the turn, so its camera must still look where it started.
        const double wantYaw = rolled ? startYaw : yaw;
        const double wantPitch = rolled ? startPitch : pitch;
        EXPECT_NEAR(Degrees(AngleDifference(endYaw, Radians(wantYaw))), 0.0, 0.1);
        EXPECT_NEAR(Degrees(endPitch), wantPitch, 0.1);
    }
}

// Field of view and roll of each frame of a shake.
struct ShakeFrame {
    double roll;        // degrees turned about the view axis on that frame
    double fieldOfView; // degrees
};

std::vector<ShakeFrame> RunShake(int frames) {
    std::vector<ShakeFrame> out;
    for (int i = 0; i < frames; ++i) {
        const Velkgen::Quaternion before = TolWarp_Camera.frame.GetOrientation(Velkgen::WorldFrame());
        TolWarp_ShakeContinue();
        const Velkgen::Quaternion after = TolWarp_Camera.frame.GetOrientation(Velkgen::WorldFrame());
        // Since after = before * r, the conjugate of before times after leaves r, the turn of this
        // one frame in the camera's own axes. The starting direction drops out.
        const Eigen::Quaterniond relative =
            Eigen::Quaterniond(before.w, before.x, before.y, before.z).conjugate() *
            Eigen::Quaterniond(after.w, after.x, after.y, after.z);
        // A turn by a about z has z = sin(a/2) and w = cos(a/2), so twice their atan2 gives a back
        // with its sign: 10 degrees from sin 5 and cos 5.
        out.push_back(
            {Degrees(2.0 * std::atan2(relative.z(), relative.w())), Degrees(TolWarp_Camera.FieldOfView())});
    }
    return out;
}

TEST_F(WarpCamera, ShakeCycle) {
    LookAt(30, 10);
    // A count of 0 still gives one cycle.
    TolWarp_ShakeStart(0); // one cycle
    EXPECT_EQ(TolWarp_Shake.cycles, 1);
    TolWarp_ShakeStart(5); // ignored while it runs
    EXPECT_EQ(TolWarp_Shake.cycles, 1);
    const std::vector<ShakeFrame> frames = RunShake(11);
    // The four rolls add up to 0, so the camera ends level. The field of view widens by 8 a frame
    // and stops at 90 (76, 84, then 90 instead of 92), holds there until the rolls are over, then
    // narrows by 4 and stops at 76 instead of 74.
    const ShakeFrame expected[] = {{10, 76}, {-10, 84}, {-10, 90}, {10, 90}, {0, 90}, {0, 86},
                                   {0, 82},  {0, 78},   {0, 76},   {0, 76},  {0, 76}};
    // Has to be an ASSERT: the loop below uses the same index for both arrays.
    ASSERT_EQ(frames.size(), std::size(expected));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].roll, expected[i].roll, 1e-3) << "frame " << i;
        EXPECT_NEAR(frames[i].fieldOfView, expected[i].fieldOfView, 1e-3) << "frame " << i;
    }
    EXPECT_EQ(TolWarp_Shake.state, 0);
    double yaw = 0, pitch = 0;
    ViewAngles(&yaw, &pitch);
    EXPECT_NEAR(Degrees(yaw), 30.0, 1e-2);
    EXPECT_NEAR(Degrees(pitch), 10.0, 1e-2);

    // Two cycles run twice through the rolls before the field of view returns.
    SetUpWarpCamera();
    TolWarp_ShakeStart(2);
    // Two cycles of four rolls and one frame more, to see that the rolling stops at the ninth.
    const std::vector<ShakeFrame> two = RunShake(9);
    const double rolls[] = {10, -10, -10, 10, 10, -10, -10, 10, 0};
    for (std::size_t i = 0; i < two.size(); ++i)
        EXPECT_NEAR(two[i].roll, rolls[i], 1e-3) << "frame " << i;
}

TEST_F(WarpCamera, ShakeStopLevelsTheCameraAtItsYaw) {
    LookAt(-120, 25);
    TolWarp_ShakeStart(3);
    RunShake(2); // rolled and widened
    // Unlike a shake that runs out, a stop does not keep the view direction: only the yaw
    // survives, the pitch of 25 goes to 0, and the field of view returns to 76 at once without
    // narrowing step by step.
    TolWarp_ShakeStop();
    EXPECT_EQ(TolWarp_Shake.state, 0);
    EXPECT_FLOAT_EQ(TolWarp_Shake.fieldOfView, 76.0f);
    EXPECT_NEAR(Degrees(TolWarp_Camera.FieldOfView()), 76.0, 1e-3);
    double yaw = 0, pitch = 0;
    ViewAngles(&yaw, &pitch);
    EXPECT_NEAR(Degrees(yaw), -120.0, 1e-2);
    EXPECT_NEAR(Degrees(pitch), 0.0, 1e-3);
    const Velkgen::Quaternion q = TolWarp_Camera.frame.GetOrientation(Velkgen::WorldFrame());
    const Eigen::Vector3d x = Eigen::Quaterniond(q.w, q.x, q.y, q.z) * Eigen::Vector3d::UnitX();
    EXPECT_NEAR(x.y(), 0.0, 1e-5); // no roll left
    // Nothing more happens after the stop.
    const std::vector<ShakeFrame> after = RunShake(3);
    for (const ShakeFrame& f : after) {
        EXPECT_NEAR(f.roll, 0.0, 1e-6);
        EXPECT_NEAR(f.fieldOfView, 76.0, 1e-3);
    }
}

} // namespace
} // namespace warp_testing
