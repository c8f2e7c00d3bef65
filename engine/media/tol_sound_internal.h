// What the parts of the sound module share besides its public calls.
#pragma once

#include "engine/media/tol_sound.h"

const TolSoundHooks& TolSound_Hooks();
// Every ambient slot free and the listener at the origin (at start-up).
void TolSound_ResetAmbient();
// The voice's active flag, and clearing it when its sound has ended by itself.
bool TolSound_IsVoiceActive(int voice);
void TolSound_SetVoiceInactive(int voice);
