// One frame of the panoramic view: the view animations drawn into the faces (the face pixels under them
// saved first and put back after), the cube through the warp camera, the crosshair and cursor, the
// overlays, the flip, and the subject choice's click.
#include "engine/3d/draw.h"
#include "engine/3d/view_math.h"
#include "engine/base/display.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_internal.h"
#include "game1/scene/tol_warp_kept.h"
#include "game1/scene/warp_state.h"

#include <optional>

using Velkgen::CDirectDrawWindow;
using Velkgen::ClipRect;
using Velkgen::ClipRectResult;
using Velkgen::CSurface;
using Velkgen::CubeFaceCameras;
using Velkgen::SpanRegionList;
using Velkgen::SurfaceLock;
using Velkgen::TolSpw_Entry;

namespace {

constexpr int kHitOutside = -2; // TolDial_HitSujet: a click outside the grid
constexpr int kCrossReach = 2;

// Locks the six faces for the length of a step.
struct FaceLocks {
    // A face without a surface is passed over and its slot stays empty. The locks last as long as
    // this object.
    explicit FaceLocks(std::uint32_t flags) {
        for (int i = 0; i < kTolWarpFaceCount; ++i)
            if (TolWarp_FaceSurfaces[i] != nullptr)
                locks[i].emplace(*TolWarp_FaceSurfaces[i], flags);
    }
    std::optional<SurfaceLock> locks[kTolWarpFaceCount];
};

// Every loaded entry is drawn: its playing flag (visible) only holds its current frame still, as the
// puzzles do with the pieces they place.
bool IsShown(const TolSpw_Entry& entry) {
    return entry.data != nullptr;
}

// Acts on the answer of the subject grid: 0 or more is the chosen subject, -2 a click outside,
// which cancels the choice. With -1 nothing changes, so the choice stays open for the next frame.
void SubjectClick() {
    const TolWarpHooks& hooks = tol_warp::Hooks();
    tol_warp::Call(hooks.blackbirdHover);
    const int s = hooks.hitSujet != nullptr ? hooks.hitSujet() : -1;
    // Read before the conditions run, so the branches below go by the state the click was made in.
    const int blackbird = hooks.blackbirdState != nullptr ? hooks.blackbirdState() : 0;
    if (s >= 0) {
        tol_warp::Set("SUJET", s);
        tol_warp::Call(hooks.runConditions);
        TolWarp_ResetMouseDeltas();
        TolWarp_PersoClicked = false;
        TolSpw_ClickedEntry = -1;
        // In state 0 the click is used up here. State 2 moves on to 3 with the click flag left as
        // it was, and states 1 and 3 stay as they are.
        if (blackbird == 0)
            TolMouse_ClicFlag = 0;
        else if (blackbird == 2 && hooks.setBlackbirdState != nullptr)
            hooks.setBlackbirdState(3);
    } else if (s == kHitOutside) {
        TolWarp_ResetMouseDeltas();
        TolWarp_PersoClicked = false;
        TolSpw_ClickedEntry = -1;
        TolMouse_ClicFlag = 0;
        Velkgen::TolSpr_reset_curseur();
        tol_warp::Set("CLICPERSO", 0);
        tol_warp::Set("SUJET", -2);
        if (hooks.setBlackbirdState != nullptr) {
            if (blackbird < 2) {
                hooks.setBlackbirdState(0);
            } else if (blackbird == 2) {
                hooks.setBlackbirdState(3);
                // Raises again the flag cleared above, so that in state 2 the click outlives the
                // cancelled choice.
                TolMouse_ClicFlag = 1;
            }
        }
    }
}

void ChooseCursor() {
    const TolWarpHooks& hooks = tol_warp::Hooks();
    if (TolWarp_FreeCursor != 0 || TolWarp_PersoClicked || tol_warp::Ask(hooks.isDialogueRunning) ||
        tol_warp::Ask(hooks.isCloseUpObjectShown) || tol_warp::Ask(hooks.blackbirdBusy))
        return;
    const auto update = [&](int kind, int hover) {
        if (hooks.cursorUpdate != nullptr)
            hooks.cursorUpdate(kind, hover);
    };
    // The first match decides: a view animation comes before the spider's zone, and that before an
    // ordinary zone, whose type is the kind passed on. With none of them the cursor is cleared.
    if (TolSpw_HoverCode != 0) {
        update(0, TolSpw_HoverCode);
    } else if (tol_warp::Ask(hooks.spiderZoneAtCentre)) {
        update(99, 2);
    } else if (TolWarp_ZoneUnderCursor != nullptr) {
        update(TolWarp_ZoneUnderCursor->type, 0);
    } else {
        Velkgen::TolSpr_clear_curseur();
        tol_warp::Call(hooks.cursorReset);
    }
}

// Draws one overlay at most: the inventory bar, the subject column or the subject grid. The mouse
// cursor comes last in each case, so that it lies on top.
void DrawOverlays() {
    const TolWarpHooks& hooks = tol_warp::Hooks();
    const bool dialogue = tol_warp::Ask(hooks.isDialogueRunning);
    const int blackbird = hooks.blackbirdState != nullptr ? hooks.blackbirdState() : 0;
    if (TolWarp_FreeCursor != 0 && !TolWarp_PersoClicked && !dialogue) {
        tol_warp::Call(hooks.inventoryBar);
        Velkgen::TolSpr_aff_curseur_souris();
    } else if (blackbird == 2) {
        tol_warp::Call(hooks.drawSujetColumn);
        Velkgen::TolSpr_aff_curseur_souris();
    } else if (TolWarp_PersoClicked && !tol_warp::Ask(hooks.isCloseUpObjectShown)) {
        tol_warp::Call(hooks.drawSujets);
        Velkgen::TolSpr_aff_curseur_souris();
    }
}

using SpanCopy = int (*)(CSurface*, const SpanRegionList::Rows&, CSurface*, int, const ClipRect&);

// Copies the face pixels under the spans into the save surface, or back, faces 0 to 5 in order from
// offset 0. A copy that runs out of room gives -1, and the faces after it copy nothing.
int CopyUnderSpans(SpanCopy copy, std::uint32_t faceFlags, std::uint32_t saveFlags) {
    SpanRegionList& regions = TolWarp_SpanRegions();
    CSurface& save = TolWarp_SaveSurface();
    SurfaceLock saveLock(save, saveFlags);
    FaceLocks faces(faceFlags);
    // The offset runs on from face to face: if face 0 takes 300 pixels, face 1 starts at 300.
    // Saving and restoring therefore need the same face order, spans and rectangles, or pixels
    // would come back in the wrong place.
    int offset = 0;
    for (int i = 0; i < kTolWarpFaceCount; ++i)
        if (TolWarp_FaceSurfaces[i] != nullptr)
            offset = copy(TolWarp_FaceSurfaces[i], regions.Face(i), &save, offset, TolWarp_FaceClips[i]);
    return offset;
}

void Flip() {
    if (CDirectDrawWindow* window = CDirectDrawWindow::Current())
        window->Flip();
}

} // namespace

