/*
 * Loads animations drawn on the faces of a cube, times their playback, saves and restores what
 * they cover, and answers where they can be seen or hit. Load fills data_ from a plain or packed
 * bank and checks its tables; bank_ and more_ point into that buffer until Unload. UpdateFrame
 * turns elapsed time into a frame number. A background has to be saved before its frame is drawn
 * and restored afterwards. The rectangles of a frame feed the visibility and hit tests and the
 * cached centre and top points. Queued animations wait as names and settings until PlayNextQueued
 * loads them.
 */
#include "game2/scenes/spw_anim.h"

#include "engine/3d/float_math.h"
#include "engine/3d/surface.h"
#include "engine/media/spr.h"
#include "engine/media/spw_directory.h"
#include "engine/scene/wam_records.h"
#include "game2/core/data_file.h"
#include "game2/core/trace.h"
#include "game2/core/unpack_lz.h"
#include "game2/scenes/spr_bank.h"
#include "game2/sound/pausable_clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <unordered_set>

using Velkgen::Camera;
using Velkgen::CSurface;
using Velkgen::CubeFaceCameras;
using Velkgen::Vec3;

namespace {

constexpr char kMoreMagic[] = "SPWMORE ";
// Eight bytes of magic followed by the 4-byte offset of the rectangle table.
constexpr std::size_t kTrailerSize = 12;
// Six faces of four 16-bit edges: 6 x 4 x 2 bytes.
constexpr std::size_t kMoreFrameSize = 48;

std::int32_t ReadLe32(const std::uint8_t* p) {
    return Velkgen::SprReadInt32(p);
}

// The play rate: a rate outside 1-1000 reads as 15, so that a frame lasts at least a millisecond.
std::int32_t SaneFps(std::int32_t fps) {
    return fps >= 1 && fps <= 1000 ? fps : kSpwDefaultFps;
}

// Clipped to the face; empty after clipping is not present.
SpwRect Clipped(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                std::int32_t width = kSpwFaceSize, std::int32_t height = kSpwFaceSize) {
    // Right and bottom are exclusive. With a width of 640, an extent from 600 to 700 becomes 600
    // to 640, while one from 650 to 700 ends up with left 650 beyond right 640 and is reset to an
    // absent rectangle.
    SpwRect r;
    r.left = std::max(left, 0);
    r.top = std::max(top, 0);
    r.right = std::min(right, width);
    r.bottom = std::min(bottom, height);
    r.present = r.left < r.right && r.top < r.bottom;
    if (!r.present)
        r = SpwRect{};
    return r;
}

// The memory file the packed path reads its bank through.
struct MemoryFile {
    // A read cursor over bytes owned elsewhere: each read moves bytes forward and takes the same
    // amount from left.
    const std::uint8_t* bytes = nullptr;
    std::size_t left = 0;
};
MemoryFile& Memory() {
    // The library's file callbacks carry no context of ours, so the one cursor is shared through
    // this static. Two packed loads must therefore not overlap.
    static MemoryFile file;
    return file;
}
Velkgen::SprFileHandle MemoryOpen(const char*) {
    return &Memory();
}
std::size_t MemoryRead(Velkgen::SprFileHandle, void* buffer, std::size_t capacity) {
    MemoryFile& file = Memory();
    // A request beyond the end gives what is left, then 0, as a file does at its end.
    const std::size_t n = std::min(capacity, file.left);
    std::memcpy(buffer, file.bytes, n);
    file.bytes += n;
    file.left -= n;
    return n;
}
void MemoryClose(Velkgen::SprFileHandle) {}

// A face pixel in world space.
Vec3 FacePoint(CubeFaceCameras& cameras, int face, float x, float y, float depth) {
    const Camera& camera = cameras.GetFaceCamera(face);
    // The world transform is brought up to date before ToWorld uses it.
    camera.frame.UpdateWorld();
    return camera.frame.ToWorld(camera.Unproject(Vec3(x, y, depth)));
}

void Corners(CubeFaceCameras& cameras, int face, const SpwRect& r, float depth, Vec3 out[4]) {
    const auto l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const auto rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    // The order runs around the rectangle: left top, right top, right bottom, left bottom. HitTest
    // depends on it, since reversing it would turn the sign of each edge's cross product.
    out[0] = FacePoint(cameras, face, l, t, depth);
    out[1] = FacePoint(cameras, face, rr, t, depth);
    out[2] = FacePoint(cameras, face, rr, b, depth);
    out[3] = FacePoint(cameras, face, l, b, depth);
}

// For points used as directions from the viewer, where the distance does not matter; IsVisible
// compares real depths with the near plane and takes kVisibleDepth instead.
constexpr float kRayDepth = 0.0001f;
constexpr float kVisibleDepth = 1.0f / 3.0f;

// A bank that cannot be used: named with the reason, so the script's "not found" that follows is not
// all that is told.
void TellUnread(const char* name, const std::string& why) {
    Trace("Warning: animation bank %s cannot be read: %s\n", name, why.c_str());
}

std::string LibraryRefusal(int code) {
    switch (code) {
    case Velkgen::kSprNotSprFile:
        return "it is not an animation bank";
    case Velkgen::kSprFileNotRead:
        return "a read came up short";
    case Velkgen::kSprNoMemory:
        return "there is no memory for it";
    default:
        return "the sprite library refuses it (error " + std::to_string(code) + ")";
    }
}

// A run-length row, from its first control byte at start past the row table, covers its width inside the
// bank: a skip run holds no pixels, an opaque run its colours, a translucent one a level byte and a
// colour each. Each control byte read is taken from the budget; a row that spends it counts as inside.
bool RowInside(const Velkgen::SpwDirectory& directory, const std::uint8_t* rows, std::uint32_t start,
               int width, std::size_t colourBytes, std::size_t& budget) {
    // The start comes from the bank itself, so it is checked before a pointer is formed from it.
    if (!directory.Holds(rows, std::size_t(start)))
        return false;
    const std::uint8_t* p = rows + start;
    // The budget also ends a row of zero control bytes, which cover no pixels and would otherwise
    // be walked to the end of the bank.
    for (int covered = 0; covered < width && budget > 0; --budget) {
        if (!directory.Holds(p, 1))
            return false;
        const std::uint8_t control = *p++;
        // The low six bits are the run's length and the top two its kind. With 2-byte colours,
        // 0x05 skips 5 pixels and holds no bytes, 0x45 holds 5 x 2 = 10 bytes, and 0x85 holds 5 x
        // 3 = 15.
        const int n = control & 63;
        const std::size_t bytes = control >= 0x80   ? std::size_t(n) * (colourBytes + 1)
                                  : control >= 0x40 ? std::size_t(n) * colourBytes
                                                    : 0;
        if (!directory.Holds(p, bytes))
            return false;
        p += bytes;
        covered += n;
    }
    return true;
}

// The first face record whose offsets or pixels lead past the bank's end, as a bank cut short has; empty
// when every record lies inside. Records that frames share are checked once, and the whole check reads at
// most a few times the bank's size, whatever its tables claim.
std::string FirstRecordOutside(const Velkgen::SpwDirectory& directory) {
    const std::uint32_t flags = directory.Flags();
    const std::size_t colourBytes = (flags & Velkgen::kSprDirectColour) ? 2 : 1;
    const std::size_t pixelBytes = colourBytes + ((flags & Velkgen::kSprAlpha) ? 1 : 0);
    // Each face looked up, row started and control byte read costs one. A bank of 1,000,000 bytes
    // gets 4,004,096 steps; when they run out, the rest goes unchecked and counts as inside.
    std::size_t budget = 4 * static_cast<std::size_t>(directory.End() - directory.Begin()) + 4096;
    std::unordered_set<const std::uint8_t*> checked;
    // A frame's face table follows the frame table: an offset into the frame table reads its entries as
    // faces.
    const std::uint8_t* frames = directory.Begin() + 4 + Velkgen::SprPaletteBytes(flags) + 4;
    // With 10 frames the offsets fill 40 bytes, so a face table at 36 is refused and one at 40
    // passes. A negative offset turns into a large unsigned one and is left for the lookup below
    // to judge.
    for (int frame = 0; frame < directory.FrameCount(); ++frame)
        if (const auto offset =
                static_cast<std::uint32_t>(ReadLe32(frames + 4 * static_cast<std::size_t>(frame)));
            offset < 4 * static_cast<std::uint32_t>(directory.FrameCount()))
            return "frame " + std::to_string(frame) + ": its face table at " + std::to_string(offset) +
                   " lies inside the frame table";
    for (int frame = 0; frame < directory.FrameCount() && budget > 0; ++frame) {
        for (int face = 0; face < Velkgen::kSpwFaceCount && budget > 0; ++face, --budget) {
            const auto where = [&] {
                return "frame " + std::to_string(frame) + " face " + std::to_string(face);
            };
            Velkgen::SpwZoneRecord record;
            std::size_t bad = 0;
            const Velkgen::SpwLookup lookup = directory.Face(frame, face, record, &bad);
            if (lookup == Velkgen::SpwLookup::Bad)
                return where() + ": the offset at " + std::to_string(bad) + " leads past the bank's end";
            // A face without a record is normal and is skipped, as is a record already checked
            // through another frame.
            if (lookup != Velkgen::SpwLookup::Found || !checked.insert(record.head).second)
                continue;
            const auto rows = static_cast<std::size_t>(record.height);
            // Run-length rows: the row table, and each row's runs up to its width.
            bool inside = true;
            if (flags & Velkgen::kSprRunLength) {
                // The row table has 4 bytes per row and must be inside before it is read; the
                // starts in it count from the table's end.
                inside = directory.Holds(record.data, 4 * rows);
                for (std::size_t row = 0; inside && row < rows && budget > 0; ++row, --budget) {
                    const auto start = static_cast<std::uint32_t>(ReadLe32(record.data + 4 * row));
                    inside = RowInside(directory, record.data + 4 * rows, start, record.width, colourBytes,
                                       budget);
                }
            } else {
                // Plain rows have a fixed size: 100 x 50 pixels of 2-byte colour with an alpha
                // byte need 15,000 bytes.
                inside =
                    directory.Holds(record.data, static_cast<std::size_t>(record.width) * rows * pixelBytes);
            }
            if (!inside)
                return where() + ": its pixels at offset " +
                       std::to_string(directory.FileOffset(record.data)) + " run past the bank's end";
        }
    }
    return {};
}

} // namespace

