// The message box on SDL2: SDL's own box, which needs no renderer and works before the window opens.
#include "platform/debug_sink.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/sdl/window_sdl.h"
#include "platform/sdl/window_system.h"
#include "platform/window.h"
#include "platform/window_backend.h"

#include <SDL.h>
#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace platform {

namespace {

Uint32 IconFlags(std::uint32_t type) {
    switch (type & kMbIconMask) {
    case kMbIconStop:
        return SDL_MESSAGEBOX_ERROR;
    case kMbIconExclamation:
        return SDL_MESSAGEBOX_WARNING;
    case kMbIconInformation:
        return SDL_MESSAGEBOX_INFORMATION;
    default:
        return 0;
    }
}

// While the box is up the pointer is free and shown, whatever the game had made of it.
class FreePointer {
public:
    FreePointer() : relative_(SDL_GetRelativeMouseMode()), shown_(SDL_ShowCursor(SDL_QUERY)) {
        sdl_window::LeaveRelativeMouse();
        SDL_ShowCursor(SDL_ENABLE);
    }
    ~FreePointer() {
        // A display gone under the box takes no more calls.
        if (sdl_window::DisplayGone())
            return;
        SDL_ShowCursor(shown_);
        SDL_SetRelativeMouseMode(relative_);
    }
    FreePointer(const FreePointer&) = delete;
    FreePointer& operator=(const FreePointer&) = delete;

private:
    SDL_bool relative_;
    int shown_;
};

// The processes this one has started.
std::set<pid_t> Children() {
    std::set<pid_t> children;
    const pid_t self = getpid();
    DIR* folder = opendir("/proc");
    if (folder == nullptr)
        return children;
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        FILE* file = std::fopen(path.c_str(), "r");
        if (file == nullptr)
            continue;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        // "pid (name) state ppid ...": the name may hold anything, so the fields are read after its end.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (close != nullptr && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            children.insert(static_cast<pid_t>(pid));
    }
    closedir(folder);
    return children;
}

// While a box is up, the end of the desktop session closes it, as it ends the game otherwise. SDL shows
// its box from a process of its own, started for it, and waits for that process whatever signal comes:
// the processes started since the box opened are ended, and the box is taken as answered by default.
// One watcher serves the program's life. It is started, and waits, before the first box: a thread that
// starts while SDL starts the box's process can hold a lock of the memory allocator at that moment, and
// the new process, which has only a copy of that lock, would wait on it for ever.
class SessionEndWatcher {
public:
    static SessionEndWatcher& Instance() {
        static SessionEndWatcher watcher;
        return watcher;
    }
    SessionEndWatcher(const SessionEndWatcher&) = delete;
    SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

    // A box opens; the processes that run before it are left alone. The marker looks for its window.
    void Open(std::set<pid_t> before, sdl_window::BoxWindowMarker* marker) {
        const std::lock_guard lock(mutex_);
        before_ = std::move(before);
        marker_ = marker;
        open_ = true;
        closed_ = false;
    }
    // The box has closed: whether the session's end closed it.
    bool Close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
        marker_ = nullptr;
        return closed_;
    }

private:
    SessionEndWatcher() {
        WatchSessionEnd();
        std::promise<void> ready;
        std::future<void> waiting = ready.get_future();
        std::thread([this, &ready] {
            ready.set_value();
            Watch();
        }).detach();
        waiting.wait();
    }

    // Sleeps between looks, holding nothing; while a box is up, looks for its window until it shows, and
    // ends the box once the session ends.
    [[noreturn]] void Watch() {
        for (;;) {
            timespec pause{0, 100'000'000};
            nanosleep(&pause, nullptr);
            const bool ending = SessionEnding();
            const std::lock_guard lock(mutex_);
            if (!open_)
                continue;
            if (marker_ != nullptr)
                marker_->Look();
            if (!ending)
                continue;
            closed_ = true;
            // Killed outright: SDL's own process would take the signal as the game does.
            for (const pid_t child : Children())
                if (!before_.contains(child))
                    kill(child, SIGKILL);
        }
    }

    std::mutex mutex_;
    std::set<pid_t> before_;
    sdl_window::BoxWindowMarker* marker_ = nullptr;
    bool open_ = false;
    bool closed_ = false;
};

// The game's window while it shows: the box belongs to it, so that a manager keeps it over the game and
// neither hides nor iconifies the game for it, and gives the game the focus back after.
SDL_Window* ShownMainWindow() {
    SDL_Window* window = sdl_window::MainWindow();
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0 ? window : nullptr;
}

} // namespace

int sdl_message_box::Show(WindowHandle owner, std::string_view text, std::string_view caption,
                          std::uint32_t type) {
    const std::uint32_t buttonKind = type & kMbTypeMask;
    if (buttonKind != kMbOk && buttonKind != kMbYesNo) {
        OutputDebugString(MessageBoxLine(text, caption, type), DebugKind::Warning);
        return 0;
    }
    const std::string textCopy(text);
    const std::string captionCopy(caption);
    // Return takes the first button, Escape the last; SDL lists them in the order given.
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"}};
    const SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"},
                                              {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"}};
    SDL_MessageBoxData box{};
    box.flags = IconFlags(type);
    // A box without an owner belongs to the game's window all the same: a box of its own could be
    // stacked under a full-screen game, or the game hidden for it.
    (void)owner;
    box.window = ShownMainWindow();
    box.title = captionCopy.c_str();
    box.message = textCopy.c_str();
    if (buttonKind == kMbOk) {
        box.numbuttons = 1;
        box.buttons = ok;
    } else {
        box.numbuttons = 2;
        box.buttons = yesNo;
    }
    int chosen = -1;
    int shown = 0;
    bool closed = false;
    {
        const FreePointer pointer;
        SessionEndWatcher& watcher = SessionEndWatcher::Instance();
        sdl_window::BoxWindowMarker marker(captionCopy);
        watcher.Open(Children(), &marker);
        shown = SDL_ShowMessageBox(&box, &chosen);
        closed = watcher.Close();
        // A box that showed and then failed was ended by something other than the player (the desktop's
        // box program ended with the session): as closed by the session's end, no failure to tell.
        if (shown != 0 && marker.Seen())
            closed = true;
        // The server went with the box up (the manager and the server stopped together): the session's
        // end closed it. Nothing more is asked of the display, which would end the game as a quit.
        if (sdl_window::DisplayGone())
            closed = true;
    }
    if (box.window != nullptr && !closed)
        SDL_RaiseWindow(box.window);
    // The first button is the default answer, as Return gives it.
    if (closed)
        return buttonKind == kMbOk ? kIdOk : kIdYes;
    if (shown != 0) {
        OutputDebugString(MessageBoxLine(text, caption, type), DebugKind::Warning);
        OutputDebugString(std::string("MessageBox could not be shown: ") + SDL_GetError() + "\n",
                          DebugKind::Warning);
        return 0;
    }
    if (chosen < 0)
        return buttonKind == kMbOk ? kIdOk : kIdNo;
    return chosen;
}

} // namespace platform
