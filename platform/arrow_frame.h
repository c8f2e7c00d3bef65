// The picture as it was just before the game drew its own arrow over it. Over a window without the focus
// the desktop's arrow shows, so the game's own must not: the back end shows this picture then, as the
// games stop drawing while they are inactive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Rows of pixels `rowBytes` apart, `width` pixels of `pixelBytes` each.
struct PictureRows {
    const std::uint8_t* pixels = nullptr;
    std::ptrdiff_t rowBytes = 0;
    int width = 0;
    int height = 0;
    int pixelBytes = 0;
};

// The game is about to draw its arrow over this picture, which it then presents.
void KeepPictureWithoutArrow(const PictureRows& picture);

// Whether a back end takes the pictures kept (a game that must make the picture first need not without).
bool PictureWithoutArrowWanted();

// The back end that shows the picture without the arrow takes each one kept; none takes them by default.
void SetPictureWithoutArrowTaker(void (*taker)(const PictureRows& picture));

} // namespace platform
