// The first game's display layer: which surface the game draws on, the screen rectangle the renderers
// fill, and the two screen sizes.
//
// The game draws at 640x480. Its screen is 640x480 or 800x600; at 800x600 the screens for which
// RenderWarp800 is on (the panoramic view, the message screen, some dialogues) are drawn at the full
// size, and every other one is drawn at 640x480 off screen and enlarged once a tick (display_scale.h).
#pragma once

#include "engine/3d/clip_rect.h"

#include <cstdint>
#include <string>

namespace Velkgen {
class Camera;
class CDirectDrawSurface;
} // namespace Velkgen

// The exit code of a start-up ended because the display offers no DirectX 6.
inline constexpr int kTolDisplayNoDirectXExitCode = 1;

// What the layer calls in the game. Null members do nothing.
struct TolDisplayHooks {
    Velkgen::Camera* (*viewCamera)() = nullptr; // the panoramic view's camera
    void (*setSpriteClip)(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) = nullptr; // the sprites' clipping rectangle
    // A message box without owner, with an OK button.
    void (*messageBox)(const char* text, const char* caption) = nullptr;
};

// Installs the hooks and returns those they replace.
TolDisplayHooks TolDisplay_SetHooks(const TolDisplayHooks& hooks);

// The screen as the configuration file keeps it, before the window opens. Sizes other than 640x480 and
// 800x600 are taken as 640x480.
void TolDisplay_SetStartScreen(std::int32_t width, std::int32_t height, bool fullScreen);
std::int32_t TolDisplay_GetScreenWidth();
std::int32_t TolDisplay_GetScreenHeight();
bool TolDisplay_IsFullScreen();

// The display's 16-bit format: 138 "r5g6b5" (which sets the RGB565 flag) or 136 "r5g5b5".
void TolDisplay_SetDisplayFormat(std::uint32_t formatId);
std::uint32_t TolDisplay_GetDisplayFormat();
bool TolDisplay_IsRGB565();

bool TolDisplay_IsRenderWarp800();

// Logs "TolDisplay_EnableRenderWarp800(on, reason)". On at 800x600: the game renders at 800x600 and the
// view's camera and the sprites' clipping follow. Otherwise it renders at 640x480 (the flag stays on
// when asked for at 640x480).
[[gnu::format(printf, 2, 3)]] void TolDisplay_EnableRenderWarp800(bool on, const char* reason, ...);

// The rectangle the renderers fill: all of an 800x600 screen while RenderWarp800 is on, else the render
// size.
Velkgen::ClipRect TolDisplay_GetScreenRect();

// At 800x600: the 640x480 surface of the scaled mode, in the display's 16-bit format and system memory.
void TolDisplay_CreateOffscreenSurface();
void TolDisplay_FreeOffscreenSurface();
// The surface TolDisplay_CreateOffscreenSurface made (empty at 640x480).
Velkgen::CDirectDrawSurface& TolDisplay_GetOffscreenSurface();

// The start-up check of the display: DirectX 6 or later (else a message box "Requires Direct X 6.0..."
// and the end of the program, with kTolDisplayNoDirectXExitCode), the driver of the name selected, its
// modes written to the debug output and the log, and the RGB565 flag taken from the 16-bit mode of the
// screen size (the last one listed wins). False when no driver has the name; no 16-bit mode of the screen
// size is a fatal report.
bool TolDisplay_CheckDriver(const std::string& driverName);
