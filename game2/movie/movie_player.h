// The movie-player library: one MoviePlayer plays one HNM6 movie with its APC sound. It opens the file,
// checks the header, sets up the display, allocates its rings and starts its threads: the file reader,
// the play thread that splits the data into sound and image chunks, the audio thread that feeds the sound
// buffer, and the frame pump that decodes and times the frames. Given a message id it returns at once and
// calls the caller's procedure for every frame and at the end; else it runs its own loop, presenting on
// the calling thread, until the movie ends.
#pragma once

#include "game2/movie/chunk_ring.h"
#include "game2/movie/movie_audio.h"
#include "game2/movie/movie_display.h"
#include "game2/movie/movie_handoff.h"
#include "game2/movie/movie_header.h"
#include "game2/movie/movie_reader.h"
#include "game2/movie/movie_settings.h"

#include "engine/media/adpcm.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/threads.h"
#include "platform/window.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

class MoviePlayer;

// What the procedure's lParam points to: the player with the display's surfaces, and with wParam 2 the
// frame and its chunk's size.
struct MovieNotice {
    MoviePlayer* player = nullptr;
    platform::DisplaySurface* front = nullptr;
    platform::DisplaySurface* back = nullptr;
    const MovieFrame* frame = nullptr;
    std::uint32_t chunkSize = 0;
};

// wParam of the message.
enum MovieNoticeKind : std::uintptr_t {
    kMovieNoticeClear = 0,
    kMovieNoticeStart = 1,
    kMovieNoticeFrame = 2,
    kMovieNoticeEnd = 3,
};

struct MoviePlayParams {
    const void* instance = nullptr;
    int windowLongIndex = -21;               // the user-data slot
    platform::WindowHandle window = nullptr; // null: the library's own
    std::int64_t messageId = -1;             // -1: the library presents in its own loop
    platform::DisplayDevice* directDraw = nullptr;
    std::shared_ptr<platform::DisplaySurface> front, back;
    const platform::DDPixelFormat* pixelFormat = nullptr;
    platform::AudioDevice* directSound = nullptr;
    // The procedure that gets the message, called directly; null: the window's own (SendMessage).
    platform::WindowProcedure procedure = nullptr;
};

class MoviePlayer {
public:
    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void SetSettings(const MovieSettings* settings);
    // Open, then Start: -35 without parameters.
    int Play(std::FILE* file, const MoviePlayParams* params);
    int Open(std::FILE* file);
    int Start(const MoviePlayParams& params);
    // Ends playback; returns when every thread has finished.
    void Stop();
    // Ends every thread and releases everything.
    void Close();

    // The pause request (setting 10): the pump pauses at its next frame while it is set; Stop resumes.
    void SetPauseRequest(bool on);
    bool Paused() const { return paused_; }

    MovieDisplay& Display() { return display_; }
    const MovieHeaderInfo& Header() const { return header_; }
    const MovieSettings& Settings() const { return settings_; }
    // 0 running, 2 ended, 5 failed.
    int State() const { return state_; }
    bool SoundOn() const { return soundOn_; }
    std::uint32_t FramesDecoded() const { return framesRead_; }
    std::uint32_t FramesShown() const { return framesShown_; }
    // What the pump waits on with the frame (hand-offs end their wait with it).
    platform::Event* VideoStop() { return videoStop_.get(); }
    platform::Event* PlayDone() { return playDone_.get(); }
    // The frame pump's clock: milliseconds of the thread clock less the time paused.
    double ClockMilliseconds() const;
    std::uint32_t BltFastFlags() const { return bltFastFlags_; }
    float FrameRate() const { return frameRate_; }

private:
    void ResetRings();
    int Fail(int code);
    void JoinAll();
    bool StartPump();
    bool StartAudio();
    std::intptr_t Notify(std::uintptr_t kind, const MovieNotice* notice);
    bool PassGate(platform::Event& stop);
    void SetState(int state);
    int RunOwnLoop();
    bool Present();

    void PlayThread();
    int AudioChunk(class MovieChunkReader& chunks, const struct MovieChunk& chunk);
    int ImageChunk(class MovieChunkReader& chunks, const struct MovieChunk& chunk);
    int StartSound(std::uint32_t payload);
    int DecodeSound(std::uint32_t payload);
    void EndOfData();
    void AudioThread();
    void FramePump();

    MovieDisplay display_;
    MovieAudio audio_;
    std::unique_ptr<platform::AudioDevice> ownSound_;
    MovieSettings settings_;
    MovieReader reader_;
    std::uint8_t headerBytes_[kMovieHeaderSize] = {};
    MovieHeaderInfo header_;
    bool opened_ = false;
    MoviePlayParams params_;
    std::uint32_t bltFastFlags_ = 0;

    std::atomic<int> state_{0};
    std::atomic<bool> soundOn_{false};
    std::atomic<bool> soundStarted_{false};
    std::atomic<bool> audioPlaying_{false};
    std::atomic<bool> paused_{false};
    std::atomic<int> pauseRequest_{0};
    std::atomic<std::uint32_t> framesRead_{0};
    std::atomic<std::uint32_t> framesShown_{0};
    double pausedMs_ = 0; // the pump's alone
    float frameRate_ = 0;

    std::unique_ptr<platform::Event> playDone_, audioStop_, videoStop_, playStop_, pause_;
    std::unique_ptr<platform::Event> gate_, dataEnded_, audioDone_, pumpDone_;
    // The pump has passed its first frame, where it starts the sound (audioPlaying_ is known from then).
    std::unique_ptr<platform::Event> firstFrameDone_;
    std::mutex threadsMutex_; // starts and the end of starting
    bool startsClosed_ = false;
    bool pumpStarted_ = false, audioStarted_ = false;
    platform::Thread playThread_, audioThread_, pumpThread_;

    std::vector<std::uint8_t> compressed_;
    MovieChunkRing pcmRing_, imageRing_;
    std::vector<std::vector<std::uint8_t>> frames_;
    std::size_t currentFrame_ = 0, previousFrame_ = 0;
    std::vector<std::uint8_t> scratch_;
    StreamDatas stream_{};
    MovieHandOff handOff_;
    std::shared_ptr<platform::DisplaySurface> staging_;
};
