/*
 * Runs the panoramic view. Each tick of TolWarp_continue updates the camera and draws, then,
 * unless a turn is under way, handles clicks and scripts, and last carries out a move whose go
 * flag is raised. Such a move reloads the scene file when one is pending, makes the target view
 * current, and has TolWarp_ChangeVue load its faces, zones, animations and sounds before the
 * travel video starts. Clicks reach the scripts as game variables that are set before the scripts
 * run and zeroed after. TolWarp_MainInit must create the surfaces before anything is drawn on
 * them, and TolWarp_End releases them.
 */
#include "game1/scene/tol_warp.h"

#include "engine/3d/pixel_format.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/application.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/tol_warp_internal.h"
#include "game1/scene/tol_warp_kept.h"
#include "game1/scene/warp_state.h"
#include "platform/system_info.h"

#include <array>
#include <cerrno>
#include <memory>
#include <strings.h>
#include <utility>

using Velkgen::Camera;
using Velkgen::CApplication;
using Velkgen::ClipRect;
using Velkgen::CPixelFormat;
using Velkgen::CSurface;
using Velkgen::CSystemMemorySurface;
using Velkgen::CubeFaceCameras;
using Velkgen::SpanRegionList;
using Velkgen::SprBankData;
using Velkgen::TolSpw_Entry;
using Velkgen::TolSpwAnimationRecord;
using Velkgen::TolSpwObjectRecord;

std::uint8_t TolWarp_Crosshair = 1;
std::int32_t TolWarp_QuitRequest = 0;
// Index into the loaded sprite entries, -1 for none. Its users check it against TolSpw_Count
// before fetching the entry.
int TolSpw_ClickedEntry = -1;
int TolSpw_HoverCode = 0;
ClipRect TolWarp_FaceClips[kTolWarpFaceCount];

