// The village's sound as a player hears it, with sound on as the program starts it: a new game from the
// main menu, whose music plays on into the village; the first view's ambience (the wind, played by the
// view's name through the ambience table), the bell on a click of the gate, and the second view's ambience
// (the water), which takes the wind's place in a cross-fade: the water at once at its full level, the wind
// falling away within a second and a half. Once the menu's music has ended, the music list starts the
// village's piece 30 to 60 seconds later. Checked on the mixed sound, written as a WAV file and measured
// by sox: the level of each sound's notes in each channel over spans of the walk.
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"
#include "tests/game2/walk/sound_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sound_walk {

using namespace game2_walk;

// The sounds of the world (tools/world2), each by the band that holds its notes in the channel: the wind
// (110 Hz left, 113 Hz right), the water (150 and 155 Hz), the bell (880 Hz, both), the menu's music
// (220 and 330, or 262 and 392 Hz) and the village's piece (440 and 660 Hz).
constexpr int kRate = 22050;

struct Band {
    const char* name;
    int low, high; // Hz
};
constexpr Band kWind{"wind", 100, 125}, kWater{"water", 140, 165}, kBell{"bell", 860, 900},
    kMenuMusic{"menu music", 210, 400}, kVillagePiece{"village piece", 430, 450};

class SoundWalkTest : public SoundOnWalkTest {
protected:
    // Seconds of the kept sound at the virtual time now.
    double Now() const { return platform::VirtualClock::Seconds() - soundStart_; }
    void Wait(double seconds, std::int64_t step = 20) {
        const double until = Now() + seconds;
        while (Now() < until)
            Frame(step);
    }
    // The channel (1 left, 2 right) of the written sound through sox's band-pass filter of the band.
    std::vector<std::int16_t> Filtered(const Band& band, int channel) const {
        const std::string command = "sox '" + wav_ + "' -t raw -e signed -b 16 -c 1 - remix " +
                                    std::to_string(channel) + " sinc -t 8 " + std::to_string(band.low) + "-" +
                                    std::to_string(band.high);
        std::vector<std::int16_t> samples;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return samples;
        std::int16_t block[4096];
        for (std::size_t got; (got = std::fread(block, sizeof block[0], 4096, pipe)) > 0;)
            samples.insert(samples.end(), block, block + got);
        pclose(pipe);
        return samples;
    }
    // The RMS level (0-1) of the band in the channel between the two times (seconds of the kept sound).
    double Level(const Band& band, int channel, double from, double to) {
        std::vector<std::int16_t>& samples = filtered_[std::string(band.name) + std::to_string(channel)];
        if (samples.empty())
            samples = Filtered(band, channel);
        const auto first = static_cast<std::size_t>(std::max(0.0, from) * kRate),
                   last = std::min(samples.size(), static_cast<std::size_t>(to * kRate));
        double sum = 0;
        for (std::size_t i = first; i < last; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        return last > first ? std::sqrt(sum / static_cast<double>(last - first)) / 32768 : -1;
    }
    // Both channels'.
    double Level(const Band& band, double from, double to) {
        return std::max(Level(band, 1, from, to), Level(band, 2, from, to));
    }
    // The first and the last quarter of a second in which the band is heard, from the time on.
    std::pair<double, double> Heard(const Band& band, double from, double threshold) {
        double first = -1, last = -1;
        for (double t = from; t + 0.25 <= Now(); t += 0.25)
            if (Level(band, t, t + 0.25) > threshold) {
                if (first < 0)
                    first = t;
                last = t + 0.25;
            }
        return {first, last};
    }

    std::string wav_ = std::string(VELKGEN_TEST_OUTPUT_DIR) + "/sound_walk.wav";
    std::map<std::string, std::vector<std::int16_t>> filtered_;
};

TEST_F(SoundWalkTest, AmbiencesTheBellAndTheListPieceInTheVillage) {
    NewGameFromTheMainMenu();
    ASSERT_TRUE(player_->IsInitialised());

    // The first view: the wind.
    Wait(1.0);
    const double firstView = Now();
    Wait(1.5);
    Face("Gate");
    const double bell = Now();
    Click();
    Wait(1.5);
    // The second view, along the way: its ambience takes the wind's place.
    Take("Next");
    ASSERT_EQ(ViewId(), 2);
    const double secondView = Now();
    // The menu's music has fallen silent; the list's piece comes 30 to 60 seconds later.
    while (Now() < 75 && !player_->IsMusicPlaying(-1))
        Frame(50);
    Wait(2.0, 50);
    ASSERT_TRUE(platform::HeadlessAudio::WriteCaptureWav(wav_));

    // The ambiences are written at 3000 of 32768, the musics at 6000 and the bell at 8000, each under a
    // swell: heard above 0.01, silent below 0.002.
    constexpr double kHeard = 0.01, kSilent = 0.002;
    {
        SCOPED_TRACE("the first view");
        for (int channel : {1, 2})
            EXPECT_GT(Level(kWind, channel, firstView, firstView + 1), kHeard) << channel;
        EXPECT_LT(Level(kWater, firstView, firstView + 1), kSilent);
        EXPECT_LT(Level(kBell, firstView, firstView + 1), kSilent);
    }
    {
        SCOPED_TRACE("the gate clicked");
        EXPECT_GT(Level(kBell, bell, bell + 0.6), kHeard);
        EXPECT_LT(Level(kBell, bell + 0.8, bell + 1.2), kSilent);
    }
    {
        SCOPED_TRACE("the second view: the cross-fade");
        // The water at once and on, in both channels.
        for (int channel : {1, 2}) {
            EXPECT_GT(Level(kWater, channel, secondView + 0.1, secondView + 0.4), kHeard) << channel;
            EXPECT_GT(Level(kWater, channel, secondView + 1.5, secondView + 2.5), kHeard) << channel;
        }
        // The wind falls away over the fade's second, step by step, and is then gone.
        const double before = Level(kWind, secondView - 0.6, secondView - 0.1);
        const double levels[] = {Level(kWind, secondView + 0.1, secondView + 0.3),
                                 Level(kWind, secondView + 0.4, secondView + 0.6),
                                 Level(kWind, secondView + 0.7, secondView + 0.9)};
        SCOPED_TRACE("wind " + std::to_string(before) + " " + std::to_string(levels[0]) + " " +
                     std::to_string(levels[1]) + " " + std::to_string(levels[2]));
        EXPECT_GT(levels[0], kSilent);
        EXPECT_LT(levels[2], levels[0]);
        EXPECT_LT(levels[2], 0.7 * before);
        EXPECT_LT(Level(kWind, secondView + 1.5, secondView + 2.5), kSilent);
    }
    {
        // The menu's music falls silent, the piece starts 30 to 60 seconds later, the water playing on.
        const double musicEnd = Heard(kMenuMusic, 0, kSilent).second;
        const double pieceStart = Heard(kVillagePiece, 0, kSilent).first;
        SCOPED_TRACE("the menu's music silent at " + std::to_string(musicEnd) + ", the piece at " +
                     std::to_string(pieceStart));
        ASSERT_GT(musicEnd, 0);
        ASSERT_GT(pieceStart, musicEnd);
        EXPECT_GE(pieceStart - musicEnd, 29.5);
        EXPECT_LE(pieceStart - musicEnd, 60.5);
        EXPECT_GT(Level(kVillagePiece, pieceStart + 0.5, pieceStart + 1.5), kHeard);
        EXPECT_GT(Level(kWater, pieceStart, pieceStart + 1), kHeard) << "the ambience plays on";
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The temple's views share the main group of the music list: entered with no music playing, the temple
// starts one of its pieces 30 to 60 seconds later.
TEST_F(SoundWalkTest, TheTemplePlaysTheMainGroupOfTheMusicList) {
    ASSERT_TRUE(Start("Temple", 1));
    ASSERT_TRUE(Settle());
    ASSERT_FALSE(player_->IsMusicPlaying(-1));
    const double entered = Now();
    while (Now() < entered + 65 && !player_->IsMusicPlaying(-1))
        Frame(50);
    ASSERT_TRUE(player_->IsMusicPlaying(-1)) << "no music in the temple after 65 seconds";
    EXPECT_GE(Now() - entered, 29.5);
    const std::string file = player_->CurrentMusicFile().GetText();
    EXPECT_TRUE(file.ends_with("\\Music\\theme.apc") || file.ends_with("\\Music\\credits.apc")) << file;
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace sound_walk
