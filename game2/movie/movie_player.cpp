/*
 * Plays one movie with a play thread that reads chunks, a frame pump, an audio thread and the main
 * thread, which presents. Open checks the header, and Start builds display, codec, sound, rings
 * and events before it starts threads. The play thread puts decoded sound into pcmRing_ and packed
 * images into imageRing_; finished frames reach the main thread through handOff_. state_ leaves
 * running once, and the stop events end the waits. Threads must be joined before anything they use
 * is freed, which is why Start and Close begin with JoinAll.
 */
#include "game2/movie/movie_player.h"

#include "game2/movie/movie_chunks.h"
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_timing.h"

#include "engine/media/codec_binding.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Starting sizes; the buffers grow when a chunk needs more. The first two belong together: a
// compressed byte becomes two 16-bit samples, so 1740 bytes make 6960.
constexpr std::uint32_t kCompressedStart = 1740;
constexpr std::uint32_t kPcmSlotStart = 6960;
constexpr std::uint32_t kImageSlotStart = 0x3000;

} // namespace

MoviePlayer::MoviePlayer() = default;

// The threads run on this object's members, so Close must join them before the members are
// destroyed.
MoviePlayer::~MoviePlayer() {
    Close();
    reader_.Close();
}

// Null keeps the present settings. Open reads the reader's settings and Start those of the
// display, rings and sound, so they must be set before the call that uses them.
void MoviePlayer::SetSettings(const MovieSettings* settings) {
    if (settings == nullptr)
        return;
    settings_ = *settings;
    pauseRequest_ = settings_.pause;
}

void MoviePlayer::SetPauseRequest(bool on) {
    pauseRequest_ = on ? 1 : 0;
}

// Time spent paused does not count: a thread clock of 12.5 s with 500 ms paused gives 12000.
double MoviePlayer::ClockMilliseconds() const {
    return platform::ThreadClockSeconds() * 1000.0 - pausedMs_;
}

int MoviePlayer::Play(std::FILE* file, const MoviePlayParams* params) {
    if (params == nullptr)
        return kMovieNoParameters;
    if (const int r = Open(file); r != kMovieOk)
        return r;
    return Start(*params);
}

int MoviePlayer::Open(std::FILE* file) {
    if (file == nullptr)
        return kMovieNoFile;
    // The position is remembered because the movie may begin inside a larger file; the peek below
    // must leave the file where it was for the reader.
    const long at = std::ftell(file);
    std::uint8_t peek[kMovieHeaderSize] = {};
    const std::size_t got = std::fread(peek, 1, sizeof peek, file);
    if (at < 0 || std::fseek(file, at, SEEK_SET) != 0)
        return kMovieNoFile;
    // The reader has to know the data size before it opens, hence this peek at offset 12. With
    // fewer than 64 bytes left the count got stands in, raised to 64 below.
    const std::uint32_t dataSize = got == sizeof peek ? static_cast<std::uint32_t>(peek[12]) |
                                                            static_cast<std::uint32_t>(peek[13]) << 8 |
                                                            static_cast<std::uint32_t>(peek[14]) << 16 |
                                                            static_cast<std::uint32_t>(peek[15]) << 24
                                                      : static_cast<std::uint32_t>(got);
    if (const int r = reader_.Open(file, std::max<std::uint32_t>(dataSize, kMovieHeaderSize),
                                   settings_.readerBlocks, settings_.readerBlockKilobytes);
        r != kMovieOk)
        return r;
    if (const int r = reader_.SetPriority(settings_.readerPriority); r != kMovieOk)
        return r;
    // A header that cannot be read is zeroed, so MovieCheckHeader refuses it as not HNM6 and no
    // bytes of an earlier movie are judged.
    if (reader_.Read(headerBytes_, kMovieHeaderSize) != kMovieOk)
        std::memset(headerBytes_, 0, sizeof headerBytes_);
    if (const int r = MovieCheckHeader(headerBytes_, header_); r != kMovieOk)
        return r;
    opened_ = true;
    return kMovieOk;
}

// Undoes what Start has built so far and hands the code back, so that a failing step can return in
// one line. It may run only while no thread does, so Start uses it before the play thread begins.
// audio_ goes before the device it was opened on, and staging_ before the display that created it.
int MoviePlayer::Fail(int code) {
    audio_.Close();
    ownSound_.reset();
    staging_.reset();
    display_.Release();
    ResetRings();
    return code;
}

