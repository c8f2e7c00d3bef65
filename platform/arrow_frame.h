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

// A rectangle of a picture's pixels, right and bottom exclusive.
struct PictureBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const PictureBox&) const = default;
};

// The game is about to draw its arrow over this picture, which it then presents.
void KeepPictureWithoutArrow(const PictureRows& picture);
// The same, the game drawing over the picture only inside `arrowBox` before it presents it: only what lies
// under the box is kept, and the rest of the picture shown without the arrow is the frame's.
void KeepPictureWithoutArrow(const PictureRows& picture, const PictureBox& arrowBox);

// Whether a back end takes the pictures kept (a game that must make the picture first need not without).
bool PictureWithoutArrowWanted();

// The back end that shows the picture without the arrow takes each one kept; none takes them by default.
void SetPictureWithoutArrowTaker(void (*taker)(const PictureRows& picture, const PictureBox& arrowBox));

// The game's arrow drawn alone on black, its top-left corner at (left, top) of the picture, where it reaches
// past the picture's edges: beside a picture fitted with bars (full screen, a window of another aspect) the
// part past the edges is shown over the bars, so the arrow stays whole at the picture's last pixels. Handed
// each frame the arrow reaches past the edges; a frame without it shows nothing over the bars.
void KeepArrowBeyondEdges(const PictureRows& arrow, int left, int top);

// Whether a back end shows the arrow past the picture's edges.
bool ArrowBeyondEdgesWanted();

// The back end that shows the arrow past the edges takes each one kept; none by default.
void SetArrowBeyondEdgesTaker(void (*taker)(const PictureRows& arrow, int left, int top));

} // namespace platform
