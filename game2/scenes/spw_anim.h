// One animation of the view: an SPW bank (plain or packed) painted into the six faces of the panorama,
// timed on the game clock, with the face pixels it covers kept so that it can be taken off again, the
// rectangles it covers for clicks and aiming, and a queue of animations to play next in its place.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/vector.h"
#include "engine/media/spr_format.h"
#include "engine/pipeline/cube_face_cameras.h"
#include "game2/core/mb_string.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velkgen {
class CSurface;
}
struct objet_spw;
struct animation;

inline constexpr int kSpwFaces = 6;
// The faces the rectangles of a bank lie on.
inline constexpr std::int32_t kSpwFaceSize = 512;
inline constexpr int kSpwQueueSize = 8;
inline constexpr std::int32_t kSpwDefaultFps = 15;
inline constexpr std::size_t kSpwNameSize = 256;
inline constexpr std::size_t kSpwDefinitionNameSize = 32;
// The save record of an animation.
inline constexpr std::size_t kSpwRecordSize = 2752;

// Play modes and flags.
enum : std::int32_t {
    kSpwOnce = 0,
    kSpwLoop = 1,
    kSpwPingPong = 2,
    kSpwHold = 3,
    kSpwModeMask = 3,
    kSpwReverse = 4,
    kSpwCycleEnded = 8,
    kSpwWaited = 0x10,
};

// A face rectangle: left and top inclusive, right and bottom one past the last pixel.
struct SpwRect {
    bool present = false;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const SpwRect&, const SpwRect&) = default;
};
using SpwRects = std::array<SpwRect, kSpwFaces>;

struct SpwQueueEntry {
    char fileName[kSpwNameSize] = {};
    std::int32_t flags = 0, frame = 0, fps = 0;
};

class SpwAnim {
public:
    // What the last load answered: 0, or the packed path's 3 (cannot open), 7 (no memory), 4 (no bank).
    enum LoadError : std::int32_t { LoadOk = 0, LoadNotFound = 3, LoadNoMemory = 7, LoadNotRead = 4 };

    SpwAnim() = default;
    virtual ~SpwAnim();
    SpwAnim(const SpwAnim&) = delete;
    SpwAnim& operator=(const SpwAnim&) = delete;

    virtual void Unload();
    bool Load(const char* name, std::int32_t flags, std::int32_t frame, std::int32_t fps);
    bool IsLoaded() const { return bank_ != nullptr; }
    LoadError GetLoadError() const { return loadError_; }

    // The frame to show now by the game clock, or -1 when the animation has ended.
    std::int32_t UpdateFrame();
    std::int32_t UpdateFrameAt(std::uint32_t now);

    // The frame's rectangles from the zone directory or the SPWMORE table, clipped to their faces (one
    // empty after clipping is not present). False, none present, for a frame outside the bank.
    bool GetRects(std::int32_t frame, SpwRects& out) const;
    bool GetMoreRects(std::int32_t frame, SpwRects& out) const;
    bool HasMoreRects() const { return more_ != nullptr; }

    void SaveBackground(Velkgen::CSurface* const faces[kSpwFaces], std::int32_t frame);
    void RestoreBackground(Velkgen::CSurface* const faces[kSpwFaces]);
    std::int32_t DrawFrame(Velkgen::CSurface* const faces[kSpwFaces], std::int32_t frame);
    const SpwRects& DrawnRects() const { return drawn_; }

    // The entry's index, or -1 when 8 are queued.
    std::int32_t Queue(const char* name, std::int32_t flags, std::int32_t frame, std::int32_t fps);
    bool PlayNextQueued();
    std::int32_t GetQueueCount() const { return queueCount_; }
    const SpwQueueEntry& GetQueued(int i) const { return queue_[static_cast<std::size_t>(i)]; }

    bool IsVisible(const Velkgen::Camera& view, Velkgen::CubeFaceCameras& faceCameras,
                   std::int32_t frame) const;
    // ray: a direction in world space.
    bool HitTest(const Velkgen::Vec3& ray, Velkgen::CubeFaceCameras& faceCameras, std::int32_t frame,
                 bool zoneOnly) const;
    Velkgen::Vec3 GetPoint(std::int32_t frame, Velkgen::CubeFaceCameras& faceCameras, bool zoneOnly);
    Velkgen::Vec3 GetTopPoint(std::int32_t frame, Velkgen::CubeFaceCameras& faceCameras, bool zoneOnly);

