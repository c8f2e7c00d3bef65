// Sound through an SDL audio device: its own thread pulls 16-bit stereo from the mixer.
#include "platform/audio_output.h"
#include "platform/debug_sink.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace platform {

namespace {

constexpr int kWantedRate = 44100;
constexpr Uint16 kWantedFrames = 1024;

// Devices are named by their place in SDL's list (1 up); 0 is the driver's own default device, listed
// when the driver cannot list its devices.
AudioGuid GuidOfSdlDevice(std::uint32_t index) {
    AudioGuid guid;
    guid.bytes = {'V', 'E', 'L', 'K', 'S', 'D', 'L', '2'};
    std::memcpy(guid.bytes.data() + 12, &index, 4);
    return guid;
}

bool IsOurGuid(const AudioGuid& guid, std::uint32_t* index) {
    if (std::memcmp(guid.bytes.data(), "VELKSDL2", 8) != 0)
        return false;
    std::memcpy(index, guid.bytes.data() + 12, 4);
    return true;
}

// The ALSA library, which SDL's ALSA driver uses, prints its own errors on standard error (a machine
// without a sound card gets eight lines for every device opened); they go to the debug output's
// routine lines instead. The library is the process's one copy, however SDL loads it; it stays loaded.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void AlsaError(const char* file, int line, const char* function, int error, const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char out[768];
    std::snprintf(out, sizeof out, "ALSA lib %s:%d:(%s) %s%s%s\n", file, line, function, text,
                  error != 0 ? ": " : "", error != 0 ? std::strerror(error < 0 ? -error : error) : "");
    OutputDebugString(out);
}

void QuietAlsa() {
    static const bool done = [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false; // no ALSA on this machine: nothing prints
        if (auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(library, "snd_lib_error_set_handler")))
            set(&AlsaError);
        return true;
    }();
    (void)done;
}

// Said once on standard error when no sound can be played, with the sound library's reason, which tells
// the player what to mend: the game goes on without it.
void ReportNoSound() {
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    std::string line = "warning: no sound device could be opened";
    if (const char* why = SDL_GetError(); why != nullptr && *why != '\0')
        line += std::string(" (") + why + ")";
    OutputDebugString(line + ": the game runs without sound.\n", DebugKind::Warning);
}

// Keeps SDL's audio subsystem up for as long as it lives.
class AudioSubsystem {
public:
    AudioSubsystem() : up_((QuietAlsa(), SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)) {
        if (!up_)
            ReportNoSound();
    }
    ~AudioSubsystem() {
        if (up_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;
    bool Up() const { return up_; }

private:
    bool up_;
};

class SdlAudioOutput final : public AudioOutput {
public:
    ~SdlAudioOutput() override {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_); // waits for the audio thread to leave the callback
    }

    static std::shared_ptr<SdlAudioOutput> Open(const char* deviceName) {
        std::shared_ptr<SdlAudioOutput> output(new SdlAudioOutput);
        if (!output->subsystem_.Up())
            return nullptr;
        SDL_AudioSpec want{};
        want.freq = kWantedRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kWantedFrames;
        want.callback = &SdlAudioOutput::Pull;
        want.userdata = output.get();
        SDL_AudioSpec have{};
        output->device_ = SDL_OpenAudioDevice(deviceName, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (output->device_ == 0) {
            ReportNoSound();
            return nullptr;
        }
        // The device stays paused, so the callback cannot run before the mixer exists.
        output->CreateMixer(static_cast<std::uint32_t>(have.freq));
        output->Mixer().SetWriteLead(have.samples);
        SDL_PauseAudioDevice(output->device_, 0);
        return output;
    }

private:
    SdlAudioOutput() = default;

    static void SDLCALL Pull(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioOutput*>(userdata);
        self->Mixer().Mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 4);
    }

    AudioSubsystem subsystem_;
    SDL_AudioDeviceID device_ = 0;
};

std::weak_ptr<SdlAudioOutput>& OpenedSdlOutput() {
    static std::weak_ptr<SdlAudioOutput> output;
    return output;
}

} // namespace

namespace sdl_audio {

AudioResult Enumerate(const AudioDeviceCallback& callback) {
    AudioSubsystem subsystem;
    if (!subsystem.Up())
        return kDsOk; // no sound on this machine: no devices
    if (!callback(nullptr, "Primary Sound Driver", ""))
        return kDsOk;
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string module = driver != nullptr ? driver : "";
    const int count = SDL_GetNumAudioDevices(0);
    if (count <= 0) {
        const AudioGuid guid = GuidOfSdlDevice(0);
        callback(&guid, (module + " default output").c_str(), module.c_str());
        return kDsOk;
    }
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        const AudioGuid guid = GuidOfSdlDevice(static_cast<std::uint32_t>(i + 1));
        if (!callback(&guid, name != nullptr ? name : "", module.c_str()))
            break;
    }
    return kDsOk;
}

int WaveOutDevices() {
    AudioSubsystem subsystem;
    if (!subsystem.Up())
        return 0;
    return std::max(SDL_GetNumAudioDevices(0), 1);
}

AudioResult OpenOutput(const AudioGuid* guid, std::shared_ptr<AudioOutput>* output) {
    std::uint32_t index = 0;
    if (guid != nullptr && !IsOurGuid(*guid, &index))
        return kDsErrInvalidParam;
    if (auto opened = OpenedSdlOutput().lock()) {
        *output = std::move(opened);
        return kDsOk;
    }
    std::string name;
    if (index > 0) {
        AudioSubsystem subsystem;
        const char* found = subsystem.Up() ? SDL_GetAudioDeviceName(static_cast<int>(index - 1), 0) : nullptr;
        if (found == nullptr)
            return kDsErrInvalidParam;
        name = found;
    }
    auto opened = SdlAudioOutput::Open(index > 0 ? name.c_str() : nullptr);
    if (!opened)
        return kDsErrAllocated;
    OpenedSdlOutput() = opened;
    *output = std::move(opened);
    return kDsOk;
}

} // namespace sdl_audio

} // namespace platform
