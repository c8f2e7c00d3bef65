#include "engine/base/display.h"

#include "engine/3d/camera.h"
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {

TolDisplayHooks g_hooks;
std::int32_t g_screenWidth = 640;
std::int32_t g_screenHeight = 480;
bool g_fullScreen = true;
std::int32_t g_renderWidth = 640;
std::int32_t g_renderHeight = 480;
bool g_renderWarp800 = true;

constexpr std::size_t kReasonCapacity = 20480;

// The view's camera and the sprites' clipping for a render size.
void SetRenderSize(std::int32_t width, std::int32_t height) {
    g_renderWidth = width;
    g_renderHeight = height;
    if (Velkgen::Camera* camera = g_hooks.viewCamera != nullptr ? g_hooks.viewCamera() : nullptr) {
        camera->SetCenter(Velkgen::Vec2(0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height)));
        camera->SetViewport(Velkgen::ClipRect(0, 0, width - 1, height - 1));
        camera->SetProjection(Velkgen::Camera::kDefaultFieldOfView, width, height, width, height);
    }
    if (g_hooks.setSpriteClip != nullptr)
        g_hooks.setSpriteClip(0, 0, width, height);
}

} // namespace

TolDisplayHooks TolDisplay_SetHooks(const TolDisplayHooks& hooks) {
    return std::exchange(g_hooks, hooks);
}

void TolDisplay_SetStartScreen(std::int32_t width, std::int32_t height, bool fullScreen) {
    const bool large = width == 800 && height == 600;
    g_screenWidth = large ? 800 : 640;
    g_screenHeight = large ? 600 : 480;
    g_fullScreen = fullScreen;
}

std::int32_t TolDisplay_GetScreenWidth() {
    return g_screenWidth;
}
std::int32_t TolDisplay_GetScreenHeight() {
    return g_screenHeight;
}
bool TolDisplay_IsFullScreen() {
    return g_fullScreen;
}
bool TolDisplay_IsRenderWarp800() {
    return g_renderWarp800;
}

void TolDisplay_EnableRenderWarp800(bool on, const char* reason, ...) {
    char text[kReasonCapacity];
    std::va_list args;
    va_start(args, reason);
    std::vsnprintf(text, sizeof text, reason, args);
    va_end(args);
    debug_print("TolDisplay_EnableRenderWarp800(%d, %s)", on ? 1 : 0, text);

    g_renderWarp800 = on;
    if (on && g_screenWidth == 800)
        SetRenderSize(800, 600);
    else
        SetRenderSize(640, 480);
}

Velkgen::ClipRect TolDisplay_GetScreenRect() {
    if (g_screenWidth == 800 && g_renderWarp800)
        return Velkgen::ClipRect(0, 0, 799, 599);
    return Velkgen::ClipRect(0, 0, g_renderWidth - 1, g_renderHeight - 1);
}
