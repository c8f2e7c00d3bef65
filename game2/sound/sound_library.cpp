// The library object: start and end, the version handshake, the device list, opening and closing a
// device, errors, tracing, settings, the volume law and the 3D listener.
#include "game2/sound/verizaz.h"

#include "platform/debug_sink.h"
#include "platform/memory.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The built-in coordinate conversion: the second axis points the other way.
void NegateSecondAxis(float* vector) {
    // Works in place on at least two floats: (1, 2, 3) becomes (1, -2, 3), and a second call
    // restores the first vector.
    vector[1] = -vector[1];
}

} // namespace

// The hooks are built on the first call and handed out by reference, so the program can replace
// the message box; until then a message goes to the debug output as a warning.
SoundLibraryHooks& SoundLibrary_Hooks() {
    static SoundLibraryHooks hooks{[](const char* title, const char* text) {
        platform::OutputDebugString(std::string(title) + ": " + text + "\n", platform::DebugKind::Warning);
    }};
    return hooks;
}

// Pairs with platform::AllocateBlock. It runs no destructor, so an object built inside the block
// has to be destroyed before this.
void SoundBlockDeleter::operator()(void* block) const {
    platform::FreeBlock(block);
}

// The mutex is built by placement new inside a platform block, so its destructor is called by hand
// and the block goes back to the allocator it came from; a plain delete would do neither properly.
void SoundLibrary::LockDeleter::operator()(std::mutex* lock) const {
    lock->~mutex();
    platform::FreeBlock(lock);
}

SoundLibrary::SoundLibrary() {
    Reset();
}

SoundLibrary::~SoundLibrary() {
    Shutdown();
}

// Code and detail share one 64-bit value, the code in the upper half, so a single store replaces
// both together. Going through uint32_t keeps a negative detail from spreading its sign into the
// code: code 5 with detail -1 is stored as 0x00000005FFFFFFFF.
void SoundLibrary::SetError(std::int32_t code, std::int32_t detail) {
    error_.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(code)) << 32 |
                 static_cast<std::uint32_t>(detail));
}

// Formats in two passes, the first to measure and the second to write, so a message of any length
// fits. With tracing off it returns before formatting.
void SoundLibrary::TraceMessage(const char* format, ...) {
    if (!trace_)
        return;
    std::va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs a copy taken beforehand.
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length >= 0) {
        // The extra character holds the terminator that vsnprintf writes, which then becomes the
        // newline: "abc" measures 3, takes 4 characters and ends as "abc" plus a line feed.
        std::string line(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(line.data(), line.size(), format, again);
        line.back() = '\n';
        platform::OutputDebugString(line);
    }
    va_end(again);
}

// Warns about a header mismatch but carries on; the system version, the device list and the lock
// are what can make it return 0. The lock is made last, so a failure in an earlier step leaves
// lock_ as it was.
int SoundLibrary::Initialise(std::int32_t headerVersion, bool checkDirectSoundVersion) {
    if (headerVersion != kVerizazVersion) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "VERIZAZ reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for "
                      "updated library\nat technical direction offices.",
                      kVerizazVersion, headerVersion);
        // The hook can be empty, in which case the mismatch passes without a message.
        if (SoundLibrary_Hooks().messageBox)
            SoundLibrary_Hooks().messageBox("WARNING...", text);
    }
    banner_ = kSoundLibraryBanner;
    if (checkDirectSoundVersion) {
        if (!GetDirectSoundVersion())
            return 0;
        const std::int32_t major = version_[0];
        const std::int32_t minor = version_[1];
        // The lowest version let through is 4.5: "4.05" parses to 4 and 5 and passes, 4.4 fails
        // with detail 4, and 3.9 fails with detail 0 because the minor number is reported for
        // major 4 alone.
        if (major < 4 || (major == 4 && minor < 5)) {
            SetError(kSndErrOldVersion, major == 4 ? minor : 0);
            return 0;
        }
    }
    if (!EnumerateDevices())
        return 0;
    void* block = platform::AllocateBlock(sizeof(std::mutex), false);
    if (block == nullptr) {
        SetError(kSndErrLockAllocation, 0);
        return 0;
    }
    lock_.reset(new (block) std::mutex);
    return 1;
}

