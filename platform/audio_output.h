// Inside the platform layer: what a back end gives the sound devices. Every device of a back end plays
// into one output (its speakers), a mixer driven by an audio thread (SDL2) or by the virtual clock
// (headless).
#pragma once

#include "platform/audio.h"
#include "platform/audio_mixer.h"

#include <memory>

namespace platform {

// The device and buffer calls, for the headless back end's failure injection.
enum class AudioCall {
    Enumerate,
    CreateDevice,
    SetCooperativeLevel,
    CreateBuffer,
    SetFormat,
    Lock,
    Unlock,
    Play,
    Stop,
    GetStatus,
    GetCurrentPosition,
    SetCurrentPosition,
    SetVolume,
    SetPan,
    Restore,
    SetFrequency,
    SetNotificationPositions,
    QueryInterface, // the notify, 3D buffer and listener objects
    Set3DParameters,
    GetCaps,
    GetSpeakerConfig,
    WaveOutVolume,
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    AudioMixer& Mixer() { return *mixer_; }

    // Runs before every device and buffer call. The headless output mixes up to the virtual time here,
    // and answers with a failure when a test injected one.
    virtual AudioResult BeforeCall(AudioCall call) {
        (void)call;
        return kDsOk;
    }

    // The speaker configuration the output reports.
    virtual std::uint32_t SpeakerConfiguration() const {
        return SpeakerConfig(kDsSpeakerStereo, kDsSpeakerGeometryWide);
    }

    // The format last set on a primary buffer of this output.
    const WaveFormat& PrimaryFormat() const { return primaryFormat_; }
    void SetPrimaryFormat(const WaveFormat& format) { primaryFormat_ = format; }

protected:
    AudioOutput() = default;
    void CreateMixer(std::uint32_t rate) { mixer_ = std::make_unique<AudioMixer>(rate); }

private:
    std::unique_ptr<AudioMixer> mixer_;
    WaveFormat primaryFormat_ = PcmFormat(22050, 8, 2);
};

// A device whose buffers play into the output.
std::unique_ptr<AudioDevice> MakeMixerDevice(std::shared_ptr<AudioOutput> output);

// Each back end lists its devices and opens its output; the first device opens it, later devices share it
// and it closes when the last device and buffer are gone.
// Each also says how many wave-out devices there are; the headless one may fail a global call as a test
// asked, and may give another version of the sound system.
namespace sdl_audio {
AudioResult Enumerate(const AudioDeviceCallback& callback);
AudioResult OpenOutput(const AudioGuid* guid, std::shared_ptr<AudioOutput>* output);
int WaveOutDevices();
} // namespace sdl_audio

namespace headless_audio {
AudioResult Enumerate(const AudioDeviceCallback& callback);
AudioResult OpenOutput(const AudioGuid* guid, std::shared_ptr<AudioOutput>* output);
int WaveOutDevices();
AudioResult BeforeGlobalCall(AudioCall call);
bool Version(SoundSystemVersion* version);
} // namespace headless_audio

} // namespace platform
