// What the lower modules reach of the panoramic view: its camera, its current view, scene and records,
// and the positional routine of the ambient sounds.
#include "engine/base/display.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/tol_warp_internal.h"
#include "game1/scene/warp_state.h"

#include <algorithm>
#include <cmath>

namespace {

// The ear angle, 45 degrees.
constexpr double kEar = 0.7853982;
// 1 - sin (pitch) squared is 0 looking straight up or down: the factor that divides by its root is kept
// finite there.
constexpr double kLeast = 1e-12;
// Stands in for a distance of exactly zero, so the divisions in the positional routine stay finite
// when the listener is at the source.
constexpr double kTooClose = 0.1;
constexpr double kMaxLevel = 255.0;

// Clamps before converting, because casting a double beyond the range of the integer is undefined.
// The fraction is dropped: 14.64 gives 14, and 300.0 gives 255.
std::int32_t Level(double value) {
    // NaN and the negative side both go to 0.
    if (!(value > 0.0))
        return 0;
    return static_cast<std::int32_t>(std::min(value, kMaxLevel));
}

// With no current view it returns false and leaves the caller's record untouched; otherwise the
// old sounds are cleared and refilled in list order.
bool CurrentSoundView(TolSoundView* out) {
    const vue* view = TolWam_GetCurrentVue();
    if (view == nullptr)
        return false;
    out->number = view->id;
    out->sounds.clear();
    for (const bruitage* b = view->bruitages.first; b != nullptr; b = b->next)
        out->sounds.push_back(TolViewSound{b->sonId, {b->p0, b->p1, b->p2}});
    return true;
}

// The first record with the id wins. The source handed out points into the scene's own record, so
// levels written through it land there and the pointer must not outlive that record.
bool SceneSound(int id, TolSceneSound* out) {
    for (son* s = wam_Root.sons.first; s != nullptr; s = s->next) {
        if (s->id != id)
            continue;
        out->name = s->name;
        out->source = &s->placement;
        for (int i = 0; i < kTolSoundRecordings; ++i) {
            // The narrowing to a signed byte makes a stored 255 come out as -1.
            out->chances[i] = static_cast<std::int8_t>(s->chance[i]);
            out->recordings[i] = s->wav[i];
        }
        return true;
    }
    return false;
}

void TravelSprites(vue* from, vue* to) {
    if (from != nullptr && to != nullptr)
        Velkgen::TolSpr_init_spf(from->id, to->id);
}

} // namespace

// Each ear is a unit direction 45 degrees to one side of the view. The cosine between it and the
// source is mapped from -1..1 to 0..1, then scaled by the gain over the distance. With yaw and
// pitch 0, a source 10 away along +y, params[0] 0 and a gain of 1000, u is 0.146 and v 0.854, so
// the levels are 14 and 85.
void TolWarp_SoundPan3D(TolSoundSource* source, const float listener[3], const float params[3], float yaw,
                        float pitch) {
    if (source == nullptr)
        return;
    const double dx = static_cast<double>(source->x) - listener[0];
    const double dy = static_cast<double>(source->y) - listener[1];
    const double dz = static_cast<double>(source->z) - listener[2];
    double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (dist == 0.0)
        dist = kTooClose;
    const double cy = std::cos(static_cast<double>(yaw));
    const double sy = std::sin(static_cast<double>(yaw));
    const double cp = std::cos(static_cast<double>(pitch));
    const double sp = std::sin(-static_cast<double>(pitch));
    const double k = 1.0 / std::sqrt(std::max(1.0 - sp * sp, kLeast));
    const double ce = std::cos(kEar);
    const double se = std::sin(kEar);
    const double u =
        (dx * (cp * cy * ce + se * cp * sy * k) + dy * (ce * cp * sy - se * cp * cy * k) + dz * ce * sp) /
            (2.0 * dist) +
        0.5;
    const double v =
        (dz * ce * sp + dx * (cp * cy * ce - se * cp * sy * k) + dy * (ce * cp * sy + se * cp * cy * k)) /
            (2.0 * dist) +
        0.5;
    // Blends a directionless share with the ear's own factor: 1 makes both levels equal, 0 leaves
    // them wholly to the direction.
    const double p0 = params[0];
    const double gain = static_cast<double>(source->scale) * params[1];
    source->level1 = Level(gain * (p0 + (1.0 - p0) * u) / dist);
    source->level2 = Level(gain * (p0 + (1.0 - p0) * v) / dist);
    source->copied = static_cast<std::int32_t>(params[2]);
}

// Each block takes the installed table out by setting an empty one, changes its own entries and
// puts it back, so entries set by others survive. The table is empty between the two calls, so no
// hook should be needed meanwhile.
void TolWarp_InstallSeams() {
    TolWamHooks wam = TolWam_SetHooks(TolWamHooks());
    wam.changeVue = TolWarp_ChangeVue;
    wam.loadTravelSprites = TravelSprites;
    TolWam_SetHooks(wam);

    InterpHooks interp = Interp_SetHooks(InterpHooks());
    interp.changeVue = TolWarp_ChangeVue;
    interp.setPendingVue = [](vue* view) { TolWarp_PendingVue = view; };
    interp.cancelDeparture = [] { TolSpw_ClickedEntry = -1; };
    interp.requestQuit = [] { TolWarp_QuitRequest = 1; };
    Interp_SetHooks(interp);

    Velkgen::TolSpwHooks spw = Velkgen::TolSpw_SetHooks(Velkgen::TolSpwHooks());
    // The camera hooks return addresses, so their users read the live cameras and not a copy made
    // at installation.
    spw.faceCameras = [] { return &TolWarp_FaceCameras(); };
    spw.warpCamera = []() -> const Velkgen::Camera* { return &TolWarp_Camera; };
    spw.screenSize = tol_warp::ScreenSize;
    Velkgen::TolSpw_SetHooks(spw);

    Velkgen::TolSprHooks spr = Velkgen::TolSpr_SetHooks(Velkgen::TolSprHooks());
    spr.screenSize = tol_warp::ScreenSize;
    Velkgen::TolSpr_SetHooks(spr);

    TolSoundHooks sound = TolSound_SetHooks(TolSoundHooks());
    sound.currentView = CurrentSoundView;
    sound.sceneSound = SceneSound;
    sound.sceneName = TolWam_GetCurrentName;
    sound.viewAngles = TolWarp_GetViewAngles;
    sound.soundPan3D = TolWarp_SoundPan3D;
    TolSound_SetHooks(sound);
}
