// Where the picture goes in a window of any size: as large as fits with its aspect kept, centred, the rest
// black. The display draws into that rectangle and the pointer is read back through it, so both agree
// whatever size the window really has.
#pragma once

#include "platform/display.h"
#include "platform/input.h"

namespace platform {

// The rectangle (right and bottom exclusive) of an area width x height that shows a picture of
// pictureWidth x pictureHeight; empty when either size is not positive.
DisplayRect FitPicture(int width, int height, int pictureWidth, int pictureHeight);

// How a picture fitted into a rectangle is enlarged sharply: by a whole multiple with each pixel a square
// of screen pixels, and only the rest of the way (when there is any) smoothly. multiple is 0 when no
// sharp step is taken (a rectangle smaller than twice the picture that is not its exact size: smoothed
// all the way).
struct SharpScaling {
    int multiple = 0;
    bool smoothLast = false;
};
SharpScaling SharpScalingFor(const DisplayRect& fit, int pictureWidth, int pictureHeight);

// The picture's pixel under the area's point (x, y), for the picture fitted into an area of width x
// height; a point on a border or beyond is taken to the nearest edge pixel.
PointerPoint AreaToPicture(double x, double y, int width, int height, int pictureWidth, int pictureHeight);

// The area's point at the middle of the picture's pixel (taken into the picture first).
void PictureToArea(PointerPoint point, int width, int height, int pictureWidth, int pictureHeight, int* x,
                   int* y);

} // namespace platform
