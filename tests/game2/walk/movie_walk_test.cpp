// A movie the view script plays in the movie mode, walked through the sample world on the headless back
// end and its virtual clock: a click on the screen in the shrine's cell says "fmv", the movie mode shows
// the counter movie's frames in order with its tone in step, and the cell's view comes back after it.
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/movie_window.h"
#include "game2/scenes/game_view.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "plugins/codec/codec.h"
#include "tests/game2/walk/walk_fixture.h"
#include "tools/world2/world2_effects.h"
#include "tools/world2/world2_movies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace game2_walk;
namespace World2 = Velkgen::World2;

// A frame the movie window presented: when, the number its two seven-segment digits show (-1 for none)
// and whether the ground beside them is the movie's dark blue.
struct Shown {
    double seconds = 0;
    int number = -1;
    bool movieGround = false;
};

// The digit whose segments light at the counter frame's digit with its top-left corner at (x, y).
int ReadDigit(const platform::CapturedFrame& frame, std::uint32_t x, std::uint32_t y) {
    constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // The middles of segments a-g of a digit 120 pixels high.
    constexpr std::uint32_t kAt[7][2] = {{30, 6}, {54, 30}, {54, 90}, {30, 114}, {6, 90}, {6, 30}, {30, 60}};
    int bits = 0;
    for (int s = 0; s < 7; ++s)
        if (((frame.Rgb(x + kAt[s][0], y + kAt[s][1]) >> 8) & 0xFF) > 180)
            bits |= 1 << s;
    for (int d = 0; d < 10; ++d)
        if (kSegments[d] == bits)
            return d;
    return -1;
}

Shown ReadLastFrame() {
    Shown shown;
    shown.seconds = platform::ThreadClockSeconds();
    const std::optional<platform::CapturedFrame> frame = platform::HeadlessDisplay::LastFrame();
    if (!frame.has_value() || frame->width < 640 || frame->height < 480)
        return shown;
    // The 640 x 480 movie in the middle of the screen.
    const std::uint32_t x = (frame->width - 640) / 2, y = (frame->height - 480) / 2;
    const std::uint32_t ground = frame->Rgb(x + 100, y + 300);
    shown.movieGround = ((ground >> 16) & 0xFF) < 40 && ((ground >> 8) & 0xFF) < 40 &&
                        std::abs(static_cast<int>(ground & 0xFF) - 120) <= 8;
    const int tens = ReadDigit(*frame, x + 200, y + 80), ones = ReadDigit(*frame, x + 280, y + 80);
    if (tens >= 0 && ones >= 0)
        shown.number = tens * 10 + ones;
    return shown;
}

class MovieWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        platform::HeadlessAudio::Reset();
        Velkgen::Codec_RegisterBuiltIn();
        MovieWindow_FillHooks(GetGameHooks().movie);
        player_ = std::make_unique<SoundPlayer>();
        ASSERT_TRUE(player_->Init(&audioWindow_, 22050, 16, 2));
        InstallSoundPlayer(player_.get());
    }
    void TearDown() override {
        TheMovieWindow().SetPresentObserver(nullptr);
        WalkTest::TearDown();
        InstallSoundPlayer(nullptr);
        player_.reset();
        platform::HeadlessAudio::Reset();
    }

    int audioWindow_ = 0;
    std::unique_ptr<SoundPlayer> player_;
};

// The cell's screen: its click plays "Shrine.hnm" in the movie mode; every frame shows once, in order, at
// the movie's rate; the tone over frames 0, 5 and 10 sounds within a frame of their presents; then the
// view mode runs the cell again.
TEST_F(MovieWalkTest, TheScreenPlaysItsMovieWithTheSoundInStep) {
    // The logos and the prologue stay off; the movie window is set up as the start-up's step does.
    ASSERT_TRUE(Start(World2::kShrineScene, World2::kShrineCell));
    GetGameHooks().movie.setup(game_);
    ASSERT_TRUE(TheMovieWindow().IsSetUp());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(ViewId(), World2::kShrineCell);
    PointAt(World2::kShrineScreenX * 10, 0, World2::kShrineScreenZ * 10);
    ASSERT_EQ(StrVar("MOUSE_OVER"), World2::kShrineScreen);

    std::vector<Shown> shown;
    TheMovieWindow().SetPresentObserver([&shown] { shown.push_back(ReadLastFrame()); });
    platform::HeadlessAudio::StartCapture();
    const double captureStart = platform::ThreadClockSeconds();
    Click();
    ASSERT_TRUE(RunUntil([&] { return !shown.empty() && game_.FindMode(ModeMovie) < 0; }, 50));
    const std::vector<std::int16_t> captured = platform::HeadlessAudio::Captured();
    platform::HeadlessAudio::StopCapture();
    TheMovieWindow().SetPresentObserver(nullptr);

    ASSERT_EQ(shown.size(), static_cast<std::size_t>(World2::kShrineMovieFrames));
    for (std::size_t n = 0; n < shown.size(); ++n) {
        EXPECT_EQ(shown[n].number, static_cast<int>(n));
        EXPECT_TRUE(shown[n].movieGround) << n;
        EXPECT_NEAR(shown[n].seconds - shown[0].seconds, static_cast<double>(n) / World2::kMovieFps,
                    0.25 / World2::kMovieFps)
            << n;
    }

    // Where each tone begins in the capture (stereo frames at the output rate).
    const double rate = platform::HeadlessAudio::OutputRate();
    std::vector<double> tones;
    bool loud = false;
    for (std::size_t i = 0; i + 1 < captured.size(); i += 2) {
        const double at = captureStart + static_cast<double>(i / 2) / rate;
        const bool now = std::abs(captured[i]) > 2000;
        if (now && !loud && (tones.empty() || at > tones.back() + 0.2))
            tones.push_back(at);
        if (now)
            loud = true;
        else if (std::abs(captured[i]) < 50)
            loud = false;
    }
    const std::size_t expected = (World2::kShrineMovieFrames + World2::kToneEvery - 1) / World2::kToneEvery;
    ASSERT_EQ(tones.size(), expected);
    for (std::size_t t = 0; t < tones.size(); ++t)
        EXPECT_NEAR(tones[t], shown[t * World2::kToneEvery].seconds, 1.0 / World2::kMovieFps) << t;

    // The view again: the cell, in the view mode alone, presenting its own picture, not the movie's.
    const int presented = platform::HeadlessDisplay::PresentCount();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ViewId(), World2::kShrineCell);
    EXPECT_GT(platform::HeadlessDisplay::PresentCount(), presented);
    const Shown after = ReadLastFrame();
    EXPECT_EQ(after.number, -1);
    EXPECT_FALSE(after.movieGround);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace
