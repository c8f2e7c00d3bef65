// The view click handler and the choice of a destination: a left click on a zone of the panoramic view
// becomes a departure (after the script's departure pass, which may cancel it), a script zone click, or
// a link to another scene file.
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/tol_warp_internal.h"
#include "game1/scene/warp_state.h"
#include "game1/scene/z3d.h"
#include "platform/file.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr std::int32_t kBlackbirdView = 73;

bool IsBlackbirdView(const vue* view) {
    return view != nullptr && strncasecmp(view->name, "IR", 2) == 0 && view->id == kBlackbirdView;
}

// Starts the turn; a turn that is not needed lets the move go at once.
void Turn(float yaw, float pitch) {
    TolWarp_TurningFlag = TolWarp_StartTurn(yaw, pitch);
    if (TolWarp_TurningFlag == 0)
        TolWarp_GoFlag = 1;
}

} // namespace

void TolMain_GereClic() {
    const TolWarpHooks& hooks = tol_warp::Hooks();
    if (TolMouse_ClicFlag == 0)
        return;
    if (IsBlackbirdView(TolWam_GetCurrentVue()))
        tol_warp::Call(hooks.blackbirdClick);
    if (TolMouse_ClicFlag == 0 || TolWarp_PersoClicked || TolWarp_FreeCursor != 0 ||
        tol_warp::Ask(hooks.isDialogueRunning))
        return;
    zclic* zone = TolWarp_ZoneUnderCursor;
    if (hooks.spiderClick != nullptr && hooks.spiderClick() == 1)
        return;
    if (zone == nullptr)
        return;
    const auto puzzleClick = [&] { return hooks.puzzleClick != nullptr ? hooks.puzzleClick(zone) : 0; };
    if (TolSpw_ClickedEntry != -1) {
        tol_warp::Set("CLICZONE", zone->id);
        puzzleClick();
        return;
    }
    if (zone->type == 1 || zone->type == 2)
        tol_warp::Set("DEPARTVUE", zone->id);
    CtrlScenarOUT();
    tol_warp::Set("DEPARTVUE", 0);
    if (tol_warp::Get("ABORTDEPART") != 0 || TolMouse_ClicFlag == 0)
        return;
    if (puzzleClick() == 1)
        return;
    if (zone->type > 2 && TolWam_IsZoneEnabled(zone))
        tol_warp::Set("CLICZONE", zone->id);
    if (zone->type == 1)
        TolMain_NextVue(zone);
    else if (zone->type == 2)
        TolMain_GotoLien(zone);
}

void TolMain_GotoLien(zclic* zone) {
    lieu* place = TolWam_GetCurrentLieu();
    const vue* view = TolWam_GetCurrentVue();
    if (place == nullptr || view == nullptr || zone == nullptr)
        return;
    for (const lien* link = place->liens.first; link != nullptr; link = link->next)
        if (link->fromVueId == view->id && link->targetVueId == zone->id) {
            // The link lives in the scene that the move may free: its name is copied first.
            char scene[sizeof link->scene];
            std::memcpy(scene, link->scene, sizeof scene);
            // A link to a scene file the install lacks names the scene file that holds the link (looked
            // for without the game's file log, which the load that follows writes to).
            if (TolWam_IsSceneName(scene) &&
                !platform::File::Open(TolFile_GetPathWam(std::string(scene, strnlen(scene, sizeof scene))),
                                      platform::FileMode::Read)
                     .IsOpen())
                TolDebug_Warning("TolMain_GotoLien(): le lien de la vue %d de %s mene a %.*s, introuvable",
                                 view->id, TolWam_GetCurrentName(), static_cast<int>(sizeof scene), scene);
            TolWam_GotoVue(scene, link->targetVueId);
            return;
        }
}

void TolMain_NextVue(zclic* zone) {
    if (zone == nullptr)
        return;
    if (tol_warp::Get("NEXTVUE") == 0) {
        lieu* place = TolWam_GetCurrentLieu();
        TolWarp_PendingVue = place != nullptr ? wam_cherche_vue_id(place, zone->id) : nullptr;
    } else {
        tol_warp::Set("NEXTVUE", 0);
    }
    float zoneYaw = 0.0f;
    float zonePitch = 0.0f;
    z3d_get_zone_angles(zone, &zoneYaw, &zonePitch);
    if (TolWarp_PendingVue == nullptr) {
        TolWarp_TurningFlag = TolWarp_StartTurn(zoneYaw, zonePitch);
        return;
    }
    float turnYaw = kTolWamNoAngle;
    float turnPitch = kTolWamNoAngle;
    const vue* view = TolWam_GetCurrentVue();
    for (const destination* d = view != nullptr ? view->destinations.first : nullptr; d != nullptr;
         d = d->next) {
        if (d->targetVueId != zone->id)
            continue;
        if (d->aimFlag != 0) {
            turnYaw = d->turnYaw;
            turnPitch = d->turnPitch;
            TolWarp_SetNextAngles(d->arrivalYaw, d->arrivalPitch);
        } else {
            if (d->turnYaw > 998.0f) {
                turnYaw = zoneYaw;
                turnPitch = zonePitch;
            } else {
                turnYaw = d->turnYaw;
                turnPitch = d->turnPitch;
            }
            if (d->arrivalYaw > 998.0f)
                TolWarp_SetNextAngles(turnYaw, turnPitch);
            else
                TolWarp_SetNextAngles(d->arrivalYaw, d->arrivalPitch);
        }
        // A turn that is not needed raises the go flag whatever the record, so that the click is not lost.
        Turn(turnYaw, turnPitch);
    }
    if (turnYaw == kTolWamNoAngle) {
        Turn(zoneYaw, zonePitch);
        TolWarp_SetNextAngles(zoneYaw, zonePitch);
    }
}
