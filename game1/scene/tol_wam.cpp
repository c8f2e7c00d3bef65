/*
 * Holds which scene file is loaded and which of its places and views the player is in, and moves
 * the player between views. A move along an exit of the current view is only recorded in
 * TolWam_Pending, with the turn and go flags left for the panoramic loop to act on; any other move
 * loads the file and enters the view at once. A load replaces the whole scene tree, so pointers
 * into it, here and in the warp state, are cleared before names are resolved. The rest of the game
 * is reached through hooks, tested for null before each call.
 */
#include "game1/scene/tol_wam.h"

#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/tol_sound.h"
#include "engine/scene/wam.h"
#include "game1/scene/defname.h"
#include "game1/scene/warp_state.h"
#include "platform/file_bounds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// Its scene member points into its own name array, so a copy of the struct would still point at
// this one.
TolWamPendingMove TolWam_Pending;
// Written only after a load succeeds. After a failed load it still names the last good file, while
// g_currentName already names the one that failed.
char TolWam_SavedName[kTolWamNameSize];

namespace {

TolWamHooks g_wamHooks;
char g_currentName[kTolWamNameSize];
// A load leaves this null; the caller must set it again, as TolWam_GotoVue does with the first
// place of the file.
lieu* g_currentLieu = nullptr;
vue* TolWam_CurrentVue = nullptr;

void SetVariable(const char* name, std::int32_t value) {
    if (g_wamHooks.setVariable != nullptr)
        g_wamHooks.setVariable(name, value);
}

// Scene names come from scripts, links and saved games, and become paths: only a plain file name of
// the scene folder is one.
bool IsSceneName(const char* name) {
    if (name == nullptr)
        return false;
    // The bounded scan reads 16 bytes at most, so a buffer without a terminator is refused: length
    // 15 passes, 16 does not. The string searches below then run on a terminated name.
    const std::size_t length = strnlen(name, kTolWamNameSize);
    if (length == 0 || length >= kTolWamNameSize)
        return false;
    return std::strpbrk(name, "\\/:") == nullptr && std::strstr(name, "..") == nullptr;
}

void RefuseName(const char* name) {
    TolDebug_Fatal("TolWam_Load(): Can't load WAM : %s", name != nullptr ? name : "(null)");
}

// Taking the array by reference makes sizeof give its 16 bytes, so the copy is cut to fit and
// terminated. The source must not overlap the target, as snprintf requires.
void CopyName(char (&to)[kTolWamNameSize], const char* name) {
    std::snprintf(to, sizeof to, "%s", name);
}

// Matches on the view id alone, and the first exit in the list wins when several lead to the same
// view.
destination* ExitToward(const vue* from, std::int32_t vueId) {
    for (destination* d = from->destinations.first; d != nullptr; d = d->next)
        if (d->targetVueId == vueId)
            return d;
    return nullptr;
}

// Sets the turn and arrival directions of a move along the exit, and starts the turn.
void StartMove(const destination& exit) {
    // Both start at 999, and the tests against 998 below tell this "not chosen" mark from a real
    // angle.
    float turnYaw = kTolWamNoAngle;
    float turnPitch = kTolWamNoAngle;
    // With the aim flag set, all four angles are taken as they stand, with no test for the mark.
    if (exit.aimFlag != 0) {
        turnYaw = exit.turnYaw;
        turnPitch = exit.turnPitch;
        TolWarp_NextYaw = exit.arrivalYaw;
        TolWarp_NextPitch = exit.arrivalPitch;
    } else {
        // The exit gives no turn direction, so the player turns toward the clicked zone; without a
        // zone or a hook the angles stay at 999.
        if (exit.turnYaw > 998.0f) {
            if (TolWarp_ZoneUnderCursor != nullptr && g_wamHooks.zoneAngles != nullptr)
                g_wamHooks.zoneAngles(TolWarp_ZoneUnderCursor, &turnYaw, &turnPitch);
        } else {
            turnYaw = exit.turnYaw;
            turnPitch = exit.turnPitch;
        }
        // No arrival direction means the player arrives facing the way they turned: a turn to yaw
        // 90 with arrival 999 gives an arrival yaw of 90.
        if (exit.arrivalYaw > 998.0f) {
            TolWarp_NextYaw = turnYaw;
            TolWarp_NextPitch = turnPitch;
        } else {
            TolWarp_NextYaw = exit.arrivalYaw;
            TolWarp_NextPitch = exit.arrivalPitch;
        }
        // There is still no direction to turn to, so the move goes ahead without a turn. Written
        // as a negation, the test catches a NaN as well.
        if (!(turnYaw < 998.0f)) {
            TolWarp_TurningFlag = 0;
            TolWarp_GoFlag = 1;
            return;
        }
    }
    // A result of 0 means no turn is needed and the go flag is raised here. Otherwise it stays
    // down, and TolWarp_continue does not carry the move out until it is raised.
    TolWarp_TurningFlag = g_wamHooks.startTurn != nullptr ? g_wamHooks.startTurn(turnYaw, turnPitch) : 0;
    if (TolWarp_TurningFlag == 0)
        TolWarp_GoFlag = 1;
}

} // namespace