// Can be called again, as the destructor does after an explicit call. Clearing devices_ ends the
// life of each pointer that GetDevice gave out. The open_ test keeps CloseDevice from recording an
// error when no device is open.
void SoundLibrary::Shutdown() {
    versionText_.clear();
    version_.reset();
    devices_.clear();
    // The device first: its streams' threads take the lock until they end.
    if (open_)
        CloseDevice();
    lock_.reset();
}

int SoundLibrary::GetDirectSoundVersion() {
    const platform::SoundSystemVersion found = platform::GetSoundSystemVersion();
    if (!found.hasResource) {
        SetError(kSndErrNoVersionResource, 0);
        return 0;
    }
    if (!found.hasTranslation || !found.hasFileVersion) {
        SetError(kSndErrNoVersionText, GetErrorCode());
        return 0;
    }
    versionText_ = found.fileVersion;
    return ParseVersion(versionText_.c_str());
}

// Fills four numbers that start at zero, so missing parts read as 0: "4.09.00.0904" gives 4, 9, 0,
// 904. A null text counts as empty and fails with zero parts.
int SoundLibrary::ParseVersion(const char* text) {
    auto numbers = std::make_unique<std::int32_t[]>(4);
    int parts = 0;
    std::string copy = text != nullptr ? text : "";
    // Parts are split at '.'; empty ones between dots do not count, as with strtok.
    std::size_t start = 0;
    while (start <= copy.size()) {
        std::size_t dot = copy.find('.', start);
        if (dot == std::string::npos)
            dot = copy.size();
        if (dot > start) {
            // Parts past the fourth are counted but not stored, which keeps the write inside the
            // array.
            if (parts < 4)
                numbers[parts] = std::atoi(copy.substr(start, dot - start).c_str());
            ++parts;
        }
        start = dot + 1;
    }
    // The numbers are kept even when the text turns out too short, so version_ is set after either
    // result.
    version_ = std::move(numbers);
    if (parts < 2) {
        SetError(kSndErrShortVersion, parts);
        return 0;
    }
    return 1;
}

// Works in two passes: the callback collects each device reported, then each one is opened for a
// moment to read its abilities. A device that cannot be opened is dropped from the list; one that
// merely refuses a query stays, with the error recorded.
int SoundLibrary::EnumerateDevices() {
    const platform::AudioResult r = platform::EnumerateAudioDevices(
        [this](const platform::AudioGuid* guid, const char* description, const char* module) {
            auto device = std::make_unique<SoundDevice>();
            // A device reported without a GUID keeps a null one, and that null is what
            // CreateAudioDevice receives for it later.
            if (guid != nullptr)
                device->guid = std::make_unique<platform::AudioGuid>(*guid);
            device->description = description;
            device->module = module;
            TraceMessage("Found device %s, driver %s, lpguid %x", description, module,
                         static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(device->guid.get())));
            devices_.push_back(std::move(device));
            return true;
        });
    if (r != platform::kDsOk) {
        SetError(kSndErrEnumerate, r);
        return 0;
    }
    for (std::size_t i = 0; i < devices_.size();) {
        SoundDevice& device = *devices_[i];
        std::unique_ptr<platform::AudioDevice> ds;
        if (platform::CreateAudioDevice(device.guid.get(), &ds) != platform::kDsOk) {
            TraceMessage("Skipping device %d : %s. Can't initializing it...", static_cast<int>(i),
                         device.description.c_str());
            // Erasing moves the next device into place i, so the index stays put here and advances
            // only for devices that are kept.
            devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        auto caps = std::make_unique<platform::DeviceCaps>();
        // On failure caps stays null, so a reader of device.caps has to test it first.
        if (const platform::AudioResult c = ds->GetCaps(caps.get()); c != platform::kDsOk)
            SetError(kSndErrGetCaps, c);
        else
            device.caps = std::move(caps);
        if (const platform::AudioResult s = ds->GetSpeakerConfig(&device.speakerConfig); s != platform::kDsOk)
            SetError(kSndErrGetSpeakerConfig, s);
        ++i;
    }
    return 1;
}

// The list keeps ownership. An index out of range gives null, which OpenDevice rejects as a bad
// argument.
SoundDevice* SoundLibrary::GetDevice(int index) {
    if (index < 0 || index >= GetDeviceCount())
        return nullptr;
    return devices_[static_cast<std::size_t>(index)].get();
}

