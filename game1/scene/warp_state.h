// What the scene module shares with the panoramic view, which owns its use: the warp camera, the zones of
// the current view, the zone under the cursor, the go and turning flags of a move, the direction the next
// view starts with, the draw flag and the subject choice.
#pragma once

#include "engine/3d/camera.h"
#include "engine/scene/wam_records.h"

#include <cstdint>

// The one camera the panoramic view looks through (TolWarp_CameraState); every turn of the view is a rotation
// of its frame. The view's start-up sets its centre, viewport, projection and planes.
extern Velkgen::Camera TolWarp_Camera;

extern zclic* TolWarp_ZoneList;        // the zone list of the current view
extern zclic* TolWarp_ZoneUnderCursor; // the zone at the screen centre, or null
extern int TolWarp_GoFlag;             // 1 when a move may be carried out on the next tick
extern int TolWarp_TurningFlag;        // non-zero while the automatic turn runs
// The view the pending move goes to, or null; it points into the loaded scene, so a load forgets it.
extern vue* TolWarp_PendingVue;
extern float TolWarp_NextYaw; // radians; 999.0 when not chosen
extern float TolWarp_NextPitch;
// 1 at start; cleared when a travel zoom ends so that the tick that carries out the move draws nothing.
extern std::uint8_t TolWarp_DrawFlag;
// True while the subject icons of a clicked character are shown; clicks on the view are ignored then.
extern bool TolWarp_PersoClicked;
// Set by a puzzle: the view logic processes the current view as newly entered on the next frame, once its
// moves are carried out.
extern int TolWarp_ReloadView;