void MoviePlayer::ResetRings() {
    compressed_.clear();
    pcmRing_.Free();
    imageRing_.Free();
    frames_.clear();
    scratch_.clear();
}

// The notice lives on the caller's stack, so the receiver must be done with it when this returns.
// With a procedure the call is direct and runs on the calling thread, which for the end notice is
// the play thread.
std::intptr_t MoviePlayer::Notify(std::uintptr_t kind, const MovieNotice* notice) {
    const auto message = static_cast<std::uint32_t>(params_.messageId);
    const auto lParam = reinterpret_cast<std::intptr_t>(notice);
    if (params_.procedure != nullptr)
        return params_.procedure(display_.Window(), message, kind, lParam);
    return platform::SendMessage(display_.Window(), message, kind, lParam);
}

int MoviePlayer::Start(const MoviePlayParams& params) {
    if (!opened_)
        return kMovieNoFile;
    // Threads of an earlier play must be gone before their rings and parameters are replaced.
    JoinAll();
    ResetRings();
    params_ = params;
    if (params_.window == nullptr)
        params_.windowLongIndex = -21;

    // The display.
    display_.Reset();
    display_.SetMovieSize(header_.width, header_.height, header_.depth);
    // The index is checked only for a window the caller gave; -21, also set above when there is no
    // window, passes unchecked.
    if (const int r = MovieCheckWindowLongIndex(params_.windowLongIndex, 0);
        params_.window != nullptr && params_.windowLongIndex != -21 && r != kMovieOk)
        return Fail(r);
    if (const int r = display_.CreateWindow(params_.window, params_.procedure); r != kMovieOk)
        return Fail(r);
    if (const int r = display_.SetDirectDraw(params_.directDraw); r != kMovieOk)
        return Fail(r);
    if (const int r = display_.SetSurfaces(params_.front, params_.back); r != kMovieOk)
        return Fail(r);
    if (params_.front != nullptr)
        display_.SetExclusive(true);
    if (params_.pixelFormat != nullptr || params_.front != nullptr)
        if (const int r = display_.SetPixelFormat(params_.pixelFormat); r != kMovieOk)
            return Fail(r);
    if (const int r = settings_.fullScreen != 0 ? display_.SetupFullScreen() : display_.SetupWindowed();
        r != kMovieOk)
        return Fail(r);
    if (settings_.fullScreen != 0) {
        // Without a message id the player clears the screen itself: it fills the back buffer,
        // flips, and fills the buffer that has now become the back one, so both are covered. With
        // a message id the receiver gets the start and clear notices instead.
        if (params_.messageId < 0) {
            if (display_.Back() != nullptr) {
                platform::DDBltFx fx;
                display_.Back()->Blt(nullptr, nullptr, nullptr,
                                     platform::kDdBltColorFill | platform::kDdBltWait, &fx);
                display_.Flip();
                display_.Back()->Blt(nullptr, nullptr, nullptr,
                                     platform::kDdBltColorFill | platform::kDdBltWait, &fx);
            }
        } else {
            MovieNotice notice{this, display_.Front().get(), display_.Back().get(), nullptr, 0};
            Notify(kMovieNoticeStart, &notice);
            Notify(kMovieNoticeClear, &notice);
        }
    }
    bltFastFlags_ = settings_.waitInBlits != 0 ? platform::kDdBltFastWait : 0;

    // The codec, at the display's depth.
    const int depth = display_.GetDepth();
    if (depth != 15 && depth != 16 && depth != 24)
        return Fail(kMovieBadDepth);
    Velkgen::TolHnm_Header hnm;
    std::memcpy(hnm.bytes.data(), headerBytes_, kMovieHeaderSize);
    // Close unloads the codec but Fail does not, so a later Start may find it still bound; that
    // counts as success.
    if (const int r = Velkgen::HnmPI_Load(hnm, depth, 1);
        r != Velkgen::kHnmPI_Ok && r != Velkgen::kHnmPI_AlreadyBound)
        return Fail(r);

    // The sound output.
    const bool sound = header_.audio.HasSound() && settings_.playSound != 0;
    if (sound) {
        platform::AudioDevice* device = params_.directSound;
        // A device made here is kept in ownSound_ so that it outlives audio_; a device from the
        // caller is used but not owned.
        if (device == nullptr) {
            if (platform::CreateAudioDevice(nullptr, &ownSound_) != platform::kDsOk)
                return Fail(kMovieDirectSoundFailed);
            device = ownSound_.get();
        }
        if (const int r = audio_.Open(device, display_.Window(), header_.audio.channels, header_.audio.rate);
            r != kMovieOk)
            return Fail(r);
    }

    // The rings, and the frames the pump decodes into (packed rows of the movie's width).
    const int bytes = depth == 24 ? 3 : 2;
    try {
        compressed_.resize(kCompressedStart);
        // At least two frames, so that the current and the previous one differ: with surfaces at 1
        // there are still 2, current 0 and previous 1. A 640 by 480 frame at 16 bits takes 614400
        // bytes.
        frames_.resize(static_cast<std::size_t>(std::max(settings_.surfaces, 2)));
        for (auto& f : frames_)
            f.assign(static_cast<std::size_t>(header_.width) * static_cast<std::size_t>(header_.height) *
                         static_cast<std::size_t>(bytes),
                     0);
    } catch (const std::bad_alloc&) {
        return Fail(kMovieNoMemory);
    }
    if (!imageRing_.Allocate(settings_.imageSlots, kImageSlotStart) ||
        (sound && !pcmRing_.Allocate(settings_.pcmSlots, kPcmSlotStart)))
        return Fail(kMovieNoMemory);
    currentFrame_ = 0;
    previousFrame_ = frames_.size() - 1;
    // Only the player's own loop presents through staging_, so it is made only when there is no
    // message id.
    if (params_.messageId < 0) {
        // CreateFrameSurface: system memory, the primary's format.
        platform::DDSurfaceDesc desc;
        desc.flags =
            platform::kDdsdCaps | platform::kDdsdWidth | platform::kDdsdHeight | platform::kDdsdPixelFormat;
        desc.width = static_cast<std::uint32_t>(header_.width);
        desc.height = static_cast<std::uint32_t>(header_.height);
        desc.pixelFormat = display_.PrimaryDesc().pixelFormat;
        desc.caps.caps = platform::kDdsCapsOffscreenPlain | platform::kDdsCapsSystemMemory;
        if (display_.Device()->CreateSurface(desc, &staging_) != platform::kDdOk)
            return Fail(kMovieDirectDrawFailed);
    }

    // The events.
    try {
        // playDone_ also marks that a play was set up: Stop and JoinAll return at once while it is
        // null. gate_ alone begins set, so PassGate lets the play thread through from the start.
        playDone_ = std::make_unique<platform::Event>(true, false);
        audioStop_ = std::make_unique<platform::Event>(true, false);
        videoStop_ = std::make_unique<platform::Event>(true, false);
        playStop_ = std::make_unique<platform::Event>(true, false);
        pause_ = std::make_unique<platform::Event>(true, false);
        gate_ = std::make_unique<platform::Event>(true, true);
        dataEnded_ = std::make_unique<platform::Event>(true, false);
        audioDone_ = std::make_unique<platform::Event>(true, false);
        pumpDone_ = std::make_unique<platform::Event>(true, false);
        firstFrameDone_ = std::make_unique<platform::Event>(true, false);
    } catch (const std::bad_alloc&) {
        return Fail(kMovieEventFailed);
    }
    state_ = kMovieRunning;
    soundOn_ = sound;
    soundStarted_ = false;
    audioPlaying_ = false;
    paused_ = false;
    pausedMs_ = 0;
    framesRead_ = 0;
    framesShown_ = 0;
    if (!sound)
        settings_.playSound = 0;
    {
        // Starts are allowed again only here, after JoinAll has closed them and the old threads
        // have ended.
        std::lock_guard lock(threadsMutex_);
        startsClosed_ = false;
        pumpStarted_ = audioStarted_ = false;
    }
    // Drops a frame that an earlier play may have left, which Present would otherwise show first.
    handOff_.Release();

    if (!playThread_.Start([this] { PlayThread(); })) {
        playDone_.reset();
        return Fail(kMovieThreadFailed);
    }
    // A silent movie needs its pump at once. With sound the start is put off, and ImageChunk or
    // EndOfData makes up for it if the sound never comes.
    if (!sound && !StartPump()) {
        Stop();
        playDone_.reset();
        return Fail(kMovieThreadFailed);
    }
    // With a message id Start returns while the movie plays and the end comes as a notice; without
    // one it stays in the loop until the end.
    if (params_.messageId >= 0)
        return kMovieOk;
    return RunOwnLoop();
}

