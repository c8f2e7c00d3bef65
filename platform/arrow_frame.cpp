/*
 * Hands pictures from the game to a back end through two function pointers, each null until its
 * setter is called; without a taker the picture is dropped.
 */
#include "platform/arrow_frame.h"

namespace platform {

namespace {
void (*g_taker)(const PictureRows&, const PictureBox&) = nullptr;
void (*g_beyondTaker)(const PictureRows&, int, int) = nullptr;
} // namespace

void KeepPictureWithoutArrow(const PictureRows& picture) {
    // Without a box the whole picture counts as covered by the arrow.
    KeepPictureWithoutArrow(picture, {0, 0, picture.width, picture.height});
}

void KeepPictureWithoutArrow(const PictureRows& picture, const PictureBox& arrowBox) {
    // The pixels are only passed on, so nothing here keeps them after the call.
    if (g_taker != nullptr && picture.pixels != nullptr)
        g_taker(picture, arrowBox);
}

bool PictureWithoutArrowWanted() {
    return g_taker != nullptr;
}

void SetPictureWithoutArrowTaker(void (*taker)(const PictureRows& picture, const PictureBox& arrowBox)) {
    g_taker = taker;
}

void KeepArrowBeyondEdges(const PictureRows& arrow, int left, int top) {
    if (g_beyondTaker != nullptr && arrow.pixels != nullptr)
        g_beyondTaker(arrow, left, top);
}

bool ArrowBeyondEdgesWanted() {
    return g_beyondTaker != nullptr;
}

void SetArrowBeyondEdgesTaker(void (*taker)(const PictureRows& arrow, int left, int top)) {
    g_beyondTaker = taker;
}

} // namespace platform
