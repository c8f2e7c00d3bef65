// Sound output shaped like DirectSound: devices found by enumeration, a primary buffer that holds the
// output format, and secondary buffers of PCM that are locked, written, played once or looping at their
// own rate or another, and mixed by the software mixer of platform/audio_mixer.h. Buffers may signal
// events at positions, and carry 3D parameters; a master volume scales the whole output. Results are
// DirectSound's codes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Event;

using AudioResult = std::int32_t;

inline constexpr AudioResult kDsOk = 0;
inline constexpr AudioResult kDsErrUnsupported = static_cast<AudioResult>(0x80004001u);
inline constexpr AudioResult kDsErrInvalidParam = static_cast<AudioResult>(0x80070057u);
inline constexpr AudioResult kDsErrAllocated = static_cast<AudioResult>(0x8878000Au);
inline constexpr AudioResult kDsErrBufferLost = static_cast<AudioResult>(0x88780096u);
inline constexpr AudioResult kDsErrUninitialized = static_cast<AudioResult>(0x887800AAu);
inline constexpr AudioResult kDsErrNoInterface = static_cast<AudioResult>(0x80004002u);
inline constexpr AudioResult kDsErrInvalidCall = static_cast<AudioResult>(0x88780032u);
inline constexpr AudioResult kDsErrControlUnavail = static_cast<AudioResult>(0x8878001Eu);

// Buffer description flags.
inline constexpr std::uint32_t kDsbCapsPrimaryBuffer = 0x00000001;
inline constexpr std::uint32_t kDsbCapsStatic = 0x00000002;
inline constexpr std::uint32_t kDsbCapsCtrl3D = 0x00000010;
inline constexpr std::uint32_t kDsbCapsCtrlFrequency = 0x00000020;
inline constexpr std::uint32_t kDsbCapsCtrlPan = 0x00000040;
inline constexpr std::uint32_t kDsbCapsCtrlVolume = 0x00000080;
inline constexpr std::uint32_t kDsbCapsCtrlPositionNotify = 0x00000100;
inline constexpr std::uint32_t kDsbCapsGetCurrentPosition2 = 0x00010000;
inline constexpr std::uint32_t kDsbCapsMute3DAtMaxDistance = 0x00020000;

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

// A frequency of 0 plays a buffer at its own rate.
inline constexpr std::uint32_t kDsbFrequencyOriginal = 0;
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

// What a device can do: the 96-byte capability record, field by field. The mixer is all software, so
// every hardware count is 0.
struct DeviceCaps {
    std::uint32_t size = 96;
    std::uint32_t flags = 0;
    std::uint32_t minSecondarySampleRate = 0;
    std::uint32_t maxSecondarySampleRate = 0;
    std::uint32_t primaryBuffers = 0;
    std::uint32_t hardwareCounts[16] = {}; // mixing and 3D buffers, free and all, memory, transfer rate
    std::uint32_t playCpuOverheadSwBuffers = 0;
    std::uint32_t reserved[2] = {};
};
inline constexpr std::uint32_t kDsCapsPrimaryMono = 0x00000001;
inline constexpr std::uint32_t kDsCapsPrimaryStereo = 0x00000002;
inline constexpr std::uint32_t kDsCapsPrimary8Bit = 0x00000004;
inline constexpr std::uint32_t kDsCapsPrimary16Bit = 0x00000008;
inline constexpr std::uint32_t kDsCapsContinuousRate = 0x00000010;
inline constexpr std::uint32_t kDsCapsEmulDriver = 0x00000020;
inline constexpr std::uint32_t kDsCapsSecondaryMono = 0x00000100;
inline constexpr std::uint32_t kDsCapsSecondaryStereo = 0x00000200;
inline constexpr std::uint32_t kDsCapsSecondary8Bit = 0x00000400;
inline constexpr std::uint32_t kDsCapsSecondary16Bit = 0x00000800;

// Speaker configuration: the layout in the low byte, the stereo geometry in degrees in the high word.
inline constexpr std::uint32_t kDsSpeakerHeadphone = 1;
inline constexpr std::uint32_t kDsSpeakerMono = 2;
inline constexpr std::uint32_t kDsSpeakerQuad = 3;
inline constexpr std::uint32_t kDsSpeakerStereo = 4;
inline constexpr std::uint32_t kDsSpeakerSurround = 5;
inline constexpr std::uint32_t kDsSpeakerGeometryWide = 20;
constexpr std::uint32_t SpeakerConfig(std::uint32_t layout, std::uint32_t geometry) {
    return (layout & 0xff) | ((geometry & 0xff) << 16);
}

struct Vector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};

// The listener's parameters (a 64-byte record).
struct Listener3D {
    std::uint32_t size = 64;
    Vector3 position;
    Vector3 velocity;
    Vector3 orientFront{0, 0, 1};
    Vector3 orientTop{0, 1, 0};
    float distanceFactor = 1;
    float rolloffFactor = 1;
    float dopplerFactor = 1;
    bool operator==(const Listener3D&) const = default;
};