SpwAnim::~SpwAnim() = default;

// Drops the bank together with all that was derived from it. The queue is left alone, because
// PlayNextQueued comes through here by way of Load while its entries are still waiting.
void SpwAnim::Unload() {
    data_.reset();
    bank_ = nullptr;
    more_ = nullptr;
    // Swapping with an empty vector gives the memory back, where clear would keep it.
    for (auto& b : backgrounds_)
        std::vector<std::uint8_t>().swap(b);
    for (SpwRect& r : drawn_)
        r.present = false;
    // Empty point lists are the sign for GetPoint and GetTopPoint to build them anew.
    for (auto& c : centres_)
        c.clear();
    for (auto& t : tops_)
        t.clear();
    frameCount_ = 0;
    frame_ = -1;
}

bool SpwAnim::LoadPacked(const char* name) {
    DataFile file;
    if (!file.Open(name, DataFile::OpenRead, platform::bounds::kPackedAnimationBank)) {
        // One too large has been named with its size.
        loadError_ = file.OpenError() == EFBIG ? LoadNotRead : LoadNotFound;
        return false;
    }
    std::uint8_t head[4];
    const std::int32_t fileSize = file.GetSize();
    // The file is a 4-byte unpacked size followed by the packed data.
    if (fileSize < 4 || file.Read(head, 4) != 4) {
        TellUnread(name, "it is shorter than its 4-byte size");
        loadError_ = LoadNotRead;
        return false;
    }
    const auto size = static_cast<std::uint32_t>(ReadLe32(head));
    // Compared before anything is allocated; read as unsigned, a negative size is too large as
    // well.
    if (size > kPackedSizeLimit) {
        TellUnread(name, "its size of " + std::to_string(size) + " bytes is more than " +
                             std::to_string(kPackedSizeLimit));
        loadError_ = LoadNoMemory;
        return false;
    }
    const auto packedSize = static_cast<std::size_t>(fileSize - 4);
    // The extra byte means that neither array has length zero, even when nothing follows the size.
    std::unique_ptr<std::uint8_t[]> packed(new (std::nothrow) std::uint8_t[packedSize + 1]);
    std::unique_ptr<std::uint8_t[]> unpacked(new (std::nothrow) std::uint8_t[size + 1]);
    if (!packed || !unpacked) {
        loadError_ = LoadNoMemory;
        return false;
    }
    if (file.Read(packed.get(), static_cast<std::int32_t>(packedSize)) !=
        static_cast<std::int32_t>(packedSize)) {
        TellUnread(name, "a read came up short");
        loadError_ = LoadNotRead;
        return false;
    }
    file.Close();
    // Exactly the size the file announces must come out.
    if (UnpackLz(packed.get(), packedSize, unpacked.get(), size) != static_cast<std::int32_t>(size)) {
        TellUnread(name, "it does not unpack to its " + std::to_string(size) + " bytes");
        loadError_ = LoadNotRead;
        return false;
    }
    // The packed bytes are no longer needed and go before the bank's own buffer is allocated,
    // which lowers the peak of memory.
    packed.reset();
    // Room for at least a whole bank header, however small the announced size, since the buffer is
    // viewed as a bank from its first byte.
    data_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, Velkgen::kSprBankHeaderSize)]);
    if (!data_) {
        loadError_ = LoadNoMemory;
        return false;
    }
    // The library reads through file callbacks, so the unpacked bytes are offered to it as a file.
    // The cursor must be set before the load and the callbacks cleared after it, on failure too,
    // or the next plain bank would be read from here.
    Memory() = MemoryFile{unpacked.get(), size};
    Velkgen::Spr_SetFileCallbacks(MemoryOpen, MemoryRead, MemoryClose);
    bank_ = Velkgen::SprBank_From(data_.get());
    const int result =
        Velkgen::Spw_Load(name, bank_, std::max<std::size_t>(size, Velkgen::kSprBankHeaderSize));
    Velkgen::Spr_ClearFileCallbacks();
    Memory() = MemoryFile{};
    // data_ and bank_ are still set on this way out; Load drops them when it sees the false
    // answer.
    if (result != Velkgen::kSprOk) {
        TellUnread(name, LibraryRefusal(result));
        loadError_ = LoadNotRead;
        return false;
    }
    return true;
}

