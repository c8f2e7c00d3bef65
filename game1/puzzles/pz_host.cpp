/*
 * Joins the puzzles to the rest of the game: a puzzle calls pz_Host(), and the GameHost object
 * passes the call to the engine or game module concerned, with a few range and null checks on the
 * way. pz_SetHost can put another PzHost in its place. The formatting helpers of the base class
 * build the finished text first and hand it to the virtual RunOneCommand, Report or Log, so a
 * replacement sees plain strings. Part of the interface has bodies in the base class that do
 * nothing or report failure, which a replacement may leave as they are.
 */
#include "game1/puzzles/pz_host.h"

#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/scene/wam.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "engine/tol3d/zbuffer.h"
#include "game1/dialogue/tol_dial_sujet.h"
#include "game1/scene/defname.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/tol_warp_faces.h"
#include "game1/scene/warp_state.h"
#include "platform/config_folder.h"
#include "platform/random.h"

#include <algorithm>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Text beyond 1023 characters is cut; vsnprintf still ends it with a zero. The list is used up by
// the call, so the caller may only va_end it afterwards.
std::string Formatted(const char* format, std::va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

// The host on the game's own modules.
class GameHost final : public PzHost {
public:
    // The leading :: is essential wherever a method shares its name with the function it calls.
    // Inside the class the bare name means the method itself, which would then call itself without
    // end.
    void RunOneCommand(const char* line) override { ::RunOneCommand(line); }
    void RunOneCommand_AfterDisplay(const char* line) override { ::RunOneCommand_AfterDisplay(line); }

    std::int32_t ReadVar(const char* name) override { return Interp_ReadVar(name); }
    void WriteVar(const char* name, std::int32_t value) override { Interp_WriteVar(name, value); }
    std::int32_t AddVar(const char* name, std::int32_t delta) override { return Interp_AddVar(name, delta); }
    // An index outside 0..kInterpFlagCount-1 reads as 0, the same as a flag that is not set.
    std::int32_t Flag(int index) override {
        return index >= 0 && index < kInterpFlagCount ? Interp_Flags[index] : 0;
    }
    // A write outside the table is dropped without a message.
    void SetFlag(int index, std::int32_t value) override {
        if (index >= 0 && index < kInterpFlagCount)
            Interp_Flags[index] = value;
    }
    std::int32_t DefName_GetIdName(int kind, const char* name) override {
        return ::DefName_GetIdName(kind, name);
    }
    std::int32_t DefName_GetParamInt(int kind, const char* name) override {
        return ::DefName_GetParamInt(kind, name);
    }
    void CtrlScenarIN() override { ::CtrlScenarIN(); }
    bool IsPersoHidden(const char* name) override { return Interp_is_perso_hidden(name); }

    vue* CurrentVue() override { return TolWam_GetCurrentVue(); }
    const char* SceneName() override { return TolWam_GetCurrentName(); }
    // The search covers the current lieu only, and without one the result is null, so callers need
    // a check before using the view.
    vue* FindVue(std::int32_t id) override {
        lieu* place = TolWam_GetCurrentLieu();
        return place != nullptr ? wam_cherche_vue_id(place, id) : nullptr;
    }
    void ChangeVue(vue* view) override { TolWarp_ChangeVue(view); }

    int SpwCount() override { return Velkgen::TolSpw_Count(); }
    Velkgen::TolSpw_Entry& SpwEntry(int index) override { return Velkgen::TolSpw_GetEntry(index); }
    int SpwFindIndex(std::int32_t id) override { return Velkgen::TolSpw_find_index(id); }
    int SpwFindIndexAnum(std::int32_t id, std::int32_t number) override {
        return Velkgen::TolSpw_find_index_anum(id, number);
    }
    std::string SpwNeededBanks(std::int32_t id) override { return Velkgen::TolSpw_NeededBanks(id); }
    void SpwEnable(std::int32_t id, std::int32_t kind, std::int32_t number) override {
        Velkgen::TolSpw_Enable(id, kind, number);
    }
    void SpwDisable(std::int32_t id, std::int32_t kind, bool keep) override {
        Velkgen::TolSpw_Disable(id, kind, keep);
    }
    int AddSpwToFrameTab(std::int32_t id, std::int32_t frame) override {
        return Velkgen::AddSpwToFrameTab(id, frame);
    }
    int SubSpwToFrameTab(std::int32_t id, std::int32_t frame) override {
        return Velkgen::SubSpwToFrameTab(id, frame);
    }
    int IsSpwInFrameTab(std::int32_t id, std::int32_t frame) override {
        return Velkgen::IsSpwInFrameTab(id, frame);
    }

    void Inventaire_PrendObj_id_nspr(std::int32_t id, std::int32_t sprite) override {
        ::Inventaire_PrendObj_id_nspr(id, sprite);
    }
    void PrendObjEnMain_id(std::int32_t id) override { ::PrendObjEnMain_id(id); }
    void PrendObjEnMain(const char* name) override { ::PrendObjEnMain(name); }
    void Inventaire_SetObjEnMain_id(std::int32_t id) override { ::Inventaire_SetObjEnMain_id(id); }
    int Inventaire_RemoveObj_id(std::int32_t id) override { return ::Inventaire_RemoveObj_id(id); }
    int Inventaire_RemoveObjEnMain_id(std::int32_t id) override {
        return ::Inventaire_RemoveObjEnMain_id(id);
    }
    bool Inventaire_HasObj(const char* name) override { return ::Inventaire_HasObj(name); }

    bool LoadBank(const char* name, Velkgen::SprBankData** bank) override {
        return Velkgen::TolSpr_LoadBank(name, bank, false);
    }
    void LibereBank(Velkgen::SprBankData** bank) override { Velkgen::TolSpr_LibereBank(bank); }
    void SetCurseur(Velkgen::SprBankData* bank, int sprite) override {
        Velkgen::TolSpr_set_curseur(bank, sprite);
    }
    // The sprite comes first here but second in SetCurseur.
    void SetObjetEnMain(int sprite, Velkgen::SprBankData* bank) override {
        Velkgen::TolSpr_set_objetenmain(sprite, bank);
    }
    void ResetCurseur() override { Velkgen::TolSpr_reset_curseur(); }
    Velkgen::SprBankData* ObjectBank() override { return Inventaire_GetObjectBank(); }
    Velkgen::SprBankData* InterfaceBank() override { return TolInterface_GetBank(); }
    // The flag does not say who was clicked. The dispatcher therefore writes the character's id to
    // CLICPERSO before it calls this.
    void SetPersoClicked() override { TolWarp_PersoClicked = true; }

    int SoundLoad(const char* name) override { return TolSound_load(name, nullptr); }
    void SoundPlay(int id, int voice) override { TolSound_play(id, voice); }
    void SoundFree(int id, int voice) override { TolSound_free(id, voice); }
    int VoiceState(int voice) override { return TolSound_get_voice_state(voice); }
    bool HnmStart(const char* name) override { return TolHnm_start(name); }
    void MusicFadeToVolume(int percent) override { TolMuzik_FadeToVolume(percent); }

    // pz_pirogue_start keeps the returned value and hands it back here when the canoe ends, so a
    // replacement host has to return the type that was in force before the call.
    std::int32_t SetLoopType(std::int32_t type) override { return TolMain_SetLoopType(type); }
    std::int32_t LoopType() override { return TolMain_GetLoopType(); }
    bool Paused() override { return TolMain_Paused; }
    // Reading does not use the click up: it stays visible to every reader until ClearClicFlag. The
    // right button and the new-frame flag work the same way.
    bool ClicFlag() override { return TolMouse_ClicFlag != 0; }
    void ClearClicFlag() override { TolMouse_ClicFlag = 0; }
    bool NewFrame() override { return TolClock_TickFlag != 0; }
    void MousePosition(int* x, int* y) override {
        *x = TolMouse_X;
        *y = TolMouse_Y;
    }
    bool PointerAway() override { return TolMouse_PointerAway(); }

    // The finished text goes through "%s" and not as the format itself, or a percent sign in a
    // file or object name would be read as a conversion.
    void Report(bool fatal, const char* text) override {
        if (fatal)
            TolDebug_Fatal("%s", text);
        else
            TolDebug_Warning("%s", text);
    }
    void Log(const char* text) override { debug_log("%s", text); }

    int Rand() override { return platform::ProcessRandom().Next(); }

    void ClearSpwFrameTab(std::int32_t id) override { Velkgen::ClearSpwFrameTab(id); }
    void ClearNewFrame() override { TolClock_TickFlag = 0; }
    void ScreenSize(int* width, int* height) override {
        *width = TolDisplay_GetScreenWidth();
        *height = TolDisplay_GetScreenHeight();
    }
    // Writes the same two variables that MousePosition reads, so the next read gives these values
    // unless input has changed them in between.
    void SetMousePosition(int x, int y) override {
        TolMouse_X = x;
        TolMouse_Y = y;
    }
    void ResetMouseDeltas() override { TolWarp_ResetMouseDeltas(); }
    // A null bank counts as one without sprites, so a loop over its sprites simply does not run.
    int BankSpriteCount(const Velkgen::SprBankData* bank) override {
        return bank != nullptr ? Velkgen::TolSpr_GetNbSprBank(bank) : 0;
    }
    void SprAff(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) override {
        Velkgen::TolSpr_Aff(bank, sprite, x, y, mode);
    }
    void SongColumnOrigin(int* x, int* y) override { TolDial_SujetColumnOrigin(x, y); }

    int SpwFindByAnimation(const animation* anim) override { return Velkgen::TolSpw_FindByAnimation(anim); }
    // Both pointers are dereferenced, so neither may be null.
    int SpwLoad(objet_spw* object, animation* anim) override { return TolWarp_LoadSpw(*object, *anim); }
    void ViewAngles(float* yaw, float* pitch) override { TolWarp_GetViewAngles(yaw, pitch); }
    void ShakeStart(int cycles) override { TolWarp_ShakeStart(cycles); }
    void ShakeStop() override { TolWarp_ShakeStop(); }
    void ShakeContinue() override { TolWarp_ShakeContinue(); }
    int ClickedEntry() override { return TolSpw_ClickedEntry; }
    int HoverCode() override { return TolSpw_HoverCode; }
    bool FreeCursor() override { return TolWarp_FreeCursor != 0; }
    const zclic* ZoneUnderCursor() override { return TolWarp_ZoneUnderCursor; }
    void CurseurUpdate(int kind, int code) override { TolCurseur_Update(kind, code); }
    void AffCurseurCentre() override { Velkgen::TolSpr_aff_curseur_centre(); }
    void SetMondeObjet(std::int32_t id, std::int32_t world) override {
        Inventaire_SetMondeObjet_id(id, world);
    }
    bool LoadDatabase(const char* path, Velkgen::DataBaseInstance& instance, bool withCamera) override {
        return Velkgen::Tol3D_LoadDatabase(path, instance, withCamera ? 1 : 0);
    }
    void ClearDatabase(Velkgen::DataBaseInstance& instance) override { Velkgen::Tol3D_clear(&instance); }
    void ClearAllDatabases() override { Velkgen::Tol3D_clear_all_databases(); }
    void DrawDatabase(Velkgen::DataBaseInstance& instance) override {
        Velkgen::Tol3D_draw_DataBase(&instance);
    }
    void NextFrame(Velkgen::DataBaseInstance& instance) override { Velkgen::Tol3D_next_frame(&instance); }
    // An index outside the camera list gives null and leaves the current camera in force.
    // Otherwise index and pointer are set together so that they agree. The result points into the
    // list itself and is good only as long as that element stays in place.
    Velkgen::Camera* UseCamera(int index) override {
        auto& cameras = Velkgen::Tol3D_Cameras();
        if (index < 0 || static_cast<std::size_t>(index) >= cameras.size())
            return nullptr;
        Velkgen::Tol3D_CameraIndex = index;
        Velkgen::Tol3D_CurrentCamera = &cameras[static_cast<std::size_t>(index)];
        return Velkgen::Tol3D_CurrentCamera;
    }
    void SetNewScreenSize(int width, int height) override { Velkgen::Tol3D_SetNewScreenSize(width, height); }
    void EnableRenderWarp800(bool on, const char* reason) override {
        TolDisplay_EnableRenderWarp800(on, "%s", reason);
    }
    // The rasterizer is given the address of the display's own surface, so 3D draws land in the
    // picture that is being built.
    void TargetDrawSurface() override { Velkgen::rasterizerTR.SetSurface(&TolDisplay_GetSurface()); }
    // 0 selects the first depth surface; any other number selects the second.
    Velkgen::CSystemMemorySurface* DepthSurface(int which) override {
        return which == 0 ? &Velkgen::zbufTR : &Velkgen::zbuf2TR;
    }
    // Only the pointer is stored, so the surface must live as long as draws may test against it.
    void DepthTest(Velkgen::CSystemMemorySurface* surface) override { Velkgen::p_zbufTR = surface; }
    void LoadZbuffer(const char* path, Velkgen::CSystemMemorySurface& surface) override {
        Velkgen::Load_zbuffer(path, surface);
    }
    std::string Path3d(const char* name) override { return TolFile_GetPath3d(name); }
    void SetDbSecondaryPath(const char* folder) override { TolFile_Set_DB_secondary_path(folder); }
    // A file past what the game reads whole is named, and counts as not there.
    std::uint32_t FileSize(const char* path) override {
        // An empty file and one over the limit both give 0, so a caller cannot tell them apart by
        // the size.
        return TolFile_NameWithinLimit(path, platform::bounds::kPuzzleFile) ? TolFile_GetSizeByName(path) : 0;
    }
    bool FileLoad(const char* path, void* buffer, std::uint32_t count) override {
        return TolFile_Load(path, buffer, count);
    }
    bool FileSave(const char* path, const void* buffer, std::uint32_t count) override {
        return TolFile_Save(path, buffer, count);
    }
    std::uint32_t CacheSize(const char* name) override {
        // The 64-bit size is held at the largest 32-bit value before the cast. A file of 4 GiB and
        // 16 bytes would otherwise come out as 16 and look like a tiny one; here it gives
        // 4294967295.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(platform::CacheFileSize(name), UINT32_MAX));
    }
    bool CacheLoad(const char* name, void* buffer, std::uint32_t count) override {
        return platform::ReadCacheFile(name, buffer, count);
    }
    bool CacheSave(const char* name, const void* buffer, std::uint32_t count) override {
        return platform::WriteCacheFile(name, buffer, count);
    }
    bool CacheIsOlderThan(const char* name, const char* path) override {
        return platform::CacheFileIsOlderThan(name, path);
    }
    void MusicContinue() override { TolMuzik_continue(); }
    // The surface is created before the file is looked for, so it has its 640 x 480 size and the
    // display's pixel format even when the picture cannot be loaded.
    void LoadPicture(const char* name, Velkgen::CSystemMemorySurface& surface) override {
        surface.Create(640, 480, TolDisplay_GetSurface().format);
        // A background the disc lacks is named; the puzzle goes on over what the surface holds.
        const std::string path = TolFile_GetPath3d(name);
        if (TolFile_CheckNeeded(path, "PzHost::LoadPicture"))
            TolWarp_LoadTga(path, &surface);
    }
    Velkgen::CSurface* DrawSurface() override { return &TolDisplay_GetSurface(); }
    void LockDrawSurface() override { TolDisplay_LockSurface(); }
    void UnlockDrawSurface() override { TolDisplay_UnlockSurface(); }
    // Null leaves the sprite target unchanged. A puzzle that redirects drawing has to set the
    // display's surface again itself, for instance with DrawSurface().
    void SetSprDrawSurface(Velkgen::CSurface* surface) override {
        if (surface != nullptr)
            Velkgen::TolSpr_SetDrawSurface(*surface);
    }
    void AutoBlit() override { TolDisplay_AutoBlit(); }
    void Flip() override { TolDraw_Flip(); }
    Velkgen::SprBankData* CursorBank() override { return Velkgen::TolSpr_get_curseur_bank(); }
    void AffCurseur(int x, int y) override { Velkgen::TolSpr_aff_curseur(x, y); }
    // Both sizes are set to 0 first, so a null bank gives 0 x 0 and not whatever the caller's
    // variables held.
    void SprSize(const Velkgen::SprBankData* bank, int sprite, int* width, int* height) override {
        *width = *height = 0;
        if (bank != nullptr)
            Velkgen::TolSpr_GetSize(bank, sprite, width, height);
    }
    bool RightClicFlag() override { return TolMouse_RightFlag != 0; }
    void ClearRightClicFlag() override { TolMouse_RightFlag = 0; }
    std::int32_t LastKey() override { return TolKey_ReadLast(); }
    void ClearLastKey() override { TolKey_ClearLast(); }
    int ConfiguredScreenWidth() override { return TolDisplay_ConfigWidth; }
    void SetOpacityMode(bool on) override { Velkgen::Tol3D_OpacityMode = on ? 1 : 0; }
    // A null view is ignored, so this call cannot be used to clear the current view.
    void SetCurrentVue(vue* view) override {
        if (view != nullptr)
            TolWam_SetCurrentVue(view);
    }
    void ForgetCurrentVue() override { TolWam_ForgetCurrentVue(); }
    // Only raises a request: nothing is loaded inside this call.
    void ReloadView() override { TolWarp_ReloadView = 1; }
    void SetZoneUnderCursor(zclic* zone) override { TolWarp_ZoneUnderCursor = zone; }
    // Makes the view's camera current again after UseCamera. Tol3D_CameraIndex is not touched and
    // still holds the last index chosen there.
    Velkgen::Camera* UseWarpCamera() override {
        Velkgen::Tol3D_CurrentCamera = &TolWarp_Camera;
        return Velkgen::Tol3D_CurrentCamera;
    }
};

// GameHost has no data of its own, so one object serves all puzzles; the state is in the modules
// it calls.
GameHost g_gameHost;
// Null means that g_gameHost answers. The pointer is not owned.
PzHost* g_host = nullptr;

} // namespace

