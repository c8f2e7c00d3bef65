#include "platform/arrow_frame.h"

namespace platform {

namespace {
void (*g_taker)(const PictureRows&) = nullptr;
}

void KeepPictureWithoutArrow(const PictureRows& picture) {
    if (g_taker != nullptr && picture.pixels != nullptr)
        g_taker(picture);
}

bool PictureWithoutArrowWanted() {
    return g_taker != nullptr;
}

void SetPictureWithoutArrowTaker(void (*taker)(const PictureRows& picture)) {
    g_taker = taker;
}

} // namespace platform
