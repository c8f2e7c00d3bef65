/*
 * Holds the direction of the panorama view as angles in radians, enters views, and draws the cube
 * of faces through a camera rebuilt from those angles. Entering a view loads its picture if the
 * view changes, then resets the click zones, angles and limits. The setters place an angle
 * directly, while the Turn methods add a step, with inertia if asked. An automatic turn is set up
 * once, advanced one step per update through the Turn methods, and ended by setting the exact
 * target. Screen positions use the camera as the last draw left it.
 */
#include "game2/scenes/warp_view.h"

#include "engine/3d/frame.h"
#include "engine/3d/matrix.h"
#include "engine/3d/quaternion.h"
#include "engine/framework/cpu_class.h"
#include "engine/scene/wam.h"
#include "engine/scene/z3d.h"
#include "game2/core/game.h"
#include "game2/core/trace.h"
#include "game2/scenes/scene_clock.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_vars.h"

#include <cmath>

using Velkgen::Quaternion;
using Velkgen::Vec3;

namespace {

constexpr double kDegree = kViewPi / 180.0;
constexpr float kTopSpeed = static_cast<float>(kViewPi / 90.0);          // 2 degrees a step
constexpr float kAccelerationReach = static_cast<float>(kViewPi / 18.0); // full speed after 10 degrees
constexpr float kBrakeReach = static_cast<float>(kViewPi / 12.0);        // braking over the last 15
constexpr float kEndMargin = static_cast<float>(kViewPi / 1800.0);       // 0.1 degree

// Into (-pi, pi]. Far-out values are first reduced by a remainder, so the steps below take at most one
// turn whatever a script set.
double Wrap(double v) {
    if (std::fabs(v) > 4.0 * kViewTwoPi)
        v = std::fmod(v, kViewTwoPi);
    // An angle of -pi becomes +pi and +pi stays, so the direction straight behind has a single
    // value; 450 degrees becomes 90.
    while (v <= -kViewPi)
        v += kViewTwoPi;
    while (v > kViewPi)
        v -= kViewTwoPi;
    return v;
}

double Clamp(double v, double low, double high) {
    return v < low ? low : v > high ? high : v;
}

// speed = delta + speed x 0.75^(t x 0.015) with inertia; the delta alone without.
double Step(double delta, bool inertia, double& speed, std::int32_t since) {
    if (!inertia) {
        // Clearing the speed here makes a later turn with inertia start from rest.
        speed = 0;
        return delta;
    }
    // The time runs from the axis's previous turn. After 200 units of the scene clock the exponent
    // is 3, and 0.42 of the old speed is left.
    const double t = static_cast<double>(SceneNow() - since);
    speed = delta + speed * std::pow(0.75, t * 0.015);
    return speed;
}

} // namespace

// Alpha is 0 along +z and grows toward +x; a positive y gives a negative beta. The length does not
// matter: (5, 0, 5) gives 45 degrees and 0.
void VectorToAngles(double x, double y, double z, double& alpha, double& beta) {
    alpha = std::atan2(x, z);
    beta = -std::atan2(y, std::sqrt(x * x + z * z));
}

WarpViewBase::WarpViewBase() {
    cube.renderer = &renderer;
    // The second game picks the panorama's processor group from the feature words, 3DNow! from the
    // extended one.
    renderer.SetCpuFeatures(static_cast<std::uint32_t>(Velkgen::CpuFeatureWord),
                            Velkgen::CpuExtendedFeatureWord);
    // The animation layer paints the view's faces and tests visibility with its cameras.
    spwFaces = facePointers.data();
    // These point into this object, so a plain copy of the view would still refer to the
    // original's cameras.
    spwCamera = &camera;
    spwFaceCameras = &faceCameras;
}

WarpViewBase::~WarpViewBase() = default;

WarpView::~WarpView() = default;

// The size passed in is not used: the camera starts at 640 x 480, and UpdateCamera sets the centre
// and projection from the real target.
bool WarpView::InitCamera(std::int32_t width, std::int32_t height) {
    camera.SetCenter({320.0f, 240.0f});
    camera.SetViewport(Velkgen::ClipRect(0, 0, 639, 479));
    camera.SetProjection(static_cast<float>(kViewPi * 76.0 / 180.0), 640, 480, 640, 480);
    camera.SetNear(1.5f);
    camera.SetFar(100000.0f);
    (void)width;
    (void)height;
    cube.renderer = &renderer;
    alpha = beta = gamma = 0;
    alphaSpeed = betaSpeed = gammaSpeed = 0;
    zoom = 1.0;
    betaMin = -kViewHalfPi;
    betaMax = kViewHalfPi;
    return true;
}

