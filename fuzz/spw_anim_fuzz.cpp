// An animation bank on any bytes, plain ('w') and packed ('z'): loaded with its trailer looked for, its
// rectangles read for every frame, timed, and a save record restored from the same bytes.
#include "engine/media/spr.h"
#include "fuzz/scratch_folder.h"
#include "game2/scenes/spw_anim.h"
#include "plugins/blitter/blitter.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_files::Check;
    // Set up once per process; later inputs reuse the blitter and the 565 format.
    static const bool started = [] {
        Velkgen::Blitter_RegisterBuiltIn();
        return Velkgen::Spr_InitForProgram(Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                                           Velkgen::kSprRgb565, nullptr) == 0;
    }();
    (void)started;
    // Load gets bare file names, so this must be alive before the loop. Its destructor gives the
    // working folder back on each way out.
    fuzz_files::InsideScratchFolder inside;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz_files::WriteScratchFile("fuzz.spw", bytes);
    fuzz_files::WriteScratchFile("fuzz.spz", bytes);
    for (const char* name : {"fuzz.spw", "fuzz.spz"}) {
        SpwAnim anim;
        // The same bytes are tried under both names, each with a fresh object. A refusal is a
        // valid result, provided the object then reports itself as not loaded.
        if (!anim.Load(name, kSpwPingPong, -1, 15)) {
            Check(!anim.IsLoaded());
            continue;
        }
        // Includes the index before the first frame and the one after the last: two frames give
        // -1, 0, 1 and 2. The limit of 64 keeps a large frame count from slowing the run.
        for (std::int32_t frame = -1; frame <= anim.GetFrameCount() && frame < 64; ++frame) {
            SpwRects rects, more;
            anim.GetRects(frame, rects);
            anim.GetMoreRects(frame, more);
            for (const SpwRect& r : rects)
                Check(!r.present || (r.left >= 0 && r.top >= 0 && r.right <= kSpwFaceSize &&
                                     r.bottom <= kSpwFaceSize && r.left < r.right && r.top < r.bottom));
            // For this second set only the left and right edges are checked.
            for (const SpwRect& r : more)
                Check(!r.present || (r.left >= 0 && r.right <= kSpwFaceSize && r.left < r.right));
        }
        // The times rise on one object, so each update starts from the state the last one left.
        // The max allows frame 0 even when the frame count is 0.
        for (std::uint32_t t : {0u, 66u, 1000u, 100000u}) {
            const std::int32_t f = anim.UpdateFrameAt(t);
            Check(f >= -1 && f < std::max(anim.GetFrameCount(), 1));
        }
    }
    // RestoreRecord is given no size, so the length must be checked before the call.
    if (size >= kSpwRecordSize) {
        ViewSpwAnim anim;
        if (anim.RestoreRecord(data))
            Check(anim.GetQueueCount() >= 0 && anim.GetQueueCount() <= kSpwQueueSize && anim.GetFps() >= 1 &&
                  anim.GetFps() <= 1000);
    }
    return 0;
}