namespace {

TolWarpHooks g_warpHooks;

struct Surfaces {
    std::array<CSystemMemorySurface, kTolWarpFaceCount> faces;
    CSystemMemorySurface save;
    CubeFaceCameras faceCameras{kTolWarpFaceSize};
    SpanRegionList regions{kTolWarpFaceSize};
};
// Built on first use and destroyed by TolWarp_End. References handed out by the accessors below,
// and the pointers in TolWarp_FaceSurfaces, are valid only until then.
std::unique_ptr<Surfaces> g_surfaces;

Surfaces& WarpSurfaces() {
    if (!g_surfaces)
        g_surfaces = std::make_unique<Surfaces>();
    return *g_surfaces;
}

// The old entries go first, then the objects of the whole scene are searched for animations that
// belong to this view, since animations hang from objects and not from views.
void LoadViewAnimations(const vue& view) {
    Velkgen::TolSpw_FreeAll();
    for (objet_spw* object = wam_Root.objets.first; object != nullptr; object = object->next)
        for (animation* anim = object->animations.first; anim != nullptr; anim = anim->next) {
            if (anim->vueId != view.id)
                continue;
            TolWarp_Refill();
            TolWarp_LoadSpw(*object, *anim);
        }
}

// The pending move to a scene file: the file loaded again (its zones enabled again), and the pending
// view found in it. False when the view is not there (a fatal report).
bool LoadPendingScene() {
    // The load clears TolWarp_PendingVue and the current view, so the target must be looked up
    // afterwards. TolWam_Pending is not part of the scene tree and keeps its name and ids through
    // the load.
    TolWam_Load(TolWam_Pending.name);
    lieu* place = wam_Root.lieux.first;
    TolWam_SetCurrentLieu(place);
    TolWarp_PendingVue = place != nullptr ? wam_cherche_vue_id(place, TolWam_Pending.vueId) : nullptr;
    if (TolWarp_PendingVue == nullptr) {
        TolDebug_Fatal("TolWarp_continue(): load wam %s : vue %d introuvable!", TolWam_Pending.name,
                       TolWam_Pending.vueId);
        // Cleared on failure too, so the same move is not tried again. This comes after the
        // report, which prints the name.
        TolWam_Pending.scene = nullptr;
        TolWam_Pending.name[0] = '\0';
        return false;
    }
    TolWam_Pending.scene = nullptr;
    TolWam_Pending.name[0] = '\0';
    // Lifts the value 2 that TolWarp_ChangeVue may have left, so that TolWarp_continue draws
    // again.
    tol_warp::Set("NextWarpInvalide", 0);
    return true;
}

// Makes the pending view current and plays the travel video of the move, unless a double press or
// UDADA skips it.
void EnterPendingView() {
    // Null when the scene was just reloaded. The view left behind is then known only by the number
    // kept in the pending move: going from 3 to 7 through a load gives previous null and fromId 3.
    vue* previous = TolWam_GetCurrentVue();
    const std::int32_t fromId = previous != nullptr ? previous->id : TolWam_Pending.fromVueId;
    TolWam_SetCurrentVue(TolWarp_PendingVue);
    vue* current = TolWam_GetCurrentVue();
    tol_warp::Set("ARRIVEEVUE", current->id);
    TolWarp_ChangeVue(current);
    // Skipped after a scene load, where TolWam_GotoVue has already asked its hook for the travel
    // sprites, before the old scene was freed.
    if (previous != nullptr)
        Velkgen::TolSpr_init_spf(previous->id, current->id);
    // Null when no exit joins the two views; the move then has no video.
    const destination* record = wam_cherche_destination(fromId, current->id);
    bool playing = false;
    if (TolMouse_DoubleFlag == 0 && record != nullptr && tol_warp::Get("UDADA") == 0) {
        TolSound_StartTrajSound();
        playing = TolHnm_start(record->video);
        if (!playing) {
            // The move's video that the disc lacks is named; the move goes on without it.
            if (record->video[0] != '\0')
                TolFile_CheckNeeded(TolFile_GetPathHnm(record->video), "TolWarp_continue");
            TolSound_InitBruitagesApresFli();
        }
    }
    // The overlays are drawn over the move's video only, and freed as it ends: a move without one frees
    // them now rather than leaving them to the next move.
    if (!playing)
        Velkgen::TolSpr_clear_spf();
    TolWarp_PendingVue = nullptr;
    // The cursor is left alone while a sprite entry is the clicked one.
    if (TolSpw_ClickedEntry == -1)
        Velkgen::TolSpr_reset_curseur();
}

void CarryOutMove() {
    bool found = true;
    // Without a pending scene, the view in TolWarp_PendingVue is entered as it is, with no load.
    if (TolWam_Pending.scene != nullptr)
        found = LoadPendingScene();
    if (found && TolWarp_PendingVue != nullptr)
        EnterPendingView();
    else if (found)
        TolWarp_NoDestination();
    // Lowered whatever the outcome, otherwise the move would be carried out again on the next
    // tick.
    TolWarp_GoFlag = 0;
    TolMouse_CentreCursor();
}

void Quit() {
    // An installed hook takes the place of ending the application and is the only thing called.
    if (g_warpHooks.quit != nullptr) {
        g_warpHooks.quit();
        return;
    }
    CApplication().Terminate(0);
}

} // namespace

namespace tol_warp {

const TolWarpHooks& Hooks() {
    return g_warpHooks;
}

// The rectangle includes its last column and row, hence the + 1: left 0 and right 639 give a width
// of 640.
void ScreenSize(int* width, int* height) {
    const ClipRect screen = TolDisplay_GetScreenRect();
    *width = screen.right - screen.left + 1;
    *height = screen.bottom - screen.top + 1;
}

std::int32_t Get(const char* name) {
    return Interp_ReadVar(name);
}

void Set(const char* name, std::int32_t value) {
    Interp_SetVariable(name, value);
}

} // namespace tol_warp

TolSpwObjectRecord TolWarp_ObjectRecord(const objet_spw& object) {
    TolSpwObjectRecord record;
    record.id = object.defNameId;
    record.kind = object.kind;
    // Only objects have this parameter in their name definition; it is used later as the sprite
    // number when the object is taken. Other kinds keep the record's default.
    if (object.kind == kObjetSpwObject)
        record.objectParameter = DefName_GetParamIntFromId(kDefNameObjets, object.defNameId);
    return record;
}

TolSpwAnimationRecord TolWarp_AnimationRecord(objet_spw& object, const animation& anim) {
    TolSpwAnimationRecord record;
    // An address inside the scene tree, valid only while that scene stays loaded.
    record.identity = &anim;
    record.linked = anim.nextAnimation[0] != '\0' ? wam_cherche_animation(&object, &anim) : nullptr;
    record.number = anim.number;
    record.randomWeight = anim.kept;
    record.pause = anim.pause;
    record.clickValue = anim.clickValue;
    record.link = anim.nextAnimation[0];
    record.startFrame = anim.startFrame;
    record.endValue = anim.endValue;
    record.initialState = anim.initialState;
    record.animatedFlag = anim.animatedFlag;
    return record;
}