bool MoviePlayer::Present() {
    if (!handOff_.Filled())
        return false;
    if (staging_ != nullptr && handOff_.CopyTo(*staging_)) {
        display_.Blit(staging_.get(), bltFastFlags_);
        if (settings_.waitVerticalBlank != 0)
            display_.WaitVerticalBlank();
        display_.Flip();
    }
    // Released even when the copy failed: that frame is lost, but the pump is not left waiting for
    // a free hand-off.
    handOff_.Release();
    return true;
}

int MoviePlayer::RunOwnLoop() {
    while (true) {
        platform::Event* waits[2] = {&handOff_.FilledEvent(), playDone_.get()};
        // The wait ends after 10 ms even without a frame, so window messages are still handled
        // while the pump is slow or paused.
        const std::size_t got = platform::WaitForAny(waits, 0.01);
        if (got == 0) {
            Present();
        } else if (got == 1) {
            Present(); // the last frame may still wait
            break;
        }
        while (platform::PeekMessage()) {
            platform::WindowMessage message;
            // A quit message ends the play early; Stop joins the threads first, and the result is
            // still kMovieOk.
            if (!platform::GetMessage(&message)) {
                Stop();
                return kMovieOk;
            }
            platform::DispatchMessage(message);
        }
    }
    return kMovieOk;
}

