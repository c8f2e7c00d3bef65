// The second game's sound library: a thin layer over the platform's DirectSound-shaped devices. It checks
// the caller's header version and the sound system's version, lists the devices, opens one in 2D or 3D
// with a 22050 Hz 16-bit stereo primary buffer, loads whole sounds (samples) and plays them through a
// pool of reusable buffers, and reports every failure by a result of 0 and an error code with a detail.
//
// The game's sound player derives from SoundLibrary; its device object is the one the movie player
// adopts. One library object is used from one thread, apart from the stream callbacks that run under
// its lock.
#pragma once

#include "platform/audio.h"
#include "platform/threads.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The version of this header; the library compares it with the caller's.
inline constexpr std::int32_t kVerizazVersion = 10432;

inline constexpr char kSoundLibraryBanner[] = "Velk Sound Library Version 1.04.3 Build 2";

// Error codes. The detail stored beside each is an argument position (1 is the first), a platform
// result, a count or which allocation failed.
enum SoundLibraryError : std::int32_t {
    kSndErrAlreadyOpen = -1010,
    kSndErrNotOpenToClose = -1020,
    kSndErrCreateDevice = -1030,
    kSndErrCooperativeLevel = -1040,
    kSndErrSetFormat = -1050,
    kSndErrNoDevice = -1060,
    kSndErrNoPrimaryBuffer = -1070,
    kSndErrEnumerate = -1080,
    kSndErrCreatePrimary = -1090,
    kSndErrFirstRead = -1110,
    kSndErrOutOfMemory = -1120,
    kSndErrOutOfMemoryRecords = -1130,
    kSndErrLock = -1140,
    kSndErrUnlock = -1150,
    kSndErrGetStatus = -1160,
    kSndErrRestore = -1170,
    kSndErrCreateBuffer = -1180,
    kSndErrPlay = -1190,
    kSndErrStop = -1210,
    kSndErrSetVolume = -1220,
    kSndErrSetPan = -1230,
    kSndErrSetFrequency = -1240,
    kSndErrSetPosition = -1250,
    kSndErrGetCaps = -1270,
    kSndErrGetSpeakerConfig = -1280,
    kSndErrNo3DBuffer = -1290,
    kSndErrSendReverb = -1310,
    // Sending the listener's settings failed (detail: result): reported as sending the reverb's is.
    kSndErrSendListener = kSndErrSendReverb,
    kSndErrNot3D = -1320,
    kSndErrNoNotify = -1330,
    kSndErrNotifications = -1340,
    kSndErrNoDirectSound = -1350,
    kSndErrBadArgument = -1360,
    kSndErrOpenCallback = -1370,
    kSndErrReadCallback = -1380,
    kSndErrNoListener = -1390,
    kSndErrOldVersion = -1410,
    kSndErrNoVersionText = -1420,
    kSndErrNoVersionResource = -1430,
    kSndErrShortVersion = -1440,
    kSndErrPercentWithoutSample = -1450,
    kSndErrLockAllocation = -1460,
};

// Every record starts with its tag; a record with a wrong tag is a bad argument.
inline constexpr std::int32_t kSoundDeviceTag = 24;
inline constexpr std::int32_t kSoundSampleTag = 44;
inline constexpr std::int32_t kSoundBufferTag = 52;
inline constexpr std::int32_t kSoundStreamTag = 64;
inline constexpr std::int32_t kListenerBlockTag = 88;

// Options of OpenDevice: exactly one of 3D and 2D, and 3D buffers made without position notification.
inline constexpr std::int32_t kSndOpen3D = 1;
inline constexpr std::int32_t kSndOpen2D = 2;
inline constexpr std::int32_t kSndOpen3DWithoutNotify = 4;

// Buffer kinds.
inline constexpr std::int32_t kSndKind3D = 1;
inline constexpr std::int32_t kSndKind2D = 2;

// Play flags, and the flags a buffer keeps.
inline constexpr std::uint8_t kSndLoop = 0x01;
inline constexpr std::uint8_t kSndPlayDefaults = 0x02;
inline constexpr std::uint8_t kSndStopRequest = 0x04;
inline constexpr std::uint8_t kSndStreamLoops = 0x08;
inline constexpr std::uint8_t kSndStreamBuffer = 0x10;
inline constexpr std::uint8_t kSndStreamChunks = 0x20;
inline constexpr std::uint8_t kSndBusy = 0x40;        // never set by the library; StopBuffer clears it
inline constexpr std::uint8_t kSndStreamOwned = 0x80; // a running stream's ring

// The flags of every sample's and stream's buffer: static, frequency, pan, volume, position notify and
// the exact play cursor.
inline constexpr std::uint32_t kSndBufferFlags = 0x101E2;

