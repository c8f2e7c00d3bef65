// The movie player on the real clock: its four threads really run beside the caller, the sound goes to
// SDL's disk audio driver and the display is SDL's dummy one. Every end is bounded in time: a movie
// played through, a stop in each phase, a close after a failed movie, a truncated file and a longer one.
#include "tests/game2/movie/movie_fixture.h"

#include "game2/movie/movie_codes.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

namespace movie_test {
namespace {

class RealClockMovie : public testing::Test {
protected:
    void SetUp() override {
        Velkgen::Codec_RegisterBuiltIn();
        Velkgen::HnmPI_Unload();
        TakeNotices();
    }
    void TearDown() override { Velkgen::HnmPI_Unload(); }

    static MovieSettings Settings(bool sound) {
        MovieSettings s(true);
        s.fullScreen = 1;
        s.playSound = sound ? 1 : 0;
        s.dropLateFrames = 1;
        s.reserved6 = 1;
        return s;
    }

    struct Run {
        int play = -1;
        bool done = false;
        int state = -1;
        std::uint32_t shown = 0;
        double seconds = 0;
        std::vector<Notice> notices;
    };

    // Plays the movie; stop >= 0 stops it after that many seconds (with a pause first when asked), else
    // it plays to its end. Closed in every case.
    Run Play(const Bytes& movie, bool sound, double stop = -1, bool pause = false) {
        Run out;
        TempFile file(movie);
        // The display first: SDL reads its hints on the audio device's thread.
        Screen screen;
        std::unique_ptr<platform::AudioDevice> device;
        EXPECT_EQ(platform::CreateAudioDevice(nullptr, &device), platform::kDsOk);
        MovieSettings settings = Settings(sound);
        MoviePlayer player;
        player.SetSettings(&settings);
        MoviePlayParams params;
        params.window = screen.Window();
        params.messageId = 0xC123;
        params.directDraw = screen.device.get();
        params.front = screen.front;
        params.back = screen.back;
        params.directSound = device.get();
        params.procedure = &RecordingProcedure;
        const double start = platform::MonotonicSeconds();
        out.play = player.Play(file.file, &params);
        if (out.play == kMovieOk) {
            if (pause)
                player.SetPauseRequest(true);
            if (stop >= 0) {
                platform::SleepFor(stop);
                player.Stop();
            }
            out.done = player.PlayDone() != nullptr && platform::WaitForEvent(*player.PlayDone(), 20.0);
        }
        out.state = player.State();
        out.shown = player.FramesShown();
        player.Close();
        out.seconds = platform::MonotonicSeconds() - start;
        out.notices = TakeNotices();
        return out;
    }
};

TEST_F(RealClockMovie, AMovieWithSoundPlaysToItsEnd) {
    const Run run = Play(SoundMovie(20, 15, 1.5), true);
    ASSERT_EQ(run.play, kMovieOk);
    EXPECT_TRUE(run.done);
    EXPECT_EQ(run.state, kMovieEnded);
    EXPECT_GT(run.shown, 0u);
    EXPECT_LE(run.shown, 20u);
    EXPECT_LT(run.seconds, 15.0);
    ASSERT_FALSE(run.notices.empty());
    EXPECT_EQ(run.notices.back().kind, kMovieNoticeEnd);
}

TEST_F(RealClockMovie, AStopEndsEveryThreadInEachPhase) {
    struct Case {
        const char* name;
        bool sound;
        bool pause;
        double after;
    } cases[] = {
        {"during play", false, false, 0.3},
        {"during play with sound", true, false, 0.4},
        {"during a pause", false, true, 0.3},
        {"during a pause with sound", true, true, 0.4},
        {"before the first audio chunk", true, false, 0.0},
    };
    for (const Case& c : cases) {
        const Run run = Play(c.sound ? SoundMovie(30, 15, 2.0) : SilentMovie(30), c.sound, c.after, c.pause);
        ASSERT_EQ(run.play, kMovieOk) << c.name;
        EXPECT_TRUE(run.done) << c.name;
        EXPECT_LT(run.shown, 30u) << c.name;
        // Bounded, with room for a slow machine under ThreadSanitizer: the movie alone lasts two seconds.
        EXPECT_LT(run.seconds, 15.0) << c.name;
    }
}

TEST_F(RealClockMovie, BrokenAndOddFilesEnd) {
    const Bytes good = SoundMovie(12, 15, 1.0);
    Bytes longer = good;
    longer.insert(longer.end(), 4000, 0xEE);
    Bytes unknownTag = good;
    unknownTag[64 + 4 + 4] = 'Q';
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"a truncated file",
         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"a longer file", longer},
        {"an unknown tag (a close after state 5)", unknownTag},
    };
    for (const Case& c : cases) {
        const Run run = Play(c.bytes, true);
        ASSERT_EQ(run.play, kMovieOk) << c.name;
        EXPECT_TRUE(run.done) << c.name;
        EXPECT_TRUE(run.state == kMovieEnded || run.state == kMovieFailed) << c.name;
        EXPECT_LT(run.seconds, 15.0) << c.name;
    }
}

} // namespace
} // namespace movie_test
