// The software mixer behind every sound buffer: it keeps the buffers' PCM and play state, resamples each
// playing buffer from its play rate to the output rate with linear interpolation, applies volume and pan,
// sums them into 16-bit stereo and scales that by the master volume. Position notifications are found
// once per mixed chunk. One lock guards all of it, so the game thread and an audio thread that pulls the
// output never race; events are signalled under it (an event's own lock is always taken after it).
#pragma once

#include "platform/audio.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// A gain of 1.0 in the mixer's fixed point.
inline constexpr std::int32_t kUnityGain = 1 << 16;

// The fixed-point gain of an attenuation in hundredths of a decibel: 10^(a/2000), and silence at
// -10000 or below.
std::int32_t AttenuationToGain(std::int32_t hundredthsOfDb);

// The left and right gains of a volume and a pan: the pan attenuates the far side by its own amount.
struct StereoGain {
    std::int32_t left = kUnityGain;
    std::int32_t right = kUnityGain;
};
StereoGain VolumePanToGain(std::int32_t volume, std::int32_t pan);

// The master volume word of every output (left in the low 16 bits, right in the high ones; 0xFFFF is
// unity), and its fixed-point gains.
void SetMasterVolume(std::uint32_t word);
std::uint32_t MasterVolume();
StereoGain MasterVolumeGain(std::uint32_t word);

class AudioMixer {
public:
    class Voice;

    explicit AudioMixer(std::uint32_t outputRate);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    std::uint32_t OutputRate() const { return outputRate_; }

    // How far ahead of the play cursor the write cursor runs, in output frames (what the device has
    // mixed but not yet sounded).
    void SetWriteLead(std::uint32_t outputFrames);

    // A new stopped voice of the format with the given size in bytes, zero-filled, at full volume and
    // centred. The format must be playable.
    std::shared_ptr<Voice> AddVoice(const WaveFormat& format, std::uint32_t bytes);
    // Takes the voice out of the mix.
    void RemoveVoice(const std::shared_ptr<Voice>& voice);

    // Copies between the voice's data and memory; the range must lie inside the data.
    void Write(Voice& voice, std::uint32_t offset, const void* source, std::uint32_t bytes);
    void Read(const Voice& voice, std::uint32_t offset, void* destination, std::uint32_t bytes) const;

    void Play(Voice& voice, bool looping);
    void Stop(Voice& voice);
    // Playing (1) and looping (4) bits, and lost (2).
    std::uint32_t Status(const Voice& voice) const;
    // Byte offsets: the next frame to sound, and where it is safe to write.
    void Position(const Voice& voice, std::uint32_t* playCursor, std::uint32_t* writeCursor) const;
    // Moves the play position to the frame that holds the byte offset.
    void SetPosition(Voice& voice, std::uint32_t offset);
    void SetVolumePan(Voice& voice, std::int32_t volume, std::int32_t pan);
    // The play rate in Hz; 0 is the voice's own.
    void SetFrequency(Voice& voice, std::uint32_t frequency);
    // Replaces the voice's notification positions (byte offsets inside its data).
    void SetNotifications(Voice& voice, const PositionNotify* positions, std::uint32_t count);
    // A lost voice is silent and stopped until it is restored.
    void SetLost(Voice& voice, bool lost);
    bool IsLost(const Voice& voice) const;
    void LoseAll();

    // Mixes the next frames of output (interleaved left, right) and moves every playing voice on.
    void Mix(std::int16_t* output, std::size_t frames);
    // Moves every playing voice on by as many output frames as Mix would, without producing them.
    void Skip(std::uint64_t frames);

    // The output frames from now until the first notification a playing voice would fire (0 for one that
    // fires as soon as the next mix starts); kNoNotification when none would.
    static constexpr std::uint64_t kNoNotification = ~std::uint64_t{0};
    std::uint64_t FramesToNextNotification() const;

private:
    void MixChunk(std::int16_t* output, std::size_t frames);
    // Signals the notifications of voices that start playing here.
    void FireStarts();

    mutable std::mutex mutex_;
    const std::uint32_t outputRate_;
    std::uint32_t writeLead_ = 0;
    std::vector<std::shared_ptr<Voice>> voices_;
    std::vector<std::int32_t> accumulator_;
};

} // namespace platform
