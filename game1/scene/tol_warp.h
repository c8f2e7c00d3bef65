// The panoramic view (loop type 0): the warp module's state and start-up, its tick, which updates the
// camera, draws the frame, turns clicks into script variables and carries out a pending move, the
// drawing of one frame with the view animations drawn into the faces and taken out again, and the change
// of view that loads a view's faces, animations and ambient sounds.
//
// The view click handler and the choice of a destination (TolMain_GereClic, TolMain_NextVue) sit with
// it: they are the first half of every move.
#pragma once

#include "engine/3d/clip_rect.h"
#include "engine/3d/surface.h"
#include "engine/media/sound_source.h"
#include "engine/media/spr.h"
#include "engine/media/tol_spw.h"
#include "engine/pipeline/cube_face_cameras.h"
#include "engine/pipeline/span_region.h"
#include "engine/scene/wam_records.h"
#include "game1/scene/tol_warp_faces.h"
#include "game1/scene/warp_state.h"

#include <cstdint>

// The crosshair option, kept in the configuration file: 1 draws the cross at the screen centre.
extern std::uint8_t TolWarp_Crosshair;
// Raised by the script's EXIT; the game ends at the end of the tick that sees it at 1.
extern std::int32_t TolWarp_QuitRequest;
// The view animation hit by this tick's left click (an index of the loaded entries), -1 for none.
extern int TolSpw_ClickedEntry;
// What the screen centre is over among the view animations: 0 none, 1 an object, 2 a character or zone.
extern int TolSpw_HoverCode;

// The face rectangles of this frame (face pixels, all zero for a face not in view), the span regions of
// the animations and the save surface that holds the face pixels under them during a draw: the save
// surface is one face wide and high enough for all six faces.
extern Velkgen::ClipRect TolWarp_FaceClips[kTolWarpFaceCount];
Velkgen::SpanRegionList& TolWarp_SpanRegions();
Velkgen::CubeFaceCameras& TolWarp_FaceCameras();
Velkgen::CSurface& TolWarp_SaveSurface();
inline constexpr int kTolWarpSaveSurfaceHeight = Velkgen::SpanSaveSurfaceHeight(kTolWarpFaceSize);

// Crosshair colours, 32-bit with alpha first.
inline constexpr std::uint32_t kTolWarpCrossPlain = 0xFFFFFFFF;
inline constexpr std::uint32_t kTolWarpCrossView = 0xFF0000FF;      // a zone of type 1
inline constexpr std::uint32_t kTolWarpCrossLink = 0xFFFF0000;      // a zone of type 2
inline constexpr std::uint32_t kTolWarpCrossScript = 0xFFFF00FF;    // types 4 to 999
inline constexpr std::uint32_t kTolWarpCrossAnimation = 0xFF00FF00; // over a view animation
// The colour of the cross for the zone under the cursor and the hover code.
std::uint32_t TolWarp_CrosshairColour(const zclic* zone, int hoverCode);

// The click values of a view animation.
inline constexpr std::int32_t kTolSpwClickTake = 1;
inline constexpr std::int32_t kTolSpwClickSubjects = 2;
inline constexpr std::int32_t kTolSpwClickObject = 3;
inline constexpr std::int32_t kTolSpwClickCharacter = 4;

// The interface sprite the cursor becomes while the subjects of a character are offered.
inline constexpr int kTolWarpSubjectCursor = 40;