void WarpView::SetAlpha(double value) {
    if (std::isfinite(value))
        alpha = Wrap(value);
}

void WarpView::SetBeta(double value) {
    // Wrapping comes before clamping, so 350 degrees becomes -10 instead of being cut to 90. The
    // view's own limits, betaMin and betaMax, are applied in TurnBeta.
    if (std::isfinite(value))
        beta = Clamp(Wrap(value), -kViewHalfPi, kViewHalfPi);
}

void WarpView::SetGamma(double value) {
    if (std::isfinite(value))
        gamma = Clamp(Wrap(value), -kViewEighthPi, kViewEighthPi);
}

void WarpView::SetBetaMin(double value) {
    if (!std::isfinite(value))
        return;
    betaMin = Clamp(Wrap(value), -kViewHalfPi, kViewHalfPi);
    // A minimum above the maximum takes the maximum along. The two setters call each other, but
    // the limits are then equal and the second call goes no further.
    if (betaMin > betaMax)
        SetBetaMax(betaMin);
}

void WarpView::SetBetaMax(double value) {
    if (!std::isfinite(value))
        return;
    betaMax = Clamp(Wrap(value), -kViewHalfPi, kViewHalfPi);
    // Lowering the maximum moves beta at once; raising the minimum leaves it to the next TurnBeta.
    if (beta > betaMax)
        SetBeta(betaMax);
    if (betaMin > betaMax)
        SetBetaMin(betaMax);
}

double WarpView::TurnAlpha(double delta, bool inertia) {
    double next = alpha + Step(delta, inertia, alphaSpeed, alphaTime);
    if (std::isfinite(next)) {
        if (std::fabs(next) > 4.0 * kViewTwoPi)
            next = Wrap(next);
        if (next <= -kViewPi)
            next += kViewTwoPi;
        else if (next > kViewPi)
            next -= kViewTwoPi;
        alpha = next;
    } else {
        // A non-finite speed would otherwise spoil each later turn with inertia.
        alphaSpeed = 0;
    }
    // Set only after Step has used the old time to work out the decay.
    alphaTime = SceneNow();
    return alpha;
}

double WarpView::TurnBeta(double delta, bool inertia) {
    const double next = beta + Step(delta, inertia, betaSpeed, betaTime);
    if (std::isfinite(next))
        beta = next <= betaMin ? betaMin : next > betaMax ? betaMax : next;
    else
        betaSpeed = 0;
    betaTime = SceneNow();
    return beta;
}

double WarpView::TurnGamma(double delta, bool inertia) {
    const double next = gamma + Step(delta, inertia, gammaSpeed, gammaTime);
    if (std::isfinite(next))
        gamma = Clamp(next, -kViewEighthPi, kViewEighthPi);
    else
        gammaSpeed = 0;
    gammaTime = SceneNow();
    return gamma;
}

// Only the first place of the scene is searched; false means no place, no such view, or a failed
// entry.
bool WarpView::GotoView(std::int32_t viewId, float a, float b) {
    lieu* place = wam_Root.lieux.first;
    if (place == nullptr)
        return false;
    vue* view = nullptr;
    for (vue* v = place->vues.first; v != nullptr && view == nullptr; v = v->next)
        if (v->id == viewId)
            view = v;
    return view != nullptr && EnterView(view, a, b);
}

bool WarpView::ReloadView() {
    return GotoView(nextView.id, nextView.alpha, nextView.beta);
}

bool WarpView::EnterView(vue* view, float a, float b) {
    if (view == nullptr)
        return false;
    SceneFile& file = scene != nullptr ? *scene : TheSceneFile();
    const vue* current = file.currentView;
    // The picture is loaded only when the id changes, no current view counting as id 0. Entering
    // the same view again still resets its zones, targets and angles.
    if (view->id != (current != nullptr ? current->id : 0)) {
        panoramaNamedBy_ = "view " + std::to_string(view->id) + " of " +
                           SceneFile::FilePath(file.GetFileName().GetText()).GetText();
        const bool loaded = LoadPanorama(MbString("Data\\Warp").JoinPath(view->name));
        // The name serves only the loader's warning, so it is cleared whether or not the load
        // succeeded. A failure returns before the current view, zones or angles change.
        panoramaNamedBy_.clear();
        if (!loaded)
            return false;
        SystemIntVars().SetValue(SystemIntVars().Find("WARP_FROM"), current != nullptr ? current->id : 0);
    }
    SystemIntVars().SetValue(SystemIntVars().Find("WARP_TO"), 0);
    SystemStrVars().SetValue(SystemStrVars().Find("MOUSE_CLICK"), "");
    zoneList = view->zones.first;
    file.currentView = view;
    ClearTargets();
    targetView = nullptr;
    clickFlags.fill(0);
    legendFlags.fill(0);
    int count = 0;
    // The count runs on past the flag arrays so that the message below can give the real number of
    // zones.
    for (const zclic* zone = zoneList; zone != nullptr; zone = zone->next, ++count) {
        if (count < kViewZoneFlags) {
            clickFlags[static_cast<std::size_t>(count)] = 1;
            legendFlags[static_cast<std::size_t>(count)] = 1;
        }
    }
    // The flags have room for 64 zones: later ones can never be clicked.
    if (count > kViewZoneFlags)
        Trace("EnterView(%s): %d click zones, only the first %d can be clicked\n", view->name, count,
              kViewZoneFlags);
    SetAlpha(a);
    SetBeta(b);
    SetGamma(0);
    // Limits a script set for the view before do not carry over: each entry restores -58 and 90
    // degrees.
    SetBetaMin(kViewPi * -58.0 / 180.0);
    SetBetaMax(kViewHalfPi);
    return true;
}