bool SpwAnim::Load(const char* name, std::int32_t flags, std::int32_t frame, std::int32_t fps) {
    // The old animation goes first, so a failed load leaves nothing to play rather than the
    // previous bank.
    Unload();
    loadError_ = LoadOk;
    if (name == nullptr || *name == '\0') {
        loadError_ = LoadNotFound;
        return false;
    }
    fileName_ = MbString(name);
    const char last = name[std::strlen(name) - 1];
    bool loaded = false;
    // The last letter of the name decides: a name ending in w is a plain bank, anything else is
    // read as a packed one.
    if (last == 'w' || last == 'W') {
        DataFile file;
        if (!file.Open(name, DataFile::OpenRead, platform::bounds::kGameAnimationBank)) {
            // One too large has been named with its size.
            loadError_ = file.OpenError() == EFBIG ? LoadNotRead : LoadNotFound;
            return false;
        }
        const std::int32_t size = file.GetSize();
        MbString path;
        file.GetPath(path);
        file.Close();
        if (size <= 0 || static_cast<std::uint32_t>(size) > kPackedSizeLimit)
            TellUnread(name, "its size of " + std::to_string(size) + " bytes is not 1 to " +
                                 std::to_string(kPackedSizeLimit));
        // The limit is the same one that packed banks have for their unpacked size.
        if (size > 0 && static_cast<std::uint32_t>(size) <= kPackedSizeLimit) {
            const auto capacity =
                std::max<std::size_t>(static_cast<std::size_t>(size), Velkgen::kSprBankHeaderSize);
            data_.reset(new (std::nothrow) std::uint8_t[capacity]);
            if (data_) {
                bank_ = Velkgen::SprBank_From(data_.get());
                const int result = Velkgen::Spw_Load(path.GetText(), bank_, capacity);
                loaded = result == Velkgen::kSprOk;
                if (!loaded)
                    TellUnread(name, LibraryRefusal(result));
            }
        }
        if (!loaded)
            loadError_ = LoadNotRead;
    } else {
        loaded = LoadPacked(name);
    }
    Velkgen::SpwDirectory directory;
    std::size_t badOffset = 0;
    // Only an animation whose frame table can be opened stays loaded. When loading itself failed,
    // loadError_ already holds the reason and is not overwritten.
    if (!loaded || !directory.Open(bank_, &badOffset)) {
        if (loaded) {
            TellUnread(name, "its frame table runs past its end at offset " + std::to_string(badOffset));
            loadError_ = LoadNotRead;
        }
        data_.reset();
        bank_ = nullptr;
        return false;
    }
    frameCount_ = directory.FrameCount();
    // A bank without frames shows nothing where the scene wants its animation.
    if (frameCount_ == 0)
        TellUnread(name, "its frame count is 0");
    // A bank cut short is drawn as far as it goes, and told once here rather than at every draw.
    if (const std::string outside = FirstRecordOutside(directory); !outside.empty())
        Trace("Warning: animation bank %s is damaged: %s; what lies there is not drawn\n", name,
              outside.c_str());

    // The rectangle table named by the trailer must lie inside the bank, before the trailer.
    const std::uint8_t* bytes = Velkgen::SprBank_Bytes(bank_);
    const std::uint32_t size = Velkgen::SprBank_Size(bank_);
    // The trailer is optional and its magic is compared without regard to case; without it more_
    // stays null and the queries use the frame rectangles.
    if (size >= kTrailerSize &&
        strncasecmp(reinterpret_cast<const char*>(bytes + size - kTrailerSize), kMoreMagic, 8) == 0) {
        const auto offset = static_cast<std::uint32_t>(ReadLe32(bytes + size - 4));
        // In 64 bits, so that neither this product nor the sum below can wrap. Ten frames need 480
        // bytes, which must end at or before the trailer.
        const std::uint64_t need = static_cast<std::uint64_t>(frameCount_) * kMoreFrameSize;
        if (offset >= Velkgen::kSprBankHeaderSize &&
            offset - Velkgen::kSprBankHeaderSize + need <= size - kTrailerSize)
            more_ = bytes + (offset - Velkgen::kSprBankHeaderSize);
        else
            Trace("Warning: %s: SPWMORE table at offset %u lies outside the bank\n", name, offset);
    }

    fps_ = SaneFps(fps);
    flags_ = flags;
    // Marks the clock as not started: the first UpdateFrameAt sets the time, so the span between
    // loading and showing is not played.
    startTime_ = -1;
    lastCycle_ = 0;
    // A frame outside the bank starts as -1 does.
    if (frame >= 0 && frame < frameCount_)
        frame_ = frame;
    else if (frameCount_ > 0)
        frame_ = (flags & kSpwReverse) ? frameCount_ - 1 : 0;
    else
        frame_ = 0;
    shownFrame_ = frame_;
    return true;
}

