// The SDL2 display under a virtual X server: a back buffer cleared to a known colour and flipped shows
// that colour on the screen, as a screenshot of the root window finds it; frames drawn by SDL's own
// renderer (the server has no graphics card) are held to the display's rate.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/display_output.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/virtual_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using testing_files::kScreenHeight;
using testing_files::kScreenWidth;

// The share of the screen's pixels that have the colour, give or take the renderer's rounding of 5- and
// 6-bit channels, from ImageMagick's screenshot of the root window.
bool Near(std::uint8_t a, std::uint8_t b) {
    return std::abs(int{a} - int{b}) <= 4;
}

double ShareOfColour(const std::string& display, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::string command =
        "/usr/bin/import -silent -display " + display + " -window root -depth 8 rgb:-";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return 0;
    std::vector<std::uint8_t> rgb(std::size_t{kScreenWidth} * kScreenHeight * 3);
    const std::size_t read = std::fread(rgb.data(), 1, rgb.size(), pipe);
    pclose(pipe);
    std::size_t matching = 0;
    for (std::size_t i = 0; i + 2 < read; i += 3)
        matching += Near(rgb[i], r) && Near(rgb[i + 1], g) && Near(rgb[i + 2], b);
    return static_cast<double>(matching) / (kScreenWidth * kScreenHeight);
}

// A full-screen display of 640 x 480 in r5g6b5 with one back buffer.
struct FlippingDisplay {
    std::shared_ptr<DisplayDevice> device;
    std::shared_ptr<DisplaySurface> primary;
    std::shared_ptr<DisplaySurface> back;

    void Open(const testing_files::SdlVirtualScreen& screen) {
        std::shared_ptr<DisplayOutput> output;
        ASSERT_EQ(sdl_display::OpenOutput(&output), kDdOk)
            << "SDL's video did not start on " << screen.Display();
        device = MakeDisplayDevice(std::move(output));
        int window = 0;
        ASSERT_EQ(
            device->SetCooperativeLevel(&window, kDdsclFullscreen | kDdsclExclusive | kDdsclAllowReboot),
            kDdOk);
        ASSERT_EQ(device->SetDisplayMode(640, 480, 16, 0, 0), kDdOk);
        DDSurfaceDesc desc;
        desc.flags = kDdsdCaps | kDdsdBackBufferCount;
        desc.caps.caps = kDdsCapsPrimarySurface | kDdsCapsFlip | kDdsCapsComplex;
        desc.backBufferCount = 1;
        ASSERT_EQ(device->CreateSurface(desc, &primary), kDdOk);
        ASSERT_EQ(primary->GetAttachedSurface({kDdsCapsBackBuffer, 0}, &back), kDdOk);
    }
    void Show(std::uint32_t colour) {
        DDBltFx fx;
        fx.fillColor = colour;
        ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, kDdBltColorFill | kDdBltWait, &fx), kDdOk);
        ASSERT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdOk);
    }
};

// A renderer that does not wait for the retrace would let the game loop draw as fast as the processor
// goes (hundreds of frames a second, a whole core, for a picture that shows sixty). On the real clock, as
// a window's game runs: the frames take at least the display's time, whatever the machine's speed.
// (A suite of its own: SDL keeps its first display for the process.)
TEST(SdlDisplayRate, FramesOfSdlsOwnRendererAreHeldToTheDisplaysRate) {
    struct RealClock {
        RealClock() { VirtualClock::Activate(false); }
        ~RealClock() { VirtualClock::Activate(true); }
    } realClock;
    const testing_files::SdlVirtualScreen screen;
    if (!screen.Up(false))
        GTEST_SKIP() << "Xvfb could not start";
    FlippingDisplay display;
    ASSERT_NO_FATAL_FAILURE(display.Open(screen));
    ASSERT_NO_FATAL_FAILURE(display.Show(0x07ff));
    SDL_DisplayMode mode;
    const int rate =
        SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    const double start = MonotonicSeconds();
    constexpr int kFrames = 30;
    for (int frame = 0; frame < kFrames; ++frame)
        ASSERT_NO_FATAL_FAILURE(display.Show(frame % 2 == 0 ? 0xf800 : 0x001f));
    EXPECT_GE(MonotonicSeconds() - start, (kFrames - 1.0) / rate)
        << kFrames << " frames at " << rate << " Hz";
}

TEST(SdlDisplay, AClearedAndFlippedBackBufferShowsOnTheScreen) {
    if (!std::filesystem::exists("/usr/bin/import"))
        GTEST_SKIP() << "ImageMagick's import is not installed";
    const testing_files::SdlVirtualScreen screen;
    if (!screen.Up(false))
        GTEST_SKIP() << "Xvfb could not start";

    FlippingDisplay display;
    ASSERT_NO_FATAL_FAILURE(display.Open(screen));

    // Cyan in r5g6b5; the window fills the screen, the picture scaled with its aspect kept (at least
    // 640 x 480 of the 1024 x 768 pixels).
    double share = 0;
    for (int attempt = 0; attempt < 30 && share < 0.3; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(display.Show(0x07ff));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        share = ShareOfColour(screen.Display(), 0, 255, 255);
    }
    EXPECT_GE(share, 0.3) << "the cleared colour is not on the screen";
}

} // namespace