// A 3D buffer's parameters (a 64-byte record).
struct Buffer3D {
    std::uint32_t size = 64;
    Vector3 position;
    Vector3 velocity;
    std::uint32_t insideConeAngle = 360;
    std::uint32_t outsideConeAngle = 360;
    Vector3 coneOrientation{0, 0, 1};
    std::int32_t coneOutsideVolume = 0;
    float minDistance = 1;
    float maxDistance = 1e9f;
    std::uint32_t mode = 0; // 0 normal, 1 head-relative, 2 disabled
    bool operator==(const Buffer3D&) const = default;
};

// Apply the parameters now (rather than deferred).
inline constexpr std::uint32_t kDs3dImmediate = 0;
inline constexpr std::uint32_t kDs3dDeferred = 1;

// The listener of a 3D primary buffer. 3D buffers play as plain ones: the parameters are kept only.
class Sound3DListener {
public:
    virtual ~Sound3DListener() = default;
    virtual AudioResult SetAllParameters(const Listener3D* parameters, std::uint32_t apply) = 0;
    virtual AudioResult GetAllParameters(Listener3D* parameters) = 0;
};

class Sound3DBuffer {
public:
    virtual ~Sound3DBuffer() = default;
    virtual AudioResult SetAllParameters(const Buffer3D* parameters, std::uint32_t apply) = 0;
    virtual AudioResult GetAllParameters(Buffer3D* parameters) = 0;
};

// A position notification: the event is signalled when the play cursor reaches or passes the byte
// offset. The event must outlive the positions (set a count of 0 first).
struct PositionNotify {
    std::uint32_t offset = 0;
    Event* event = nullptr;
};

// The notify object of a buffer made with kDsbCapsCtrlPositionNotify.
//
// The rule: an offset fires when the play cursor reaches or passes it while the buffer plays, including
// the offset where play starts; so offset 0 fires as a buffer starts from 0, and at each wrap of a
// looping one. A buffer that plays once to its end passes every offset after its start, but not 0. A
// stopped or lost buffer fires nothing. Crossings are found per mixed chunk: an event fires once per
// chunk however often the cursor passed its offset in it.
class SoundNotify {
public:
    virtual ~SoundNotify() = default;
    // Replaces the positions; only while the buffer is stopped. A count of 0 clears them.
    virtual AudioResult SetNotificationPositions(std::uint32_t count, const PositionNotify* positions) = 0;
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

    // The play rate in Hz: kDsbFrequencyOriginal for the buffer's own, else 100 to 100000.
    virtual AudioResult SetFrequency(std::uint32_t frequency) = 0;
    virtual AudioResult GetFrequency(std::uint32_t* frequency) = 0;

    // The buffer's other interfaces, owned by it: the notify object (buffers made with
    // kDsbCapsCtrlPositionNotify), the 3D object (secondaries made with kDsbCapsCtrl3D) and the
    // listener (a primary buffer made with kDsbCapsCtrl3D). kDsErrNoInterface when it has none.
    virtual AudioResult QueryNotify(SoundNotify** notify) = 0;
    virtual AudioResult Query3DBuffer(Sound3DBuffer** buffer) = 0;
    virtual AudioResult QueryListener(Sound3DListener** listener) = 0;
};

// One device (DirectSound object). Its buffers may outlive it; they then go silent.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual AudioResult SetCooperativeLevel(AudioWindow window, int level) = 0;
    virtual AudioResult CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer) = 0;
    // Fills the record, whose size must be 96.
    virtual AudioResult GetCaps(DeviceCaps* caps) = 0;
    virtual AudioResult GetSpeakerConfig(std::uint32_t* config) = 0;
};

// Called once per device: the default entry first (no guid), then each device; false stops.
using AudioDeviceCallback =
    std::function<bool(const AudioGuid* guid, const char* description, const char* module)>;

// Lists the sound devices of the selected back end. A machine without sound lists none.
AudioResult EnumerateAudioDevices(const AudioDeviceCallback& callback);

// Creates the device named by the guid (the default device without one).
AudioResult CreateAudioDevice(const AudioGuid* guid, std::unique_ptr<AudioDevice>* device);

// The sound system's file version, as its version resource gives it. Without a resource, or a resource
// without a translation or a version text, the flags say so and the text is empty.
struct SoundSystemVersion {
    bool hasResource = true;
    bool hasTranslation = true;
    bool hasFileVersion = true;
    std::string fileVersion;
};
SoundSystemVersion GetSoundSystemVersion();

// The wave-out devices, and their master volume: a word with the left channel in its low 16 bits and
// the right in its high ones, 0xFFFF being unity. The mixer scales its whole output by it. There is no
// wave-out device on a machine without sound (no device listed), and then the volume calls fail.
int WaveOutDeviceCount();
AudioResult GetWaveOutVolume(std::uint32_t* volume);
AudioResult SetWaveOutVolume(std::uint32_t volume);

// Whether a format is one a secondary buffer can hold: PCM, 1 or 2 channels, 8 or 16 bits, a rate of
// 100 to 100000 Hz and a block alignment that matches.
bool IsPlayableFormat(const WaveFormat& format);

// The PCM format with the given rate, bits and channels, alignment and byte rate filled in.
WaveFormat PcmFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels);

} // namespace platform