// True also when the thread runs already, or when the player is stopping (and starts nothing more).
bool MoviePlayer::StartPump() {
    // The lock makes the test and the start one step. Once Stop or JoinAll has set startsClosed_,
    // no thread can appear behind their joins, and two callers cannot start the pump twice.
    std::lock_guard lock(threadsMutex_);
    if (startsClosed_ || pumpStarted_)
        return true;
    if (!pumpThread_.Start([this] { FramePump(); }))
        return false;
    pumpStarted_ = true;
    return true;
}

bool MoviePlayer::StartAudio() {
    // Guarded like StartPump. StartSound calls this after committing the first block, so the ring
    // is not empty when the thread begins.
    std::lock_guard lock(threadsMutex_);
    if (startsClosed_ || audioStarted_)
        return true;
    if (!audioThread_.Start([this] { AudioThread(); }))
        return false;
    audioStarted_ = true;
    return true;
}

void MoviePlayer::Stop() {
    if (playDone_ == nullptr)
        return;
    // A paused play is let go before the joins below, which would otherwise wait on it.
    if (pauseRequest_ != 0) {
        if (paused_) {
            pauseRequest_ = 0;
            pause_->Set();
        } else {
            pauseRequest_ = 1;
        }
    }
    {
        // The lock is given up before the joins: the play thread takes it in StartPump and
        // StartAudio, and holding it while joining that thread could block both.
        std::lock_guard lock(threadsMutex_);
        startsClosed_ = true;
    }
    // A thread that never started counts as finished, a buffer never made is left alone.
    if (soundOn_ || audioStarted_) {
        audio_.Stop();
        audioStop_->Set();
        audioThread_.Join();
    }
    // Each stop event is set before its thread is joined, because the thread may be waiting on it.
    // The play thread comes last; playStop_ ends its waits in PassGate, for a free ring slot and
    // in EndOfData.
    videoStop_->Set();
    pumpThread_.Join();
    playStop_->Set();
    playThread_.Join();
}

void MoviePlayer::JoinAll() {
    if (playDone_ == nullptr)
        return;
    {
        std::lock_guard lock(threadsMutex_);
        startsClosed_ = true;
    }
    // Unlike Stop, this sets all the stop events at once, and pause_ and gate_ too, so no thread
    // stays held. Close after Stop joins the threads again, so joining an ended thread must be
    // harmless.
    for (platform::Event* e :
         {audioStop_.get(), videoStop_.get(), playStop_.get(), pause_.get(), gate_.get()})
        e->Set();
    audioThread_.Join();
    pumpThread_.Join();
    playThread_.Join();
}

void MoviePlayer::Close() {
    if (playDone_ == nullptr) {
        reader_.Close();
        return;
    }
    // Joined before the reader closes, since the play thread reads through it. After that audio_
    // goes before ownSound_ and staging_ before the display, as in Fail.
    JoinAll();
    reader_.Close();
    audio_.Close();
    ownSound_.reset();
    ResetRings();
    playDone_.reset();
    audioStop_.reset();
    videoStop_.reset();
    playStop_.reset();
    pause_.reset();
    gate_.reset();
    dataEnded_.reset();
    audioDone_.reset();
    pumpDone_.reset();
    firstFrameDone_.reset();
    staging_.reset();
    display_.Release();
    Velkgen::HnmPI_Unload();
    opened_ = false;
}

