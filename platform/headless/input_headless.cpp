/*
 * Plays scripted keyboard, mouse and window events against the virtual clock, and stands in for a
 * real window by remembering what it was told. HeadlessInput's event calls, made directly or from
 * the lines of an input text, queue closures with a time; the backend's Pump runs those that are
 * due, and they call the Feed functions or change the pointer state. Queue, window and pointer
 * share one HeadlessState, which the backend writes, HeadlessWindow reads and Reset replaces. The
 * queue keeps the order of the calls and is not sorted by time, so events must be added in time
 * order.
 */
#include "platform/headless/input_headless.h"

#include "platform/debug_sink.h"
#include "platform/headless/window_calls_headless.h"

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/settings.h"
#include "platform/window_backend.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>

namespace platform {

namespace {

struct ScriptEvent {
    // Absolute seconds on the virtual clock, not a delay from the moment of adding; a time already
    // past is due at the next Pump.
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
    // Goes on counting over Destroy and a new Create; HeadlessInput::Reset brings it back to 0.
    int creates = 0;
    // The picture's size, which the pointer keeps to.
    int pictureWidth = 0;
    int pictureHeight = 0;
    PointerPoint pointer;
    bool pointerInside = true;
    // Where WarpPointer put the pointer, after clamping; scripted motion is not recorded here.
    std::vector<PointerPoint> placements;
    bool cursorShown = true;
};

HeadlessState& Headless() {
    // Allocated and not deleted, so the state can still be used while other statics are being
    // destroyed.
    static auto* state = new HeadlessState;
    return *state;
}

void Add(double at, std::function<void()> feed) {
    Headless().script.push_back({at, std::move(feed)});
}

// Clamps a point to the picture's pixels, 0 to size - 1: in a picture 640 wide, x = 700 becomes
// 639 and x = -5 becomes 0. A size of 0, as before the first Create, gives 0. The 64-bit
// parameters let callers add a motion to a position without overflow.
PointerPoint IntoPicture(std::int64_t x, std::int64_t y) {
    const HeadlessState& s = Headless();
    const auto into = [](std::int64_t v, int size) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::max(size - 1, 0)));
    };
    return {into(x, s.pictureWidth), into(y, s.pictureHeight)};
}

// Where a windowed window's client area starts on the screen.
constexpr int kWindowLeft = 40;
constexpr int kWindowTop = 60;
// The border lies on all four sides of the client area and the caption above it, so the two
// together separate the window's top from the client's.
constexpr int kFrame = 4;
constexpr int kCaption = 20;

