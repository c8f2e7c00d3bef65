/*
 * Gives the program one main window with a message queue and a window procedure in the Windows
 * manner, on top of a selectable back end. FetchEvents pumps the back end, whose events come in
 * through the Feed functions and PostMessage to the queue; GetMessage takes them out, and
 * DispatchMessage hands them to the procedure through SendMessage. A sent message skips the queue
 * and is handled before the call returns. Most calls check the handle first and do nothing once
 * the window is gone.
 */
#include "platform/window.h"

#include "platform/backend.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/window_backend.h"

#include <cctype>
#include <deque>
#include <map>
#include <mutex>

namespace platform {

namespace {

struct WindowState {
    bool exists = false;
    WindowProcedure procedure = nullptr;
    std::deque<WindowMessage> queue;
};

WindowState& MainWindowState() {
    // Kept to the very end: devices and windows held by static objects go after it.
    static WindowState* state = new WindowState;
    return *state;
}

// The handle of the one window.
const char kWindowToken = 0;
// The token's address is the handle; its value is not used. A window created later has the same
// handle, so an old copy becomes valid again.
WindowHandle Handle() {
    return &kWindowToken;
}

bool Valid(WindowHandle window) {
    return window == Handle() && MainWindowState().exists;
}

void FetchEvents() {
    // A signal's end (a session that ends, Ctrl+C): the game ends as by its close button, from its own
    // loop, so that it writes what it writes at a quit.
    if (TakeSessionEnd())
        FeedClose();
    CurrentWindowBackend().Pump();
    EndEventBatch();
}

} // namespace

WindowBackend& CurrentWindowBackend() {
    return SelectedBackend() == Backend::Headless ? HeadlessWindowBackend() : SdlWindowBackend();
}

// A setting that is present overrides the game's choice either way: any value but "fullscreen"
// means a window, even if the game asked for full screen.
bool StartsFullScreen(bool gameChoice) {
    const std::optional<std::string> mode = ReadSetting("VELKGEN_WINDOW");
    return mode.has_value() ? *mode == "fullscreen" : gameChoice;
}

WindowHandle CreateMainWindow(const std::string& title, int width, int height, WindowProcedure procedure) {
    WindowState& state = MainWindowState();
    // An existing window fails the call before the back end is touched. Until exists is set below,
    // messages posted during Create are dropped.
    if (state.exists || !CurrentWindowBackend().Create(title, width, height))
        return nullptr;
    WatchSessionEnd();
    state.exists = true;
    state.procedure = procedure;
    return Handle();
}

void DestroyMainWindow(WindowHandle window) {
    if (!Valid(window))
        return;
    // Sent while the window still exists, so the procedure can still use the handle, and a quit it
    // posts here survives the clean-up below.
    SendMessage(window, kWmDestroy, 0, 0);
    CurrentWindowBackend().Destroy();
    WindowState& state = MainWindowState();
    state.exists = false;
    state.procedure = nullptr;
    // Messages for the window go with it; a posted quit stays.
    std::erase_if(state.queue, [](const WindowMessage& m) { return m.message != kWmQuit; });
}

bool IsWindow(WindowHandle window) {
    return Valid(window);
}

void SetWindowTitle(WindowHandle window, const std::string& title) {
    if (Valid(window))
        CurrentWindowBackend().SetTitle(title);
}

void SetWindowMode(WindowHandle window, bool fullscreen, int width, int height) {
    if (Valid(window))
        CurrentWindowBackend().SetMode(fullscreen, width, height);
}

void ShowMainWindow(WindowHandle window) {
    if (!Valid(window))
        return;
    CurrentWindowBackend().Show();
    // A window shown with the focus makes the application active.
    if (HasFocus())
        SendMessage(window, kWmActivateApp, 1, 0);
}

DisplayRect ClientRectOnScreen(WindowHandle window) {
    return Valid(window) ? CurrentWindowBackend().ClientRect() : DisplayRect{};
}

DisplayRect WindowRectOnScreen(WindowHandle window) {
    return Valid(window) ? CurrentWindowBackend().WindowRect() : DisplayRect{};
}

void MoveMainWindow(WindowHandle window, int x, int y) {
    if (Valid(window))
        CurrentWindowBackend().MoveTo(x, y);
}

void FocusMainWindow(WindowHandle window) {
    if (Valid(window))
        CurrentWindowBackend().TakeFocus();
}

// Returns the procedure it replaces, so a caller can pass messages on to it or put it back. A null
// one is allowed: SendMessage then answers 0.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
    if (!Valid(window))
        return nullptr;
    const WindowProcedure previous = MainWindowState().procedure;
    MainWindowState().procedure = procedure;
    return previous;
}

