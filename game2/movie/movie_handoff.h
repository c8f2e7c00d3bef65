// One decoded frame on its way from the frame pump to the main thread, which alone presents: the pump
// waits until the hand-off is free (or its stop), copies the frame in; the main thread copies it onto a
// surface and frees the hand-off.
#pragma once

#include "platform/display.h"
#include "platform/threads.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded frame: packed rows of width pixels.
struct MovieFrame {
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int bytesPerPixel = 0;
    std::size_t Bytes() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
               static_cast<std::size_t>(bytesPerPixel);
    }
};

class MovieHandOff {
public:
    MovieHandOff() : free_(true, true), filled_(true, false) {}

    // Pump: false when stop came first (nothing is copied).
    bool Put(const MovieFrame& frame, platform::Event& stop);
    platform::Event& FilledEvent() { return filled_; }
    bool Filled() const { return filled_.IsSet(); }
    // Main thread: the frame held, copied into the surface (of at least its size) at its top-left corner;
    // false when the surface cannot be locked or is too small. The hand-off stays filled until Release.
    bool CopyTo(platform::DisplaySurface& surface) const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Release();

private:
    std::vector<std::uint8_t> pixels_;
    int width_ = 0, height_ = 0, bytesPerPixel_ = 0;
    platform::Event free_, filled_;
};