class HeadlessBackend final : public WindowBackend {
public:
    bool Create(const std::string& title, int width, int height) override {
        HeadlessState& s = Headless();
        s.exists = true;
        s.shown = false;
        s.title = title;
        s.width = width;
        s.height = height;
        s.pictureWidth = width;
        s.pictureHeight = height;
        // The pointer outlives a window, so it may lie outside the new picture and has to be
        // brought in.
        s.pointer = IntoPicture(s.pointer.x, s.pointer.y);
        ++s.creates;
        return true;
    }
    // Title, sizes, pointer and the queued script stay as they are; just the two flags change.
    void Destroy() override {
        Headless().exists = false;
        Headless().shown = false;
    }
    void SetTitle(const std::string& title) override { Headless().title = title; }
    // Full screen, the client area takes the screen's fixed size while the picture keeps the size
    // asked for. The pointer is held to the picture, so it must be clamped after the picture's
    // size is set.
    void SetMode(bool fullscreen, int width, int height) override {
        Headless().fullscreen = fullscreen;
        Headless().width = fullscreen ? HeadlessWindow::kScreenWidth : width;
        Headless().height = fullscreen ? HeadlessWindow::kScreenHeight : height;
        Headless().pictureWidth = width;
        Headless().pictureHeight = height;
        Headless().pointer = IntoPicture(Headless().pointer.x, Headless().pointer.y);
    }
    void Show() override { Headless().shown = true; }
    DisplayRect ClientRect() override {
        const HeadlessState& s = Headless();
        if (s.fullscreen)
            return {0, 0, s.width, s.height};
        // A client area of 640 by 480 gives 40, 60, 680, 540, and WindowRect then gives 36, 36,
        // 684, 544.
        return {kWindowLeft, kWindowTop, kWindowLeft + s.width, kWindowTop + s.height};
    }
    DisplayRect WindowRect() override {
        const DisplayRect client = ClientRect();
        if (Headless().fullscreen)
            return client;
        return {client.left - kFrame, client.top - kFrame - kCaption, client.right + kFrame,
                client.bottom + kFrame};
    }
    // Runs events from the front until one lies in the future. That one holds back everything
    // behind it: with events added for 5 s and then 1 s, both run once the clock reaches 5.
    void Pump() override {
        auto& script = Headless().script;
        while (!script.empty() && script.front().at <= VirtualClock::Seconds()) {
            // The event is moved out and removed before it runs, so a feed may add events or reset
            // the state without disturbing the one being run. Reset assigns into the same object,
            // so the script reference stays valid.
            auto feed = std::move(script.front().feed);
            script.pop_front();
            feed();
        }
    }
    void SetRelativeMouse(bool on) override { Headless().relativeMouse = on; }
    // The scripted mouse gives the same motion in a window and full screen.
    void HoldPointerInWindow(bool) override {}
    bool RelativeMouseOn() override { return Headless().relativeMouse; }
    PointerPoint PointerPosition() override { return Headless().pointer; }
    bool PointerInside() override { return Headless().pointerInside; }
    // Moves the pointer without feeding a motion, unlike the scripted moves.
    void WarpPointer(PointerPoint point) override {
        Headless().pointer = IntoPicture(point.x, point.y);
        Headless().placements.push_back(Headless().pointer);
    }
    void ShowSystemCursor(bool show) override {
        Headless().cursorShown = show;
        HeadlessWindowCalls::Record(show ? "cursor shown" : "cursor hidden");
    }
};

} // namespace

WindowBackend& HeadlessWindowBackend() {
    // Kept to the very end: the game's window, a static of its own, is destroyed through it.
    static auto* backend = [] {
        auto* made = new HeadlessBackend;
        // Queues the input file's events once, at the first use of the backend. Loading must not
        // ask for the backend itself, since this static is still being initialised.
        HeadlessInput::LoadInputFile();
        return made;
    }();
    return *backend;
}

void HeadlessInput::Reset() {
    ResetWindowAndInput();
    // Cleared second, so that changes the first call may make to this state are wiped too. Events
    // still waiting are dropped, the input file's included, and they are not loaded again by the
    // backend.
    Headless() = HeadlessState{};
}

void HeadlessInput::KeyDown(std::uint32_t dik, double at) {
    Add(at, [dik] { FeedKey(dik, true); });
}
void HeadlessInput::KeyUp(std::uint32_t dik, double at) {
    Add(at, [dik] { FeedKey(dik, false); });
}
// Both halves carry the same time, so one Pump feeds them, the press first because the queue keeps
// its order.
void HeadlessInput::KeyPress(std::uint32_t dik, double at) {
    KeyDown(dik, at);
    KeyUp(dik, at);
}
void HeadlessInput::MouseMove(int dx, int dy, double at) {
    Add(at, [dx, dy] {
        PointerPoint& pointer = Headless().pointer;
        // The pointer stops at the picture's edge, but the whole motion is still fed: at x = 639
        // of 640, a move of 10 leaves the pointer there and feeds 10.
        pointer = IntoPicture(std::int64_t{pointer.x} + dx, std::int64_t{pointer.y} + dy);
        FeedMouseMotion(dx, dy);
    });
}
namespace {

// Moves the pointer to the client point and feeds the motion as the device gives it.
void MovePointerTo(int x, int y, void (*feed)(int, int)) {
    PointerPoint& pointer = Headless().pointer;
    // The motion is taken from the clamped target: from x = 100 to 700 in a picture 640 wide it is
    // 539, not 600. When the pointer is already there, nothing is fed.
    const PointerPoint to = IntoPicture(x, y);
    const int dx = to.x - pointer.x;
    const int dy = to.y - pointer.y;
    pointer = to;
    if (dx != 0 || dy != 0)
        feed(dx, dy);
}

} // namespace