std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    if (!Valid(window) || MainWindowState().procedure == nullptr)
        return 0;
    return MainWindowState().procedure(window, message, wParam, lParam);
}

void PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (Valid(window))
        MainWindowState().queue.push_back({window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
    // Needs no window, and carries a null handle so it belongs to none. The exit code travels in
    // wParam.
    MainWindowState().queue.push_back({nullptr, kWmQuit, static_cast<std::uintptr_t>(exitCode), 0});
}

// Moves waiting events into the queue without taking any out, for code that is away from the
// message loop.
void TakeWindowEvents() {
    if (!RunsHeadless() && MainWindowState().exists)
        FetchEvents();
}

bool PeekMessage() {
    // Fetches even when messages are already queued, and leaves the next message in place for
    // GetMessage.
    FetchEvents();
    return !MainWindowState().queue.empty();
}

bool GetMessage(WindowMessage* message) {
    WindowState& state = MainWindowState();
    if (state.queue.empty())
        FetchEvents();
    // Does not block as its Windows namesake does: an empty queue gives a blank message with
    // number 0, which DispatchMessage ignores, and true, so the caller's loop goes on.
    if (state.queue.empty()) {
        // Nothing to wait for here: the caller peeks first.
        *message = {};
        return true;
    }
    *message = state.queue.front();
    state.queue.pop_front();
    // False only for the quit message, which is still copied out so the caller can read its exit
    // code.
    return message->message != kWmQuit;
}

std::intptr_t DispatchMessage(const WindowMessage& message) {
    if (message.message == 0)
        return 0;
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

// Closing destroys the window, which in turn sends kWmDestroy to the procedure. Other messages are
// ignored.
std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t, std::intptr_t) {
    if (message == kWmClose)
        DestroyMainWindow(window);
    return 0;
}

std::uint32_t RegisterWindowMessage(std::string_view name) {
    if (name.empty())
        return 0;
    static std::mutex mutex;
    static std::map<std::string, std::uint32_t> registered;
    std::string key(name);
    // Names are matched without regard to case, so "Ping" and "PING" share one number.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard lock(mutex);
    const auto found = registered.find(key);
    if (found != registered.end())
        return found->second;
    // Numbers follow the order of registration: the first name gets 0xC000, the second 0xC001.
    // Entries are never removed, so the growing map size cannot give the same number twice.
    const auto number = static_cast<std::uint32_t>(0xC000 + registered.size());
    registered.emplace(std::move(key), number);
    return number;
}

void FeedMinimised(bool minimised) {
    PostMessage(Handle(), kWmSize, minimised ? kSizeMinimized : kSizeRestored, 0);
}

void FeedExposed() {
    PostMessage(Handle(), kWmPaint, 0, 0);
}

void FeedMoved() {
    PostMessage(Handle(), kWmMove, 0, 0);
}

void FeedDisplayChange() {
    PostMessage(Handle(), kWmDisplayChange, 0, 0);
}

void FeedClose() {
    PostMessage(Handle(), kWmClose, 0, 0);
}

// Unlike the other Feed functions, this one takes effect without a window too.
void FeedQuit() {
    PostQuitMessage(0);
}

// Queued, so the procedure sees it at a later dispatch, whereas ShowMainWindow sends its
// activation directly.
void PostActivation(bool active) {
    PostMessage(Handle(), kWmActivateApp, active ? 1 : 0, 0);
}

// Starts over without telling the procedure: no kWmDestroy is sent, and a posted quit is dropped
// too. Registered message numbers stay.
void ResetWindowQueue() {
    WindowState& state = MainWindowState();
    if (state.exists)
        CurrentWindowBackend().Destroy();
    state = WindowState{};
}

} // namespace platform