int TolWarp_LoadSpw(objet_spw& object, animation& anim) {
    char name[64];
    const char* current = TolWam_GetCurrentName();
    // Stays empty when no scene has been named yet, and the name builder is then given null in
    // place of a path. The string must outlive that call, which receives a pointer into it.
    const std::string scene = *current != '\0' ? TolFile_GetPathWam(current) : std::string();
    wam_build_spw_name(name, sizeof name, &object, &anim, scene.empty() ? nullptr : scene.c_str());
    const std::string path = TolFile_GetPathSpw(name);
    return TolSpw_load(path.c_str(), TolWarp_ObjectRecord(object), TolWarp_AnimationRecord(object, anim));
}

TolWarpHooks TolWarp_SetHooks(const TolWarpHooks& hooks) {
    return std::exchange(g_warpHooks, hooks);
}

SpanRegionList& TolWarp_SpanRegions() {
    return WarpSurfaces().regions;
}

CubeFaceCameras& TolWarp_FaceCameras() {
    return WarpSurfaces().faceCameras;
}

CSurface& TolWarp_SaveSurface() {
    return WarpSurfaces().save;
}

void TolWarp_MainInit() {
    const int w = TolDisplay_GetScreenWidth();
    const int h = TolDisplay_GetScreenHeight();
    Camera& camera = TolWarp_Camera;
    camera.SetCenter({static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f});
    // Both rectangles include their last pixel. For a 640 by 480 screen the centre is 320, 240 and
    // the limits are 639 and 479.
    camera.SetViewport(ClipRect(0, 0, w - 1, h - 1));
    camera.SetProjection(Camera::kDefaultFieldOfView, w, h, w, h);
    camera.SetNear(1.5f);
    camera.SetFar(100000.0f);
    warpTR.SetClipRect(ClipRect(0, 0, w - 1, h - 1));

    const CPixelFormat format = CPixelFormat().SetNamed(TolDisplay_GetDisplayFormat());
    Surfaces& s = WarpSurfaces();
    for (int i = 0; i < kTolWarpFaceCount; ++i) {
        s.faces[static_cast<std::size_t>(i)].Create(kTolWarpFaceSize, kTolWarpFaceSize, format);
        // The surfaces lie in one heap block that does not move, so these pointers hold until
        // TolWarp_End.
        TolWarp_FaceSurfaces[i] = &s.faces[static_cast<std::size_t>(i)];
    }
    // One face wide, six faces high: a frame may save pixels of every face.
    s.save.Create(kTolWarpFaceSize, kTolWarpSaveSurfaceHeight, format);
    TolWarp_FacesChanged();
}

void TolWarp_End() {
    // The shared pointers are nulled before the surfaces they point to are destroyed.
    for (CSurface*& face : TolWarp_FaceSurfaces)
        face = nullptr;
    g_surfaces.reset();
    TolWarp_ForgetPanorama();
    for (ClipRect& clip : TolWarp_FaceClips)
        clip = ClipRect();
    TolWarp_PendingVue = nullptr;
    TolWarp_ReloadView = 0;
    TolWarp_QuitRequest = 0;
    TolSpw_ClickedEntry = -1;
    TolSpw_HoverCode = 0;
}

