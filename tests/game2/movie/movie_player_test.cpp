// The movie player on the headless display and the virtual clock: opening and starting, the notices a
// caller's procedure gets, the frames' pace with and without sound, stopping in every phase, and the
// faults of the threads' ends.
#include "movie_fixture.h"

#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_timing.h"

#include <cstring>

#include <algorithm>

namespace movie_test {
namespace {

// A movie that Play refuses gives back the header check's code and sends no notice at all, so a
// caller's procedure hears neither a start nor an end for it.
TEST_F(MovieTest, OpenAndStartCodes) {
    struct Case {
        const char* name;
        void (*change)(HnmTool::MovieFields&);
        int code;
    } cases[] = {
        {"UBB2 320 x 8 passes the check but does not play",
         [](HnmTool::MovieFields& f) {
             std::memcpy(f.magic, "UBB2", 4);
             f.width = 320;
             f.depth = 8;
         },
         kMovieNotHnm6},
        {"width 800", [](HnmTool::MovieFields& f) { f.width = 800; }, kMovieBadWidth},
        {"depth 24", [](HnmTool::MovieFields& f) { f.depth = 24; }, kMovieBadDepth},
        {"dword 28 zero", [](HnmTool::MovieFields& f) { f.units = 0; }, kMovieNoUnits},
    };
    for (const Case& c : cases) {
        HnmTool::MovieFields fields;
        c.change(fields);
        TempFile file(HnmTool::MakeMovie(fields, {{{HnmTool::ChunkTag("IV"), {1, 2, 3, 4}}}}));
        Screen screen;
        MovieSettings settings = GameSettings(false);
        MoviePlayer player;
        player.SetSettings(&settings);
        const MoviePlayParams params = Params(screen);
        EXPECT_EQ(player.Play(file.file, &params), c.code) << c.name;
        player.Close();
        EXPECT_TRUE(TakeNotices().empty()) << c.name;
    }
    MoviePlayer player;
    Screen screen;
    const MoviePlayParams params = Params(screen);
    EXPECT_EQ(player.Play(nullptr, &params), kMovieNoFile);
    // With both missing the code is the one for the parameters, so they are checked before the
    // file.
    EXPECT_EQ(player.Play(nullptr, nullptr), kMovieNoParameters);
}

// The header's audio byte can overrule the settings. They ask for sound each time here, and after
// Start the player's Settings() must show playSound as 0 when the byte gives no rate. The channels
// and rates of the two silent cases are not compared.
TEST_F(MovieTest, AudioBytes) {
    struct Case {
        std::uint8_t byte;
        int channels, rate;
        bool sound;
    } cases[] = {{0xA0, 2, 22050, true}, {0x40, 1, 44100, true}, {0x00, 1, 0, false}, {0x80, 2, 0, false}};
    for (const Case& c : cases) {
        HnmTool::MovieFields fields;
        fields.width = 512;
        fields.height = 16;
        fields.audio = c.byte;
        TempFile file(HnmTool::MakeSoundMovie(fields, NumberedFrames(1), {}));
        MoviePlayer player;
        MovieSettings settings = GameSettings(true);
        player.SetSettings(&settings);
        ASSERT_EQ(player.Open(file.file), kMovieOk);
        EXPECT_EQ(player.Header().audio.HasSound(), c.sound) << int(c.byte);
        if (c.sound) {
            EXPECT_EQ(player.Header().audio.channels, c.channels);
            EXPECT_EQ(player.Header().audio.rate, c.rate);
        }
        std::unique_ptr<platform::AudioDevice> device;
        ASSERT_EQ(platform::CreateAudioDevice(nullptr, &device), platform::kDsOk);
        Screen screen;
        const MoviePlayParams params = Params(screen, device.get());
        ASSERT_EQ(player.Start(params), kMovieOk);
        EXPECT_EQ(player.Settings().playSound, c.sound ? 1 : 0) << int(c.byte);
        EXPECT_TRUE(WaitDone(player, 10));
        // The device is declared after the player and so is destroyed before it; closing here ends
        // play while the device still exists.
        player.Close();
    }
}

TEST_F(MovieTest, WithoutSoundFramesKeepTheDefaultPace) {
    TempFile file(SilentMovie(6));
    Screen screen;
    MovieSettings settings = GameSettings(false);
    MoviePlayer player;
    player.SetSettings(&settings);
    const MoviePlayParams params = Params(screen);
    ASSERT_EQ(player.Play(file.file, &params), kMovieOk);
    EXPECT_TRUE(WaitDone(player, 10));
    EXPECT_EQ(player.State(), kMovieEnded);
    player.Close();
    const std::vector<Notice> notices = TakeNotices();
    // Start and clear come first, then one notice for each frame, then the end.
    ASSERT_EQ(notices.size(), 2u + 6u + 1u);
    EXPECT_EQ(notices[0].kind, kMovieNoticeStart);
    EXPECT_EQ(notices[1].kind, kMovieNoticeClear);
    EXPECT_EQ(notices.back().kind, kMovieNoticeEnd);
    for (int n = 0; n < 6; ++n) {
        const Notice& f = notices[static_cast<std::size_t>(2 + n)];
        EXPECT_EQ(f.kind, kMovieNoticeFrame);
        EXPECT_EQ(f.frame, n);
        // Times are taken from the first frame's notice, so the time needed to start drops out.
        // Frame 3 is due 3 x 1000 / 15 = 200 ms after it, with 1 ms of slack.
        EXPECT_NEAR(f.ms - notices[2].ms, n * 1000.0 / 15, 1.0) << n;
    }
}

TEST_F(MovieTest, TheFirstSoundChunkGivesTheRate) {
    // 32 + 2205 x 32 bytes of stereo 22050 Hz: P = 282240, a frame's share 8820 bytes, 10 frames a second.
    const MovieSoundLayout layout = MovieSoundOf(2, 22050, 32 + 2205 * 32);
    // The 2205 x 32 = 70560 bytes after the first 32 unfold to four times as much, 282240. Shared
    // among 32 frames that is 8820 bytes each, and a second of 16-bit stereo at 22050 Hz is 88200
    // bytes, so 10 frames fill it.
    EXPECT_EQ(layout.soundBytes, 282240);
    EXPECT_EQ(layout.frameShare, 8820);
    EXPECT_FLOAT_EQ(layout.frameRate, 10.0f);

    // The sound outlasts the 32 frames of the first chunk.
    const Played played = PlayToEnd(SoundMovie(12, 10, 4.0), true);
    EXPECT_EQ(played.play, kMovieOk);
    EXPECT_TRUE(played.done);
    EXPECT_EQ(played.state, kMovieEnded);
    EXPECT_FLOAT_EQ(played.soundFrameRate, 10.0f);
    EXPECT_FLOAT_EQ(played.frameRate, 10.0f);
    const std::vector<Notice>& frames = played.frames;
    ASSERT_EQ(frames.size(), 12u);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        EXPECT_EQ(frames[n].frame, static_cast<int>(n));
        EXPECT_NEAR(frames[n].ms - frames[0].ms, n * 100.0, 1.0) << n;
    }
}

TEST_F(MovieTest, SoundBurstsMeetTheirFrames) {
    // 15 frames a second, a burst at the start of each second: burst s plays with frame 15 s.
    TempFile file(SoundMovie(45, 15, 3.0));
    std::unique_ptr<platform::AudioDevice> device;
    ASSERT_EQ(platform::CreateAudioDevice(nullptr, &device), platform::kDsOk);
    // Capture starts before Play so that the first burst can't be missed, and the clock is read
    // right after, because sample positions become times by adding them to captureStart.
    platform::HeadlessAudio::StartCapture();
    const double captureStart = platform::ThreadClockSeconds();
    Screen screen;
    MovieSettings settings = GameSettings(true);
    MoviePlayer player;
    player.SetSettings(&settings);
    const MoviePlayParams params = Params(screen, device.get());
    ASSERT_EQ(player.Play(file.file, &params), kMovieOk);
    EXPECT_TRUE(WaitDone(player, 30));
    player.Close();
    const std::vector<std::int16_t> captured = platform::HeadlessAudio::Captured();
    platform::HeadlessAudio::StopCapture();
    std::vector<Notice> frames;
    for (const Notice& n : TakeNotices())
        if (n.kind == kMovieNoticeFrame)
            frames.push_back(n);
    ASSERT_EQ(frames.size(), 45u);
    // Where each burst begins in the capture (stereo frames at the output rate).
    const double rate = platform::HeadlessAudio::OutputRate();
    std::vector<double> bursts;
    bool loud = false;
    // The samples alternate left and right, so the step is 2 and i / 2 counts stereo frames. Only
    // the first channel is looked at.
    for (std::size_t i = 0; i + 1 < captured.size(); i += 2) {
        // A burst begins above 2000 and loud clears only below 50. A wave passes near zero in each
        // swing, so loud can clear in the middle of a burst; the gap of 0.5 s from the last start
        // is what keeps one burst from being counted many times. Bursts are 1 s apart, so the gap
        // does not swallow the next one.
        const bool now = std::abs(captured[i]) > 2000;
        if (now && !loud && (bursts.empty() || (i / 2) / rate + captureStart > bursts.back() + 0.5))
            bursts.push_back(captureStart + (i / 2) / rate);
        if (now)
            loud = true;
        else if (std::abs(captured[i]) < 50)
            loud = false;
    }
    ASSERT_GE(bursts.size(), 3u);
    // Burst 2 belongs to frame 30. The two times may differ by one frame, 1000 / 15 = 66.7 ms.
    for (std::size_t s = 0; s < 3; ++s)
        EXPECT_NEAR(bursts[s] * 1000.0, frames[15 * s].ms, 1000.0 / 15) << s;
}

TEST_F(MovieTest, DroppingLateFrames) {
    // Frames due while the caller's procedure stalls are decoded but not shown.
    static std::atomic<int> stalls{0};
    // The lambda captures nothing and reaches its counter because that is static. fetch_add gives
    // the value before adding, so the test for 1 stalls the second frame's notice only, and other
    // notices do not move the count. Half a second is 7.5 frames at 15 a second, so several frames
    // fall due during the stall.
    const auto stalling = [](platform::WindowHandle w, std::uint32_t m, std::uintptr_t wParam,
                             std::intptr_t lParam) -> std::intptr_t {
        if (wParam == kMovieNoticeFrame && stalls.fetch_add(1) == 1)
            platform::SleepFor(0.5);
        return RecordingProcedure(w, m, wParam, lParam);
    };
    for (const int drop : {0, 1}) {
        // The counter outlives each round; without this reset the second round would not stall.
        stalls = 0;
        TempFile file(SilentMovie(12));
        Screen screen;
        MovieSettings settings = GameSettings(false);
        settings.dropLateFrames = drop;
        MoviePlayer player;
        player.SetSettings(&settings);
        MoviePlayParams params = Params(screen);
        params.procedure = stalling;
        ASSERT_EQ(player.Play(file.file, &params), kMovieOk);
        EXPECT_TRUE(WaitDone(player, 10));
        // Dropping spares only the showing: all 12 frames are decoded with the setting on or off.
        EXPECT_EQ(player.FramesDecoded(), 12u);
        if (drop) {
            EXPECT_LT(player.FramesShown(), 12u);
        } else {
            EXPECT_EQ(player.FramesShown(), 12u);
        }
        player.Close();
        TakeNotices();
    }
}

// Stopping ends every thread in bounded virtual time, in each phase.
TEST_F(MovieTest, StopInEveryPhase) {
    struct Case {
        const char* name;
        bool sound;
        bool pause;
        double after; // seconds of play before the stop
        bool soundChunks;
    } cases[] = {
        {"during play", false, false, 0.2, true},
        {"during play with sound", true, false, 0.5, true},
        {"during a pause", false, true, 0.3, true},
        {"during a pause with sound", true, true, 0.5, true},
        {"before the first audio chunk", true, false, 0.0, true},
    };
    for (const Case& c : cases) {
        TempFile file(c.sound ? SoundMovie(40, 15, 3.0) : SilentMovie(40));
        std::unique_ptr<platform::AudioDevice> device;
        ASSERT_EQ(platform::CreateAudioDevice(nullptr, &device), platform::kDsOk);
        Screen screen;
        MovieSettings settings = GameSettings(c.sound);
        MoviePlayer player;
        player.SetSettings(&settings);
        const MoviePlayParams params = Params(screen, device.get());
        const double start = platform::ThreadClockSeconds();
        ASSERT_EQ(player.Play(file.file, &params), kMovieOk) << c.name;
        // The pause is asked for right after Play, so the sleep that follows is the time it has to
        // take hold.
        if (c.pause)
            player.SetPauseRequest(true);
        if (c.after > 0)
            platform::SleepFor(c.after);
        if (c.pause) {
            EXPECT_TRUE(player.Paused()) << c.name;
            const std::uint32_t shown = player.FramesShown();
            // A second is 15 frames at this pace, so a movie that only reported itself paused
            // would show more by now.
            platform::SleepFor(1.0);
            EXPECT_EQ(player.FramesShown(), shown) << c.name;
        }
        player.Stop();
        // Waiting 0 seconds means that Stop must have ended the play by the time it returns.
        EXPECT_TRUE(WaitDone(player, 0.0)) << c.name;
        EXPECT_LT(player.FramesShown(), 40u) << c.name;
        player.Close();
        // The 5 s cover the whole case, with at most 1.5 s of it spent in the sleeps above.
        EXPECT_LT(platform::ThreadClockSeconds() - start, 5.0) << c.name;
        TakeNotices();
    }
}

TEST_F(MovieTest, SoundInTheHeaderButNoneInTheData) {
    // The pump starts at the default rate once the images fill the ring, or the data ends.
    for (const int frames : {3, 80}) {
        HnmTool::MovieFields fields;
        fields.width = 512;
        fields.height = 16;
        // 0xA0 promises stereo sound at 22050 Hz, but the list of sound chunks is empty, so no
        // chunk ever gives a rate. 80 images outnumber the 64 image slots of the default settings,
        // while 3 do not, which sets the two ways to start apart.
        fields.audio = 0xA0;
        const Played played = PlayToEnd(HnmTool::MakeSoundMovie(fields, NumberedFrames(frames), {}), true);
        EXPECT_TRUE(played.done) << frames;
        EXPECT_EQ(played.state, kMovieEnded);
        EXPECT_EQ(played.shown, static_cast<std::uint32_t>(frames));
        EXPECT_FLOAT_EQ(played.frameRate, 15.0f);
    }
}

TEST_F(MovieTest, EndsOfBrokenMovies) {
    const Bytes good = SoundMovie(20, 15, 1.5);
    struct Case {
        const char* name;
        Bytes bytes;
        // A state of -1 accepts either kMovieEnded or kMovieFailed.
        int state;
    } cases[] = {
        {"a truncated file", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
         -1},
        {"a longer file is read to its data size",
         [&] {
             Bytes b = good;
             b.insert(b.end(), 5000, 0xEE);
             return b;
         }(),
         kMovieEnded},
        {"a short first sound chunk",
         [] {
             HnmTool::MovieFields f;
             f.width = 512;
             f.height = 16;
             f.audio = 0xA0;
             Bytes apc = BurstSound(0.1, 22050, 2);
             // 40 bytes leave only 8 after the first 32, too few to work out a frame rate from.
             apc.resize(40);
             return HnmTool::MakeSoundMovie(f, NumberedFrames(3), {apc});
         }(),
         kMovieFailed},
        {"an unknown tag",
         [&] {
             Bytes b = good;
             // Skips the 64-byte header, the 4-byte block head and the 4-byte chunk size, to hit
             // the first letter of the first chunk's tag.
             b[64 + 4 + 4] = 'Q';
             return b;
         }(),
         kMovieFailed},
    };
    for (const Case& c : cases) {
        const Played played = PlayToEnd(c.bytes, true);
        // Play still succeeds for each of these, as the header is whole; the damage is met later,
        // while chunks are read, and shows only in the state.
        ASSERT_EQ(played.play, kMovieOk) << c.name;
        EXPECT_TRUE(played.done) << c.name;
        if (c.state >= 0) {
            EXPECT_EQ(played.state, c.state) << c.name;
        } else {
            EXPECT_TRUE(played.state == kMovieEnded || played.state == kMovieFailed) << c.name;
        }
        // Close after any end: every thread is told to stop and joined before anything is freed.
        ASSERT_FALSE(played.notices.empty());
        EXPECT_EQ(played.notices.back().kind, kMovieNoticeEnd) << c.name;
    }
}

TEST_F(MovieTest, EveryCutLengthOfASmallMovieWithSoundEnds) {
    const Bytes good = SoundMovie(3, 15, 0.3);
    // 64 bytes is the bare header, which Play needs whole. 97 leaves 1 when divided by 4, so the
    // cuts run through all four positions within a dword: 64, 161, 258, 355.
    for (std::size_t length = 64; length < good.size(); length += 97) {
        const Played played =
            PlayToEnd(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)), true);
        ASSERT_EQ(played.play, kMovieOk) << length;
        EXPECT_TRUE(played.done) << length;
        EXPECT_TRUE(played.state == kMovieEnded || played.state == kMovieFailed) << length;
    }
}

// With parameters that name no window or procedure, Play runs the movie itself and returns when it
// is over. That is why the state is kMovieEnded at once, with no WaitDone.
TEST_F(MovieTest, TheLibrarysOwnLoopPresentsOnTheCallingThread) {
    TempFile file(SilentMovie(5));
    MovieSettings settings = GameSettings(false);
    MoviePlayer player;
    player.SetSettings(&settings);
    MoviePlayParams params;
    // The count belongs to the display, not to this player, so only the difference is tested.
    const int before = platform::HeadlessDisplay::PresentCount();
    ASSERT_EQ(player.Play(file.file, &params), kMovieOk);
    EXPECT_EQ(player.State(), kMovieEnded);
    EXPECT_EQ(player.FramesShown(), 5u);
    // The clearing flip, then one flip per frame.
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount() - before, 1 + 5);
    const auto frame = platform::HeadlessDisplay::LastFrame();
    ASSERT_TRUE(frame.has_value());
    player.Close();
}

} // namespace
} // namespace movie_test