// Opens the chosen device, makes its primary buffer, attaches the listener for 3D and sets the
// output format, in that order, since each step uses what the one before it made.
int SoundLibrary::OpenDevice(platform::AudioWindow window, SoundDevice* device, std::int32_t options) {
    if (open_) {
        SetError(kSndErrAlreadyOpen, 0);
        return 0;
    }
    // Exactly one of the 2D and 3D bits has to be set; neither or both is refused. Other bits in
    // options are kept in openOptions_ without a check.
    const std::int32_t kinds = options & (kSndOpen3D | kSndOpen2D);
    if (device == nullptr || device->tag != kSoundDeviceTag || kinds == 0 ||
        kinds == (kSndOpen3D | kSndOpen2D)) {
        SetError(kSndErrBadArgument, 0);
        return 0;
    }
    TraceMessage("Selected device = %s", device->description.c_str());
    if (const platform::AudioResult r = platform::CreateAudioDevice(device->guid.get(), &device_);
        r != platform::kDsOk) {
        SetError(kSndErrCreateDevice, r);
        return 0;
    }
    // These are set before the remaining steps because ApplyListener refuses to work unless open_
    // is true and openOptions_ holds the 3D bit.
    window_ = window;
    open_ = true;
    openOptions_ = options;
    // Any failure from here releases what was made, the primary buffer too, so a later open starts clean.
    auto fail = [this] {
        listener_.listener = nullptr;
        primary_.reset();
        device_.reset();
        window_ = nullptr;
        open_ = false;
        return 0;
    };
    if (!SetCooperativeLevel(window, 3))
        return fail();
    if (!primary_) {
        // The 3D control flag has to be asked for when the primary buffer is created, as
        // DirectSound gives a listener only from such a buffer.
        const std::uint32_t flags =
            platform::kDsbCapsPrimaryBuffer | ((options & kSndOpen3D) != 0 ? platform::kDsbCapsCtrl3D : 0);
        if (const platform::AudioResult r = device_->CreateSoundBuffer({flags, 0, nullptr}, &primary_);
            r != platform::kDsOk) {
            SetError(kSndErrCreatePrimary, r);
            return fail();
        }
        primary_->Play(platform::kDsbPlayLooping); // keeps the device running
    }
    if ((options & kSndOpen3D) != 0) {
        if (const platform::AudioResult r = primary_->QueryListener(&listener_.listener);
            r != platform::kDsOk) {
            SetError(kSndErrNoListener, r);
            return fail();
        }
        // The result does not decide the opening: settings the device refuses stay pending for the
        // next ApplyListener.
        ApplyListener();
    } else {
        listener_.listener = nullptr;
    }
    if (!SetPrimaryFormat(22050, 16, 2))
        return fail();
    return 1;
}

// The error detail tells which argument was wrong: 1 for a null window, 2 for a level outside 1 to
// 4.
int SoundLibrary::SetCooperativeLevel(platform::AudioWindow window, int level) {
    if (!device_) {
        SetError(kSndErrNoDirectSound, 0);
        return 0;
    }
    if (window == nullptr) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    if (level < 1 || level > 4) {
        SetError(kSndErrBadArgument, 2);
        return 0;
    }
    if (const platform::AudioResult r = device_->SetCooperativeLevel(window, level); r != platform::kDsOk) {
        SetError(kSndErrCooperativeLevel, r);
        return 0;
    }
    return 1;
}

int SoundLibrary::SetPrimaryFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    if (!primary_) {
        SetError(kSndErrNoPrimaryBuffer, 0);
        return 0;
    }
    const platform::WaveFormat format = platform::PcmFormat(rate, bits, channels);
    if (const platform::AudioResult r = primary_->SetFormat(&format); r != platform::kDsOk) {
        SetError(kSndErrSetFormat, r);
        return 0;
    }
    return 1;
}

// Goes from the dependent objects to the device: sound buffers, listener, primary buffer, device.
// ReleaseBuffer runs inside a loop over buffers_, so it must not add or remove entries there.
void SoundLibrary::ReleaseAll() {
    for (auto& buffer : buffers_)
        ReleaseBuffer(buffer.get());
    buffers_.clear();
    listener_.listener = nullptr;
    primary_.reset();
    device_.reset();
}

// Besides releasing the device, this puts the settings back to their starting values through
// Reset, so tracing, play defaults, stream chunks and the coordinate convention have to be set
// again after a reopening. The device list and the lock survive, so OpenDevice can follow without
// another Initialise.
int SoundLibrary::CloseDevice() {
    if (!open_) {
        SetError(kSndErrNotOpenToClose, 0);
        return 0;
    }
    ReleaseAll();
    window_ = nullptr;
    open_ = false;
    Reset();
    return 1;
}

