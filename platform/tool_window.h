// A second, small top-level window beside the program's own: a developer's tool window that shows a
// picture the caller draws and hands back its clicks, wheel turns, keys and typed text. One exists at a time.
// The SDL back end opens a real window; the headless one keeps the last picture and takes scripted events.
#pragma once

#include "platform/display.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ToolWindowEvent {
    enum class Kind { Press, DoubleClick, Text, Enter, Escape, Backspace, Close, Wheel, Up, Down };
    Kind kind = Kind::Press;
    int x = 0, y = 0; // in the window's client area (Press, DoubleClick; Wheel: where the pointer lies)
    std::string text; // Text
    int notches = 0;  // Wheel: notches turned, positive away from the user
};

// False when the back end cannot open it.
bool CreateToolWindow(const std::string& title, int x, int y, int width, int height);
void DestroyToolWindow();
bool ToolWindowExists();
// The picture, rows of 0x00RRGGBB packed.
void PresentToolWindow(const std::vector<std::uint32_t>& picture, int width, int height);
// Whether it is the active window (it has the keyboard).
bool ToolWindowHasFocus();
// The next event of the window; false when none is waiting.
bool NextToolWindowEvent(ToolWindowEvent& event);
// Where the window lies on the screen, and the screen's width.
DisplayRect ToolWindowRect();
int ToolWindowScreenWidth();

// The headless window: its picture, its events and its focus.
namespace HeadlessToolWindow {
const std::vector<std::uint32_t>& Picture();
int Width();
int Height();
void Feed(const ToolWindowEvent& event);
void SetFocus(bool focused);
} // namespace HeadlessToolWindow

// Inside the platform: the SDL back end's part.
bool SdlCreateToolWindow(const std::string& title, int x, int y, int width, int height);
void SdlDestroyToolWindow();
void SdlPresentToolWindow(const std::vector<std::uint32_t>& picture, int width, int height);
bool SdlToolWindowHasFocus();
DisplayRect SdlToolWindowRect();
int SdlScreenWidth();
// Queues an event of the SDL window.
void QueueToolWindowEvent(const ToolWindowEvent& event);

} // namespace platform
