// The audio thread and the frame pump of a movie.
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_player.h"
#include "game2/movie/movie_timing.h"

#include "engine/media/codec_binding.h"

// Two threads keep a movie's sound and picture going. The audio thread moves sound from the PCM
// ring into the audio blocks, and once the first block is full it starts the pump. The pump
// decodes image chunks, starts the sound with its first frame and gives out each later frame when
// it is due. They meet through audioPlaying_, firstFrameDone_ and pumpDone_, and through the gate,
// which the pump shuts during a pause. The end of the data lets both empty their rings before they
// finish.
void MoviePlayer::AudioThread() {
    bool first = true;
    bool drained = false;
    while (!drained) {
        if (!PassGate(*audioStop_))
            break;
        // A pump that has ended without starting the sound leaves nothing to play it.
        platform::Event* waits[3] = {audioStop_.get(), &audio_.BlockEvent(audio_.Current()), pumpDone_.get()};
        std::size_t got = platform::WaitForAny(waits);
        if (got == 2) {
            if (!audioPlaying_)
                break;
            // The pump has ended but the sound is playing, so the rest of it is still fed; the
            // wait is repeated without the pump's event, which has nothing more to tell.
            got = platform::WaitForAny(std::span<platform::Event* const>(waits, 2));
        }
        if (got != 1)
            break;
        // Fills the block from the PCM ring; once the data has ended and the ring is empty, with silence.
        const int block = audio_.Current();
        bool stopped = false;
        while (audio_.Current() == block) {
            const int got = pcmRing_.WaitFilledOr(*audioStop_, *dataEnded_);
            if (got == 0) {
                stopped = true;
                break;
            }
            if (got == 2) {
                drained = true;
                if (!audio_.Fill(nullptr, audio_.Needed()))
                    stopped = true;
                break;
            }
            const std::uint32_t n = pcmRing_.Take(scratch_.data(), audio_.Needed());
            // A chunk larger than the block's need keeps its slot: of 1000 bytes with 600 needed,
            // 400 wait for the next block. A smaller chunk sends the loop round again for the same
            // block.
            if (pcmRing_.ConsumerLeft() == 0)
                pcmRing_.Release();
            if (!audio_.Fill(scratch_.data(), n)) {
                stopped = true;
                break;
            }
        }
        if (stopped)
            break;
        if (first) {
            first = false;
            if (!StartPump()) {
                SetState(kMovieFailed);
                playStop_->Set();
                break;
            }
        }
    }
    // The last blocks are played out before the sound stops. A short movie's data may end before the
    // pump has shown its first frame and started the sound: whether it plays is known only from then.
    bool pumpStarted;
    {
        std::lock_guard lock(threadsMutex_);
        pumpStarted = pumpStarted_;
    }
    // Without a pump nothing would set the two pump events, and the wait could end only by a stop.
    if (drained && pumpStarted) {
        platform::Event* waits[3] = {audioStop_.get(), firstFrameDone_.get(), pumpDone_.get()};
        platform::WaitForAny(waits);
    }
    if (drained && audioPlaying_) {
        for (int i = 0; i < audio_.BlockCount(); ++i) {
            platform::Event* waits[2] = {audioStop_.get(), &audio_.BlockEvent(i)};
            if (platform::WaitForAny(waits) != 1)
                break;
        }
    }
    if (drained) {
        audioStop_->Set();
        audio_.Stop();
    }
    audioDone_->Set();
}

void MoviePlayer::FramePump() {
    float rate = settings_.frameRate;
    if (soundOn_ && soundStarted_)
        rate = settings_.soundFrameRate;
    else
        settings_.reserved6 = 0;
    frameRate_ = rate;
    double start = ClockMilliseconds();
    std::uint32_t counter = 0;
    bool first = true;
    const int bytes = display_.GetDepth() == 24 ? 3 : 2;
    while (true) {
        // Pause: the producers stop at the gate (their Suspend), the sound stops, the clock leaves the pause
        // out.
        if (pauseRequest_ != 0 && !paused_) {
            paused_ = true;
            const double pauseStart = platform::ThreadClockSeconds() * 1000.0;
            audio_.Stop();
            gate_->Reset();
            platform::Event* waits[2] = {pause_.get(), videoStop_.get()};
            const std::size_t got = platform::WaitForAny(waits);
            // The gate opens before the result is looked at, so a stop during the pause does not
            // leave the producers blocked.
            gate_->Set();
            if (got != 0)
                break;
            pause_->Reset();
            // ClockMilliseconds leaves this sum out, so start stays valid: after a pause of 3000
            // ms the next frame is due as if no time had passed.
            pausedMs_ += platform::ThreadClockSeconds() * 1000.0 - pauseStart;
            if (audioPlaying_)
                audio_.Play();
            paused_ = false;
        }
        if (imageRing_.WaitFilledOr(*videoStop_, *dataEnded_) != 1)
            break;
        std::vector<std::uint8_t>& current = frames_[currentFrame_];
        const std::vector<std::uint8_t>& previous = frames_[previousFrame_];
        const std::uint32_t chunkSize = imageRing_.ConsumerSize();
        Velkgen::HnmPI_DecodeFrame(imageRing_.ConsumerData(), chunkSize, previous.data(), current.data(),
                                   header_.width);
        // The slot is given back only after decoding, because the decoder reads straight from it;
        // chunkSize was copied earlier for the notice.
        imageRing_.Release();
        ++framesRead_;
        bool show = true;
        if (first) {
            first = false;
            if (soundOn_ && soundStarted_ && audio_.Play() == kMovieOk)
                audioPlaying_ = true;
            firstFrameDone_->Set();
            // Time zero is taken after the first decode and the start of the sound, so neither
            // delay makes the following frames late.
            start = ClockMilliseconds();
            counter = 0;
        } else {
            ++counter;
            // At 15 frames a second frame 3 is due 200 ms after start. At 230 ms it is dropped if
            // late frames may be; at 180 ms the pump waits 20 ms, unless the video stop comes
            // first.
            const double due = MovieFrameTime(start, counter, rate);
            const double now = ClockMilliseconds();
            if (settings_.dropLateFrames != 0 && now > due) {
                show = false;
            } else if (due > now && platform::WaitForEvent(*videoStop_, (due - now) / 1000.0)) {
                break;
            }
        }
        if (show) {
            const MovieFrame frame{current.data(), header_.width, header_.height, bytes};
            if (params_.messageId >= 0) {
                MovieNotice notice{this, display_.Front().get(), display_.Back().get(), &frame, chunkSize};
                Notify(kMovieNoticeFrame, &notice);
            } else if (!handOff_.Put(frame, *videoStop_)) {
                break;
            }
            ++framesShown_;
        }
        // A dropped frame moves the indices too, since the next chunk is decoded against it.
        previousFrame_ = currentFrame_;
        currentFrame_ = (currentFrame_ + 1) % frames_.size();
    }
    pumpDone_->Set();
}
