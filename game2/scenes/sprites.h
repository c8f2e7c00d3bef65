// Starting and releasing the sprite library for the game's display.
#pragma once

#include <cstdint>

// Starts the sprite library (version 15) with the primary display surface's pixel format; the library's
// result code, 0 on success.
std::int32_t Sprites_Init();
// Releases the library, which unloads the blitter.
void Sprites_Free();
