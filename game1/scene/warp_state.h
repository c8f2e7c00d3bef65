// What the scene module shares with the panoramic view, which owns its use: the zones of the current
// view, the zone under the cursor, the go and turning flags of a move, and the direction the next view
// starts with.
#pragma once

#include "game1/scene/wam_records.h"

extern zclic* TolWarp_ZoneList;        // the zone list of the current view
extern zclic* TolWarp_ZoneUnderCursor; // the zone at the screen centre, or null
extern int TolWarp_GoFlag;             // 1 when a move may be carried out on the next tick
extern int TolWarp_TurningFlag;        // non-zero while the automatic turn runs
extern float TolWarp_NextYaw;          // radians; 999.0 when not chosen
extern float TolWarp_NextPitch;
