// The view animations of the first game: the animated sprites of a panoramic view, loaded per view from
// ".SPW" banks, stepped on every frame-clock tick, chained by follow-ups, random choices and pauses,
// drawn into the six cube faces by the program's own run-length blitter and hit at the screen centre;
// and the state list that scripts change and save games keep.
//
// The scene records, the name definitions, the game variable FRAMECHEVAL, the puzzles' view-entry hook
// and the view's cameras reach this layer through the engine-side records and the hooks below.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/clip_rect.h"
#include "engine/3d/surface.h"
#include "engine/media/spr.h"
#include "engine/pipeline/cube_face_cameras.h"
#include "engine/pipeline/span_region.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Velkgen {

inline constexpr int kTolSpwMaxVisibles = 34;   // MAX_SPW_VISIBLES
inline constexpr int kTolSpwFrameTabSize = 128; // MAX_FRAME_TAB
inline constexpr int kTolSpwMaxAnim = 16;       // MAX_ANIM: candidates of one random choice
inline constexpr int kTolSpwMaxStates = 1024;   // records of the state list
inline constexpr int kTolSpwFaces = 6;
inline constexpr int kTolSpwFaceSize = 512;

// Frame-table slot values; the frames 0-253 are the other values, unsigned.
inline constexpr std::uint8_t kTolSpwSlotFree = 0xFE;    // free (used slots stay at the front)
inline constexpr std::uint8_t kTolSpwSlotSkipped = 0xFF; // skipped

// Kinds of a sprite set.
inline constexpr std::int32_t kTolSpwCharacter = 1;
inline constexpr std::int32_t kTolSpwObject = 2;
inline constexpr std::int32_t kTolSpwZone = 3;

// Cursor-over results.
inline constexpr int kTolSpwOverNone = 0;
inline constexpr int kTolSpwOverObject = 1;
inline constexpr int kTolSpwOverCharacter = 2;

// What the layer reads of a scene's sprite set (objet_spw).
struct TolSpwObjectRecord {
    std::int32_t id = 0;              // the DefName id of the sprite set
    std::int32_t kind = 0;            // kTolSpwCharacter, kTolSpwObject or kTolSpwZone
    std::int32_t objectParameter = 0; // kind 2: the object's DefName parameter
};

// What the layer reads of one of its animation records. identity names the scene record it stands for;
// linked names the record its next-animation text finds (null when none), so that follow-ups can be
// tied once the view's animations are loaded.
struct TolSpwAnimationRecord {
    const void* identity = nullptr;
    const void* linked = nullptr;
    std::int32_t number = 0;
    std::int32_t randomWeight = 0; // the int32 at offset 16
    std::int32_t pause = 0;
    std::int32_t clickValue = 0;
    char link = 0; // the first byte of the next-animation text
    std::int32_t startFrame = 0;
    std::int32_t endValue = 0; // 0 up to the last frame, -1 one pass
    std::int32_t initialState = 0;
    std::int32_t animatedFlag = 0;
};

// One loaded animation.
struct TolSpw_Entry {
    std::int32_t kind = 0;
    std::int32_t id = 0;
    SpwBankData* data = nullptr; // null for a free entry
    std::size_t size = 0;
    std::int32_t currentFrame = 0; // -1 when the animation has ended
    std::int32_t endFrame = 0;     // the frame after which it ends
    std::int32_t frameCount = 0;
    std::int32_t startFrame = 0;
    std::int32_t clickValue = 0;
    TolSpwAnimationRecord record;
    bool hasRecord = false;
    const void* linkedRecord = nullptr;
    bool linkedByChoice = false; // the linked record "1" a random choice leaves
    std::int32_t followUp = -1;
    std::int32_t state = 0; // 1 shown and running, 0 stopped or hidden
    std::int32_t animated = 0;
    std::int32_t objectParameter = 0;
    std::uint8_t frameTab[kTolSpwFrameTabSize] = {};
    std::uint8_t visible = 0;
    std::int32_t halfRate = 0;
    std::int32_t pauseCounter = 0;

    bool HasLink() const { return linkedRecord != nullptr || linkedByChoice; }
};