// A zone of type 3 or of 1000 and above keeps the plain colour. The hover code is tested last and
// so overrides the zone.
std::uint32_t TolWarp_CrosshairColour(const zclic* zone, int hoverCode) {
    std::uint32_t colour = kTolWarpCrossPlain;
    if (zone != nullptr) {
        if (zone->type == 1)
            colour = kTolWarpCrossView;
        else if (zone->type == 2)
            colour = kTolWarpCrossLink;
        else if (zone->type >= 4 && zone->type <= 999)
            colour = kTolWarpCrossScript;
    }
    if (hoverCode != 0)
        colour = kTolWarpCrossAnimation;
    return colour;
}

void TolWarp_SaveSpwBackground(int count) {
    CubeFaceCameras& cameras = TolWarp_FaceCameras();
    for (int i = 0; i < kTolWarpFaceCount; ++i) {
        // A face out of view gets an empty rectangle. The span rows must already have been cleared
        // by TolWarp_RestoreSpwBackground, which does so with the old rectangles, before these are
        // replaced.
        const ClipRectResult seen = ClipRectToCamera(cameras.GetFaceCamera(i), TolWarp_Camera);
        TolWarp_FaceClips[i] = seen.valid != 0 ? seen.rect : ClipRect();
    }
    SpanRegionList& regions = TolWarp_SpanRegions();
    for (int index = 0; index < count; ++index)
        if (IsShown(Velkgen::TolSpw_GetEntry(index)))
            TolSpw_AddZonesToRegion(index, regions, TolWarp_FaceClips);
    TolWarp_SaveFacePixels();
}

int TolWarp_SaveFacePixels() {
    return CopyUnderSpans(Velkgen::SpanRegionList_SavePixels, Velkgen::kSurfaceLockRead,
                          Velkgen::kSurfaceLockWrite);
}

