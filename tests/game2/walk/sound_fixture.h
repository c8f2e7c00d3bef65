// The walks that play with sound on, as the program starts it: the real sound player installed on the
// headless mixer, and the game's timer task run once a second.
#pragma once

#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/headless/audio_headless.h"
#include "tests/game2/walk/walk_fixture.h"

#include <memory>

namespace game2_walk {

class SoundOnWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        platform::HeadlessAudio::Reset();
        player_ = std::make_unique<SoundPlayer>();
        InstallSoundPlayer(player_.get());
        sound_ = true;
        timerTask_ = true;
    }
    void TearDown() override {
        WalkTest::TearDown();
        InstallSoundPlayer(nullptr);
        player_.reset();
        platform::HeadlessAudio::Reset();
    }

    std::unique_ptr<SoundPlayer> player_;
};

} // namespace game2_walk
