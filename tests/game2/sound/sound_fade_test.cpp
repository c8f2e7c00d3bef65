// Music and ambience channels and their fades on the virtual clock: the stream's volume read at the times
// the fade steps fall on.
#include "tests/game2/sound/player_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace player_test;

// Each test starts music or ambience on the fixture's player, sets off a fade and compares the
// volume of the channel's own stream, read back as a percentage, with the list of values the fade
// has to pass through. Volumes gathers the readings while it sleeps and Range builds the expected
// list, so a wrong step size and a wrong step time both show as a mismatch. The four tones last
// four seconds each and are written before the test body runs, because the music and ambience are
// named after those files.
class Fades : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        Wav("Data/Music/One.wav", 22050 * 4);
        Wav("Data/Music/Two.wav", 22050 * 4);
        Wav("Data/Music/Air.wav", 22050 * 4);
        Wav("Data/Music/Wind.wav", 22050 * 4);
    }

    // The volumes read at 5 ms into each step of the time, from now, for as many steps; the fade starts
    // at the call's time.
    std::vector<std::int32_t> Volumes(SoundChannel& channel, double step, int steps) {
        std::vector<std::int32_t> seen;
        // Reading 5 ms after the call keeps the readings away from the moments the volume changes:
        // with 10 ms steps they fall at 5, 15, 25 ms and so on.
        platform::SleepFor(0.005);
        for (int i = 0; i < steps; ++i) {
            seen.push_back(VolumeOf(channel));
            platform::SleepFor(step);
        }
        return seen;
    }

    static std::vector<std::int32_t> Range(std::int32_t from, std::int32_t to) {
        std::vector<std::int32_t> values;
        // Both ends are included and their order gives the direction: Range(99, 25) has 75 values,
        // Range(26, 28) has three.
        for (std::int32_t v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1)
            values.push_back(v);
        return values;
    }
};