// Gives the starting state for the constructor and for CloseDevice, which has released the device
// objects by then. It also clears the recorded error.
void SoundLibrary::Reset() {
    open_ = false;
    window_ = nullptr;
    device_.reset();
    primary_.reset();
    SetError(0, 0);
    buffers_.clear();
    listener_ = ListenerBlock{};
    capabilityFlags_ = kSndReverbNotProbed | kSndListenerReverb | kSndBufferReverb;
    reverbPending_ = false;
    listenerPending_ = false;
    trace_ = false;
    openOptions_ = kSndOpen2D;
    coordinateConvention_ = kSndCoordinatesNone;
    coordinateConversion_ = nullptr;
    defaultPan_ = 0;
    defaultVolume_ = 100;
    defaultFrequency_ = 0;
    defaultPosition_ = 0;
    streamChunkCount_ = 32;
    streamChunkSize_ = 8192;
    panReversed_ = false;
    lastInstance_ = -1;
}

int SoundLibrary::SetPlayDefaults(std::int32_t pan, std::int32_t volume, std::int32_t frequency,
                                  std::int32_t position) {
    defaultPan_ = pan;
    defaultVolume_ = volume;
    defaultFrequency_ = frequency;
    defaultPosition_ = position;
    return 1;
}

int SoundLibrary::SetStreamChunks(std::int32_t count, std::int32_t size) {
    streamChunkCount_ = count;
    streamChunkSize_ = size;
    return 1;
}

// The caller's function is stored under kSndCoordinatesCaller alone; the built-in convention
// ignores it, and other values leave no conversion.
void SoundLibrary::SetCoordinateConvention(std::int32_t convention, SoundCoordinateConversion function) {
    coordinateConvention_ = convention;
    coordinateConversion_ = convention == kSndCoordinatesBuiltIn  ? &NegateSecondAxis
                            : convention == kSndCoordinatesCaller ? function
                                                                  : nullptr;
}

// Sends the pending listener settings in one call, so several changes cost one update. With
// nothing pending it succeeds without touching the device.
int SoundLibrary::ApplyListener() {
    if (!open_) {
        SetError(kSndErrNoDevice, 0);
        return 0;
    }
    if ((openOptions_ & kSndOpen3D) == 0) {
        SetError(kSndErrNot3D, 0);
        return 0;
    }
    if (listener_.tag != kListenerBlockTag || listener_.listener == nullptr) {
        SetError(kSndErrNoListener, 0);
        return 0;
    }
    if (listenerPending_) {
        // Settings that did not reach the device stay pending, to be sent again.
        if (const platform::AudioResult r =
                listener_.listener->SetAllParameters(&listener_.parameters, platform::kDs3dImmediate);
            r != platform::kDsOk) {
            SetError(kSndErrSendListener, r);
            return 0;
        }
        listenerPending_ = false;
    }
    // Reset sets the not-probed bit, so this branch is passed over until that bit is cleared.
    // Reverb that cannot be delivered stays pending without making the call fail.
    if ((capabilityFlags_ & kSndReverbNotProbed) == 0 && (capabilityFlags_ & kSndListenerReverb) != 0 &&
        reverbPending_) {
        // The reverb goes through the property set of a 3D buffer; the platform gives none.
        SoundBuffer* buffer = FindBufferOfKind(kSndKind3D);
        if (buffer != nullptr && buffer->propertySet != nullptr)
            reverbPending_ = false;
    }
    return 1;
}

// Turns a linear level into hundredths of a decibel. For a range of 0 to 100, 50 gives a ratio of
// 2 and -602, and 10 gives a ratio of 10 and -2000. The clamp needs min to be no greater than max.
std::int32_t SoundLibrary::PercentToAttenuation(std::int32_t min, std::int32_t max, std::int32_t value) {
    value = std::clamp(value, min, max);
    // Tested before the division: with min at 0 this is what keeps value from being a zero
    // divisor.
    if (value == min)
        return platform::kDsbVolumeMin;
    if (value == max)
        return 0;
    const double ratio = static_cast<double>(min + max) / value;
    return static_cast<std::int32_t>(-2000.0 * std::log10(ratio)); // cut toward zero
}
