// A fixture with the sound library initialised and its first device open in 2D, on the headless back end
// from a quiet virtual clock.
#pragma once

#include "game2/sound/verizaz.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"

#include <gtest/gtest.h>

class OpenSoundLibrary : public testing::Test {
protected:
    void SetUp() override {
        platform::HeadlessAudio::Reset();
        platform::VirtualClock::SetNanoseconds(0);
        ASSERT_EQ(library.Initialise(kVerizazVersion, true), 1);
        ASSERT_EQ(library.OpenDevice(&window_, library.GetDevice(0), kSndOpen2D), 1);
    }
    void TearDown() override {
        library.CloseDevice();
        platform::HeadlessAudio::Reset();
    }

    SoundLibrary library;

private:
    int window_ = 0;
};
