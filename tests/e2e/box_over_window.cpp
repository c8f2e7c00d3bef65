// box_over_window window|fullscreen: opens the main window through the platform layer, in a window or
// full screen, and once it has shown a Yes/No box without an owner, as the games show theirs; prints
// "answer N" and then serves the window until it is closed (exit 0), or a time limit passes (exit 1).
#include "platform/message_box.h"
#include "platform/threads.h"
#include "platform/window.h"

#include <chrono>
#include <cstdio>
#include <string_view>

namespace {

std::intptr_t Procedure(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam) {
    if (message == platform::kWmDestroy)
        platform::PostQuitMessage(0);
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// Serves the window's messages for so long; false when the quit message came first.
bool Serve(double seconds, int* exitCode) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        while (platform::PeekMessage()) {
            platform::WindowMessage message;
            if (!platform::GetMessage(&message)) {
                *exitCode = static_cast<int>(message.wParam);
                return false;
            }
            platform::DispatchMessage(message);
        }
        platform::SleepFor(0.01);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::string_view(argv[1]) != "window" && std::string_view(argv[1]) != "fullscreen")) {
        std::fputs("usage: box_over_window window|fullscreen\n", stderr);
        return 2;
    }
    const platform::WindowHandle window = platform::CreateMainWindow("Velkgen box owner", 640, 480, Procedure);
    if (window == nullptr) {
        std::fputs("box_over_window: no window\n", stderr);
        return 1;
    }
    platform::SetWindowMode(window, std::string_view(argv[1]) == "fullscreen", 640, 480);
    platform::ShowMainWindow(window);
    int exitCode = 1;
    if (!Serve(1.0, &exitCode))
        return exitCode;
    const int answer = platform::MessageBox(nullptr, "Continue anyway?", "Velkgen box check",
                                            platform::kMbYesNo | platform::kMbIconExclamation);
    std::printf("answer %d\n", answer);
    std::fflush(stdout);
    Serve(120.0, &exitCode);
    return exitCode;
}