// Capability flags: reverb support not probed yet, listener reverb, buffer reverb.
inline constexpr std::int32_t kSndReverbNotProbed = 1;
inline constexpr std::int32_t kSndListenerReverb = 2;
inline constexpr std::int32_t kSndBufferReverb = 4;

// Coordinate conventions.
inline constexpr std::int32_t kSndCoordinatesNone = 1;
inline constexpr std::int32_t kSndCoordinatesBuiltIn = 2;
inline constexpr std::int32_t kSndCoordinatesCaller = 4;
using SoundCoordinateConversion = void (*)(float* vector);

// Callbacks that deliver a sound's PCM (the caller's user data passed through).
using SoundOpenCallback = bool (*)(const char* name, std::int32_t* dataBytes, std::int32_t* rate,
                                   std::int32_t* bits, std::int32_t* channels, void* user);
using SoundReadCallback = bool (*)(void* buffer, std::int32_t bytes, void* user);
// Origin 1 from the start, 2 from the current position, 4 from the end; the new position or -1.
using SoundSeekCallback = std::int32_t (*)(std::int32_t offset, std::int32_t origin, void* user);
using SoundCloseCallback = bool (*)(void* user);

struct SoundDevice {
    std::int32_t tag = kSoundDeviceTag;
    std::unique_ptr<platform::AudioGuid> guid; // none for the default device
    std::string description;
    std::string module;
    std::unique_ptr<platform::DeviceCaps> caps; // none when they could not be read
    std::uint32_t speakerConfig = 0;
};

// Memory from the platform's allocator, so tests can make it fail.
struct SoundBlockDeleter {
    void operator()(void* block) const;
};

// A whole sound in memory. The record is the caller's; the library fills and frees what it holds.
struct SoundSample {
    std::int32_t tag = 0; // kSoundSampleTag once loaded
    std::unique_ptr<char, SoundBlockDeleter> name;
    std::unique_ptr<std::uint8_t, SoundBlockDeleter> data; // the data size plus 16 spare bytes
    platform::BufferDesc desc;                             // its format points at `format`
    platform::WaveFormat format;
    std::int32_t poolCapacity = 0;
    std::int32_t poolUse = 0;
    std::vector<std::int32_t> pool; // buffer indices, -1 for a free entry

    SoundSample() = default;
    SoundSample(const SoundSample&) = delete;
    SoundSample& operator=(const SoundSample&) = delete;
};

// One notification position of a buffer: kind 2 a byte offset, 1 a percentage of the sample's data.
struct SoundNotification {
    std::int32_t kind = 2;
    std::int32_t value = 0;
    std::function<void(class SoundLibrary*, struct SoundBuffer*, std::int32_t)> callback;
    void* user = nullptr;
};

// A platform buffer and what the library knows of it; its index in the library's array is its identity.
struct SoundBuffer {
    std::int32_t tag = kSoundBufferTag;
    std::unique_ptr<platform::SoundBuffer> ds; // none when released or never made
    std::atomic<std::uint8_t> flags{0};        // game, fade and notification threads change bits at once
    SoundSample* sample = nullptr;
    std::int32_t kind = 0;                       // kSndKind3D or kSndKind2D once made
    platform::Sound3DBuffer* buffer3D = nullptr; // 3D buffers only
    void* propertySet = nullptr;                 // the platform has none
    platform::SoundNotify* notify = nullptr;
    std::int32_t currentNotification = 0; // these three under the library's lock while a thread runs
    std::int32_t notificationCount = 0;
    std::vector<SoundNotification> notifications;
    std::vector<std::unique_ptr<platform::Event>> events; // one per notification, while its thread runs
    std::unique_ptr<platform::Thread> thread;             // the notification thread, until joined
};

struct WavState;

// A sound played while it is read: a ring buffer of equal chunks refilled from the caller's source as it
// plays, or, for a sound shorter than the ring, a sample loaded whole.
struct SoundStream {
    std::int32_t tag = kSoundStreamTag;
    SoundBuffer* buffer = nullptr; // the ring; none for a whole-load stream
    std::int32_t dataStart = 0;
    std::int32_t total = 0;
    std::int32_t readSoFar = 0;
    std::int32_t passesLeft = 0;
    std::int32_t chunkCount = 0;
    std::int32_t chunkSize = 0;
    std::vector<std::uint8_t> chunk;
    std::int32_t flags = 0;
    std::unique_ptr<SoundSample> sample; // the whole-load sample
    SoundOpenCallback open = nullptr;
    SoundReadCallback read = nullptr;
    SoundSeekCallback seek = nullptr;
    SoundCloseCallback close = nullptr;
    void* user = nullptr;
    std::unique_ptr<WavState, void (*)(WavState*)> wav{nullptr, nullptr}; // the WAV reader's state
};