std::int32_t SpwAnim::UpdateFrame() {
    return UpdateFrameAt(GameClock.GetElapsedTime());
}

// Returns the frame to show at the given time, or -1 when the animation has ended or should give
// way to a queued one. The frame is computed from the start time rather than stepped, so slow
// updates skip frames without slowing the animation.
std::int32_t SpwAnim::UpdateFrameAt(std::uint32_t now) {
    if (bank_ == nullptr)
        return 0;
    const std::int32_t mode = flags_ & kSpwModeMask;
    const std::int32_t count = frameCount_;
    // A bank without frames has nothing to play: it ends at once, unless it loops.
    if (count <= 0 && mode != kSpwLoop) {
        frame_ = -1;
        flags_ |= kSpwCycleEnded;
        return -1;
    }
    // Whole milliseconds per frame: 15 frames a second give 66. SaneFps keeps the rate between 1
    // and 1000, so this is never 0.
    const std::int32_t d = 1000 / fps_;
    if (startTime_ == -1) {
        // An ended animation (a restored one) is timed past its end, so that it stays ended.
        const std::int32_t back = frame_ < 0 ? count : (flags_ & kSpwReverse) ? count - frame_ - 1 : frame_;
        // Sets the start back by the frames already played. Starting forward at frame 3 with 66 ms
        // each gives now - 198, so the next update counts on from 3; in reverse, frame 6 of 10
        // also has 3 behind it.
        startTime_ = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(d * std::max(back, 0)));
        return frame_;
    }
    // Also catches a loop over no frames, so that the count is at least 1 wherever it divides
    // below.
    if (mode == kSpwLoop && count <= 1) {
        frame_ = 0;
        return 0;
    }
    // The flag describes this update alone; each branch that ends a cycle sets it again.
    flags_ &= ~kSpwCycleEnded;
    // The subtraction is unsigned, so the difference stays right when the clock's 32 bits wrap.
    std::int32_t n = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(startTime_)) / d;
    if (n < 0)
        n = 0;
    const std::int32_t c = n / count;
    const bool queued = queueCount_ > 0;
    switch (mode) {
    case kSpwOnce:
        // With 10 frames, steps 0 to 9 are shown and step 10 ends the animation.
        if (n > count - 1) {
            frame_ = -1;
            flags_ |= kSpwCycleEnded;
            return -1;
        }
        break;
    case kSpwLoop:
    case kSpwPingPong: {
        // A ping-pong cycle ends on its even turns.
        const bool backward = mode == kSpwPingPong && c % 2 != 0;
        // Ten frames in ping-pong at step 13: turn 1 is odd, so it runs backward, and 20 - 13 - 1
        // gives frame 6. Step 25 is turn 2, forward again at frame 5. A plain loop at step 23
        // shows frame 3.
        n %= mode == kSpwPingPong ? 2 * count : count;
        if (backward)
            n = 2 * count - n - 1;
        // Compared with the turn of the last update, so an end is reported once even if several
        // turns passed in between.
        const bool ended = !backward && c > lastCycle_;
        lastCycle_ = c;
        if (ended) {
            flags_ |= kSpwCycleEnded;
            // The end of a cycle is where a queued animation may take over; frame_ keeps its last
            // value here.
            if (queued)
                return -1;
        }
        break;
    }
    default:
        // Hold: the current frame stays as it is (it is already the reversed one).
        flags_ |= kSpwCycleEnded;
        if (queued) {
            frame_ = -1;
            return -1;
        }
        return frame_;
    }
    // Playback is counted forward and mirrored at the end: with 10 frames, step 3 shows frame 6.
    if ((flags_ & kSpwReverse) && n >= 0)
        n = count - n - 1;
    frame_ = n;
    return n;
}

