// What the puzzles of the first game reach of the rest of the game: script commands and variables, the
// name definitions, the current view and its records, the view's animation entries, the inventory and
// the hand, the cursor and sprite banks, sounds, videos and the music, the loop type, input and frame
// flags, the reporters and the games' random numbers. The real host goes to the game's modules; the
// puzzles' tests put a recording one in its place.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/surface.h"
#include "engine/media/spr.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam_records.h"

#include <cstdint>
#include <string>

namespace Velkgen {
struct DataBaseInstance;
}

// DefName kinds the puzzles use.
inline constexpr int kPzDefPerso = 0;
inline constexpr int kPzDefObjet = 1;
inline constexpr int kPzDefVariable = 3;
inline constexpr int kPzDefZone = 4;

// Voices and the main-loop type of the canoe.
inline constexpr int kPzVoice = 2;
inline constexpr std::int32_t kPzLoopCanoe = 9;

// A command formatted by RunOneCommand_Format is cut to this many bytes, its end included.
inline constexpr int kPzCommandSize = 256;

class PzHost {
public:
    virtual ~PzHost() = default;

    // Script commands: one command line run at once, or after the next frame is shown.
    virtual void RunOneCommand(const char* line) = 0;
    virtual void RunOneCommand_AfterDisplay(const char* line) = 0;
    [[gnu::format(printf, 2, 3)]] void RunOneCommand_Format(const char* format, ...);

    // Script variables by name (compared without regard to case), flags by index, name definitions.
    virtual std::int32_t ReadVar(const char* name) = 0;
    virtual void WriteVar(const char* name, std::int32_t value) = 0;
    virtual std::int32_t AddVar(const char* name, std::int32_t delta) = 0;
    virtual std::int32_t Flag(int index) = 0;
    virtual void SetFlag(int index, std::int32_t value) = 0;
    // The index of a name in its section (kinds 0, 1, 3, 4); an unknown name is a fatal report.
    virtual std::int32_t DefName_GetIdName(int kind, const char* name) = 0;
    // The first integer after the name on its line; 0 when absent.
    virtual std::int32_t DefName_GetParamInt(int kind, const char* name) = 0;
    virtual void CtrlScenarIN() = 0;
    virtual bool IsPersoHidden(const char* name) = 0;

    // The current view (null when none), a view of the current place by id, and the view change.
    virtual vue* CurrentVue() = 0;
    virtual vue* FindVue(std::int32_t id) = 0;
    virtual void ChangeVue(vue* view) = 0;
    // The name of the scene file that holds the current view; empty when none is loaded. SceneShown:
    // " (wam\\name)" for the reports of what the puzzle asks of it, empty without one.
    virtual const char* SceneName() { return ""; }
    std::string SceneShown();

    // The view's animation entries and the helpers over them.
    virtual int SpwCount() = 0;
    virtual Velkgen::TolSpw_Entry& SpwEntry(int index) = 0;
    virtual int SpwFindIndex(std::int32_t id) = 0;
    virtual int SpwFindIndexAnum(std::int32_t id, std::int32_t number) = 0;
    // For a puzzle that cannot go on without a sprite set's animations: the banks of the set the view
    // left out, named for its report (and one left out for its size told again as needed); empty for none.
    virtual std::string SpwNeededBanks(std::int32_t /*id*/) { return {}; }
    virtual void SpwEnable(std::int32_t id, std::int32_t kind, std::int32_t number) = 0;
    virtual void SpwDisable(std::int32_t id, std::int32_t kind, bool keep) = 0;
    virtual int AddSpwToFrameTab(std::int32_t id, std::int32_t frame) = 0;
    virtual int SubSpwToFrameTab(std::int32_t id, std::int32_t frame) = 0;
    virtual int IsSpwInFrameTab(std::int32_t id, std::int32_t frame) = 0;

    // The inventory and the hand.
    virtual void Inventaire_PrendObj_id_nspr(std::int32_t id, std::int32_t sprite) = 0;
    virtual void PrendObjEnMain_id(std::int32_t id) = 0;
    virtual void PrendObjEnMain(const char* name) = 0;
    virtual void Inventaire_SetObjEnMain_id(std::int32_t id) = 0;
    virtual int Inventaire_RemoveObj_id(std::int32_t id) = 0;
    virtual int Inventaire_RemoveObjEnMain_id(std::int32_t id) = 0;
    virtual bool Inventaire_HasObj(const char* name) = 0;

