// Sound output shaped like DirectSound: devices found by enumeration, a primary buffer that holds the
// output format, and secondary buffers of PCM that are locked, written, played once or looping and mixed
// by the software mixer of platform/audio_mixer.h. Results are DirectSound's codes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

using AudioResult = std::int32_t;

inline constexpr AudioResult kDsOk = 0;
inline constexpr AudioResult kDsErrUnsupported = static_cast<AudioResult>(0x80004001u);
inline constexpr AudioResult kDsErrInvalidParam = static_cast<AudioResult>(0x80070057u);
inline constexpr AudioResult kDsErrAllocated = static_cast<AudioResult>(0x8878000Au);
inline constexpr AudioResult kDsErrBufferLost = static_cast<AudioResult>(0x88780096u);
inline constexpr AudioResult kDsErrUninitialized = static_cast<AudioResult>(0x887800AAu);

// Buffer description flags.
inline constexpr std::uint32_t kDsbCapsPrimaryBuffer = 0x00000001;
inline constexpr std::uint32_t kDsbCapsStatic = 0x00000002;
inline constexpr std::uint32_t kDsbCapsCtrl3D = 0x00000010;
inline constexpr std::uint32_t kDsbCapsCtrlFrequency = 0x00000020;
inline constexpr std::uint32_t kDsbCapsCtrlPan = 0x00000040;
inline constexpr std::uint32_t kDsbCapsCtrlVolume = 0x00000080;
inline constexpr std::uint32_t kDsbCapsCtrlPositionNotify = 0x00000100;
inline constexpr std::uint32_t kDsbCapsGetCurrentPosition2 = 0x00010000;

inline constexpr std::uint32_t kDsbPlayLooping = 0x00000001;

// Status bits of a buffer.
inline constexpr std::uint32_t kDsbStatusPlaying = 1;
inline constexpr std::uint32_t kDsbStatusBufferLost = 2;
inline constexpr std::uint32_t kDsbStatusLooping = 4;

inline constexpr int kDssclNormal = 1;
inline constexpr int kDssclExclusive = 3;

// Volumes are attenuations in hundredths of a decibel; pan attenuates the far side the same way.
inline constexpr std::int32_t kDsbVolumeMin = -10000;
inline constexpr std::int32_t kDsbVolumeMax = 0;
inline constexpr std::int32_t kDsbPanLeft = -10000;
inline constexpr std::int32_t kDsbPanRight = 10000;

inline constexpr std::uint32_t kDsbFrequencyMin = 100;
inline constexpr std::uint32_t kDsbFrequencyMax = 100000;
inline constexpr std::uint32_t kDsbSizeMin = 4;
inline constexpr std::uint32_t kDsbSizeMax = 0x0FFFFFFF;

inline constexpr std::uint16_t kWaveFormatPcm = 1;

struct WaveFormat {
    std::uint16_t formatTag = kWaveFormatPcm;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

struct BufferDesc {
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;      // 0 for the primary buffer
    const WaveFormat* format = nullptr; // none for the primary buffer
};

// Names a device found by enumeration; the default device has none.
struct AudioGuid {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const AudioGuid&) const = default;
};

// The window that owns a device's cooperative level. Only its presence matters to the mixer.
using AudioWindow = const void*;

// One buffer of a device. The primary buffer takes SetFormat and Play; secondary buffers hold PCM.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;

    // Locks bytes from offset. The first region runs at most to the end of the buffer; what passes the
    // end is the second region from the start, given only when region2 is asked for (else the lock stops
    // at the end). The regions stay valid until Unlock, which takes the written bytes in; what is written
    // into them reaches the mixer only then.
    virtual AudioResult Lock(std::uint32_t offset, std::uint32_t bytes, void** region1, std::uint32_t* bytes1,
                             void** region2, std::uint32_t* bytes2) = 0;
    virtual AudioResult Unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2) = 0;

    virtual AudioResult Play(std::uint32_t flags) = 0;
    virtual AudioResult Stop() = 0;
    virtual AudioResult GetStatus(std::uint32_t* status) = 0;
    virtual AudioResult GetCurrentPosition(std::uint32_t* playCursor, std::uint32_t* writeCursor) = 0;
    virtual AudioResult SetCurrentPosition(std::uint32_t offset) = 0;
    virtual AudioResult SetVolume(std::int32_t volume) = 0;
    virtual AudioResult GetVolume(std::int32_t* volume) = 0;
    virtual AudioResult SetPan(std::int32_t pan) = 0;
    virtual AudioResult GetPan(std::int32_t* pan) = 0;
    virtual AudioResult SetFormat(const WaveFormat* format) = 0;
    virtual AudioResult GetFormat(WaveFormat* format) = 0;
    // Makes a lost buffer usable again; its contents must then be written anew.
    virtual AudioResult Restore() = 0;
};

// One device (DirectSound object). Its buffers may outlive it; they then go silent.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual AudioResult SetCooperativeLevel(AudioWindow window, int level) = 0;
    virtual AudioResult CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer) = 0;
};

// Called once per device: the default entry first (no guid), then each device; false stops.
using AudioDeviceCallback =
    std::function<bool(const AudioGuid* guid, const char* description, const char* module)>;

// Lists the sound devices of the selected back end. A machine without sound lists none.
AudioResult EnumerateAudioDevices(const AudioDeviceCallback& callback);

// Creates the device named by the guid (the default device without one).
AudioResult CreateAudioDevice(const AudioGuid* guid, std::unique_ptr<AudioDevice>* device);

// Whether a format is one a secondary buffer can hold: PCM, 1 or 2 channels, 8 or 16 bits, a rate of
// 100 to 100000 Hz and a block alignment that matches.
bool IsPlayableFormat(const WaveFormat& format);

// The PCM format with the given rate, bits and channels, alignment and byte rate filled in.
WaveFormat PcmFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels);

} // namespace platform
