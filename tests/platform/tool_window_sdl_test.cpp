// The SDL2 tool window under a virtual X server: a wheel turned over it comes as its own event, with the
// notches and the point under the pointer, and its arrow keys as Up and Down.
#include "platform/sdl/tool_window_sdl.h"
#include "platform/tool_window.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/virtual_screen.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using testing_files::SdlVirtualScreen;

// The SDL events so far, handed to the tool window as the main window's pump hands them.
std::vector<ToolWindowEvent> Pump() {
    std::vector<ToolWindowEvent> events;
    for (int i = 0; i < 10; ++i) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            SdlToolWindowTakes(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ToolWindowEvent event;
    while (NextToolWindowEvent(event))
        events.push_back(event);
    return events;
}

TEST(SdlToolWindow, TheWheelAndTheArrowKeys) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";
    // The window's record (on the back end the tests select), and the SDL window itself.
    ASSERT_TRUE(CreateToolWindow("Tool", 100, 50, 200, 150));
    ASSERT_TRUE(SdlCreateToolWindow("Tool", 100, 50, 200, 150));
    const std::vector<std::uint32_t> picture(200 * 150, 0x808080);
    SdlPresentToolWindow(picture, 200, 150);
    Pump();
    const DisplayRect rect = SdlToolWindowRect();
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(rect.left + 30) + " " +
                           std::to_string(rect.top + 40))
                              .c_str()),
              0);
    Pump();
    // Button 5 turns the wheel a notch towards the user, 4 away.
    ASSERT_EQ(std::system("xdotool click 5 click 4"), 0);
    std::vector<ToolWindowEvent> events = Pump();
    ASSERT_EQ(events.size(), 2u);
    for (const ToolWindowEvent& event : events) {
        EXPECT_EQ(event.kind, ToolWindowEvent::Kind::Wheel);
        EXPECT_EQ(event.x, 30);
        EXPECT_EQ(event.y, 40);
    }
    EXPECT_EQ(events[0].notches, -1);
    EXPECT_EQ(events[1].notches, 1);
    // The arrow keys, as the window gets them.
    SDL_Window* tool = SDL_GetMouseFocus();
    ASSERT_NE(tool, nullptr);
    for (const SDL_Keycode key : {SDLK_DOWN, SDLK_UP}) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(tool);
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }
    events = Pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ToolWindowEvent::Kind::Down);
    EXPECT_EQ(events[1].kind, ToolWindowEvent::Kind::Up);
    SdlDestroyToolWindow();
    DestroyToolWindow();
}

} // namespace