    const MbString& GetFileName() const { return fileName_; }
    std::int32_t GetFrame() const { return frame_; }
    // The frame last drawn; an ended animation kept in the layer stays on it.
    std::int32_t GetShownFrame() const { return shownFrame_; }
    // The frame the layer draws: the current one, or the last drawn once the animation has ended.
    std::int32_t GetDrawFrame() const { return frame_ >= 0 ? frame_ : shownFrame_; }
    std::int32_t GetFrameCount() const { return frameCount_; }
    std::int32_t GetFlags() const { return flags_; }
    std::int32_t GetFps() const { return fps_; }
    std::int32_t GetStartTime() const { return startTime_; }
    const Velkgen::SpwBankData* GetBank() const { return bank_; }
    // Runs in step with the other: its fps, frame, start time and flags taken.
    void TakeTiming(const SpwAnim& other) {
        fps_ = other.fps_;
        frame_ = other.frame_;
        startTime_ = other.startTime_;
        flags_ = other.flags_;
        lastCycle_ = other.lastCycle_;
    }

protected:
    void RemoveFirstQueued();

    std::unique_ptr<std::uint8_t[]> data_;
    Velkgen::SpwBankData* bank_ = nullptr;
    const std::uint8_t* more_ = nullptr;
    std::array<std::vector<std::uint8_t>, kSpwFaces> backgrounds_;
    SpwRects drawn_{};
    std::int32_t fps_ = kSpwDefaultFps;
    std::int32_t frame_ = -1;
    std::int32_t shownFrame_ = -1;
    std::int32_t startTime_ = -1;
    std::int32_t flags_ = 0;
    std::int32_t frameCount_ = 0;
    std::int32_t lastCycle_ = 0;
    // Centre and top points per frame, from the SPWMORE table [0] and the zone directory [1].
    std::array<std::vector<Velkgen::Vec3>, 2> centres_, tops_;
    std::int32_t queueCount_ = 0;
    std::array<SpwQueueEntry, kSpwQueueSize> queue_{};
    MbString fileName_;
    LoadError loadError_ = LoadOk;

private:
    bool LoadPacked(const char* name);
    void BuildPoints(Velkgen::CubeFaceCameras& faceCameras, int source);
};

// The view's animation: its click and legend switches, the scene's definition and entry it shows, and
// the definitions of its queued entries.
class ViewSpwAnim : public SpwAnim {
public:
    struct QueuedDefinition {
        char name[kSpwDefinitionNameSize] = {};
        std::int32_t number = 0;
    };

    void Unload() override;
    // Takes the definition and entry; the composed name is the entry's 3-digit file name.
    void Attach(objet_spw* definition, animation* entry);
    void SetQueuedDefinition(int i, const char* name, std::int32_t number);
    void ShiftQueuedDefinitions();
    const QueuedDefinition& GetQueuedDefinition(int i) const { return queued_[static_cast<std::size_t>(i)]; }

    // The 2752-byte record; nothing written without a definition and entry.
    void WriteRecord(std::uint8_t* record) const;
    // The fields of the record (not the bank: the caller loads the file first). False, with a warning
    // naming the field, for a record refused; nothing changes then.
    bool RestoreRecord(const std::uint8_t* record);
    // Null when the record is sound, else the refused field's name.
    static const char* CheckRecord(const std::uint8_t* record);

    bool clickEnabled = false;
    bool legendEnabled = false;
    objet_spw* definition = nullptr;
    animation* entry = nullptr;
    char composedName[kSpwNameSize] = {};

private:
    std::array<QueuedDefinition, kSpwQueueSize> queued_{};
};

// The file name of an entry in "Data\Spw": prefix, state letter, number, view and previous view, with
// 2 or 3 digits for the views and the last letter ('w' or 'z').
MbString SpwFile_Name(const char* prefix, char state, std::int32_t number, std::int32_t view,
                      std::int32_t previousView, bool threeDigits, char last);
// The first of the four names that opens: 2-digit 'z', 2-digit 'w', 3-digit 'z', 3-digit 'w'; "" for none.
MbString SpwFile_Find(const objet_spw& definition, const animation& entry);
// What is said of an entry whose bank SpwFile_Find does not find: "none of its banks ... is there", with
// every name looked for.
std::string SpwFile_NotThere(const objet_spw& definition, const animation& entry);
// A saved file name: its 2-digit form when that opens, else the 3-digit form of an 8-character base when
// that opens, else "".
MbString SpwFile_Resolve(const char* path);
