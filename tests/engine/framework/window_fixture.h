// Tests of the window, its surfaces and its input on the headless back end: a fresh display and input
// script for every test, the display's driver selected, one DirectDraw window that each test opens.
#pragma once

#include "display_fixture.h"
#include "engine/framework/application.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "platform/headless/input_headless.h"
#include "platform/process.h"

#include <memory>
#include <string>
#include <vector>

namespace window_testing {

inline std::vector<std::string> g_log;

class WindowTest : public display_testing::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        platform::HeadlessInput::Reset();
        Velkgen::ResetInputState();
        g_log.clear();
        SelectDisplay();
        window_ = std::make_unique<Velkgen::CDirectDrawWindow>();
    }
    void TearDown() override {
        window_.reset();
        Velkgen::DispatchEvent().Stop();
        Velkgen::ResetInputState();
        Velkgen::UserWindowProc = nullptr;
        Velkgen::ActivationCallback.Reset();
        Velkgen::DisplayChangeCallback.Reset();
        Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder());
        platform::HeadlessInput::Reset();
        DisplayTest::TearDown();
    }

    Velkgen::CDirectDrawWindow& Window() { return *window_; }

    void OpenWindowed(int width = 640, int height = 480) {
        Window().Open(width, height, Format(138), 2, Format(161), "Test");
    }
    void OpenFullscreen(int width = 640, int height = 480) {
        Window().Open(width, height, Format(138), 1, Format(161), "Test");
    }
    static Velkgen::CPixelFormat Format(std::uint32_t id) {
        Velkgen::CPixelFormat format;
        format.SetNamed(id);
        return format;
    }

    // One scheduler pass of the dispatch.
    static void Pass() { Velkgen::DXDispatch(&Velkgen::DispatchEvent()); }

    // Runs a pass that must end the program; gives the exit code, or -1 when it did not end.
    static int PassEndingTheProgram() {
        platform::ExitInterception interception;
        try {
            Pass();
        } catch (const platform::ProcessExit& exit) {
            return exit.code;
        }
        return -1;
    }

private:
    std::unique_ptr<Velkgen::CDirectDrawWindow> window_;
};

} // namespace window_testing