bool SpwAnim::GetRects(std::int32_t frame, SpwRects& out) const {
    out = SpwRects{};
    Velkgen::SpwDirectory directory;
    // out is emptied before any check, so a false answer leaves no present rectangle behind.
    if (bank_ == nullptr || frame < 0 || frame >= frameCount_ || !directory.Open(bank_))
        return false;
    for (int f = 0; f < kSpwFaces; ++f) {
        Velkgen::SpwZoneRecord record;
        if (directory.Face(frame, f, record) == Velkgen::SpwLookup::Found)
            out[static_cast<std::size_t>(f)] =
                Clipped(-record.x, -record.y, record.width - record.x, record.height - record.y);
    }
    return true;
}

bool SpwAnim::GetMoreRects(std::int32_t frame, SpwRects& out) const {
    out = SpwRects{};
    if (bank_ == nullptr || more_ == nullptr || frame < 0 || frame >= frameCount_)
        return false;
    const std::uint8_t* p = more_ + static_cast<std::size_t>(frame) * kMoreFrameSize;
    for (int f = 0; f < kSpwFaces; ++f, p += 8) {
        const std::int32_t l = Velkgen::SprReadInt16(p), t = Velkgen::SprReadInt16(p + 2);
        const std::int32_t r = Velkgen::SprReadInt16(p + 4), b = Velkgen::SprReadInt16(p + 6);
        // Four zeros mean that the frame has nothing on this face.
        if (l != 0 || t != 0 || r != 0 || b != 0)
            out[static_cast<std::size_t>(f)] = Clipped(l, t, r, b);
    }
    return true;
}

