// Test helper: an Xvfb server on a free display number, for the SDL2 back end's tests.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/temp_folder.h"

#include <filesystem>
#include <string>

extern char** environ;

namespace testing_files {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

// An Xvfb server on a free display number, which it reports through a pipe; stopped at the end. It never
// resets: a server that resets when its last client leaves refuses or drops a client that connects then.
class VirtualScreen {
public:
    VirtualScreen() {
        if (!std::filesystem::exists("/usr/bin/Xvfb"))
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                              screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
        const bool spawned =
            posix_spawn(&pid_, "/usr/bin/Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) == 0;
        close(fds[1]);
        if (!spawned) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        // Until the server writes its number or ends (a busy machine may take long to start it).
        while (poll(&ready, 1, -1) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty() && c == '\n')
            display_ = ":" + number;
    }
    ~VirtualScreen() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A virtual screen that SDL opens with its X11 driver while the object lives.
class SdlVirtualScreen {
public:
    SdlVirtualScreen()
        : display_("DISPLAY", screen_.Display()), driver_("SDL_VIDEODRIVER", std::string("x11")) {}

    // Whether the server started (and xdotool is there, when the test drives the screen with it).
    bool Up(bool withXdotool) const {
        return !screen_.Display().empty() && (!withXdotool || std::filesystem::exists("/usr/bin/xdotool"));
    }
    const std::string& Display() const { return screen_.Display(); }

private:
    VirtualScreen screen_;
    ScopedEnvironment display_;
    ScopedEnvironment driver_;
};

} // namespace testing_files
