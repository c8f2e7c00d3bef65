// Inside the SDL2 back end: what the display keeps of the pictures it shows, to show them again (the
// window resized, the game's arrow gone from it) and to tell a picture that has not changed, which is
// neither scaled nor presented again.
#pragma once

#include "platform/arrow_frame.h"
#include "platform/display_output.h"

#include <SDL.h>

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

// The game's arrow past the picture's edges (none when empty), its top-left corner at (left, top) of the
// picture.
struct ArrowBeyond {
    PackedPicture arrow;
    int left = 0;
    int top = 0;
    bool operator==(const ArrowBeyond& other) const {
        return arrow.bytes == other.arrow.bytes && arrow.width == other.arrow.width && left == other.left &&
               top == other.top;
    }
};

// The last frame shown, and the same without the game's arrow: what the game kept before it drew its
// arrow (a frame presented again as it was, the window exposed, keeps the one it had; any other frame has
// no arrow of the game's on it).
class ShownPictures {
public:
    // The game is about to draw its arrow over this picture, which it then presents. A still picture is
    // compared, not copied, at each frame.
    void KeepWithoutArrow(const PictureRows& picture);
    // The game's arrow reaches past the picture's edges in the frame it presents next.
    void KeepArrowBeyondEdges(const PictureRows& arrow, int left, int top);
    // The frame to show; whether it, what it was without the arrow, or the arrow past its edges differs from
    // the last one.
    bool Take(const DisplayFrame& frame);
    const ArrowBeyond& Beyond() const { return beyond_; }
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
    // The arrow past the edges kept for the next frame, and that of the frame taken last.
    ArrowBeyond beyondKept_;
    bool beyondFresh_ = false;
    ArrowBeyond beyond_;
};

// A rectangle of the picture's pixels, right and bottom exclusive.
struct PictureBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PictureBox&) const = default;
};

// What a picture about to be shown changes of the one the window shows: all of it, or only the boxes (none:
// the window shows it already).
struct PictureChanges {
    bool all = true;
    std::vector<PictureBox> boxes;
    bool None() const { return !all && boxes.empty(); }
};

// Where a picture is drawn: the renderer's size, and how many times the renderer's textures were made
// anew (or lost their pixels) before.
struct PresentedAt {
    int outputWidth = 0;
    int outputHeight = 0;
    unsigned texturesMade = 0;
    bool operator==(const PresentedAt&) const = default;
};

// The picture the window shows now, to tell what the next one changes: a view whose arrow alone moves is
// drawn again only in the arrow's box. Rows are compared; the rows that changed, close together, make a
// band, and each band keeps only the columns that changed. Anything that may have cost the window (or the
// textures it is drawn from) its pixels makes the next picture drawn whole.
class PresentedPicture {
public:
    // What the frame, drawn at `at`, changes of the picture shown.
    PictureChanges Compare(const DisplayFrame& frame, const PresentedAt& at) const;
    // The frame is shown now, drawn at `at`: what changed of it is kept.
    void Presented(const DisplayFrame& frame, const PresentedAt& at, const PictureChanges& changes);
    // The window, or what it is drawn from, lost what it showed: the next picture is drawn whole.
    void Forget() { known_ = false; }
    bool Known() const { return known_; }

private:
    PackedPicture picture_;
    DDPixelFormat format_;
    PresentedAt at_;
    bool known_ = false;
};

// Whether the window system's event costs the window the picture it shows (exposed, shown, sized, taken to
// another screen, the screens changed) or the renderer the pixels of its textures.
bool LosesShownPicture(const SDL_Event& event);

} // namespace platform::sdl_display