    // The cursor, the sprite in hand and sprite banks.
    virtual bool LoadBank(const char* name, Velkgen::SprBankData** bank) = 0;
    virtual void LibereBank(Velkgen::SprBankData** bank) = 0;
    virtual void SetCurseur(Velkgen::SprBankData* bank, int sprite) = 0;
    virtual void SetObjetEnMain(int sprite, Velkgen::SprBankData* bank) = 0;
    virtual void ResetCurseur() = 0;
    virtual Velkgen::SprBankData* ObjectBank() = 0;
    virtual Velkgen::SprBankData* InterfaceBank() = 0;
    virtual void SetPersoClicked() = 0; // the scene engine's character-click flag

    // Sounds, videos and the music.
    virtual int SoundLoad(const char* name) = 0; // the sound id, -1 on failure
    virtual void SoundPlay(int id, int voice) = 0;
    virtual void SoundFree(int id, int voice) = 0;
    virtual int VoiceState(int voice) = 0;
    virtual bool HnmStart(const char* name) = 0;
    virtual void MusicFadeToVolume(int percent) = 0;

    // The main loop, input and frame flags.
    virtual std::int32_t SetLoopType(std::int32_t type) = 0;
    virtual std::int32_t LoopType() = 0;
    virtual bool Paused() = 0;
    virtual bool ClicFlag() = 0;
    virtual void ClearClicFlag() = 0;
    virtual bool NewFrame() = 0;
    virtual void MousePosition(int* x, int* y) = 0;
    // The pointer is off the window, no button held (the position stays where it was last seen).
    virtual bool PointerAway() = 0;

    // Reporters and the debug log. The real fatal report ends the program; callers still leave a sound state.
    virtual void Report(bool fatal, const char* text) = 0;
    virtual void Log(const char* text) = 0;
    [[gnu::format(printf, 2, 3)]] void Warning(const char* format, ...);
    [[gnu::format(printf, 2, 3)]] void Fatal(const char* format, ...);
    [[gnu::format(printf, 2, 3)]] void DebugLog(const char* format, ...);

    // The games' 15-bit generator.
    virtual int Rand() = 0;

    // An animation's frame table emptied.
    virtual void ClearSpwFrameTab(std::int32_t id) = 0;
    // The new-frame flag of the frame clock cleared, once a puzzle has taken it.
    virtual void ClearNewFrame() = 0;
    // The configured screen size, and the mouse put at a screen point.
    virtual void ScreenSize(int* width, int* height) = 0;
    virtual void SetMousePosition(int x, int y) = 0;
    // The panoramic camera's pending mouse deltas cleared.
    virtual void ResetMouseDeltas() = 0;
    // A bank's sprite count, and one sprite drawn on the screen.
    virtual int BankSpriteCount(const Velkgen::SprBankData* bank) = 0;
    virtual void SprAff(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) = 0;
    // The top-left corner of the column of song icons drawn in place of the subject grid.
    virtual void SongColumnOrigin(int* x, int* y) = 0;