struct SpwStateRecord {
    std::int32_t id = 0;
    std::int32_t state = 0;
    std::int32_t kind = 0;
};

// A frame's rectangle on one face as its zone record gives it; all zero when the frame has none there.
struct TolSpwZone {
    std::int32_t width = 0, height = 0, x = 0, y = 0;

    bool Present() const { return width != 0 || height != 0 || x != 0 || y != 0; }
    // Top-left at (-x, -y); right and bottom one past the last pixel, as the face areas take them.
    ClipRect Rect() const { return ClipRect(-x, -y, width - x, height - y); }
};

// What the layer calls in the game. Null members do nothing and read as 0, except chevalId, which
// reads as -1 (no such object), and primaryPixelFormat, which reads as the primary surface's format.
struct TolSpwHooks {
    // The DefName id of the object "CHEVAL".
    std::int32_t (*chevalId)() = nullptr;
    // The game variable FRAMECHEVAL.
    std::int32_t (*getFrameCheval)() = nullptr;
    void (*setFrameCheval)(std::int32_t frame) = nullptr;
    // The puzzle dispatcher's view-entry hook.
    void (*viewEntry)() = nullptr;
    // The current view's number, and the name of the scene file that holds it, for reports.
    std::int32_t (*currentView)() = nullptr;
    const char* (*sceneName)() = nullptr;
    // The display's pixel format in its place (tests); unset in the game, where the layer asks the
    // primary surface itself (TolSpr_PrimaryPixelFormat).
    SprDirectDrawPixelFormat (*primaryPixelFormat)() = nullptr;
    // The view's cube-face cameras and warp camera, and the screen size; without them nothing is hit.
    CubeFaceCameras* (*faceCameras)() = nullptr;
    const Camera* (*warpCamera)() = nullptr;
    void (*screenSize)(int* width, int* height) = nullptr;
};
// Installs the hooks and returns those they replace.
TolSpwHooks TolSpw_SetHooks(const TolSpwHooks& hooks);

// Start and end of the layer; the entry table.
void TolSpw_MainInit();
void TolSpw_End();
void TolSpw_FreeAll();
int TolSpw_Count();
TolSpw_Entry& TolSpw_GetEntry(int index);
bool TolSpw_IsActive();

// Loading.
int TolSpw_load(const char* path, const TolSpwObjectRecord& object, const TolSpwAnimationRecord& animation);
// The fields a load takes from the sprite set and the animation record (the frame count already set): id,
// kind, frames, click value, flags, pause, link and the record's initial state.
void TolSpw_SetUpEntry(TolSpw_Entry& entry, const TolSpwObjectRecord& object,
                       const TolSpwAnimationRecord& animation);
// Reads the whole file into a tracked allocation in the sprite library's in-memory form (the 8-byte header
// in the place of the magic) and converts it for the display; the allocation's size (the file's), or 0
// with null data.
std::size_t TolSpw_LoadFile(const char* path, SpwBankData** data);
// The same from a file's bytes already in memory; name is for reports.
std::size_t TolSpw_LoadBytes(const char* name, const std::uint8_t* bytes, std::size_t size,
                             SpwBankData** data);
// Frees what TolSpw_LoadFile loaded.
void TolSpw_FreeFile(SpwBankData* data);
void TolSpw_AfterLoad();
int TolSpw_FindByAnimation(const void* record);
int TolSpw_GetNbSpw();
// For a caller that cannot go on without the animations of a sprite set the view did not load: each bank
// of the set left out at the load (missing, damaged or past its bound) is named, "; its bank PATH was left
// out", for its report, and one left out for its size told again as one the game cannot go on without.
// Empty when no bank of the set was left out.
std::string TolSpw_NeededBanks(std::int32_t id);
int TolSpw_find_index(std::int32_t id);
int TolSpw_find_index_anum(std::int32_t id, std::int32_t number);
int TolSpw_SetNextAnim(std::int32_t id, std::int32_t a, std::int32_t b);

// Frame tables.
int AddSpwToFrameTab(std::int32_t id, std::int32_t frame);
int SubSpwToFrameTab(std::int32_t id, std::int32_t frame);
int IsSpwInFrameTab(std::int32_t id, std::int32_t frame);
int FindSpwInFrameTab(std::int32_t id, std::int32_t frame);
void ClearSpwFrameTab(std::int32_t id);