void SpwAnim::SaveBackground(CSurface* const faces[kSpwFaces], std::int32_t frame) {
    // Emptied but kept: an animation is saved and restored on every frame it moves.
    for (auto& b : backgrounds_)
        b.clear();
    drawn_ = SpwRects{};
    SpwRects rects;
    GetRects(frame, rects);
    for (int f = 0; f < kSpwFaces; ++f) {
        const auto i = static_cast<std::size_t>(f);
        CSurface* face = faces != nullptr ? faces[f] : nullptr;
        if (!rects[i].present || face == nullptr)
            continue;
        // Clipped once more, to the actual face, whose size may differ from the one GetRects clips
        // to.
        const SpwRect r =
            Clipped(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom,
                    static_cast<std::int32_t>(face->width), static_cast<std::int32_t>(face->height));
        if (!r.present)
            continue;
        Velkgen::SurfaceLock hold(*face, Velkgen::kSurfaceLockWrite);
        if (face->pixels == nullptr)
            continue;
        const std::size_t bpp = face->BytesPerPixel();
        const std::size_t row = static_cast<std::size_t>(r.right - r.left) * bpp;
        std::vector<std::uint8_t>& buffer = backgrounds_[i];
        // Rows are packed without the surface's pitch: 60 x 30 pixels of 2 bytes take 30 rows of
        // 120 bytes, 3600 in all.
        buffer.resize(row * static_cast<std::size_t>(r.bottom - r.top));
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            std::memcpy(buffer.data() + static_cast<std::size_t>(y - r.top) * row,
                        face->Row(static_cast<std::uint32_t>(y)) + static_cast<std::size_t>(r.left) * bpp,
                        row);
        // Set last, after the copy, so that a face skipped above is not restored from an empty
        // buffer.
        drawn_[i] = r;
    }
}

void SpwAnim::RestoreBackground(CSurface* const faces[kSpwFaces]) {
    for (int f = 0; f < kSpwFaces; ++f) {
        const auto i = static_cast<std::size_t>(f);
        CSurface* face = faces != nullptr ? faces[f] : nullptr;
        const SpwRect r = drawn_[i];
        std::vector<std::uint8_t>& buffer = backgrounds_[i];
        if (r.present && face != nullptr) {
            Velkgen::SurfaceLock hold(*face, Velkgen::kSurfaceLockWrite);
            const std::size_t bpp = face->BytesPerPixel();
            const std::size_t row = static_cast<std::size_t>(r.right - r.left) * bpp;
            // The face may have been replaced meanwhile: only a buffer of this rectangle goes back.
            if (face->pixels != nullptr &&
                buffer.size() == row * static_cast<std::size_t>(r.bottom - r.top) &&
                r.right <= static_cast<std::int32_t>(face->width) &&
                r.bottom <= static_cast<std::int32_t>(face->height))
                for (std::int32_t y = r.top; y < r.bottom; ++y)
                    std::memcpy(face->Row(static_cast<std::uint32_t>(y)) +
                                    static_cast<std::size_t>(r.left) * bpp,
                                buffer.data() + static_cast<std::size_t>(y - r.top) * row, row);
        }
        // Done for skipped faces too, so a second restore without a new save changes nothing.
        buffer.clear();
        drawn_[i].present = false;
    }
}

