// What the files of the panoramic view share among themselves.
#pragma once

#include "game1/scene/tol_warp.h"

namespace tol_warp {

const TolWarpHooks& Hooks();

inline bool Ask(bool (*hook)()) {
    return hook != nullptr && hook();
}
inline void Call(void (*hook)()) {
    if (hook != nullptr)
        hook();
}

// The screen the view draws on: all of it while the panorama is rendered at 800 pixels, else the render
// size.
void ScreenSize(int* width, int* height);

// A game variable, by name; -1 for a name the definitions do not hold (reported by them).
std::int32_t Get(const char* name);
void Set(const char* name, std::int32_t value);

} // namespace tol_warp