// The returned set can be passed back later to restore the earlier hooks.
TolWamHooks TolWam_SetHooks(const TolWamHooks& hooks) {
    return std::exchange(g_wamHooks, hooks);
}

bool TolWam_IsSceneName(const char* name) {
    return IsSceneName(name);
}

// A refused name leaves g_currentName as it was, but the pointers below are still cleared and the
// names of whatever scene is loaded are resolved again.
void TolWam_Load(const char* name) {
    if (!IsSceneName(name)) {
        RefuseName(name);
    } else {
        // The name may lie in the loaded scene (a link's record), which the load frees: it is kept first.
        CopyName(g_currentName, name);
        const std::string path = TolFile_GetPathWam(g_currentName);
        // The scene the player enters: without it the game cannot go on.
        const platform::NeededFiles needed;
        if (wam_load_game(path))
            CopyName(TolWam_SavedName, g_currentName);
        else
            TolDebug_Fatal("TolWam_Load(): Can't load WAM : %s", path.c_str());
    }

    // Pointers into the previous block must not outlive it.
    TolWarp_ZoneUnderCursor = nullptr;
    g_currentLieu = nullptr;
    TolWam_CurrentVue = nullptr;
    TolWarp_ZoneList = nullptr;
    TolWarp_PendingVue = nullptr;

    TolWam_ResolveObjetIds();
    TolWam_ResolveZoneIds();
    if (g_wamHooks.freeViewSounds != nullptr)
        g_wamHooks.freeViewSounds();
    else
        TolSound_FreeBruitagesWarp();
}

const char* TolWam_GetCurrentName() {
    return g_currentName;
}

lieu* TolWam_GetCurrentLieu() {
    return g_currentLieu;
}
void TolWam_SetCurrentLieu(lieu* place) {
    g_currentLieu = place;
}

vue* TolWam_GetCurrentVue() {
    return TolWam_CurrentVue;
}

void TolWam_SetCurrentVue(vue* view) {
    if (view == nullptr) {
        TolDebug_Fatal("TolWam_SetCurrentVue(NULL)");
        return;
    }
    // LASTVUE must be set before the pointer is replaced. Going from view 3 to view 7 gives
    // LASTVUE 3 and VUE 7; after a load it gives 0, since the load forgot the current view.
    SetVariable("LASTVUE", TolWam_CurrentVue != nullptr ? TolWam_CurrentVue->id : 0);
    TolWam_CurrentVue = view;
    SetVariable("VUE", view->id);
}

void TolWam_ForgetCurrentVue() {
    TolWam_CurrentVue = nullptr;
}