TEST_F(Fades, StopMuteAndUnmuteStepTheVolumeOnTheirTimes) {
    struct Case {
        std::int32_t volume;
        // A mute ends at a quarter of the volume, cut to a whole number (50 gives 12), and the
        // first reading of an unmute is one above that.
        std::int32_t muteEnd, unmuteStart;
    } cases[] = {{100, 25, 26}, {50, 12, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_TRUE(player->PlayMusic("One", true, false, false, c.volume));
        SoundChannel& channel = player->MusicChannel(player->CurrentMusicChannel());
        EXPECT_EQ(VolumeOf(channel), c.volume);
        ASSERT_TRUE(player->MuteMusic(true));
        // From 100 down to 25 there are 75 steps, and the first reading is already 99 because the
        // first step comes within 5 ms of the call.
        EXPECT_EQ(Volumes(channel, 0.010, c.volume - c.muteEnd), Range(c.volume - 1, c.muteEnd));
        platform::SleepFor(0.1);
        EXPECT_EQ(VolumeOf(channel), c.muteEnd);
        EXPECT_EQ(player->RunningFades(), 0);
        ASSERT_TRUE(player->MuteMusic(false));
        EXPECT_EQ(Volumes(channel, 0.020, c.volume - c.unmuteStart + 1), Range(c.unmuteStart, c.volume));
        ASSERT_TRUE(player->StopMusic(true, -1));
        const auto stop = Volumes(channel, 0.010, c.volume);
        EXPECT_EQ(stop, Range(c.volume - 1, 0));
        // The last reading of 0 still needs a held stream, since VolumeOf gives -1 without one;
        // the stream has to be gone shortly after it.
        platform::SleepFor(0.02);
        EXPECT_EQ(channel.sound.load(), nullptr);
        EXPECT_FALSE(player->IsMusicPlaying(-1));
    }
}

TEST_F(Fades, AThreadThatCannotStartGivesTheImmediateEffect) {
    ASSERT_TRUE(player->PlayMusic("One", true, false, false, 100));
    SoundChannel& channel = player->MusicChannel(player->CurrentMusicChannel());
    // One failed start is armed before each of the three calls, as each tries to start a fade of
    // its own.
    platform::Thread::FailNextStarts(1);
    ASSERT_TRUE(player->MuteMusic(true));
    EXPECT_EQ(VolumeOf(channel), 25);
    EXPECT_EQ(player->Fade(kMusicFade).kind.load(), 0);
    EXPECT_FALSE(player->Fade(kMusicFade).inUse.load());
    platform::Thread::FailNextStarts(1);
    ASSERT_TRUE(player->MuteMusic(false));
    EXPECT_EQ(VolumeOf(channel), 100);
    platform::Thread::FailNextStarts(1);
    ASSERT_TRUE(player->StopMusic(true, -1));
    EXPECT_EQ(channel.sound.load(), nullptr);
    EXPECT_FALSE(player->Fade(kMusicFade).inUse.load());
}

TEST_F(Fades, ACrossFadeLowersTheOldChannelWhileTheNewOnePlays) {
    ASSERT_TRUE(player->PlayMusic("One", true, false, true, -1));
    const std::int32_t first = player->CurrentMusicChannel();
    ASSERT_TRUE(player->PlayMusic("Two", true, true, true, -1));
    const std::int32_t second = player->CurrentMusicChannel();
    EXPECT_NE(first, second);
    EXPECT_EQ(player->Fade(kMusicFade).kind.load(), -2);
    EXPECT_EQ(Volumes(player->MusicChannel(first), 0.010, 50), Range(99, 50));
    EXPECT_EQ(VolumeOf(player->MusicChannel(second)), 100);
    // The 50 readings cover the first half of the fade; 600 ms more takes it past its hundredth
    // step, where the old stream is released.
    platform::SleepFor(0.6);
    EXPECT_EQ(player->MusicChannel(first).sound.load(), nullptr);
    EXPECT_TRUE(player->IsMusicPlaying(-1));
}

TEST_F(Fades, TheRunningFadeRules) {
    // A stop while a change fade-out runs starts nothing, and the current music plays on.
    ASSERT_TRUE(player->PlayMusic("One", true, false, false, -1));
    ASSERT_TRUE(player->PlayMusic("Two", true, true, false, -1));
    const std::int32_t current = player->CurrentMusicChannel();
    ASSERT_TRUE(player->StopMusic(true, -1));
    platform::SleepFor(0.3);
    EXPECT_EQ(VolumeOf(player->MusicChannel(current)), 100);
    EXPECT_TRUE(player->IsMusicPlaying(-1));

    // A change during a change: the old fade ends at once and frees its stream, the new one starts.
    const std::int32_t fading = 1 - current;
    // The music channels are 0 and 1, and the new music takes the one that was fading out, so a
    // stream is found there again.
    ASSERT_TRUE(player->ChangeMusic("Data\\Music\\One.wav", true));
    EXPECT_EQ(player->MusicChannel(fading).sound.load() != nullptr, true); // the new music
    EXPECT_EQ(player->Fade(kMusicFade).kind.load(), -2);
    EXPECT_EQ(player->RunningFades(), 1);
    platform::SleepFor(1.2);
    EXPECT_EQ(player->MusicChannel(current).sound.load(), nullptr);

    // Mute twice: the second returns at once; unmute during a mute fades up from a quarter.
    ASSERT_TRUE(player->MuteMusic(true));
    platform::SleepFor(0.1);
    ASSERT_TRUE(player->MuteMusic(true));
    EXPECT_EQ(player->RunningFades(), 1);
    ASSERT_TRUE(player->MuteMusic(false));
    // The mute had only come about ten steps down, near 90, so a first reading of 26 shows that
    // the unmute does not go on from the level it interrupts.
    EXPECT_EQ(Volumes(player->MusicChannel(fading), 0.020, 3), Range(26, 28));
    // The unmute needs 75 steps of 20 ms, 1.5 s in all, so it is over when the test ends.
    platform::SleepFor(2);
}

TEST_F(Fades, MusicAndAmbienceFadeAtOnceAndTheDestructorStopsBoth) {
    ASSERT_TRUE(player->PlayMusic("One", true, false, false, -1));
    ASSERT_TRUE(player->PlayAmbient("Air", false, -1));
    EXPECT_TRUE(player->IsAmbientPlaying(-1));
    ASSERT_TRUE(player->PlayAmbient("Wind", false, -1)); // a cross-fade
    ASSERT_TRUE(player->StopMusic(true, -1));
    EXPECT_EQ(player->RunningFades(), 2);
    platform::SleepFor(0.2);
    EXPECT_EQ(player->RunningFades(), 2);
    const double before = platform::ThreadClockSeconds();
    player.reset();
    // About 800 ms of the music's fade-out are left here, so a limit of 21 ms means the destructor
    // cuts the fades short instead of waiting for their end. The reset in TearDown then meets an
    // empty pointer, which does nothing.
    EXPECT_LT(platform::ThreadClockSeconds() - before, 0.021);
}

} // namespace
