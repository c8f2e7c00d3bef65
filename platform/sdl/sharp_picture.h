// Draws a picture into a rectangle of the renderer's target sharp: enlarged by the largest whole multiple
// that fits, each picture pixel a square of screen pixels, and smoothed only over what is left to the
// rectangle's size (through a texture of the whole-multiple size).
#pragma once

#include "platform/display.h"
#include "platform/sdl/shown_pictures.h"

#include <SDL.h>

#include <vector>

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
    // Only the box of those pixels.
    static void UploadBox(SDL_Texture* texture, const void* pixels, Uint32 format, int pitch,
                          const PictureBox& box);
    // The picture (a texture of width x height) into the rectangle.
    void Draw(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height, const DisplayRect& fit);
    // The picture fitted as DrawFitted does, where only the changes' boxes differ from the last picture
    // drawn (with the same sizes). A target that keeps what was drawn on it (SDL's software renderer draws
    // into the window's own pixels) gets only those boxes drawn again; any other target is drawn whole,
    // only the enlargement's boxes done anew. Returns the rectangles of the target drawn.
    std::vector<SDL_Rect> DrawChanges(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                                      int outputWidth, int outputHeight, const PictureChanges& changes,
                                      bool targetKept);
    // The picture fitted into the renderer's whole target of outputWidth x outputHeight, the borders beside
    // it black (only they are cleared: the picture covers the rest).
    void DrawFitted(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height, int outputWidth,
                    int outputHeight);
    // The enlargement lost its pixels (the renderer's targets were reset): it is drawn whole again.
    void TargetsLost() { enlargedFresh_ = false; }
    // The game's arrow (a texture of arrowWidth x arrowHeight), its top-left corner at (left, top) of a
    // picture of width x height fitted into the target, drawn over the bars beside the picture only, at the
    // picture's scale. Returns the rectangle of the target it may cover.
    static SDL_Rect DrawBeyondEdges(SDL_Renderer* renderer, SDL_Texture* arrow, int arrowWidth,
                                    int arrowHeight, int left, int top, int width, int height,
                                    int outputWidth, int outputHeight);
    // Frees the enlargement's texture (before its renderer goes).
    void Release();
    // Forgets it without freeing it: its renderer is lost.
    void Forget();

private:
    bool Enlarged(SDL_Renderer* renderer, Uint32 format, int width, int height);
    void DrawChanged(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                     const DisplayRect& fit, const PictureChanges& changes);
    void DrawFittedChanged(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height,
                           int outputWidth, int outputHeight, const PictureChanges& changes);
    // The enlargement's boxes made anew from the picture, or all of it when it is new; false without one.
    bool Enlarge(SDL_Renderer* renderer, SDL_Texture* picture, int width, int height, int multiple,
                 const PictureChanges& changes);
    // The box of a picture (a texture of width x height) smoothed into its place in the rectangle; false,
    // nothing drawn, when the box would be most of the picture.
    bool DrawSmoothBox(SDL_Renderer* renderer, SDL_Texture* source, int width, int height,
                       const DisplayRect& fit, const PictureBox& box, SDL_Rect* drawn);
    bool Scratch(SDL_Renderer* renderer, int width, int height);

    SDL_Texture* enlarged_ = nullptr;
    // The enlargement holds the last picture drawn.
    bool enlargedFresh_ = false;
    // Where a box is smoothed with the pixels around it, for only its middle to be shown.
    SDL_Texture* scratch_ = nullptr;
    int scratchWidth_ = 0;
    int scratchHeight_ = 0;
    Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;
    int width_ = 0;
    int height_ = 0;
};

} // namespace platform::sdl_display
