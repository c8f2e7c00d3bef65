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

using platform::PictureBox;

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
    // Copies the box of rows of the same pixel size into the picture, at the same place.
    void CopyBox(const std::uint8_t* pixels, std::ptrdiff_t rowBytes, const PictureBox& box);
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

// What a picture changes of the one before it: all of it, or only the boxes (none: nothing).
struct PictureChanges {
    bool all = true;
    std::vector<PictureBox> boxes;
    bool None() const { return !all && boxes.empty(); }
};

// What `now` changes of `was`, compared by rows: the rows that changed, close together, make a band, and
// each band keeps only the columns that changed. All of it when the sizes differ, or when the boxes would
// be many or large. With `rowsChanged` (a byte for each row of `now`), only the rows marked there are
// compared: the others are known to be as they were.
PictureChanges ChangedBoxes(const PackedPicture& was, const DisplayFrame& now,
                            const std::uint8_t* rowsChanged = nullptr);

// What a frame taken changes of the one taken before it, with the game's arrow and without.
struct TakenChanges {
    PictureChanges withArrow;
    PictureChanges withoutArrow;
    // The arrow past the edges came, went or moved.
    bool beyond = false;
};

// The last frame taken, and the same without the game's arrow: the frame but for the box the game drew its
// arrow in, which holds what the game kept there before (a frame presented again as it was, the window
// exposed, keeps the one it had; a frame without a picture kept has no arrow of the game's on it). Each
// frame is compared once, with the one before, and only what changed is copied.
class ShownPictures {
public:
    // The game is about to draw its arrow over this picture, inside the box alone, and then presents it.
    void KeepWithoutArrow(const PictureRows& picture, const PictureBox& arrowBox);
    // The game's arrow reaches past the picture's edges in the frame it presents next.
    void KeepArrowBeyondEdges(const PictureRows& arrow, int left, int top);
    // The frame to show, and what it changes of the last one.
    TakenChanges Take(const DisplayFrame& frame);
    // Frames taken so far.
    std::uint64_t Taken() const { return taken_; }
    const ArrowBeyond& Beyond() const { return beyond_; }
    const PackedPicture& WithArrow() const { return withArrow_; }
    const PackedPicture& WithoutArrow() const { return withoutArrow_; }

private:
    // What lay under the arrow's box, kept for the next frame; changed since the frame before took it.
    PackedPicture under_;
    PictureBox underBox_;
    int keptWidth_ = 0, keptHeight_ = 0;
    bool keptFresh_ = false;
    bool underChanged_ = false;
    // The box of the last frame's picture without the arrow that holds what was under the arrow.
    PictureBox shownUnderBox_;
    PackedPicture withArrow_;
    PackedPicture withoutArrow_;
    std::uint64_t taken_ = 0;
    // The number of the frame taken last (DisplayFrame::serial; 0: none numbered): a frame that tells what
    // it changes of that one is compared in the rows it changed alone.
    std::uint64_t takenSerial_ = 0;
    // The arrow past the edges kept for the next frame, and that of the frame taken last.
    ArrowBeyond beyondKept_;
    bool beyondFresh_ = false;
    ArrowBeyond beyond_;
};

// Where a picture is drawn: the renderer's size, and how many times the renderer's textures were made
// anew (or lost their pixels) before.
struct PresentedAt {
    int outputWidth = 0;
    int outputHeight = 0;
    unsigned texturesMade = 0;
    bool operator==(const PresentedAt&) const = default;
};

// Which picture the window shows now, to tell what of the next must be drawn: a view whose arrow alone
// moves is drawn again only in the arrow's box. The changes come from the frames' one comparison
// (ShownPictures): they hold only while the window shows the frame taken just before, of the same kind (with
// the arrow or without), drawn the same way. Anything that may have cost the window (or the textures it is
// drawn from) its pixels makes the next picture drawn whole.
class PresentedPicture {
public:
    // What must be drawn of the `taken`th frame's picture (with the arrow or without), in `format`, at `at`,
    // given what it changes of the frame before.
    PictureChanges ToDraw(bool withArrow, std::uint64_t taken, const DDPixelFormat& format,
                          const PresentedAt& at, const PictureChanges& sinceLast) const;
    // The window shows that picture now.
    void Presented(bool withArrow, std::uint64_t taken, const DDPixelFormat& format, const PresentedAt& at);
    // The `taken`th frame changed nothing of the picture the window shows, which stands for it.
    void StillShows(bool withArrow, std::uint64_t taken);
    // The window, or what it is drawn from, lost what it showed: the next picture is drawn whole.
    void Forget() { known_ = false; }
    bool Known() const { return known_; }

private:
    bool withArrow_ = true;
    std::uint64_t taken_ = 0;
    DDPixelFormat format_;
    PresentedAt at_;
    bool known_ = false;
};

// Whether the window system's event costs the window the picture it shows (exposed, shown, sized, taken to
// another screen, the screens changed) or the renderer the pixels of its textures.
bool LosesShownPicture(const SDL_Event& event);

} // namespace platform::sdl_display
