#include "platform/headless/input_headless.h"

#include "platform/clock.h"
#include "platform/window_backend.h"

#include <algorithm>
#include <deque>
#include <functional>

namespace platform {

namespace {

struct ScriptEvent {
    double at = 0;
    std::function<void()> feed;
};

struct HeadlessState {
    std::deque<ScriptEvent> script;
    bool exists = false;
    bool shown = false;
    bool fullscreen = false;
    int width = 0;
    int height = 0;
    std::string title;
    bool relativeMouse = false;
    int creates = 0;
    // The picture's size, which the pointer keeps to.
    int pictureWidth = 0;
    int pictureHeight = 0;
    PointerPoint pointer;
    std::vector<PointerPoint> placements;
    bool cursorShown = true;
};

HeadlessState& State() {
    static auto* state = new HeadlessState;
    return *state;
}

void Add(double at, std::function<void()> feed) {
    State().script.push_back({at, std::move(feed)});
}

PointerPoint IntoPicture(std::int64_t x, std::int64_t y) {
    const HeadlessState& s = State();
    const auto into = [](std::int64_t v, int size) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::max(size - 1, 0)));
    };
    return {into(x, s.pictureWidth), into(y, s.pictureHeight)};
}

// Where a windowed window's client area starts on the screen.
constexpr int kWindowLeft = 40;
constexpr int kWindowTop = 60;
constexpr int kFrame = 4;
constexpr int kCaption = 20;

class HeadlessBackend final : public WindowBackend {
public:
    bool Create(const std::string& title, int width, int height) override {
        HeadlessState& s = State();
        s.exists = true;
        s.shown = false;
        s.title = title;
        s.width = width;
        s.height = height;
        s.pictureWidth = width;
        s.pictureHeight = height;
        s.pointer = IntoPicture(s.pointer.x, s.pointer.y);
        ++s.creates;
        return true;
    }
    void Destroy() override {
        State().exists = false;
        State().shown = false;
    }
    void SetTitle(const std::string& title) override { State().title = title; }
    void SetMode(bool fullscreen, int width, int height) override {
        State().fullscreen = fullscreen;
        State().width = fullscreen ? HeadlessWindow::kScreenWidth : width;
        State().height = fullscreen ? HeadlessWindow::kScreenHeight : height;
        State().pictureWidth = width;
        State().pictureHeight = height;
        State().pointer = IntoPicture(State().pointer.x, State().pointer.y);
    }
    void Show() override { State().shown = true; }
    DisplayRect ClientRect() override {
        const HeadlessState& s = State();
        if (s.fullscreen)
            return {0, 0, s.width, s.height};
        return {kWindowLeft, kWindowTop, kWindowLeft + s.width, kWindowTop + s.height};
    }
    DisplayRect WindowRect() override {
        const DisplayRect client = ClientRect();
        if (State().fullscreen)
            return client;
        return {client.left - kFrame, client.top - kFrame - kCaption, client.right + kFrame,
                client.bottom + kFrame};
    }
    void Pump() override {
        auto& script = State().script;
        while (!script.empty() && script.front().at <= VirtualClock::Seconds()) {
            auto feed = std::move(script.front().feed);
            script.pop_front();
            feed();
        }
    }
    void SetRelativeMouse(bool on) override { State().relativeMouse = on; }
    PointerPoint PointerPosition() override { return State().pointer; }
    void WarpPointer(PointerPoint point) override {
        State().pointer = IntoPicture(point.x, point.y);
        State().placements.push_back(State().pointer);
    }
    void ShowSystemCursor(bool show) override { State().cursorShown = show; }
};

} // namespace

WindowBackend& HeadlessWindowBackend() {
    // Kept to the very end: the game's window, a static of its own, is destroyed through it.
    static auto* backend = new HeadlessBackend;
    return *backend;
}

void HeadlessInput::Reset() {
    ResetWindowAndInput();
    State() = HeadlessState{};
}

void HeadlessInput::KeyDown(std::uint32_t dik, double at) {
    Add(at, [dik] { FeedKey(dik, true); });
}
void HeadlessInput::KeyUp(std::uint32_t dik, double at) {
    Add(at, [dik] { FeedKey(dik, false); });
}
void HeadlessInput::KeyPress(std::uint32_t dik, double at) {
    KeyDown(dik, at);
    KeyUp(dik, at);
}
void HeadlessInput::MouseMove(int dx, int dy, double at) {
    Add(at, [dx, dy] {
        PointerPoint& pointer = State().pointer;
        pointer = IntoPicture(std::int64_t{pointer.x} + dx, std::int64_t{pointer.y} + dy);
        FeedMouseMotion(dx, dy);
    });
}
void HeadlessInput::PointerTo(int x, int y, double at) {
    Add(at, [x, y] {
        PointerPoint& pointer = State().pointer;
        const PointerPoint to = IntoPicture(x, y);
        const int dx = to.x - pointer.x;
        const int dy = to.y - pointer.y;
        pointer = to;
        if (dx != 0 || dy != 0)
            FeedMouseMotion(dx, dy);
    });
}
void HeadlessInput::Wheel(int notches, double at) {
    Add(at, [notches] { FeedWheel(notches); });
}
void HeadlessInput::ButtonDown(int button, double at) {
    Add(at, [button] { FeedMouseButton(button, true); });
}
void HeadlessInput::ButtonUp(int button, double at) {
    Add(at, [button] { FeedMouseButton(button, false); });
}
void HeadlessInput::Focus(bool focused, double at) {
    Add(at, [focused] { FeedFocus(focused); });
}
void HeadlessInput::Minimise(bool minimised, double at) {
    Add(at, [minimised] { FeedMinimised(minimised); });
}
void HeadlessInput::Expose(double at) {
    Add(at, [] { FeedExposed(); });
}
void HeadlessInput::DisplayChange(double at) {
    Add(at, [] { FeedDisplayChange(); });
}
void HeadlessInput::Close(double at) {
    Add(at, [] { FeedClose(); });
}
void HeadlessInput::Quit(double at) {
    Add(at, [] { FeedQuit(); });
}
void HeadlessInput::FailNextAcquire(InputResult result, int times) {
    platform::FailNextAcquire(result, times);
}
int HeadlessInput::PendingEvents() {
    return static_cast<int>(State().script.size());
}

bool HeadlessWindow::Exists() {
    return State().exists;
}
bool HeadlessWindow::Shown() {
    return State().shown;
}
bool HeadlessWindow::Fullscreen() {
    return State().fullscreen;
}
int HeadlessWindow::ClientWidth() {
    return State().width;
}
int HeadlessWindow::ClientHeight() {
    return State().height;
}
std::string HeadlessWindow::Title() {
    return State().title;
}
bool HeadlessWindow::RelativeMouse() {
    return State().relativeMouse;
}
int HeadlessWindow::CreateCount() {
    return State().creates;
}
PointerPoint HeadlessWindow::Pointer() {
    return State().pointer;
}
std::vector<PointerPoint> HeadlessWindow::PointerPlacements() {
    return State().placements;
}
bool HeadlessWindow::CursorShown() {
    return State().cursorShown;
}

} // namespace platform
