// The tool window on SDL: a second window whose surface takes the caller's picture; its events are
// handed over by the main window's event pump (window_sdl.cpp).
#include "platform/sdl/tool_window_sdl.h"
#include "platform/sdl/window_system.h"

#include "platform/tool_window.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

namespace {

// Null while no tool window exists; presenting, focus, rectangle and event routing each check it
// first.
SDL_Window* g_tool = nullptr;

} // namespace

// True means the window was made, not that it is on the screen: the result of ShowWithin is not
// looked at.
bool SdlCreateToolWindow(const std::string& title, int x, int y, int width, int height) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    g_tool = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_UTILITY);
    if (g_tool == nullptr)
        return false;
    // Shown with a bound on the wait for the manager, as the game's own window: past it the window shows
    // whenever the manager maps it.
    sdl_window::ShowWithin(g_tool, sdl_window::kShowWaitMs);
    return true;
}

void SdlDestroyToolWindow() {
    if (g_tool != nullptr)
        SDL_DestroyWindow(g_tool);
    // Cleared so that a second call does nothing and later events are not matched against a
    // destroyed window.
    g_tool = nullptr;
}

void SdlPresentToolWindow(const std::vector<std::uint32_t>& picture, int width, int height) {
    if (g_tool == nullptr)
        return;
    // Fetched for each picture, as SDL makes the old surface invalid when the window is resized.
    SDL_Surface* surface = SDL_GetWindowSurface(g_tool);
    if (surface == nullptr)
        return;
    // Only the overlap is converted, without scaling: a 400x300 picture on a 380x320 surface fills
    // 380x300. The source pitch stays 400 * 4 = 1600 bytes, so each row still starts at its own
    // first pixel.
    SDL_ConvertPixels(std::min(width, surface->w), std::min(height, surface->h), SDL_PIXELFORMAT_RGB888,
                      picture.data(), width * 4, surface->format->format, surface->pixels, surface->pitch);
    SDL_UpdateWindowSurface(g_tool);
}

bool SdlToolWindowHasFocus() {
    return g_tool != nullptr && SDL_GetKeyboardFocus() == g_tool;
}

// The client area without the manager's frame, right and bottom exclusive: 300x200 at (100, 50)
// gives {100, 50, 400, 250}. Without a window all four are 0.
DisplayRect SdlToolWindowRect() {
    int x = 0, y = 0, w = 0, h = 0;
    if (g_tool != nullptr) {
        SDL_GetWindowPosition(g_tool, &x, &y);
        SDL_GetWindowSize(g_tool, &w, &h);
    }
    return {x, y, x + w, y + h};
}

int SdlScreenWidth() {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0)
        return 640;
    return bounds.w;
}

// On true the main window's pump skips its own handling, so the event does not reach the game.
bool SdlToolWindowTakes(const SDL_Event& event) {
    if (g_tool == nullptr)
        return false;
    const std::uint32_t id = SDL_GetWindowID(g_tool);
    ToolWindowEvent out;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.windowID != id)
            return false;
        if (event.button.button == SDL_BUTTON_LEFT) {
            // The second click of a pair comes as DoubleClick after a Press; a quick third, with
            // clicks at 3, is DoubleClick again.
            out.kind =
                event.button.clicks >= 2 ? ToolWindowEvent::Kind::DoubleClick : ToolWindowEvent::Kind::Press;
            out.x = event.button.x;
            out.y = event.button.y;
            QueueToolWindowEvent(out);
        }
        return true;
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        // Motion and button events both begin with type, timestamp and windowID, so this one read
        // serves both.
        return event.button.windowID == id;
    case SDL_MOUSEWHEEL:
        if (event.wheel.windowID != id)
            return false;
        if (event.wheel.y != 0) {
            out.kind = ToolWindowEvent::Kind::Wheel;
            out.x = event.wheel.mouseX;
            out.y = event.wheel.mouseY;
            // A flipped wheel reports the opposite sign: -1 becomes 1 here.
            out.notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            QueueToolWindowEvent(out);
        }
        return true;
    case SDL_TEXTINPUT:
        if (event.text.windowID != id)
            return false;
        out.kind = ToolWindowEvent::Kind::Text;
        out.text = event.text.text;
        QueueToolWindowEvent(out);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.windowID != id)
            return false;
        // Repeats are not filtered, so a held Backspace or arrow keeps queueing; characters come
        // by SDL_TEXTINPUT instead.
        if (event.type == SDL_KEYDOWN) {
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                QueueToolWindowEvent({ToolWindowEvent::Kind::Enter, 0, 0, {}});
            else if (key == SDLK_ESCAPE)
                QueueToolWindowEvent({ToolWindowEvent::Kind::Escape, 0, 0, {}});
            else if (key == SDLK_BACKSPACE)
                QueueToolWindowEvent({ToolWindowEvent::Kind::Backspace, 0, 0, {}});
            else if (key == SDLK_UP)
                QueueToolWindowEvent({ToolWindowEvent::Kind::Up, 0, 0, {}});
            else if (key == SDLK_DOWN)
                QueueToolWindowEvent({ToolWindowEvent::Kind::Down, 0, 0, {}});
        }
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != id)
            return false;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            QueueToolWindowEvent({ToolWindowEvent::Kind::Close, 0, 0, {}});
        // Focus, size and other changes are swallowed too: the main handler checks no window id
        // and would take them for the game window's.
        return true;
    default:
        return false;
    }
}

} // namespace platform
