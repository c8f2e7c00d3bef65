// The movie's sound output: a looping streaming buffer of the movie's PCM format cut into blocks, each
// with an event the buffer signals when it has played the block's last byte.
#pragma once

#include "platform/audio.h"
#include "platform/threads.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class MovieAudio {
public:
    MovieAudio() = default;
    ~MovieAudio() { Close(); }
    MovieAudio(const MovieAudio&) = delete;
    MovieAudio& operator=(const MovieAudio&) = delete;

    // The device (-38 without), the window (-24 without), the format: 16-bit PCM of the movie's channels
    // and rate. -25 when the device refuses.
    int Open(platform::AudioDevice* device, platform::AudioWindow window, int channels, int rate);
    // The looping buffer of blocks x blockBytes, and one notification at each block's last byte: -25.
    int CreateBuffer(int blocks, std::uint32_t blockBytes);
    // -27 without a buffer.
    int Play();
    void Stop();
    void Close();
    bool HasBuffer() const;

    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    std::uint32_t BlockBytes() const { return blockBytes_; }
    // Signalled once the block has been played (all are, at first).
    platform::Event& BlockEvent(int block) { return *blocks_[static_cast<std::size_t>(block)].event; }

    // The audio thread's filling of the current block (null bytes: silence): its event is reset as the
    // filling starts, and once the block is full the filling moves on to the next. False when the buffer
    // refuses the lock.
    bool Fill(const std::uint8_t* bytes, std::uint32_t length);
    // What the current block still needs.
    std::uint32_t Needed() const { return blocks_[current_].left; }
    int Current() const { return static_cast<int>(current_); }
    // Every block has been played: all events signalled.
    bool AllPlayed() const;

private:
    struct Block {
        std::uint32_t start = 0;
        std::uint32_t left = 0;
        std::unique_ptr<platform::Event> event;
    };

    platform::AudioDevice* device_ = nullptr;
    platform::WaveFormat format_;
    // The play thread makes the buffer while the caller may stop the movie: the pointer is taken under
    // the mutex. The audio thread fills it between its making and the threads' end, unlocked.
    mutable std::mutex bufferMutex_;
    std::unique_ptr<platform::SoundBuffer> buffer_;
    std::vector<Block> blocks_;
    std::uint32_t blockBytes_ = 0;
    std::size_t current_ = 0;
};
