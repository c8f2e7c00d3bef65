// Inside the SDL2 back end: what the display keeps of the pictures it shows, to show them again (the
// window resized, the game's arrow gone from it) and to tell a picture that has not changed, which is
// neither scaled nor presented again.
#pragma once

#include "platform/arrow_frame.h"
#include "platform/display_output.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::sdl_display {

// A picture's rows packed one after the other.
struct PackedPicture {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
    int pixelBytes = 0;

    void Take(const std::uint8_t* pixels, std::ptrdiff_t rowBytes, int w, int h, int bytesPerPixel);
    void Take(const DisplayFrame& frame);
    bool Fits(const DisplayFrame& frame) const;
    bool Holds(const std::uint8_t* pixels, std::ptrdiff_t rowBytes, int w, int h, int bytesPerPixel) const;
    bool Holds(const DisplayFrame& frame) const;
    // The picture as a frame of the format given.
    DisplayFrame AsFrame(const DDPixelFormat& format) const;
    static int PixelBytes(const DisplayFrame& frame) { return static_cast<int>(frame.format.bitCount / 8); }
};

// The last frame shown, and the same without the game's arrow: what the game kept before it drew its
// arrow (a frame presented again as it was, the window exposed, keeps the one it had; any other frame has
// no arrow of the game's on it).
class ShownPictures {
public:
    // The game is about to draw its arrow over this picture, which it then presents. A still picture is
    // compared, not copied, at each frame.
    void KeepWithoutArrow(const PictureRows& picture);
    // The frame to show; whether it, or what it was without the arrow, differs from the last one.
    bool Take(const DisplayFrame& frame);
    const PackedPicture& WithArrow() const { return withArrow_; }
    const PackedPicture& WithoutArrow() const { return withoutArrow_; }

private:
    // What the game kept last, fresh until the next frame, and changed since the last frame took it.
    PackedPicture kept_;
    bool keptFresh_ = false;
    bool keptChanged_ = false;
    PackedPicture withArrow_;
    PackedPicture withoutArrow_;
    // withoutArrow_ is the picture the game kept last.
    bool withoutArrowKept_ = false;
};

} // namespace platform::sdl_display