void TolWam_GotoVue(const char* scene, std::int32_t vueId) {
    if (!IsSceneName(scene)) {
        RefuseName(scene);
        return;
    }
    destination* exit = TolWam_CurrentVue != nullptr ? ExitToward(TolWam_CurrentVue, vueId) : nullptr;
    if (exit != nullptr) {
        if (g_currentLieu != nullptr) {
            // The sprites are asked for now, while both views are still in memory; a target that
            // the current place lacks just goes without.
            vue* target = wam_cherche_vue_id(g_currentLieu, vueId);
            if (target != nullptr && g_wamHooks.loadTravelSprites != nullptr)
                g_wamHooks.loadTravelSprites(TolWam_CurrentVue, target);
        }
        CopyName(TolWam_Pending.name, scene);
        TolWam_Pending.scene = TolWam_Pending.name;
        TolWam_Pending.vueId = vueId;
        // Kept as a number because the later scene load forgets the current view.
        TolWam_Pending.fromVueId = TolWam_CurrentVue->id;
        StartMove(*exit);
        return;
    }

    // The name may lie in the scene that the load frees.
    char name[kTolWamNameSize];
    CopyName(name, scene);
    // From here on scene means the local copy, so the warning below does not read freed memory
    // either.
    scene = name;
    TolWam_Load(scene);
    g_currentLieu = wam_Root.lieux.first;
    vue* target = g_currentLieu != nullptr ? wam_cherche_vue_id(g_currentLieu, vueId) : nullptr;
    if (target != nullptr) {
        TolWam_SetCurrentVue(target);
        if (g_wamHooks.changeVue != nullptr)
            g_wamHooks.changeVue(target);
    } else {
        TolDebug_Warning("TolWam_GotoVue(%s, %d) : vue introuvable", scene, vueId);
    }
    if (g_wamHooks.centreCursor != nullptr)
        g_wamHooks.centreCursor();
}

void TolWam_Reset() {
    wam_free_game();
    g_currentName[0] = '\0';
    TolWam_SavedName[0] = '\0';
    g_currentLieu = nullptr;
    TolWam_CurrentVue = nullptr;
    TolWam_Pending = TolWamPendingMove{};
    TolWarp_ZoneList = nullptr;
    TolWarp_ZoneUnderCursor = nullptr;
    TolWarp_PendingVue = nullptr;
}

void TolWam_ResolveObjetIds() {
    const DefName_ReportPlace place(TolFile_GetPathWam(g_currentName));
    // The kind decides which table of names is searched; objects of other kinds keep the id they
    // have.
    for (objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next) {
        switch (o->kind) {
        case kObjetSpwCharacter:
            o->defNameId = DefName_GetIdName(kDefNamePersonnages, o->objectName);
            break;
        case kObjetSpwObject:
            o->defNameId = DefName_GetIdName(kDefNameObjets, o->objectName);
            break;
        case kObjetSpwZone:
            o->defNameId = DefName_GetIdName(kDefNameZonesClic, o->objectName);
            break;
        default:
            break;
        }
    }
}

void TolWam_ResolveZoneIds() {
    const lieu* place = wam_Root.lieux.first;
    if (place == nullptr)
        return;
    for (vue* v = place->vues.first; v != nullptr; v = v->next) {
        const DefName_ReportPlace where(TolFile_GetPathWam(g_currentName) + ", vue " + std::to_string(v->id));
        // Only type 3 has its id replaced. A zone disabled by TolWam_EnableZone has another type
        // and would be passed over, so this runs straight after the load, before zones are
        // disabled.
        for (zclic* z = v->zones.first; z != nullptr; z = z->next)
            if (z->type == 3)
                z->id = DefName_GetIdName(kDefNameZonesClic, z->name);
    }
}

bool TolWam_EnableZone(std::int32_t vueId, std::int32_t zoneId, int enable) {
    const lieu* place = wam_Root.lieux.first;
    if (place == nullptr)
        return false;
    for (vue* v = place->vues.first; v != nullptr; v = v->next) {
        if (v->id != vueId)
            continue;
        bool found = false;
        for (zclic* z = v->zones.first; z != nullptr; z = z->next) {
            if (z->id != zoneId)
                continue;
            found = true;
            // Disabling adds kZclicDisabled to the type and enabling takes it off, so type 3
            // becomes 3 + kZclicDisabled and comes back as 3. The range tests keep a repeated call
            // from shifting it twice.
            if (enable == 1 && z->type >= kZclicDisabled)
                z->type -= kZclicDisabled;
            else if (enable == 0 && z->type < kZclicDisabled)
                z->type += kZclicDisabled;
        }
        if (found)
            return true;
    }
    return false;
}

bool TolWam_IsZoneEnabled(const zclic* zone) {
    return zone != nullptr && zone->type < kZclicDisabled;
}