// Only the first change away from running takes effect. When AudioChunk has set kMovieEnded for a
// short payload, a later kMovieFailed cannot replace it, and the play thread still goes through
// EndOfData.
void MoviePlayer::SetState(int state) {
    int running = kMovieRunning;
    state_.compare_exchange_strong(running, state);
}

// False means that stop ended the wait; index 1 is the gate. An open gate passes without looking
// at stop.
bool MoviePlayer::PassGate(platform::Event& stop) {
    if (gate_->IsSet())
        return true;
    platform::Event* waits[2] = {&stop, gate_.get()};
    return platform::WaitForAny(waits) == 1;
}

// ---- the play thread

void MoviePlayer::PlayThread() {
    MovieChunkReader chunks(reader_, header_.paddedChunks);
    while (state_ == kMovieRunning) {
        if (!PassGate(*playStop_))
            break;
        MovieChunk chunk;
        int r = chunks.NextHead(chunk);
        if (r != kMovieOk) {
            SetState(chunks.State());
            break;
        }
        r = MovieIsAudioTag(chunk.head.tag) ? AudioChunk(chunks, chunk) : ImageChunk(chunks, chunk);
        // A stop leaves state_ at running, so EndOfData is skipped below, but playDone_ is still
        // set.
        if (r == kMovieStopped)
            break;
        if (r != kMovieOk && state_ == kMovieRunning)
            SetState(kMovieFailed);
    }
    if (state_ == kMovieEnded)
        EndOfData();
    // Set before the end notice, so the play already counts as done when the receiver hears of it.
    playDone_->Set();
    if (params_.messageId >= 0) {
        MovieNotice notice{this, nullptr, nullptr, nullptr, 0};
        Notify(kMovieNoticeEnd, &notice);
    }
}

int MoviePlayer::AudioChunk(MovieChunkReader& chunks, const MovieChunk& chunk) {
    // The compressed buffer grows like the ring slots; nothing is written past its size.
    if (chunk.payload.read > compressed_.size()) {
        try {
            // Rounded up to 4 bytes: a payload of 1741 makes the buffer 1744.
            compressed_.resize((chunk.payload.read + 3) & ~3u);
        } catch (const std::bad_alloc&) {
            return kMovieNoMemory;
        } catch (const std::length_error&) {
            return kMovieNoMemory;
        }
    }
    // Data that breaks off inside a chunk ends the movie as if it were complete: what was read
    // before is still played out.
    if (chunks.ReadPayload(chunk, compressed_.data()) != kMovieOk) {
        SetState(kMovieEnded);
        return kMovieEndOfData;
    }
    // The payload was read even without sound, because the reader must get past it to the next
    // head.
    if (!soundOn_)
        return kMovieOk;
    return soundStarted_ ? DecodeSound(chunk.payload.data) : StartSound(chunk.payload.data);
}

int MoviePlayer::ImageChunk(MovieChunkReader& chunks, const MovieChunk& chunk) {
    // Sound in the header but no sound yet while the images fill the ring: the movie plays without.
    if (soundOn_ && !soundStarted_ && !imageRing_.ProducerFree()) {
        soundOn_ = false;
        if (!StartPump())
            return kMovieThreadFailed;
    }
    if (!imageRing_.WaitFree(*playStop_))
        return kMovieStopped;
    // Room is made for all the bytes read, padding included, but only the data size is committed
    // below.
    if (!imageRing_.Grow(chunk.payload.read))
        return kMovieNoMemory;
    if (chunks.ReadPayload(chunk, imageRing_.ProducerData()) != kMovieOk) {
        SetState(kMovieEnded);
        return kMovieEndOfData;
    }
    imageRing_.Commit(chunk.payload.data);
    return kMovieOk;
}