// The 3D listener's settings, and the reverb that would go with them.
struct ListenerBlock {
    std::int32_t tag = kListenerBlockTag;
    platform::Sound3DListener* listener = nullptr;
    platform::Listener3D parameters;
    struct Reverb {
        std::uint32_t environment = 2;
        float volume = 0.417f;
        float decayTime = 0.4f;
        float damping = 0.666f;
    } reverb;
};

// What the library shows outside itself: the header-version warning box.
struct SoundLibraryHooks {
    // Shows a message box without owner and with an OK button. By default the text goes to the
    // debugger output.
    std::function<void(const char* title, const char* text)> messageBox;
};
SoundLibraryHooks& SoundLibrary_Hooks();

class SoundLibrary {
public:
    SoundLibrary();
    ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    // Start and end.
    int Initialise(std::int32_t headerVersion, bool checkDirectSoundVersion);
    void Shutdown();
    int GetDirectSoundVersion();
    int ParseVersion(const char* text);
    int EnumerateDevices();

    int GetDeviceCount() const { return static_cast<int>(devices_.size()); }
    SoundDevice* GetDevice(int index);
    int OpenDevice(platform::AudioWindow window, SoundDevice* device, std::int32_t options);
    int CloseDevice();
    int SetCooperativeLevel(platform::AudioWindow window, int level);
    int SetPrimaryFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels);
    void Reset();

    // Errors and tracing.
    void SetTrace(int on) { trace_ = on != 0; }
    std::int32_t GetErrorCode() const { return static_cast<std::int32_t>(error_.load() >> 32); }
    std::int32_t GetErrorDetail() const { return static_cast<std::int32_t>(error_.load() & 0xffffffffu); }
    void TraceMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Settings.
    int SetPlayDefaults(std::int32_t pan, std::int32_t volume, std::int32_t frequency, std::int32_t position);
    int SetStreamChunks(std::int32_t count, std::int32_t size);
    void SetCoordinateConvention(std::int32_t convention, SoundCoordinateConversion function);
    int ApplyListener();
    // The listener's settings are sent at the next ApplyListener.
    void MarkListenerPending() { listenerPending_ = true; }

    // The laws: a percentage between min and max as an attenuation in hundredths of a decibel.
    static std::int32_t PercentToAttenuation(std::int32_t min, std::int32_t max, std::int32_t value);

    // Samples.
    int LoadSample(const char* name, SoundSample* sample, SoundOpenCallback open, SoundReadCallback read,
                   SoundCloseCallback close, void* user);
    int LoadWavSample(const char* name, SoundSample* sample);
    int FreeSample(SoundSample* sample);
    int PlaySample(SoundSample* sample, std::int32_t flags);
    int IsSamplePlaying(SoundSample* sample);
    int StopSample(SoundSample* sample);
    int SetSampleVolume(SoundSample* sample, std::int32_t volume);

    // Streams.
    int StreamSound(const char* name, std::int32_t flags, SoundStream** out, SoundOpenCallback open,
                    SoundReadCallback read, SoundSeekCallback seek, SoundCloseCallback close, void* user);
    int StreamWavSound(const char* name, std::int32_t flags, SoundStream** out);
    int FreeStream(SoundStream* stream);
    int StopStream(SoundStream* stream);
    int IsStreamPlaying(SoundStream* stream);
    int SetStreamVolume(SoundStream* stream, std::int32_t percent);
    int SetNotifications(SoundBuffer* buffer, std::int32_t count, const SoundNotification* entries);
    // The notification callbacks of a stream's ring.
    void RefillChunk(SoundStream* stream, SoundBuffer* buffer, std::int32_t position);
    void CountEndPass(SoundStream* stream, SoundBuffer* buffer, std::int32_t position);

    // Buffers.
    int PlayBuffer(SoundBuffer* buffer, std::int32_t flags);
    int StopBuffer(SoundBuffer* buffer);
    int IsBufferPlaying(SoundBuffer* buffer);
    int SetBufferVolume(SoundBuffer* buffer, std::int32_t percent);
    int SetBufferPan(SoundBuffer* buffer, std::int32_t pan);
    int SetBufferFrequency(SoundBuffer* buffer, std::int32_t frequency);
    int SetBufferPosition(SoundBuffer* buffer, std::uint32_t offset);
    int WriteBuffer(SoundBuffer* buffer, std::uint32_t offset, std::uint32_t size, const void* source);
    SoundBuffer* CreateStreamBuffer(std::int32_t size, std::int32_t rate, std::int32_t bits,
                                    std::int32_t channels, std::int32_t kind);
    void ReleaseBuffer(SoundBuffer* buffer);
    SoundBuffer* FindBufferOfKind(std::int32_t kind);

    // The pool.
    SoundBuffer* GetBufferForSample(SoundSample* sample, std::int32_t kind);
    SoundBuffer* NewBuffer();
    // An idle record no stream owns, taken from the sample it held and released; else a new one.
    SoundBuffer* TakeIdleOrNewBuffer();
    int CreateBuffer(platform::BufferDesc* desc, SoundBuffer* buffer, std::int32_t kind);
    void ProbeReverb(SoundBuffer* buffer);

    // What the device and its buffers are now.
    int GetBufferCount() const { return static_cast<int>(buffers_.size()); }
    SoundBuffer* GetBuffer(int index);
    int IndexOf(const SoundBuffer* buffer) const;
    std::int32_t LastInstance() const { return lastInstance_; }
    bool IsOpen() const { return open_; }
    std::int32_t OpenOptions() const { return openOptions_; }
    std::int32_t CapabilityFlags() const { return capabilityFlags_; }
    platform::AudioDevice* Device() { return device_.get(); }
    platform::SoundBuffer* PrimaryBuffer() { return primary_.get(); }
    const ListenerBlock& Listener() const { return listener_; }
    const char* Banner() const { return banner_; }
    const std::string& DirectSoundVersionText() const { return versionText_; }
    const std::int32_t* DirectSoundVersion() const { return version_.get(); }
    std::mutex* LibraryLock() { return lock_.get(); }
    struct PlayDefaults {
        std::int32_t pan, volume, frequency, position;
    };
    PlayDefaults GetPlayDefaults() const {
        return {defaultPan_, defaultVolume_, defaultFrequency_, defaultPosition_};
    }
    std::int32_t StreamChunkCount() const { return streamChunkCount_; }
    std::int32_t StreamChunkSize() const { return streamChunkSize_; }
    std::int32_t CoordinateConvention() const { return coordinateConvention_; }
    SoundCoordinateConversion CoordinateConversion() const { return coordinateConversion_; }
    void SetPanReversed(bool reversed) { panReversed_ = reversed; }