// Only the mode and the target are set here; the path is worked out when ResumeAutoMove reads that
// target.
void WarpView::StartTurnTo(float a, float b) {
    if (game != nullptr)
        game->PushMode(1);
    autoMove.targetAlpha = a;
    autoMove.targetBeta = b;
}

void WarpView::StartAutoMove(float targetAlpha, float targetBeta) {
    AutoMove& m = autoMove;
    m.deltaBeta = static_cast<float>(targetBeta - beta);
    // Takes the shorter way round: from 170 to -170 degrees the difference of -340 becomes +20.
    // One correction is enough only when both angles lie within half a turn of zero.
    float da = static_cast<float>(targetAlpha - alpha);
    if (da < -static_cast<float>(kViewPi))
        da += static_cast<float>(kViewTwoPi);
    if (da > static_cast<float>(kViewPi))
        da -= static_cast<float>(kViewTwoPi);
    m.deltaAlpha = da;
    m.total = std::sqrt(m.deltaAlpha * m.deltaAlpha + m.deltaBeta * m.deltaBeta);
    m.progress = 0;
    m.speed = 0;
    m.endDistance = m.total - kEndMargin;
    // From v^2 / 2s: 2 degrees a step reached over 10 degrees gives 0.2 degrees a step gained on
    // each step.
    m.acceleration = kTopSpeed * kTopSpeed / (2.0f * kAccelerationReach);
    // A 20-degree turn brakes from 12 degrees on, a 60-degree turn from 45. Short turns use a
    // share of their length because the fixed braking reach could exceed it.
    m.decelerationStart =
        m.total < 25.0f * static_cast<float>(kDegree) ? m.total * 0.6f : m.total - kBrakeReach;
    m.active = true;
    m.targetAlpha = targetAlpha;
    m.targetBeta = targetBeta;
}

void WarpView::ResumeAutoMove() {
    StartAutoMove(autoMove.targetAlpha, autoMove.targetBeta);
}

// Makes one step per call, whatever the time passed. True means the turn goes on; on arrival the
// move stays active until EndAutoMove.
bool WarpView::UpdateAutoMove() {
    AutoMove& m = autoMove;
    if (!m.active)
        return false;
    const float old = m.progress;
    if (m.progress < m.decelerationStart) {
        if (m.speed < kTopSpeed)
            m.speed += m.acceleration;
    } else {
        // Nothing remains for a turn of no length or one already finished, and the braking formula
        // would divide by zero.
        const float remaining = m.total - m.progress;
        if (remaining == 0.0f)
            return false;
        m.speed -= m.speed * m.speed / (2.0f * remaining);
    }
    if (m.speed < 0.0f) {
        m.progress = m.total;
    } else {
        m.progress += m.speed;
        if (m.progress < 0.0f || m.progress > m.endDistance)
            m.progress = m.total;
    }
    // A turn of no length has nothing to share out.
    const float f = m.total > 0.0f ? (m.progress - old) / m.total : 0.0f;
    // Both axes get the same share, so they arrive together: for 30 and 40 degrees the total is
    // 50, and a step of 2 turns them by 1.2 and 1.6.
    TurnAlpha(static_cast<double>(m.deltaAlpha * f), false);
    TurnBeta(static_cast<double>(m.deltaBeta * f), false);
    // Arrival assigns the total itself to the progress, so the exact comparison holds.
    return m.progress != m.total;
}

