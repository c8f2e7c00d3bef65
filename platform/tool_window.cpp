/*
 * Keeps the state of one tool window and passes the work to SDL unless the program runs headless.
 * The picture, size and events are stored here under both back ends, while the rectangle and focus
 * stored here answer only for the headless window or when no window exists. Events enter through
 * QueueToolWindowEvent and leave in the same order through NextToolWindowEvent.
 */
#include "platform/tool_window.h"

#include "platform/backend.h"

#include <deque>

namespace platform {

namespace {

struct ToolWindowState {
    bool exists = false;
    bool focused = false;
    DisplayRect rect;
    std::vector<std::uint32_t> picture;
    int width = 0, height = 0;
    std::deque<ToolWindowEvent> events;
};

ToolWindowState& Window() {
    static ToolWindowState state;
    return state;
}

// The headless screen is as wide as a common desktop.
constexpr int kHeadlessScreenWidth = 1280;

} // namespace

bool CreateToolWindow(const std::string& title, int x, int y, int width, int height) {
    // The old window goes first, so if SDL then fails, no window is left at all.
    DestroyToolWindow();
    ToolWindowState& w = Window();
    if (!RunsHeadless() && !SdlCreateToolWindow(title, x, y, width, height))
        return false;
    w.exists = true;
    w.focused = false;
    // Stored as two corners: x 100, y 50, width 300 and height 200 give 100, 50, 400, 250.
    w.rect = {x, y, x + width, y + height};
    w.picture.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    w.width = width;
    w.height = height;
    w.events.clear();
    return true;
}

void DestroyToolWindow() {
    ToolWindowState& w = Window();
    if (!w.exists)
        return;
    if (!RunsHeadless())
        SdlDestroyToolWindow();
    // Drops the picture, the waiting events and the focus along with the window.
    w = ToolWindowState{};
}

bool ToolWindowExists() {
    return Window().exists;
}

void PresentToolWindow(const std::vector<std::uint32_t>& picture, int width, int height) {
    ToolWindowState& w = Window();
    if (!w.exists)
        return;
    w.picture = picture;
    w.width = width;
    w.height = height;
    if (!RunsHeadless())
        SdlPresentToolWindow(picture, width, height);
}

bool ToolWindowHasFocus() {
    const ToolWindowState& w = Window();
    if (!w.exists)
        return false;
    return RunsHeadless() ? w.focused : SdlToolWindowHasFocus();
}

bool NextToolWindowEvent(ToolWindowEvent& event) {
    ToolWindowState& w = Window();
    if (!w.exists || w.events.empty())
        return false;
    event = w.events.front();
    w.events.pop_front();
    return true;
}

DisplayRect ToolWindowRect() {
    // Without a window this is the default rectangle, and SDL is not asked.
    return RunsHeadless() || !Window().exists ? Window().rect : SdlToolWindowRect();
}

int ToolWindowScreenWidth() {
    return RunsHeadless() ? kHeadlessScreenWidth : SdlScreenWidth();
}

// Events that arrive without a window are dropped, so they cannot turn up in the next one.
void QueueToolWindowEvent(const ToolWindowEvent& event) {
    if (Window().exists)
        Window().events.push_back(event);
}

namespace HeadlessToolWindow {

// Refers to the stored picture itself, whose contents change with the next present, create or
// destroy.
const std::vector<std::uint32_t>& Picture() {
    return Window().picture;
}
int Width() {
    return Window().width;
}
int Height() {
    return Window().height;
}
void Feed(const ToolWindowEvent& event) {
    QueueToolWindowEvent(event);
}
void SetFocus(bool focused) {
    Window().focused = focused;
}

} // namespace HeadlessToolWindow

} // namespace platform
