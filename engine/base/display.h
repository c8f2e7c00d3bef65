// The first game's display layer: which surface the game draws on, the screen rectangle the renderers
// fill, and the two screen sizes.
//
// The game draws at 640x480. Its screen is 640x480 or 800x600; at 800x600 the screens for which
// RenderWarp800 is on (the panoramic view, the message screen, some dialogues) are drawn at the full
// size, and every other one is drawn at 640x480 off screen and enlarged once a tick (display_scale.h).
#pragma once

#include "engine/3d/clip_rect.h"
#include "platform/arrow_frame.h"
#include "platform/window.h"

#include <cstdint>
#include <string>

namespace Velkgen {
class Camera;
class CSurface;
class CDirectDrawSurface;
} // namespace Velkgen

// The exit code of a start-up ended because the display offers no DirectX 6.
inline constexpr int kTolDisplayNoDirectXExitCode = 1;

// What the layer calls in the game. Null members do nothing.
struct TolDisplayHooks {
    Velkgen::Camera* (*viewCamera)() = nullptr; // the panoramic view's camera
    void (*setSpriteClip)(std::int32_t left, std::int32_t top, std::int32_t width,
                          std::int32_t height) = nullptr; // the sprites' clipping rectangle
    // A message box without owner, with an OK button.
    void (*messageBox)(const char* text, const char* caption) = nullptr;
    // The game's copy of the window's handle, given the new one when the window is opened again.
    void (*setWindowHandle)(platform::WindowHandle window) = nullptr;
    // The loop type; setting it again re-applies RenderWarp800 for it.
    std::int32_t (*getLoopType)() = nullptr;
    void (*setLoopType)(std::int32_t loopType) = nullptr;
    // The 3D layer's screen size; `always` applies it even when the size seems unchanged (the menus).
    void (*set3DScreenSize)(std::int32_t width, std::int32_t height, bool always) = nullptr;
};

// The loop type of the menus.
inline constexpr std::int32_t kTolLoopTypeMenus = 5;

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

// The surface the game draws on: the 640x480 off-screen surface in the scaled mode (800x600 with
// RenderWarp800 off), else the window's back surface. Surface for 2D drawing and sprites, DD surface for
// device contexts, render surface for the 3D and panorama renderers: all three are the same one.
Velkgen::CSurface& TolDisplay_GetSurface();
Velkgen::CDirectDrawSurface& TolDisplay_GetDDSurface();
Velkgen::CDirectDrawSurface& TolDisplay_GetRenderSurface();

// Locks the current draw surface for writing, and unlocks it. A lock that fails is a fatal report
// ("TolDisplay_LockSurface() :<reason> ") and leaves the surface unlocked.
void TolDisplay_LockSurface();
void TolDisplay_UnlockSurface();

// In the scaled mode: enlarges the off-screen surface, which the caller holds locked, into the window's
// back surface. Missing pixels, or surfaces too small for the enlargement, are a fatal report
// ("TolDisplay_AutoBlit() : src=%X dest=%X"), as is a back surface that cannot be locked.
void TolDisplay_AutoBlit();
// The picture is about to get the arrow drawn over it (platform::KeepPictureWithoutArrow). At 800 x 600 the
// arrow is drawn on the 640 x 480 picture before it is enlarged: the picture kept is enlarged with the
// frame, so that the window can show the frame without the arrow.
// The arrow is drawn inside `arrowBox` alone.
void TolDisplay_KeepPictureWithoutArrow(const platform::PictureRows& rows,
                                        const platform::PictureBox& arrowBox);
// The arrow past the picture's edges (platform::KeepArrowBeyondEdges), enlarged with the picture at 800 x
// 600.
void TolDisplay_KeepArrowBeyondEdges(const platform::PictureRows& arrow, int left, int top);
// In the scaled mode: locks the off-screen surface, enlarges it and unlocks it. Once a tick, before the
// frame is shown.
void TolDisplay_LockAndAutoBlit();

// Blackens every other pixel of the render area of the current draw surface, which the caller holds
// locked (a checkerboard), to darken the picture behind the save and load screens.
void TolDisplay_DarkenScreen();

// Switches between 640x480 and 800x600 while the game goes on: the window is closed and opened again at
// the new size. The same size only warns; any other size is a fatal report.
void TolDisplay_SetNewScreenSize(std::int32_t width, std::int32_t height);