// The target is worked out when the event runs, from wherever the pointer then is, not from where
// it was when the event was added.
void HeadlessInput::PointerTo(int x, int y, double at) {
    Add(at, [x, y] { MovePointerTo(x, y, FeedMouseMotion); });
}
void HeadlessInput::PointerPlaced(int x, int y, double at) {
    Add(at, [x, y] { MovePointerTo(x, y, FeedPointerMotion); });
}
void HeadlessInput::PointerInside(bool inside, double at) {
    Add(at, [inside] { Headless().pointerInside = inside; });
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
    // The qualification matters: the bare name would find this member and call itself without end.
    platform::FailNextAcquire(result, times);
}
int HeadlessInput::PendingEvents() {
    return static_cast<int>(Headless().script.size());
}

namespace {

// Splits at spaces, tabs and carriage returns, so lines ending in CR LF read the same. The words
// are views into the line, and its text must outlive them.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be a number: "12x" is refused because parsing stops at the x. The range is
// checked before narrowing to int, so low and high must themselves fit one; on failure value is
// left alone.
bool Integer(std::string_view word, long long low, long long high, int* value) {
    long long v = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (error != std::errc() || end != word.data() + word.size() || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool Seconds(std::string_view word, double* value) {
    double v = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    // Written as !(v >= 0) so that NaN is refused as well as negatives; the upper bound keeps out
    // infinity.
    if (error != std::errc() || end != word.data() + word.size() || !(v >= 0) || v > 1e9)
        return false;
    *value = v;
    return true;
}

// One event line into a call; false when the line is not one.
bool ParseEvent(const std::vector<std::string_view>& w, std::vector<std::function<void()>>* out) {
    double at = 0;
    if (w.size() < 2 || !Seconds(w[0], &at))
        return false;
    const std::string_view event = w[1];
    const std::size_t arguments = w.size() - 2;
    int a = 0;
    int b = 0;
    // Bounds wheel notches, motions and positions from a text to 1048576 either way.
    constexpr int kLarge = 1 << 20;
    if (arguments == 0) {
        if (event == "expose")
            out->push_back([at] { HeadlessInput::Expose(at); });
        else if (event == "close")
            out->push_back([at] { HeadlessInput::Close(at); });
        else if (event == "quit")
            out->push_back([at] { HeadlessInput::Quit(at); });
        else
            return false;
        return true;
    }
    if (arguments == 1) {
        if ((event == "key-down" || event == "key-up" || event == "key") && Integer(w[2], 1, 255, &a)) {
            const auto dik = static_cast<std::uint32_t>(a);
            if (event == "key-down")
                out->push_back([at, dik] { HeadlessInput::KeyDown(dik, at); });
            else if (event == "key-up")
                out->push_back([at, dik] { HeadlessInput::KeyUp(dik, at); });
            else
                out->push_back([at, dik] { HeadlessInput::KeyPress(dik, at); });
        } else if (event == "wheel" && Integer(w[2], -kLarge, kLarge, &a)) {
            out->push_back([at, a] { HeadlessInput::Wheel(a, at); });
        } else if ((event == "button-down" || event == "button-up" || event == "click") &&
                   Integer(w[2], 0, 3, &a)) {
            // A click passes both tests and becomes two calls, down and then up, at the same time.
            if (event != "button-up")
                out->push_back([at, a] { HeadlessInput::ButtonDown(a, at); });
            if (event != "button-down")
                out->push_back([at, a] { HeadlessInput::ButtonUp(a, at); });
        } else if ((event == "focus" || event == "minimise") && Integer(w[2], 0, 1, &a)) {
            if (event == "focus")
                out->push_back([at, a] { HeadlessInput::Focus(a != 0, at); });
            else
                out->push_back([at, a] { HeadlessInput::Minimise(a != 0, at); });
        } else {
            return false;
        }
        return true;
    }
    if (arguments == 2 && Integer(w[2], -kLarge, kLarge, &a) && Integer(w[3], -kLarge, kLarge, &b)) {
        if (event == "move")
            out->push_back([at, a, b] { HeadlessInput::MouseMove(a, b, at); });
        else if (event == "pointer") // where a desktop pointer is, as it reports it, not the hand's motion
            out->push_back([at, a, b] { HeadlessInput::PointerPlaced(a, b, at); });
        else
            return false;
        return true;
    }
    return false;
}

} // namespace

namespace {

// The events of an input text, or the message of its first line that is not one.
std::string ParseScript(std::string_view text, std::string_view name,
                        std::vector<std::function<void()>>* events) {
    int number = 0;
    while (!text.empty()) {
        // Counted before blank lines and # comments are skipped, so the number in a message
        // matches the line in the text.
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto words = Words(line);
        if (words.empty() || words[0][0] == '#')
            continue;
        // Events of the earlier lines remain in the list when a later one fails, so the caller
        // must discard it on an error.
        if (!ParseEvent(words, events)) {
            return std::string(name) + ":" + std::to_string(number) + ": error: \"" +
                   PrintableText(line.substr(0, 80)) +
                   "\" is not an input event (\"<seconds> <event> [numbers]\")";
        }
    }
    return {};
}

std::string ReadWhole(const std::string& path) {
    // When no content comes back, the text is empty, which parses as a script without events.
    return ReadRegularFile(path, bounds::kInputScript).value_or(std::string());
}

} // namespace

// All or nothing: the calls are collected first and made after the last line has parsed, so a bad
// line leaves the queue untouched.
std::string HeadlessInput::AddScriptText(std::string_view text, std::string_view name) {
    std::vector<std::function<void()>> events;
    if (std::string error = ParseScript(text, name, &events); !error.empty())
        return error;
    for (const auto& add : events)
        add();
    return {};
}

std::string HeadlessInput::InputFileError() {
    const auto path = ReadSetting("VELKGEN_INPUT_FILE");
    if (!path)
        return {};
    std::vector<std::function<void()>> events;
    // The parsed calls are thrown away unmade, so checking the file queues nothing.
    return ParseScript(ReadWhole(*path), *path, &events);
}

void HeadlessInput::LoadInputFile() {
    const auto path = ReadSetting("VELKGEN_INPUT_FILE");
    if (!path)
        return;
    if (const std::string error = AddScriptText(ReadWhole(*path), *path); !error.empty())
        StopOnBadSetting(error);
}

bool HeadlessWindow::Exists() {
    return Headless().exists;
}
bool HeadlessWindow::Shown() {
    return Headless().shown;
}
bool HeadlessWindow::Fullscreen() {
    return Headless().fullscreen;
}
// Full screen, this is the screen's width, not that of the picture the pointer keeps to.
int HeadlessWindow::ClientWidth() {
    return Headless().width;
}
int HeadlessWindow::ClientHeight() {
    return Headless().height;
}
std::string HeadlessWindow::Title() {
    return Headless().title;
}
bool HeadlessWindow::RelativeMouse() {
    return Headless().relativeMouse;
}
int HeadlessWindow::CreateCount() {
    return Headless().creates;
}
PointerPoint HeadlessWindow::Pointer() {
    return Headless().pointer;
}
std::vector<PointerPoint> HeadlessWindow::PointerPlacements() {
    return Headless().placements;
}
bool HeadlessWindow::CursorShown() {
    return Headless().cursorShown;
}

} // namespace platform