void PzHost::RunOneCommand_Format(const char* format, ...) {
    char line[kPzCommandSize];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    RunOneCommand(line);
}

// The text is complete in its own string before va_end, so Report does not depend on the argument
// list.
void PzHost::Warning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    Report(false, text.c_str());
}

// Control may come back from here, since what Report does is up to the host. Callers therefore
// still need a valid way on, as find_idx in pz_dragon.cpp has with its return of 0.
void PzHost::Fatal(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    Report(true, text.c_str());
}

void PzHost::DebugLog(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    Log(text.c_str());
}

// From here on come the base-class answers for hosts that do not override them. A 3D database
// fails to load, and clearing, drawing and stepping one do nothing.
bool PzHost::LoadDatabase(const char*, Velkgen::DataBaseInstance&, bool) {
    return false;
}
void PzHost::ClearDatabase(Velkgen::DataBaseInstance&) {}
void PzHost::DrawDatabase(Velkgen::DataBaseInstance&) {}
void PzHost::NextFrame(Velkgen::DataBaseInstance&) {}
// GameHost can give null as well, for an index out of range, so a null check on the result serves
// both kinds of host.
Velkgen::Camera* PzHost::UseCamera(int) {
    return nullptr;
}
void PzHost::SetNewScreenSize(int, int) {}
void PzHost::EnableRenderWarp800(bool, const char*) {}
// GameHost returns a surface for any number, but a host that keeps this body gives null, so the
// result needs a check before its pixels are used.
Velkgen::CSystemMemorySurface* PzHost::DepthSurface(int) {
    return nullptr;
}
void PzHost::DepthTest(Velkgen::CSystemMemorySurface*) {}
void PzHost::LoadZbuffer(const char*, Velkgen::CSystemMemorySurface&) {}
// GameHost does not override this one. SceneName is virtual, so the text follows whichever host is
// in place; find_idx in pz_dragon.cpp puts it in its message.
std::string PzHost::SceneShown() {
    return TolFile_ShownWam(SceneName());
}
// The name comes back without a folder. It must not be null, because a std::string is built from
// it.
std::string PzHost::Path3d(const char* name) {
    return name;
}
void PzHost::SetDbSecondaryPath(const char*) {}
// Zero is also GameHost's answer for a file over the limit, so a puzzle that handles that case
// handles this one too.
std::uint32_t PzHost::FileSize(const char*) {
    return 0;
}
// The buffer is left untouched, so its contents mean nothing after a false.
bool PzHost::FileLoad(const char*, void*, std::uint32_t) {
    return false;
}
bool PzHost::FileSave(const char*, const void*, std::uint32_t) {
    return false;
}
// With size 0 and every load and save refused, the cache looks empty and a puzzle has to do its
// work without it.
std::uint32_t PzHost::CacheSize(const char*) {
    return 0;
}
bool PzHost::CacheLoad(const char*, void*, std::uint32_t) {
    return false;
}
bool PzHost::CacheSave(const char*, const void*, std::uint32_t) {
    return false;
}
// False here does not show that a cache file exists; that has to come from CacheSize or CacheLoad.
bool PzHost::CacheIsOlderThan(const char*, const char*) {
    return false;
}
// Unlike GameHost's version this does not create the surface, so its size and format stay as the
// caller left them.
void PzHost::LoadPicture(const char*, Velkgen::CSystemMemorySurface&) {}
Velkgen::CSurface* PzHost::DrawSurface() {
    return nullptr;
}
void PzHost::SetSprDrawSurface(Velkgen::CSurface*) {}
Velkgen::SprBankData* PzHost::CursorBank() {
    return nullptr;
}
void PzHost::AffCurseur(int, int) {}
// The outputs are written even though nothing is measured, so callers do not go on with unset
// values.
void PzHost::SprSize(const Velkgen::SprBankData*, int, int* width, int* height) {
    *width = *height = 0;
}
bool PzHost::RightClicFlag() {
    return false;
}
std::int32_t PzHost::LastKey() {
    return 0;
}
// The same width as the surfaces that GameHost's LoadPicture creates.
int PzHost::ConfiguredScreenWidth() {
    return 640;
}
void PzHost::SetOpacityMode(bool) {}
void PzHost::SetCurrentVue(vue*) {}
void PzHost::SetZoneUnderCursor(zclic*) {}
// Null again, as from UseCamera: a puzzle that wants to change the view's camera must test the
// pointer first.
Velkgen::Camera* PzHost::UseWarpCamera() {
    return nullptr;
}

// The choice is made at every call, so a replaced host takes effect with the next one. A reference
// kept across pz_SetHost would still lead to the old host.
PzHost& pz_Host() {
    return g_host != nullptr ? *g_host : g_gameHost;
}

// Null brings the game's own host back. The returned pointer may itself be null, and passing it in
// again restores the earlier state, so replacements can be nested. The caller keeps ownership and
// must not destroy a host while it is in place.
PzHost* pz_SetHost(PzHost* host) {
    PzHost* old = g_host;
    g_host = host;
    return old;
}