    // The loaded entry of a scene animation record, -1 when it is not loaded; one animation of a sprite
    // set loaded from the spw folder (1 on success, the new entry last).
    virtual int SpwFindByAnimation(const animation* anim) = 0;
    virtual int SpwLoad(objet_spw* object, animation* anim) = 0;
    // The view's direction in radians, and the camera's shake.
    virtual void ViewAngles(float* yaw, float* pitch) = 0;
    virtual void ShakeStart(int cycles) = 0;
    virtual void ShakeStop() = 0;
    virtual void ShakeContinue() = 0;
    // What the screen centre holds this frame: the animation clicked (-1 none), the hover code (0 none,
    // 1 an object, 2 a character or zone), the free cursor, the click zone (null none).
    virtual int ClickedEntry() = 0;
    virtual int HoverCode() = 0;
    virtual bool FreeCursor() = 0;
    virtual const zclic* ZoneUnderCursor() = 0;
    // The cursor animation for a zone kind and a hover code, and the cursor drawn at the screen centre.
    virtual void CurseurUpdate(int kind, int code) = 0;
    virtual void AffCurseurCentre() = 0;
    // An object's world.
    virtual void SetMondeObjet(std::int32_t id, std::int32_t world) = 0;
    // The 3D layer, the display and the files of the 3D folder, for the puzzles that draw whole frames.
    // The defaults do nothing and find nothing; the game's host and the 3D puzzles' fake fill them.
    virtual bool LoadDatabase(const char* path, Velkgen::DataBaseInstance& instance, bool withCamera);
    virtual void ClearDatabase(Velkgen::DataBaseInstance& instance);
    virtual void ClearAllDatabases() {}
    // Drawn with the current camera, tested against the depth surface DepthTest put in force.
    virtual void DrawDatabase(Velkgen::DataBaseInstance& instance);
    virtual void NextFrame(Velkgen::DataBaseInstance& instance);
    // A camera of the 3D layer's list, made current; null when there is none.
    virtual Velkgen::Camera* UseCamera(int index);
    virtual void SetNewScreenSize(int width, int height);
    virtual void EnableRenderWarp800(bool on, const char* reason);
    // The rasterizer's target becomes the current draw surface.
    virtual void TargetDrawSurface() {}
    // The layer's main (0) and second (1) depth surfaces; null when absent.
    virtual Velkgen::CSystemMemorySurface* DepthSurface(int which);
    // The depth surface the next draws test against (p_zbufTR); null for none.
    virtual void DepthTest(Velkgen::CSystemMemorySurface* surface);
    // A depth render read into the surface, in the rasterizer's depth format.
    virtual void LoadZbuffer(const char* path, Velkgen::CSystemMemorySurface& surface);
    virtual std::string Path3d(const char* name);
    virtual void SetDbSecondaryPath(const char* folder);
    virtual std::uint32_t FileSize(const char* path);
    virtual bool FileLoad(const char* path, void* buffer, std::uint32_t count);
    virtual bool FileSave(const char* path, const void* buffer, std::uint32_t count);
    // Files the game makes again from its data, in the user's cache folder (the data discs may be
    // read-only): a file's size (0 when missing), its bytes, and the file written whole or not at all.
    virtual std::uint32_t CacheSize(const char* name);
    virtual bool CacheLoad(const char* name, void* buffer, std::uint32_t count);
    virtual bool CacheSave(const char* name, const void* buffer, std::uint32_t count);
    // True when the cache file is older than the data file it was cut from.
    virtual bool CacheIsOlderThan(const char* name, const char* path);
    virtual void MusicContinue() {}
    // A picture of the 3D folder read into a 640 x 480 surface of the display's format.
    virtual void LoadPicture(const char* name, Velkgen::CSystemMemorySurface& surface);
    // The current draw surface, its lock, the sprites' destination, the enlargement and the flip.
    virtual Velkgen::CSurface* DrawSurface();
    virtual void LockDrawSurface() {}
    virtual void UnlockDrawSurface() {}
    virtual void SetSprDrawSurface(Velkgen::CSurface* surface);
    virtual void AutoBlit() {}
    virtual void Flip() {}
    // The cursor: its bank, and its sprite drawn at a point.
    virtual Velkgen::SprBankData* CursorBank();
    virtual void AffCurseur(int x, int y);
    // A sprite's width and height.
    virtual void SprSize(const Velkgen::SprBankData* bank, int sprite, int* width, int* height);
    // The right button's press flag, the last key code, and the configured screen width.
    virtual bool RightClicFlag();
    virtual void ClearRightClicFlag() {}
    virtual std::int32_t LastKey();
    virtual void ClearLastKey() {}
    virtual int ConfiguredScreenWidth();
    // The 3D layer's opacity mode for the database draws that follow.
    virtual void SetOpacityMode(bool on);
    // The current view made another of the place (not entered: the view logic enters it on a reload),
    // forgotten, and processed as newly entered on the next frame.
    virtual void SetCurrentVue(vue* view);
    virtual void ForgetCurrentVue() {}
    virtual void ReloadView() {}
    // A puzzle's own zone as the one under the cursor this frame.
    virtual void SetZoneUnderCursor(zclic* zone);
    // The panoramic view's camera made the 3D layer's current camera; null when there is none.
    virtual Velkgen::Camera* UseWarpCamera();
};

// The host the puzzles use: the real one unless a test has put another in its place.
PzHost& pz_Host();
// Puts a host in place (null for the real one) and returns the one it replaces (null for the real one).
PzHost* pz_SetHost(PzHost* host);
