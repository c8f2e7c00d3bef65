// Draws a picture into a rectangle of the renderer's target sharp: enlarged by the largest whole multiple
// that fits, each picture pixel a square of screen pixels, and smoothed only over what is left to the
// rectangle's size (through a texture of the whole-multiple size).
#pragma once

#include "platform/display.h"

#include <SDL.h>

namespace platform::sdl_display {

class SharpPicture {
public:
    SharpPicture() = default;
    SharpPicture(const SharpPicture&) = delete;
    SharpPicture& operator=(const SharpPicture&) = delete;
    ~SharpPicture() { Release(); }

    // The format of the picture's texture: that of windows' pixels on the processor (SDL's software
    // renderer then scales by its plain 32-bit copies, without conversions), and one graphics cards take
    // as it is.
    static constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_RGB888;
    // The pixels of the format given into the picture's texture (a streaming one of width x height),
    // converted to its own format on the way.
    static void Upload(SDL_Texture* texture, const void* pixels, Uint32 format, int pitch, int width,
                       int height);
    // The picture (a texture of width x height) into the rectangle.
    void Draw(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height, const DisplayRect& fit);
    // The picture fitted into the renderer's whole target of outputWidth x outputHeight, the borders beside
    // it black (only they are cleared: the picture covers the rest).
    void DrawFitted(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height, int outputWidth,
                    int outputHeight);
    // Frees the enlargement's texture (before its renderer goes).
    void Release();
    // Forgets it without freeing it: its renderer is lost.
    void Forget();

private:
    bool Enlarged(SDL_Renderer* renderer, Uint32 format, int width, int height);

    SDL_Texture* enlarged_ = nullptr;
    Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;
    int width_ = 0;
    int height_ = 0;
};

} // namespace platform::sdl_display