// The per-tick step and the random choice.
void TolSpw_GereAnims();
// One tick of a table of entries: the frames of the shown, running ones move on, and those past their end
// loop, stop, pause, follow their link or make their random choice. TolSpw_GereAnims runs it on the
// layer's own entries.
void TolSpw_StepEntries(TolSpw_Entry* entries, int count);
int CheckRnd(int entry);

// The six face rectangles of a frame (all zero first).
void Get_ZoneSpw(const SpwBankData* data, std::size_t size, std::int32_t frame, TolSpwZone zones[6]);
// The file a loaded bank came from, for reports; empty when unknown.
const char* TolSpw_FileOf(const SpwBankData* data);

// Face areas and drawing; the caller gives one rectangle per face.
void TolSpw_AddZonesToRegion(int entry, SpanRegionList& regions, const ClipRect clips[6]);
bool TolSpw_DrawFrames(int entry, CSurface* const faces[6], const ClipRect clips[6]);
// The face pixel under a screen point; face -1 and the screen point when no face camera sees it.
void TolSpw_ScreenToFace(CubeFaceCameras& faceCameras, const Camera& warpCamera, float screenX, float screenY,
                         int* x, int* y, int* face);
int TolSpw_GetCursorOver();
void TolSpw_ResetCursorOver();

// The state list.
void TolSpw_Enable(std::int32_t id, std::int32_t kind, std::int32_t number);
void TolSpw_Disable(std::int32_t id, std::int32_t kind, bool keep);
void TolSpw_SetState(std::int32_t id, std::int32_t state, std::int32_t kind);
std::int32_t TolSpw_GetState(std::int32_t id, std::int32_t kind);
int TolSpw_GetStateCount();
const SpwStateRecord& TolSpw_GetStateRecord(int index);
void TolSpw_ClearStates();

// The state list's two save-game blocks: 1024 records of {id, state, kind} (12288 bytes, unused records
// zero), then the count (4 bytes).
inline constexpr std::size_t kTolSpwStateBlockSize = kTolSpwMaxStates * 12;
inline constexpr std::size_t kTolSpwStateCountSize = 4;
void TolSpw_WriteStateBlock(std::uint8_t* out);
void TolSpw_WriteStateCount(std::uint8_t* out);
// Takes both blocks; false, with a warning naming the field and the list unchanged, for a count outside
// 0..1024.
bool TolSpw_ReadStateBlocks(const std::uint8_t* records, const std::uint8_t* count);

// The run-length blitter and the colour conversion -------------------------------------------------

// The display's colour constants and the scale-down tables.
void TolSpw_SetDisplayFormat(bool rgb565);
bool TolSpw_DisplayIsRgb565();
void TolSpw_BuildScaleDownTables();
// The scale-down of a destination byte for one component at level i (0..31): red, green, blue.
std::int32_t TolSpw_ScaleDown(int component, int level, int index);

// RGB555 to the display format in place: the palette blocks, or every colour word of the frames.
void TolSpw_ConvPal16(SpwBankData* data);
void TolSpw_ConvFrames(SpwBankData* data);

// A 16-bit face image and the clip window: left and top the first pixels drawn, right and bottom one past
// the last.
struct TolSpwFaceImage {
    std::uint16_t* pixels = nullptr;
    std::int32_t pitch = kTolSpwFaceSize; // pixels per row
    std::int32_t width = kTolSpwFaceSize;
    std::int32_t height = kTolSpwFaceSize;
    std::int32_t left = 0, right = kTolSpwFaceSize, top = 0, bottom = kTolSpwFaceSize;
};
// The variant a flags word selects; the nine that draw are 3, 4, 14, 15, 27, 28, 38, 39 and 40.
int TolSpw_Variant(std::uint32_t flags);
// Draws the frame's record for that face inside the window; false when nothing could be drawn.
bool TolSpw_BlitFrame(const SpwBankData* data, const TolSpwFaceImage& image, std::int32_t frame,
                      std::int32_t face);

} // namespace Velkgen
