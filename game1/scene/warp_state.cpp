/*
 * Holds the storage for the warp globals, started with no zones, no pending move, no turn and
 * drawing enabled.
 */
#include "game1/scene/warp_state.h"

Velkgen::Camera TolWarp_Camera;
zclic* TolWarp_ZoneList = nullptr;
zclic* TolWarp_ZoneUnderCursor = nullptr;
int TolWarp_GoFlag = 0;
int TolWarp_TurningFlag = 0;
vue* TolWarp_PendingVue = nullptr;
float TolWarp_NextYaw = 0.0f;
float TolWarp_NextPitch = 0.0f;
std::uint8_t TolWarp_DrawFlag = 1;
bool TolWarp_PersoClicked = false;
int TolWarp_ReloadView = 0;