std::int32_t SpwAnim::DrawFrame(CSurface* const faces[kSpwFaces], std::int32_t frame) {
    if (bank_ == nullptr || faces == nullptr)
        return 0;
    // Noted before drawing, and it stays even when the individual faces are null.
    shownFrame_ = frame;
    for (int f = 0; f < kSpwFaces; ++f) {
        CSurface* face = faces[f];
        if (face == nullptr)
            continue;
        Velkgen::SurfaceLock hold(*face, Velkgen::kSurfaceLockWrite);
        if (face->pixels == nullptr)
            continue;
        // Built inside the lock, since it copies the face's pixel address and pitch.
        const Velkgen::SprDest dest = SprDestOf(*face);
        Velkgen::Spw_Aff(bank_, &dest, frame, f);
        hold.Unlock();
    }
    return 0;
}

std::int32_t SpwAnim::Queue(const char* name, std::int32_t flags, std::int32_t frame, std::int32_t fps) {
    if (queueCount_ >= kSpwQueueSize || name == nullptr)
        return -1;
    SpwQueueEntry& e = queue_[static_cast<std::size_t>(queueCount_)];
    e = SpwQueueEntry{};
    // Longer names are cut to kSpwNameSize - 1 characters; the entry was just cleared, so its last
    // byte ends the text.
    std::strncpy(e.fileName, name, kSpwNameSize - 1);
    e.flags = flags;
    e.frame = frame;
    e.fps = fps;
    // The answer is the entry's place in the queue, counted from 0.
    return queueCount_++;
}

void SpwAnim::RemoveFirstQueued() {
    // Moves the rest up by one to keep their order. The queue must not be empty, because the count
    // is lowered without a check.
    for (int i = 1; i < queueCount_; ++i)
        queue_[static_cast<std::size_t>(i - 1)] = queue_[static_cast<std::size_t>(i)];
    --queueCount_;
    queue_[static_cast<std::size_t>(queueCount_)] = SpwQueueEntry{};
}

bool SpwAnim::PlayNextQueued() {
    if (queueCount_ <= 0)
        return false;
    const SpwQueueEntry first = queue_[0];
    const bool loaded = Load(first.fileName, first.flags, first.frame, first.fps);
    // Removed whether or not it loaded, so that a name that fails does not hold up those behind
    // it.
    RemoveFirstQueued();
    return loaded;
}

bool SpwAnim::IsVisible(const Camera& view, CubeFaceCameras& faceCameras, std::int32_t frame) const {
    SpwRects rects;
    if (!GetRects(frame, rects))
        return false;
    view.frame.UpdateWorld();
    for (int f = 0; f < kSpwFaces; ++f) {
        if (!rects[static_cast<std::size_t>(f)].present)
            continue;
        Vec3 corners[4];
        Corners(faceCameras, f, rects[static_cast<std::size_t>(f)], kVisibleDepth, corners);
        // One corner beyond the near plane is enough. The sides of the view are not tested, so
        // true means in front of the camera, not necessarily on the screen.
        for (const Vec3& c : corners)
            if (view.frame.FromWorld(c).z > view.Near())
                return true;
    }
    return false;
}

bool SpwAnim::HitTest(const Vec3& ray, CubeFaceCameras& faceCameras, std::int32_t frame,
                      bool zoneOnly) const {
    SpwRects rects;
    // The extra rectangles, when the bank has them, take the place of the frame's own unless the
    // caller asks for the zone.
    const bool found = (!zoneOnly && more_ != nullptr) ? GetMoreRects(frame, rects) : GetRects(frame, rects);
    if (!found)
        return false;
    for (int f = 0; f < kSpwFaces; ++f) {
        if (!rects[static_cast<std::size_t>(f)].present)
            continue;
        Vec3 c[4];
        Corners(faceCameras, f, rects[static_cast<std::size_t>(f)], kRayDepth, c);
        bool inside = true;
        // Each edge and the origin span a plane, and the ray must lie on the inner side of all
        // four. A ray exactly on an edge gives 0 and counts as a hit; its length does not matter.
        // The modulo joins corner 3 back to corner 0.
        for (int e = 0; e < 4 && inside; ++e)
            inside = Velkgen::DotVec3(Velkgen::Cross(c[e], c[(e + 1) % 4]), ray) >= 0.0f;
        if (inside)
            return true;
    }
    return false;
}