protected:
    // Sets the code and its detail as one.
    void SetError(std::int32_t code, std::int32_t detail);
    // 1 for a platform call that succeeded; else the code with the result as detail, and 0.
    int Report(platform::AudioResult result, std::int32_t code);
    bool CheckBuffer(SoundBuffer* buffer, std::int32_t position);
    bool CheckSample(SoundSample* sample, std::int32_t position);
    // Idle: neither playing nor looping. A record without a platform buffer is idle.
    bool IsIdle(SoundBuffer* buffer);
    SoundBuffer* FindFreeSampleBuffer(SoundSample* sample, std::int32_t kind);
    SoundBuffer* FindIdleBuffer();
    int AttachBuffer(SoundSample* sample, SoundBuffer* buffer);
    void DetachBuffer(SoundSample* sample, SoundBuffer* buffer);
    void ReleaseAll();
    void NotificationThread(SoundBuffer* buffer);
    // Asks a buffer's notification thread to end and waits until it has.
    void EndNotificationThread(SoundBuffer* buffer);

private:
    struct LockDeleter {
        void operator()(std::mutex* lock) const;
    };

    const char* banner_ = nullptr;
    std::string versionText_;
    std::unique_ptr<std::int32_t[]> version_;
    std::unique_ptr<std::mutex, LockDeleter> lock_;
    platform::AudioWindow window_ = nullptr;
    bool open_ = false;
    bool trace_ = false;
    std::atomic<std::uint64_t> error_{0};
    std::int32_t coordinateConvention_ = kSndCoordinatesNone;
    SoundCoordinateConversion coordinateConversion_ = nullptr;
    std::int32_t capabilityFlags_ = 7;
    std::int32_t openOptions_ = kSndOpen2D;
    bool reverbPending_ = false;
    bool listenerPending_ = false;
    bool panReversed_ = false;
    std::unique_ptr<platform::AudioDevice> device_;
    std::unique_ptr<platform::SoundBuffer> primary_;
    ListenerBlock listener_;
    std::vector<std::unique_ptr<SoundDevice>> devices_;
    std::vector<std::unique_ptr<SoundBuffer>> buffers_;
    std::int32_t lastInstance_ = -1;
    std::int32_t defaultPan_ = 0;
    std::int32_t defaultVolume_ = 100;
    std::int32_t defaultFrequency_ = 0;
    std::int32_t defaultPosition_ = 0;
    std::int32_t streamChunkSize_ = 8192;
    std::int32_t streamChunkCount_ = 32;
};
