/*
 * Redraws a pointer sprite that spills past the picture's edges: it goes alone onto a black
 * canvas, and the box around its non-black pixels is handed back as rows with a position in
 * picture coordinates. A test on the sprite's reach comes first, so the canvas is filled only near
 * an edge. That canvas is one static buffer, so the returned rows must be used before the next
 * call.
 */
#include "engine/media/spr_arrow.h"

#include "platform/arrow_frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Velkgen {

platform::PictureBox Spr_ArrowReach(const SprBankData* bank, std::int32_t x, std::int32_t y,
                                    std::int32_t sprite) {
    std::int32_t size[2] = {0, 0};
    if (bank != nullptr)
        Spr_Gett(bank, sprite, size);
    if (size[0] <= 0 || size[1] <= 0)
        return {};
    // A 32x32 sprite at (100, 100) gives 68, 68, 164, 164: the hot spot may move the corner 32
    // either way, and the sprite's own size adds 32 more to the right and below.
    return {x - size[0], y - size[1], x + 2 * size[0], y + 2 * size[1]};
}

bool Spr_DrawArrowBeyondEdges(const SprBankData* bank, const SprDest& dest, std::int32_t x, std::int32_t y,
                              std::int32_t sprite, int width, int height, platform::PictureRows* arrow,
                              int* left, int* top) {
    if (bank == nullptr || !platform::ArrowBeyondEdgesWanted())
        return false;
    std::int32_t size[2] = {0, 0};
    Spr_Gett(bank, sprite, size);
    if (size[0] <= 0 || size[1] <= 0)
        return false;
    const int w = size[0], h = size[1];
    // The canvas has room for all the sprite can reach, and an arrow that far from the edges cannot reach
    // them.
    const platform::PictureBox reach = Spr_ArrowReach(bank, x, y, sprite);
    if (reach.left >= 0 && reach.top >= 0 && reach.right <= width && reach.bottom <= height)
        return false;
    const int canvasWidth = 3 * w, canvasHeight = 3 * h;
    static std::vector<std::uint16_t> canvas;
    canvas.assign(static_cast<std::size_t>(canvasWidth) * static_cast<std::size_t>(canvasHeight), 0);
    SprDest into = dest;
    into.pixels = canvas.data();
    into.pitch = canvasWidth * 2;
    into.clipLeft = into.clipTop = 0;
    into.clipRight = canvasWidth - 1;
    into.clipBottom = canvasHeight - 1;
    // Canvas (0, 0) stands for picture (x - w, y - h), so drawing at (w, h) leaves one sprite size
    // of room on each side.
    Spr_Aff(bank, &into, w, h, sprite);
    // What the sprite drew that is not black (black over the bars is the bars).
    int x0 = canvasWidth, y0 = canvasHeight, x1 = 0, y1 = 0;
    for (int row = 0; row < canvasHeight; ++row)
        for (int column = 0; column < canvasWidth; ++column)
            if (canvas[static_cast<std::size_t>(row) * static_cast<std::size_t>(canvasWidth) +
                       static_cast<std::size_t>(column)] != 0) {
                x0 = std::min(x0, column);
                x1 = std::max(x1, column + 1);
                y0 = std::min(y0, row);
                y1 = std::max(y1, row + 1);
            }
    const int pictureLeft = x - w + x0, pictureTop = y - h + y0;
    // x1 <= x0 means no non-black pixel was found. With width 640, x 630, w 32 and drawn columns
    // 32 to 51, the box spans 630 to 650 and is handed back.
    if (x1 <= x0 || (pictureLeft >= 0 && pictureTop >= 0 && pictureLeft + (x1 - x0) <= width &&
                     pictureTop + (y1 - y0) <= height))
        return false;
    *arrow = {reinterpret_cast<const std::uint8_t*>(
                  canvas.data() + static_cast<std::size_t>(y0) * static_cast<std::size_t>(canvasWidth) +
                  static_cast<std::size_t>(x0)),
              canvasWidth * 2, x1 - x0, y1 - y0, 2};
    *left = pictureLeft;
    *top = pictureTop;
    return true;
}

} // namespace Velkgen