void WarpView::EndAutoMove() {
    // Setting the target removes the rounding gathered over the steps.
    SetAlpha(autoMove.targetAlpha);
    SetBeta(autoMove.targetBeta);
    autoMove.active = false;
}

// Takes off the mode that StartTurnTo pushed.
void WarpView::FinishAutoMove() {
    EndAutoMove();
    if (game != nullptr)
        game->RemoveMode(1);
}

void WarpView::Draw(Velkgen::CSurface* surface) {
    if (surface == nullptr)
        return;
    Velkgen::CSurface& target = game != nullptr ? game->Surface() : *surface;
    // This also draws the cube, so it must come before the overlay and the outlines, which would
    // otherwise be painted over.
    UpdateCamera(target);
    const bool outlines = GetGameHooks().commands.debugWindowExists();
    if (!overlay.IsLoaded() && !outlines)
        return;
    Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockWrite);
    if (overlay.IsLoaded())
        overlay.Draw(target, static_cast<std::int32_t>(target.width / 2),
                     static_cast<std::int32_t>(target.height / 2), 0, false);
    if (outlines)
        z3d_debug_draw_zones(camera, hoverZone, zoneList, target, kZ3dDrawAngles | kZ3dDrawLabel, nullptr);
}

void WarpView::UpdateCamera(Velkgen::CSurface& target) {
    Velkgen::Frame3D& frame = camera.frame;
    // The frame is reset first; otherwise the rotations below would add to those of the previous
    // draw.
    frame.SetPosition(Velkgen::WorldFrame(), Vec3(0, 0, 0));
    frame.SetOrientation(Velkgen::WorldFrame(), Quaternion());
    // Alpha turns about the world's vertical axis, then beta and gamma about the frame's own axes.
    // Another order would tilt the horizon as the view turns.
    frame.Rotate(Velkgen::WorldFrame(), Quaternion::FromAxisAngle(Vec3(0, 1, 0), static_cast<float>(alpha)));
    frame.Rotate(frame, Quaternion::FromAxisAngle(Vec3(1, 0, 0), static_cast<float>(beta)));
    frame.Rotate(frame, Quaternion::FromAxisAngle(Vec3(0, 0, 1), static_cast<float>(gamma)));
    const auto w = static_cast<std::int32_t>(target.width), h = static_cast<std::int32_t>(target.height);
    camera.SetCenter({static_cast<float>(w / 2), static_cast<float>(h / 2)});
    // Zoom divides the angle of view: 2 halves it. It must not be zero.
    camera.SetProjection(static_cast<float>(kViewFieldOfView / zoom), w, h, w, h);
    // The animations advance before the cube is drawn, so what they paint on the faces shows in
    // this same picture.
    if (!freezeAnimations)
        Update();
    renderer.SetClipRect(Velkgen::ClipRect(0, 0, w - 1, h - 1));
    Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockWrite);
    renderer.SetSurface(&target);
    renderer.ZBuffer(nullptr);
    renderer.BeginScene(0);
    cube.Draw(camera, facePointers.data());
    renderer.EndScene();
}

Vec3 WarpView::AnglesToDirection(double a, double b) const {
    const Velkgen::Matrix33 turnA = Velkgen::Matrix33::FromAxisAngle(Vec3(0, 1, 0), static_cast<float>(a));
    const Velkgen::Matrix33 turnB = Velkgen::Matrix33::FromAxisAngle(Vec3(1, 0, 0), static_cast<float>(b));
    return Velkgen::Matrix33::MulVec3(turnA, Velkgen::Matrix33::MulVec3(turnB, Vec3(0, 0, 10)));
}

void WarpView::AnglesToScreen(double a, double b, std::int32_t& x, std::int32_t& y) const {
    // The direction is brought into the camera's own axes before projection; gamma enters only
    // through the camera's orientation.
    const Vec3 world = AnglesToDirection(a, b);
    const Velkgen::Matrix33 m =
        Velkgen::Matrix33::FromQuaternion(camera.frame.GetOrientation(Velkgen::WorldFrame()));
    // The inverse of a rotation is its transpose.
    const Vec3 local(m.m[0][0] * world.x + m.m[1][0] * world.y + m.m[2][0] * world.z,
                     m.m[0][1] * world.x + m.m[1][1] * world.y + m.m[2][1] * world.z,
                     m.m[0][2] * world.x + m.m[1][2] * world.y + m.m[2][2] * world.z);
    const Vec3 p = camera.Project(local);
    x = static_cast<std::int32_t>(p.x);
    y = static_cast<std::int32_t>(p.y);
}

void WarpView::Unload() {
    // Only the animation layer is unloaded; the zone list and angles stay.
    SpwLayer::Unload();
}