void TolWarp_continue() {
    const bool closeUpOpen = tol_warp::Ask(g_warpHooks.isCloseUpOpen);
    // The view holds still while the cursor is free, a character has been clicked, a dialogue runs
    // or a close-up is shown.
    if (TolWarp_FreeCursor == 0 && !TolWarp_PersoClicked && !tol_warp::Ask(g_warpHooks.isDialogueRunning) &&
        !tol_warp::Ask(g_warpHooks.isCloseUpObjectShown) && !closeUpOpen)
        TolWarp_UpdateCamera();
    // Asked again rather than taken from closeUpOpen, because the camera update in between may
    // have changed the answer.
    if (tol_warp::Ask(g_warpHooks.isCloseUpOpen))
        tol_warp::Call(g_warpHooks.closeUpContinue);
    // Nothing is drawn while NextWarpInvalide is 2, once a quit is asked for, or when the draw
    // flag was lowered. The flag is raised again just below, so lowering it skips a single frame.
    if (tol_warp::Get("NextWarpInvalide") != 2 && TolWarp_DrawFlag == 1 && TolWarp_QuitRequest != 1)
        TolWarp_DrawFrame();
    TolWarp_DrawFlag = 1;
    // Order matters here. The two entry handlers set CLICOBJET and CLICPERSO before scripts read
    // them, and a subject choice started here makes TolWarp_ScriptOnClick return in the same tick.
    if (TolWarp_TurningFlag == 0) {
        TolWarp_TakeSpwObject();
        TolWarp_StartSubjectChoice();
        TolMain_GereClic();
        Interp_GereFrame();
        TolWarp_ScriptOnClick();
        TolSound_GereBruitagesWarp();
    }
    // A click lasts one tick. One made during a camera turn is dropped here without being handled.
    TolMouse_ClicFlag = 0;
    TolMouse_RightFlag = 0;
    if (TolWarp_GoFlag != 0 && TolWarp_QuitRequest != 1)
        CarryOutMove();
    // Tested after the move, so the view reloaded is the one just entered. The flag is lowered
    // first, so a request made during the reload is kept for the next tick.
    if (TolWarp_ReloadView != 0) {
        TolWarp_ReloadView = 0;
        TolWarp_ChangeVue(TolWam_GetCurrentVue());
    }
    if (g_warpHooks.puzzleMode != nullptr && g_warpHooks.puzzleMode() != 0)
        tol_warp::Call(g_warpHooks.puzzleContinue);
    // Scripts see a clicked zone for the rest of its tick only.
    tol_warp::Set("CLICZONE", 0);
    if (TolWarp_QuitRequest == 1)
        Quit();
}

void TolWarp_NoDestination() {
    // Only this one scene reacts, and the letter case of its name does not matter.
    if (strcasecmp(TolWam_GetCurrentName(), "voiles.wam") == 0)
        tol_warp::Call(g_warpHooks.firefliesEndOfMove);
}

void TolWarp_ChangeVue(vue* view) {
    if (view == nullptr)
        return;
    debug_log("%s", "");
    debug_log("------- Warp %s ------- chapter %d --", view->name, Interp_GetChapter());
    // The variable has three states: 0 changes views normally, 1 makes this change keep the old
    // picture and moves on to 2, and 2 stops the drawing in TolWarp_continue until
    // LoadPendingScene sets it back to 0.
    if (tol_warp::Get("NextWarpInvalide") == 1) {
        // The previous view's faces, animations and sounds stay; nothing is drawn until a scene load.
        tol_warp::Set("NextWarpInvalide", 2);
        return;
    }
    // A view that names no file the disc holds (a damaged scene file's name) is shown in placeholder colours.
    // Files that are there but cannot be opened (a folder that cannot be read) are told by the system's
    // error.
    if (int error = 0; !TolWarp_LoadFaces(TolFile_GetPathWarp(view->name), &error)) {
        // A plain missing file gets the short warning; only another system error adds the path and
        // its text. Either way the view is still entered, with its zones, animations and sounds.
        if (error != 0 && error != ENOENT)
            TolDebug_Warning("TolWarp_ChangeVue(%s) : ni panorama ni faces TGA (vue %d de %s) : %s, %s",
                             view->name, view->id, TolWam_GetCurrentName(),
                             TolFile_GetPathWarp(view->name).c_str(),
                             platform::SystemErrorText(error).c_str());
        else
            TolDebug_Warning("TolWarp_ChangeVue(%s) : ni panorama ni faces TGA (vue %d de %s)", view->name,
                             view->id, TolWam_GetCurrentName());
    }
    // Points into the scene tree; TolWam_Load sets it to null when the tree is replaced.
    TolWarp_ZoneList = view->zones.first;

    // Level the camera, then turn it to the arrival direction.
    float yaw = 0.0f;
    float pitch = 0.0f;
    // Turning by the angles just read cancels them, and turning by the negated arrival angles then
    // sets the new ones. With the view at yaw 30 and an arrival yaw of 90, the turns are +30, back
    // to 0, then -90, which reads as 90.
    TolWarp_GetViewAngles(&yaw, &pitch);
    TolWarp_RotateYaw(yaw);
    TolWarp_RotatePitch(pitch);
    TolWarp_ResetMouseDeltas();
    TolWarp_RotateYaw(-TolWarp_NextYaw);
    TolWarp_RotatePitch(-TolWarp_NextPitch);
    TolWarp_SetFieldOfView(kTolWarpFieldOfView);

    LoadViewAnimations(*view);
    Velkgen::TolSpw_AfterLoad();
    TolSound_InitBruitagesWarp();
    // Ends any turn, so the next tick handles clicks again.
    TolWarp_TurningFlag = 0;
}

