/*
 * Passes one frame at a time between threads through a single pixel copy guarded by two events.
 * Put waits for the slot and fills it, CopyTo draws it without giving it up, and Release frees it
 * for the next Put.
 */
#include "game2/movie/movie_handoff.h"

#include <cstring>
#include <new>

bool MovieHandOff::Put(const MovieFrame& frame, platform::Event& stop) {
    platform::Event* waits[2] = {&stop, &free_};
    if (platform::WaitForAny(waits) != 1)
        return false;
    try {
        pixels_.assign(frame.pixels, frame.pixels + frame.Bytes());
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = frame.width;
    height_ = frame.height;
    bytesPerPixel_ = frame.bytesPerPixel;
    // free_ is reset before filled_ is set: the other way round, a quick Release in between would
    // be wiped out and the next Put would wait until stopped.
    free_.Reset();
    filled_.Set();
    return true;
}

bool MovieHandOff::CopyTo(platform::DisplaySurface& surface) const {
    platform::DDSurfaceDesc desc;
    if (surface.Lock(&desc, platform::kDdLockWait) != platform::kDdOk)
        return false;
    const bool fits = static_cast<int>(desc.width) >= width_ && static_cast<int>(desc.height) >= height_ &&
                      static_cast<int>(desc.pixelFormat.bitCount + 7) / 8 == bytesPerPixel_;
    if (fits) {
        const std::size_t row = static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel_);
        auto* out = static_cast<std::uint8_t*>(desc.surface);
        // Rows are copied singly because the surface's pitch may exceed the frame's row.
        for (int y = 0; y < height_; ++y)
            std::memcpy(out + static_cast<std::ptrdiff_t>(y) * desc.pitch, pixels_.data() + y * row, row);
    }
    surface.Unlock();
    return fits;
}

void MovieHandOff::Release() {
    // The same order in reverse, so that a new frame's filled_ is not erased.
    filled_.Reset();
    free_.Set();
}