// Works out a centre and a top point for each frame at once. Source 0 takes the extra rectangles,
// source 1 the frames' own, and each has its own lists, kept until Unload; the cameras of the
// first call settle them.
void SpwAnim::BuildPoints(CubeFaceCameras& faceCameras, int source) {
    auto& centres = centres_[static_cast<std::size_t>(source)];
    auto& tops = tops_[static_cast<std::size_t>(source)];
    centres.assign(static_cast<std::size_t>(frameCount_), Vec3());
    tops.assign(static_cast<std::size_t>(frameCount_), Vec3());
    for (std::int32_t frame = 0; frame < frameCount_; ++frame) {
        SpwRects rects;
        if (source == 0)
            GetMoreRects(frame, rects);
        else
            GetRects(frame, rects);
        double total = 0;
        // A frame may spread over several faces, so each face counts by its share of the area: 300
        // and 100 pixels weigh 0.75 and 0.25.
        for (const SpwRect& r : rects)
            if (r.present)
                total += static_cast<double>(r.right - r.left) * (r.bottom - r.top);
        Vec3 centre;
        Vec3 top;
        bool topFound = false;
        double best = -3.14159265358979323846 / 2;
        for (int f = 0; f < kSpwFaces; ++f) {
            const SpwRect& r = rects[static_cast<std::size_t>(f)];
            if (!r.present)
                continue;
            Vec3 c[4];
            Corners(faceCameras, f, r, kRayDepth, c);
            const auto weight = static_cast<float>(
                total > 0 ? static_cast<double>(r.right - r.left) * (r.bottom - r.top) / total : 1.0);
            // The four corners are added and not divided by four, so the result is good as a
            // direction and not as a position on the face.
            centre = centre + (c[0] + c[1] + c[2] + c[3]) * weight;
            for (const Vec3& p : c) {
                // Up is negative y, hence the minus: a point with y = -1 at a horizontal distance
                // of 1 has an elevation of 45 degrees.
                const double elevation =
                    -std::atan2(static_cast<double>(p.y),
                                std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.z) * p.z));
                if (elevation > best) {
                    best = elevation;
                    top = p;
                    topFound = true;
                }
            }
        }
        if (topFound) {
            // Onto the upright plane through the origin that holds the centre.
            const Vec3 normal(-centre.z, 0.0f, centre.x);
            const float nn = normal.LengthSquared();
            // With the centre (0, 0, 2) the normal is (-2, 0, 0), and a top of (1, -1, 2) moves to
            // (0, -1, 2): same height, straight above the centre. A centre with neither x nor z
            // has no such plane, and the top stays where it was found.
            if (nn > 0)
                top = top - normal * (Velkgen::DotVec3(top, normal) / nn);
        }
        centres[static_cast<std::size_t>(frame)] = centre;
        tops[static_cast<std::size_t>(frame)] = top;
    }
}

Vec3 SpwAnim::GetPoint(std::int32_t frame, CubeFaceCameras& faceCameras, bool zoneOnly) {
    if (bank_ == nullptr || frame < 0 || frame >= frameCount_)
        return Vec3();
    const int source = (!zoneOnly && more_ != nullptr) ? 0 : 1;
    // Built on the first request. The frame check above means there is at least one frame, so the
    // lists are not empty afterwards.
    if (centres_[static_cast<std::size_t>(source)].empty())
        BuildPoints(faceCameras, source);
    return centres_[static_cast<std::size_t>(source)][static_cast<std::size_t>(frame)];
}

Vec3 SpwAnim::GetTopPoint(std::int32_t frame, CubeFaceCameras& faceCameras, bool zoneOnly) {
    if (bank_ == nullptr || frame < 0 || frame >= frameCount_)
        return Vec3();
    const int source = (!zoneOnly && more_ != nullptr) ? 0 : 1;
    // BuildPoints fills both lists, so after GetPoint for the same source nothing is computed
    // here.
    if (tops_[static_cast<std::size_t>(source)].empty())
        BuildPoints(faceCameras, source);
    return tops_[static_cast<std::size_t>(source)][static_cast<std::size_t>(frame)];
}
