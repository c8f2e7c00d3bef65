// A game object with its full-screen window open on the headless display, every module faked.
#pragma once

#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "game2/core/game.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "tests/game2/core/game_fakes.h"
#include "tests/game2/core/headless_window.h"

#include <gtest/gtest.h>

namespace game_testing {

// Opens a Game's window on the headless display before each test and closes it afterwards, with
// time and pointer under the test's control. SetUp clears the display, input and key state, then
// creates the window and runs one dispatch pass. PointerTo moves the pointer and dispatches at
// once, so a test can check the result directly.
class GameWindowTest : public testing::Test {
protected:
    void SetUp() override {
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        Velkgen::ResetInputState();
        game_fakes::InstallFakes();
        InitSystemVars();
        // Five seconds in nanoseconds, set before both clocks are initialised so that they start
        // from a known time.
        platform::VirtualClock::SetNanoseconds(5'000'000'000);
        GameClock.Init();
        AppClock.Init();
        GameInput() = MouseInputState{};
        KeyQueue_Clear();
        game_.CreateMainWindow();
        Pass();
    }
    void TearDown() override {
        game_.display.reset();
        game_testing::CloseHeadlessWindow();
        ResetGameHooks();
    }

    // One pass of the framework's input and messages.
    static void Pass() { Velkgen::DXDispatch(&Velkgen::DispatchEvent()); }
    void PointerTo(int x, int y) {
        platform::HeadlessInput::PointerTo(x, y);
        Pass();
    }

    Velkgen::CDirectDrawInit init_;
    Game game_;
};

} // namespace game_testing