void TolWarp_TakeSpwObject() {
    if (TolSpw_ClickedEntry < 0 || TolSpw_ClickedEntry >= Velkgen::TolSpw_Count())
        return;
    const TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(TolSpw_ClickedEntry);
    // The id, and the sprite number below, are copied out because entry refers into the sprite
    // list, which the calls that follow work on.
    const std::int32_t id = entry.id;
    switch (entry.clickValue) {
    case kTolSpwClickTake: {
        // While the cursor is free nothing can be taken, though the two other click kinds below
        // still report.
        if (TolWarp_FreeCursor != 0)
            return;
        const std::int32_t sprite = entry.objectParameter;
        tol_warp::Set("CLICOBJET", id);
        Velkgen::TolSpw_Disable(id, Velkgen::kTolSpwObject, false);
        if (g_warpHooks.takeObject != nullptr)
            g_warpHooks.takeObject(id, sprite);
        char name[kDefNameMaxSize];
        DefName_GetNameFromId(name, kDefNameObjets, id);
        debug_log("Objet pris en spw : %s", name);
        SprBankData* bank = g_warpHooks.objectBank != nullptr ? g_warpHooks.objectBank() : nullptr;
        Velkgen::TolSpr_set_curseur(bank, sprite);
        // Two numbers are in play: scripts are told the object's id, while the cursor and the
        // object in hand use its sprite number.
        tol_warp::Set("OBJETENMAIN", id);
        Velkgen::TolSpr_set_objetenmain(sprite, bank);
        break;
    }
    case kTolSpwClickObject:
        tol_warp::Set("CLICOBJET", id);
        break;
    case kTolSpwClickCharacter:
        tol_warp::Set("CLICPERSO", id);
        break;
    default:
        break;
    }
}

void TolWarp_StartSubjectChoice() {
    if (TolSpw_ClickedEntry < 0 || TolSpw_ClickedEntry >= Velkgen::TolSpw_Count())
        return;
    const TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(TolSpw_ClickedEntry);
    if (entry.clickValue != kTolSpwClickSubjects || TolWarp_PersoClicked)
        return;
    // Without the hook the count is 0 and no choice starts.
    const int subjects = g_warpHooks.subjectCount != nullptr ? g_warpHooks.subjectCount(entry.id) : 0;
    // An object in hand also prevents the choice; the click then goes on to TolWarp_ScriptOnClick,
    // which reports the character to the scripts.
    if (subjects < 1 || tol_warp::Get("OBJETENMAIN") != 0 || tol_warp::Ask(g_warpHooks.isCloseUpOpen) ||
        TolWarp_FreeCursor != 0)
        return;
    tol_warp::Set("CLICPERSO", entry.id);
    Velkgen::TolSpr_set_curseur(g_warpHooks.interfaceBank != nullptr ? g_warpHooks.interfaceBank() : nullptr,
                                kTolWarpSubjectCursor);
    // From now on the camera stops and TolWarp_ScriptOnClick returns early, until this flag is
    // lowered.
    TolWarp_PersoClicked = true;
}

void TolWarp_ScriptOnClick() {
    if (TolMouse_ClicFlag == 0 || TolWarp_PersoClicked || TolWarp_FreeCursor != 0)
        return;
    if (TolSpw_ClickedEntry >= 0 && TolSpw_ClickedEntry < Velkgen::TolSpw_Count()) {
        const TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(TolSpw_ClickedEntry);
        // Reached when no subject choice was started for this character. The other click kinds
        // were already reported by TolWarp_TakeSpwObject.
        if (entry.clickValue == kTolSpwClickSubjects)
            tol_warp::Set("CLICPERSO", entry.id);
    }
    CtrlScenarIN();
    Interp_RunTimers();
    // Reset only after the scripts and timers have run. A click on character 12 shows them
    // CLICPERSO 12, and the variable is 0 again before the next tick, so it is not answered twice.
    tol_warp::Set("CLICPERSO", 0);
    tol_warp::Set("CLICOBJET", 0);
    tol_warp::Set("SUJET", -2);
    TolMouse_ClicFlag = 0;
    TolMouse_RightFlag = 0;
}