// What the view calls in the dialogue, the close-ups, the puzzles, the inventory and the menus' cursor,
// filled at the program's start (TolMain_InstallSeams, TolCurseur_InstallSeams) and by the view's tests.
// Null members do nothing and read as false, 0 or null, except hitSujet, which reads as -1 (no click
// yet), and quit, which ends the program through CApplication::Terminate.
struct TolWarpHooks {
    // Dialogue.
    bool (*isDialogueRunning)() = nullptr;
    int (*subjectCount)(std::int32_t character) = nullptr; // subjects of a character
    void (*drawSujets)() = nullptr;                        // TolDial_DrawSujets
    void (*drawSujetColumn)() = nullptr;                   // TolDial_DrawSujetColumn
    int (*hitSujet)() = nullptr;                           // TolDial_HitSujet
    void (*runConditions)() = nullptr;                     // the subject's conditions
    // Close-ups.
    bool (*isCloseUpObjectShown)() = nullptr;
    bool (*isCloseUpOpen)() = nullptr; // TolCloseUp_IsOpen
    void (*closeUpContinue)() = nullptr;
    // Puzzles.
    int (*puzzleMode)() = nullptr;
    void (*puzzleContinue)() = nullptr;             // pz_continue
    void (*spiderDraw)() = nullptr;                 // pz_araig_draw, in puzzle mode 1
    bool (*octopusDrawsSight)() = nullptr;          // pz_poulpe_aff_viseur
    bool (*blackbirdBusy)() = nullptr;              // the blackbird puzzle's busy flag
    int (*blackbirdState)() = nullptr;              // 0 to 3
    void (*setBlackbirdState)(int state) = nullptr; //
    void (*blackbirdHover)() = nullptr;             // pz_merle_survol
    void (*blackbirdClick)() = nullptr;             // pz_merle_gere_clic
    bool (*spiderZoneAtCentre)() = nullptr;         // pz_araig_zone_at_centre
    int (*spiderClick)() = nullptr;                 // pz_araig_gere_clic: 1 when it took the click
    int (*puzzleClick)(zclic* zone) = nullptr;      // pz_gere_clic: 1 when a puzzle took the click
    void (*firefliesEndOfMove)() = nullptr;         // the fireflies puzzle at the end of a move
    // Inventory.
    void (*takeObject)(std::int32_t id, std::int32_t sprite) = nullptr; // Inventaire_PrendObj_id_nspr
    Velkgen::SprBankData* (*objectBank)() = nullptr;                    // the inventory objects' bank
    void (*inventoryBar)() = nullptr;                                   // Inventaire_Gestion
    void (*bigObject)() = nullptr;                                      // BigObj_Gestion
    // Menus: the interface bank, and the cursor animation (TolCurseur_Update, and its reset to -1).
    Velkgen::SprBankData* (*interfaceBank)() = nullptr;
    void (*cursorUpdate)(int kind, int hover) = nullptr;
    void (*cursorReset)() = nullptr;
    // Ends the program with exit code 0.
    void (*quit)() = nullptr;
};
// Installs the hooks and returns those they replace.
TolWarpHooks TolWarp_SetHooks(const TolWarpHooks& hooks);

// Start-up: the warp camera for the screen, the renderer's clip, the six faces and the save surface in
// the display's format.
void TolWarp_MainInit();
// Frees the surfaces and forgets the module's state (tests, shutdown).
void TolWarp_End();

void TolWarp_continue();
void TolWarp_ChangeVue(vue* view);
void TolWarp_Render();
void TolWarp_DrawFrame();
void TolWarp_NoDestination();

void TolWarp_TakeSpwObject();
void TolWarp_StartSubjectChoice();
void TolWarp_ScriptOnClick();

void TolWarp_DrawCrosshair();
void TolWarp_DrawSpwOnFaces(int count);
void TolWarp_SaveSpwBackground(int count);
// The save pass of TolWarp_SaveSpwBackground over the face rectangles and span regions as they are: the
// pixels saved, or -1 when the save surface ran out of room.
int TolWarp_SaveFacePixels();
void TolWarp_RestoreSpwBackground();

// The levels of an ambient sound's source for a listener and the view's yaw and pitch: the cosines
// between the direction to the source and two ears 45 degrees either side of the view, mapped to 0..1,
// scaled by the distance; each level 0..255.
void TolWarp_SoundPan3D(TolSoundSource* source, const float listener[3], const float params[3], float yaw,
                        float pitch);

// What the view animations read of a sprite set and of one of its animation records, and one animation
// of a set loaded from the spw folder (TolSpw_load's result).
Velkgen::TolSpwObjectRecord TolWarp_ObjectRecord(const objet_spw& object);
Velkgen::TolSpwAnimationRecord TolWarp_AnimationRecord(objet_spw& object, const animation& anim);
int TolWarp_LoadSpw(objet_spw& object, animation& anim);

// The view click handler: a left click on a zone of the panoramic view becomes a departure, a script
// zone click or a link.
void TolMain_GereClic();
// Chooses the destination of a navigation zone and starts the turn toward it.
void TolMain_NextVue(zclic* zone);
// Follows the link of a zone that leads to another scene file.
void TolMain_GotoLien(zclic* zone);

// Fills the lower modules' seams with the view: the scene's view change and view sounds, the
// interpreter's view change, pending view, cancelled departure and quit request, the view animations'
// cameras and screen, the sprites' screen and the ambient sounds' view, scene, angles and positional
// routine.
void TolWarp_InstallSeams();
