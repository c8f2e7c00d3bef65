// The current scene and view: which scene file is loaded and which of its views the player is in. This
// module is the only place that changes them.
#pragma once

#include "engine/scene/wam_records.h"

#include <cstdint>

// A scene file name: at most 15 characters and its terminator.
inline constexpr int kTolWamNameSize = 16;
// A turn or arrival direction that was not chosen.
inline constexpr float kTolWamNoAngle = 999.0f;

// What the module calls in the rest of the game. Null members do nothing (startTurn then starts no
// turn, zoneAngles finds no direction).
struct TolWamHooks {
    void (*setVariable)(const char* name, std::int32_t value) = nullptr; // a game variable, by name
    void (*freeViewSounds)() =
        nullptr; // stops and frees the view's ambient sounds; the sound module when unset
    void (*loadTravelSprites)(vue* from, vue* to) = nullptr; // the travel video's overlay sprites
    void (*zoneAngles)(const zclic* zone, float* yaw, float* pitch) = nullptr; // direction of a zone
    int (*startTurn)(float yaw, float pitch) = nullptr; // starts the camera turn; 0 when none is needed
    void (*changeVue)(vue* view) = nullptr;             // the panoramic view enters the view
    void (*centreCursor)() = nullptr;                   // puts the cursor back at the window's centre
};

// Installs the hooks and returns those they replace.
TolWamHooks TolWam_SetHooks(const TolWamHooks& hooks);

// A move through the panoramic view, waiting for its turn to end.
struct TolWamPendingMove {
    char name[kTolWamNameSize]; // the scene file of the target view
    const char* scene;          // name while a move is pending, else null
    std::int32_t vueId;         // the target view
    std::int32_t fromVueId;     // the view the move started from, 0 when none was current
};
extern TolWamPendingMove TolWam_Pending;

// The name of the last scene file that loaded; kept in saved games.
extern char TolWam_SavedName[kTolWamNameSize];

// A plain scene file name: 1 to 15 characters, no separator, ':' or "..".
bool TolWam_IsSceneName(const char* name);

// Loads the scene file of that name from the scene folder in place of the loaded one, then ties its
// names to the name definitions. The current view is none afterwards. A name that is not a plain file
// name of at most 15 characters, or a file that does not load, is a fatal report.
void TolWam_Load(const char* name);
// The name last passed to TolWam_Load.
const char* TolWam_GetCurrentName();

// The current place: set by those who load a scene, to the file's first place.
lieu* TolWam_GetCurrentLieu();
void TolWam_SetCurrentLieu(lieu* place);

vue* TolWam_GetCurrentVue();
// Makes the view current and sets the game variables LASTVUE (the view that was current, 0 when none)
// and VUE. A null view is a fatal report.
void TolWam_SetCurrentVue(vue* view);

// No view is current any more (a loaded game, until its view is restored).
void TolWam_ForgetCurrentVue();

// Moves the player to a view: through a camera turn when it is an exit of the current view (the
// panoramic view carries the move out), else at once, loading the scene file.
void TolWam_GotoVue(const char* scene, std::int32_t vueId);

// Frees the loaded scene and forgets the current scene, view and pending move (at shutdown).
void TolWam_Reset();

// Replace the ids of the loaded scene's objects and script zones by the indexes of their names.
void TolWam_ResolveObjetIds();
void TolWam_ResolveZoneIds();

// Enables (flag 1) or disables (flag 0) every zone with that id in the first view with that id, of the
// loaded file's first place, that holds one; other flags change nothing. True when one was found.
bool TolWam_EnableZone(std::int32_t vueId, std::int32_t zoneId, int enable);
bool TolWam_IsZoneEnabled(const zclic* zone);