void TolWarp_DrawSpwOnFaces(int count) {
    TolSpw_ClickedEntry = -1;
    TolSpw_HoverCode = 0;
    Velkgen::TolSpw_ResetCursorOver();
    for (int index = 0; index < count; ++index) {
        const TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(index);
        if (!IsShown(entry))
            continue;
        FaceLocks faces(Velkgen::kSurfaceLockWrite);
        const bool over = TolSpw_DrawFrames(index, TolWarp_FaceSurfaces, TolWarp_FaceClips);
        TolSpw_HoverCode = Velkgen::TolSpw_GetCursorOver();
        // The first entry in drawing order that meets these conditions keeps the click, as later
        // ones find the index already set. A click value of 0 or less makes an animation
        // unclickable.
        if (over && TolMouse_ClicFlag != 0 && TolSpw_ClickedEntry == -1 && entry.clickValue > 0 &&
            TolSpw_HoverCode != 0 && TolWarp_FreeCursor == 0)
            TolSpw_ClickedEntry = index;
    }
}

void TolWarp_RestoreSpwBackground() {
    SpanRegionList& regions = TolWarp_SpanRegions();
    // Pixels that could not be saved keep the animations drawn over them.
    if (CopyUnderSpans(Velkgen::SpanRegionList_RestorePixels, Velkgen::kSurfaceLockWrite,
                       Velkgen::kSurfaceLockRead) < 0)
        TolWarp_FacesChanged();
    // Empties the rows for the next frame's spans, which would otherwise be added to these.
    for (int i = 0; i < kTolWarpFaceCount; ++i)
        regions.ClearRows(i, TolWarp_FaceClips[i]);
}

void TolWarp_Render() {
    // Taken once, so that saving and drawing cover the same entries.
    const int count = Velkgen::TolSpw_GetNbSpw();
    // The display surface is still locked on return, because the crosshair and overlays are drawn
    // after this. TolWarp_DrawFrame unlocks it.
    TolDisplay_LockSurface();
    TolWarp_SaveSpwBackground(count);
    TolSpr_SetDrawSurface(TolDisplay_GetSurface());
    TolWarp_DrawSpwOnFaces(count);
    warpTR.SetSurface(&TolDisplay_GetRenderSurface());
    warpTR.SetClipRect(TolDisplay_GetScreenRect());
    warpTR.ZBuffer(nullptr);
    warpTR.BeginScene(0);
    TolWarp_DrawCube(TolDisplay_GetRenderSurface());
    warpTR.EndScene();
    // Has to wait until the cube is drawn, since the cube takes the animations from the faces.
    TolWarp_RestoreSpwBackground();
    // Comes after the restore, so that the spans saved and the frames drawn belong to the same
    // animation state.
    Velkgen::TolSpw_GereAnims();
    const TolWarpHooks& hooks = tol_warp::Hooks();
    if (hooks.puzzleMode != nullptr && hooks.puzzleMode() == 1)
        tol_warp::Call(hooks.spiderDraw);
}

void TolWarp_DrawCrosshair() {
    if (TolWarp_FreeCursor != 0)
        return;
    if (!TolWarp_PersoClicked)
        Velkgen::TolSpr_aff_curseur_centre();
    if (TolWarp_Crosshair != 1)
        return;
    // Uses the hover code set while the animations were drawn, so TolWarp_Render has to run first.
    const std::uint32_t colour = TolWarp_CrosshairColour(TolWarp_ZoneUnderCursor, TolSpw_HoverCode);
    int w = 0, h = 0;
    tol_warp::ScreenSize(&w, &h);
    // On a screen of 640 x 480 the centre is (320, 240), and the upright line runs from y 238 to
    // 242.
    const int cx = w / 2, cy = h / 2;
    CSurface& surface = TolDisplay_GetSurface();
    Velkgen::DrawLine(surface, {cx, cy - kCrossReach}, {cx, cy + kCrossReach}, colour);
    Velkgen::DrawLine(surface, {cx - kCrossReach, cy}, {cx + kCrossReach, cy}, colour);
}

void TolWarp_DrawFrame() {
    const TolWarpHooks& hooks = tol_warp::Hooks();
    TolWarp_Render();
    TolHnm_RestoreMusicVolume();
    if (!tol_warp::Ask(hooks.octopusDrawsSight)) {
        TolWarp_DrawCrosshair();
        ChooseCursor();
    }
    tol_warp::Call(hooks.bigObject);
    DrawOverlays();
    TolDisplay_AutoBlit();
    // Released before the flip, as DirectDraw does not flip a locked surface.
    TolDisplay_UnlockSurface();
    Flip();
    // Handled after the flip, so the click is tested once the grid is on screen, and clearing the
    // choice cannot affect the frame just drawn.
    if (TolWarp_PersoClicked)
        SubjectClick();
}