// Takes the first sound chunk: it opens the stream, sizes the ring and the sound buffer, decodes
// the chunk and starts the audio thread. Later chunks go to DecodeSound, which continues the same
// stream.
int MoviePlayer::StartSound(std::uint32_t payload) {
    const MovieSoundLayout layout = MovieSoundOf(header_.audio.channels, header_.audio.rate, payload);
    if (!layout.valid || Adpcm_Init(170) != ADPCM_OK ||
        Adpcm_OpenStream(compressed_.data(), payload, &stream_) != ADPCM_OK)
        return kMovieSoundFailed;
    settings_.soundFrameRate = layout.frameRate;
    if (!pcmRing_.GrowAll(static_cast<std::uint32_t>(layout.frameShare)))
        return kMovieNoMemory;
    const int blocks = settings_.audioBlocks;
    // Computed in 64 bits so that the product cannot overflow before the range test. The test
    // checks blocks first, which keeps the divisions after it from dividing by zero.
    const std::int64_t outBytes = static_cast<std::int64_t>(settings_.audioFactor) * layout.soundBytes;
    if (blocks <= 0 || outBytes <= 0 || outBytes / blocks <= 0 || outBytes / blocks > 0x10000000)
        return kMovieSoundFailed;
    if (const int r = audio_.CreateBuffer(blocks, static_cast<std::uint32_t>(outBytes / blocks));
        r != kMovieOk)
        return r;
    try {
        scratch_.resize(audio_.BlockBytes());
    } catch (const std::bad_alloc&) {
        return kMovieNoMemory;
    }
    const int channels = header_.audio.channels;
    // The chunk's first 32 bytes hold no samples, and each byte after them holds two. A payload of
    // 1772 in stereo gives 1740 * 2 / 2 = 1740 frames, or 6960 bytes of PCM.
    const auto frames = static_cast<std::int64_t>(payload - 32) * 2 / channels;
    if (!pcmRing_.WaitFree(*playStop_))
        return kMovieStopped;
    if (!pcmRing_.Grow(static_cast<std::uint32_t>(channels * frames * 2)))
        return kMovieNoMemory;
    auto* cursor = reinterpret_cast<std::int16_t*>(pcmRing_.ProducerData());
    int shortfall = 0;
    if (Adpcm_DecodeStream(&cursor, &stream_, static_cast<int>(frames), &shortfall) != ADPCM_OK)
        return kMovieSoundFailed;
    // Decoding moves cursor past what it wrote; the frames it fell short are filled with silence,
    // so the committed size is wholly written.
    std::fill(cursor, cursor + static_cast<std::ptrdiff_t>(shortfall) * channels, std::int16_t{0});
    pcmRing_.Commit(static_cast<std::uint32_t>(channels * frames * 2));
    soundStarted_ = true;
    if (!StartAudio())
        return kMovieThreadFailed;
    return kMovieOk;
}

int MoviePlayer::DecodeSound(std::uint32_t payload) {
    if (!pcmRing_.WaitFree(*playStop_))
        return kMovieStopped;
    const int channels = header_.audio.channels;
    // No 32 bytes are taken off here: a mono payload of 1740 gives 3480 frames, again 6960 bytes.
    const auto frames = static_cast<std::int64_t>(payload) * 2 / channels;
    const auto size = static_cast<std::uint32_t>(channels * frames * 2);
    if (!pcmRing_.Grow(size))
        return kMovieNoMemory;
    auto* cursor = reinterpret_cast<std::int16_t*>(pcmRing_.ProducerData());
    // Begins as the whole block, so a stream with nothing remaining yields pure silence of the
    // right length.
    int shortfall = static_cast<int>(frames);
    if (stream_.remaining > 0) {
        // Each chunk is read to the start of compressed_, which may have moved when it grew, so
        // the stream is pointed at it afresh; its other state carries on from the chunk before.
        stream_.next = compressed_.data();
        stream_.end = compressed_.data() + payload;
        if (Adpcm_DecodeStream(&cursor, &stream_, static_cast<int>(frames), &shortfall) != ADPCM_OK)
            return kMovieSoundFailed;
    }
    std::fill(cursor, cursor + static_cast<std::ptrdiff_t>(shortfall) * channels, std::int16_t{0});
    pcmRing_.Commit(size);
    return kMovieOk;
}

void MoviePlayer::EndOfData() {
    dataEnded_->Set();
    // Sound in the header but none in the data: the movie plays without.
    if (soundOn_ && !soundStarted_)
        soundOn_ = false;
    bool audio;
    {
        // Copied under the lock, which is free again before the waits, so Stop can take it
        // meanwhile.
        std::lock_guard lock(threadsMutex_);
        audio = audioStarted_;
    }
    if (audio) {
        // The sound plays out first. A stop during this wait returns without starting the pump.
        platform::Event* waits[2] = {playStop_.get(), audioDone_.get()};
        if (platform::WaitForAny(waits) != 1)
            return;
    }
    // The pump starts here when the sound never came to its first block.
    if (!StartPump()) {
        SetState(kMovieFailed);
        return;
    }
    // Either event ends the wait and the result does not matter. Waiting here keeps playDone_
    // unset until the pump has finished or a stop came, so the main loop does not leave early.
    platform::Event* waits[2] = {playStop_.get(), pumpDone_.get()};
    platform::WaitForAny(waits);
}
