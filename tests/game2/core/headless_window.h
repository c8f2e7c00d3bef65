// Closes what a test of the game object opened on the headless back end: the framework's input stopped
// and reset, the window's surface and the display driver ended, the headless display and input cleared.
#pragma once

#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/ms_window.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"

namespace game_testing {

inline void CloseHeadlessWindow() {
    Velkgen::DispatchEvent().Stop();
    Velkgen::ResetInputState();
    Velkgen::CDirectDraw::SetWindowSurfaceRelease(nullptr);
    Velkgen::CDirectDraw::DriverEnd();
    platform::HeadlessDisplay::Reset();
    platform::HeadlessInput::Reset();
}

} // namespace game_testing
