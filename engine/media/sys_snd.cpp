/*
 * Plays sounds through DirectSound-style devices and buffers, which callers name by small integer
 * handles. SysSnd_MainInit comes first: it empties the shared state, lets the enumeration callback
 * fill the device table and sets the output format of device 0. A caller then obtains a buffer,
 * fills it between lock and unlock, plays it and finally releases it. Failed device and buffer
 * calls mostly go through Fatal to a replaceable reporter and return 1, while many calls on a
 * handle without a buffer quietly return 0. Nothing here takes a lock, although all functions
 * share one state.
 */
#include "engine/media/sys_snd.h"

#include "engine/base/report.h"


#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using platform::AudioResult;
using platform::kDsOk;

// Printed in place of a result when there is no buffer to play; no platform call returned it.
constexpr int kPlayWithoutBuffer = 123456;
// DirectSound lets a buffer change only what it was created with controls for, so the volume and
// pan setters depend on these flags.
constexpr std::uint32_t kSecondaryFlags =
    platform::kDsbCapsCtrlFrequency | platform::kDsbCapsCtrlPan | platform::kDsbCapsCtrlVolume;

struct DeviceSlot {
    bool created = false;
    std::unique_ptr<platform::AudioDevice> device;
    std::string lpszDesc;
    std::string lpszDrvName;
    std::unique_ptr<platform::SoundBuffer> primary;
    platform::BufferDesc primaryDesc;
};

// A slot's reservation and its buffer are separate: entry is taken first and the buffer is made
// afterwards. When filled, desc holds the address of format in the same slot, so a slot must not
// be copied elsewhere for use.
struct HandleSlot {
    std::int32_t entry = 0; // 0 free, -1 in use
    std::unique_ptr<platform::SoundBuffer> buffer;
    platform::BufferDesc desc;
    platform::WaveFormat format;
    void* lockPointer = nullptr;
    std::uint32_t lockLength = 0;
};

struct SoundState {
    DeviceSlot devices[kSysSndMaxDevices];
    int numSoundCard = 0;
    platform::AudioWindow window = nullptr;
    // Slot 0 is never handed out, which lets handle 0 mean no sound.
    HandleSlot handles[kSysSndMaxHandles];
};

// Built on the first call, so it is ready even for code that runs during the start-up of other
// static objects.
SoundState& SoundSystem() {
    static SoundState state;
    return state;
}

// The length is passed along because a string_view need not end in a zero byte, and the fixed
// format keeps percent signs in the text from being interpreted.
void DefaultWarning(std::string_view text) {
    TolDebug_Warning("%.*s", static_cast<int>(text.size()), text.data());
}
void DefaultFatal(std::string_view text) {
    TolDebug_Fatal("%.*s", static_cast<int>(text.size()), text.data());
}

// Neither pointer is ever null, since SysSnd_SetReporters puts the default back for null; callers
// need no test.
SysSnd_ReportFunction g_warning = &DefaultWarning;
SysSnd_ReportFunction g_fatal = &DefaultFatal;

// Messages are cut to 511 characters. When the reporter returns, so does this function, so each
// caller must still return its own failure value. The attribute has the compiler check the
// arguments against the format.
__attribute__((format(printf, 1, 2))) void Fatal(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_fatal(text);
}

// The buffer of a handle; none for a handle outside the table.
platform::SoundBuffer* BufferOf(SoundHandle handle) {
    // Handle 0 passes this test but still yields null, because no buffer is ever put in slot 0.
    if (handle < 0 || handle >= kSysSndMaxHandles)
        return nullptr;
    return SoundSystem().handles[handle].buffer.get();
}

// Replacing a slot destroys its buffer and frees its number. A handle kept from before then finds
// no buffer, until the number is given out again.
void ClearHandles() {
    for (HandleSlot& slot : SoundSystem().handles)
        slot = HandleSlot{};
}

void ClearDevices() {
    for (DeviceSlot& slot : SoundSystem().devices)
        slot = DeviceSlot{};
}

// One device reported by the enumeration: its DirectSound object is created and made exclusive to the
// window. The table has 16 slots, so the enumeration stops there.
bool DSEnumProc(const platform::AudioGuid* guid, const char* description, const char* module) {
    SoundState& state = SoundSystem();
    // Returning false ends the enumeration; the devices counted so far remain usable.
    if (state.numSoundCard >= kSysSndMaxDevices)
        return false;
    DeviceSlot& slot = state.devices[state.numSoundCard];
    slot.lpszDesc = description != nullptr ? description : "";
    slot.lpszDrvName = module != nullptr ? module : "";
    if (platform::CreateAudioDevice(guid, &slot.device) != kDsOk)
        return false;
    slot.created = true;
    switch (slot.device->SetCooperativeLevel(state.window, platform::kDssclExclusive)) {
    case kDsOk:
        // A device counts only once its cooperative level is set, so every index below
        // numSoundCard has passed both steps. The next device takes the slot after it.
        ++state.numSoundCard;
        return true;
    case platform::kDsErrAllocated:
        Fatal("DSEnumProc() erreur Set Cooperative level : DSERR_ALLOCATED");
        return false;
    case platform::kDsErrInvalidParam:
        Fatal("DSEnumProc() erreur Set Cooperative level: DSERR_INVALIDPARAM");
        return false;
    case platform::kDsErrUninitialized:
        Fatal("DSound ERROR erreur Set Cooperative level :DSERR_UNINITIALIZED");
        return false;
    case platform::kDsErrUnsupported:
        Fatal("DSEnumProc() erreur Set Cooperative level :DSERR_UNSUPPORTED");
        return false;
    // Any other error ends the enumeration without a report.
    default:
        return false;
    }
}

} // namespace

// The two reporters are set independently, and null for one restores that one's default.
void SysSnd_SetReporters(SysSnd_ReportFunction warning, SysSnd_ReportFunction fatal) {
    g_warning = warning != nullptr ? warning : &DefaultWarning;
    g_fatal = fatal != nullptr ? fatal : &DefaultFatal;
}

// Returns 1 when sound is ready and 0 when not, the opposite of the 0 for success used by
// SysSnd_InitSoundCard and the buffer calls.
int SysSnd_MainInit(platform::AudioWindow window) {
    SoundState& state = SoundSystem();
    ClearHandles();
    ClearDevices();
    state.numSoundCard = 0;
    // Must be stored before the enumeration, because DSEnumProc passes it to SetCooperativeLevel.
    state.window = window;
    SysSnd_EnumSoundCard();
    // The default entry alone is no sound card.
    if (state.numSoundCard <= 1) {
        g_warning("SysSnd_MainInit (no soundcard)");
        return 0;
    }
    if (SysSnd_InitSoundCard(0, 22050, 16, 2) != 0) {
        Fatal("SysSnd_MainInit");
        return 0;
    }
    return 1;
}

// The count comes from DSEnumProc, which raises it in the shared state for each device it accepts;
// the default entry is included. A failed enumeration is reported, yet the count reached is still
// returned.
int SysSnd_EnumSoundCard() {
    SoundState& state = SoundSystem();
    state.numSoundCard = 0;
    if (platform::EnumerateAudioDevices(&DSEnumProc) != kDsOk)
        Fatal("SysSnd_EnumSoundCard()");
    return state.numSoundCard;
}

int SysSnd_InitSoundCard(int device, int rate, int bits, int channels) {
    SoundState& state = SoundSystem();
    if (device < 0 || device >= state.numSoundCard) {
        Fatal("SysSnd_InitSoundCard() : NumSoundCard too High");
        return 1;
    }
    DeviceSlot& slot = state.devices[device];
    // DirectSound wants a primary buffer described with size 0 and no format; the format is set on
    // the finished buffer below.
    slot.primaryDesc = platform::BufferDesc{platform::kDsbCapsPrimaryBuffer, 0, nullptr};
    // A slot without a device takes the same failure path as a refused creation.
    const AudioResult created = slot.device ? slot.device->CreateSoundBuffer(slot.primaryDesc, &slot.primary)
                                            : platform::kDsErrUninitialized;
    if (created != kDsOk) {
        Fatal("SysSnd_InitSoundCard() create buffer Primary sound:Result=%d", created);
        return 1;
    }
    platform::WaveFormat format;
    format.formatTag = platform::kWaveFormatPcm;
    format.channels = static_cast<std::uint16_t>(channels);
    format.samplesPerSec = static_cast<std::uint32_t>(rate);
    format.bitsPerSample = static_cast<std::uint16_t>(bits);
    // Bytes for one sample on all channels: 16 bits and 2 channels give 4, and at 22050 samples a
    // second that makes 88200 bytes a second.
    format.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    if (const AudioResult r = slot.primary->SetFormat(&format); r != kDsOk) {
        Fatal("SysSnd_InitSoundCard(): SetFormat(): Result=%d", r);
        return 1;
    }
    return 0;
}

// Reserves a handle and makes a secondary buffer of the given number of bytes for it. With a
// handle pointer, the first free number is chosen and fixedHandle is ignored; without one,
// fixedHandle itself is reserved and must be free and not 0. Returns 0 on success, but also when
// the device slot is empty, so a 0 does not prove that a buffer exists.
int SysSnd_GetSoundBuffer(int device, int rate, int bytes, int bits, int channels, SoundHandle* handle,
                          SoundHandle fixedHandle) {
    SoundState& state = SoundSystem();
    if (device < 0 || device >= state.numSoundCard) {
        Fatal("GetSoundBuffer() NumSoundCard too High");
        if (handle != nullptr)
            *handle = 0;
        return 1;
    }
    DeviceSlot& slot = state.devices[device];
    if (!slot.created) {
        // No device: nothing is made, and the caller's handle keeps its number.
        return 0;
    }
    SoundHandle h = fixedHandle;
    if (handle != nullptr) {
        // On failure the callee has already reported and set the handle to 0.
        if (SysSnd_GetSoundBufferHandle(0, handle) != 0)
            return 1;
        h = *handle;
    } else {
        // Zero would ask for any free handle, and there is no pointer to return one through;
        // refused without a report.
        if (fixedHandle == 0)
            return 1;
        if (SysSnd_GetSoundBufferHandle(fixedHandle, nullptr) != 0)
            return 1;
    }
    HandleSlot& s = state.handles[h];
    // The slot may hold values from an earlier sound, so the format starts afresh.
    s.format = platform::WaveFormat{};
    s.format.formatTag = platform::kWaveFormatPcm;
    s.format.channels = static_cast<std::uint16_t>(channels);
    s.format.samplesPerSec = static_cast<std::uint32_t>(rate);
    s.format.blockAlign = static_cast<std::uint16_t>((bits / 8) * channels);
    s.format.avgBytesPerSec = s.format.samplesPerSec * s.format.blockAlign;
    s.format.bitsPerSample = static_cast<std::uint16_t>(bits);
    // The description points at the slot's own format rather than a local one, so the pointer
    // stays valid after this function returns.
    s.desc = platform::BufferDesc{kSecondaryFlags, static_cast<std::uint32_t>(bytes), &s.format};
    s.lockPointer = nullptr;
    s.lockLength = 0;
    if (const AudioResult r = slot.device->CreateSoundBuffer(s.desc, &s.buffer); r != kDsOk) {
        Fatal("SysSnd_GetSoundBuffer(): erreur create buffer sound: Result=%d", r);
        // The handle goes back: no buffer was made for it.
        s.entry = 0;
        if (handle != nullptr)
            *handle = 0;
        return 1;
    }
    return 0;
}

// Index 0 with a pointer searches for a free slot; an index from 1 up reserves exactly that slot.
// Only the number is reserved here, so BufferOf may still find no buffer for it.
int SysSnd_GetSoundBufferHandle(int index, SoundHandle* handle) {
    HandleSlot* handles = SoundSystem().handles;
    if (index == 0 && handle != nullptr) {
        // Starts at 1 to keep 0 out of circulation.
        for (int i = 1; i < kSysSndMaxHandles; ++i) {
            if (handles[i].entry == 0) {
                handles[i].entry = -1;
                *handle = i;
                return 0;
            }
        }
    } else if (index > 0 && index < kSysSndMaxHandles && handles[index].entry == 0) {
        handles[index].entry = -1;
        if (handle != nullptr)
            *handle = index;
        return 0;
    }
    // A full table and a fixed index that is taken or out of range both end here, with the handle
    // set to 0.
    if (handle != nullptr)
        *handle = 0;
    Fatal("SysSnd_GetSoundBufferHandle() :too many handle opened!");
    return 1;
}

// Gives back the number alone and does not touch the buffer; SysSnd_ReleaseSoundBuffer does both.
// The return value is the handle passed in, not an error code.
int SysSnd_FreeSoundBufferHandle(SoundHandle handle) {
    if (handle > 0 && handle < kSysSndMaxHandles)
        SoundSystem().handles[handle].entry = 0;
    return handle;
}

// For a handle without a buffer nothing happens, and a bare reservation stays in place.
void SysSnd_ReleaseSoundBuffer(SoundHandle handle) {
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr)
        return;
    HandleSlot& slot = SoundSystem().handles[handle];
    slot.entry = 0;
    // Stopped while the buffer still exists; the reset on the next line destroys it and leaves the
    // local pointer dangling.
    buffer->Stop();
    slot.buffer.reset();
    slot.lockPointer = nullptr;
    slot.lockLength = 0;
}

// Both outputs are cleared first, so every failure leaves a null pointer and length 0. On success
// the caller may write lockedLength bytes, which need not equal the length asked for, and must
// then call SysSnd_UnlockSoundBuffer.
int SysSnd_LockSoundBuffer(SoundHandle handle, int offset, int length, void** pointer, int* lockedLength) {
    if (pointer != nullptr)
        *pointer = nullptr;
    if (lockedLength != nullptr)
        *lockedLength = 0;
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr) {
        Fatal("SysSnd_LockSoundBuffer(BufferSound[%d]= NULL  SoundHandle=%d  Offset=%d Len=%d)", handle,
              handle, offset, length);
        return 1;
    }
    void* region = nullptr;
    std::uint32_t regionBytes = 0;
    // Kept as a lambda so that the retry after a restore uses the same arguments. The null pair
    // means that no second region is requested for a range that wraps round the buffer's end.
    const auto lock = [&] {
        return buffer->Lock(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), &region,
                            &regionBytes, nullptr, nullptr);
    };
    AudioResult r = lock();
    // DirectSound can take a buffer's memory away. Restore gives the memory back but not the sound
    // that was in it.
    if (r == platform::kDsErrBufferLost) {
        if (const AudioResult restored = buffer->Restore(); restored != kDsOk) {
            Fatal("SysSnd_LockSoundBuffer() :Restore():Result=%d", restored);
            return 1;
        }
        // Restored: the lock is tried once more, so a success always comes with a region.
        r = lock();
    }
    if (r != kDsOk) {
        Fatal("SysSnd_LockSoundBuffer() : Result=%d", r);
        return 1;
    }
    // Unlock has to be given the same region again, so it is kept here. There is room for one lock
    // per handle: another lock before the unlock would overwrite it.
    HandleSlot& slot = SoundSystem().handles[handle];
    slot.lockPointer = region;
    slot.lockLength = regionBytes;
    if (pointer != nullptr)
        *pointer = region;
    if (lockedLength != nullptr)
        *lockedLength = static_cast<int>(regionBytes);
    return 0;
}

int SysSnd_UnlockSoundBuffer(SoundHandle handle) {
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr)
        return 0;
    HandleSlot& slot = SoundSystem().handles[handle];
    const AudioResult r = buffer->Unlock(slot.lockPointer, slot.lockLength, nullptr, 0);
    // Forgotten whatever Unlock returned, so the old region cannot be passed in a second time.
    slot.lockPointer = nullptr;
    slot.lockLength = 0;
    // A buffer lost while locked counts as success once it is restored; Unlock is not repeated.
    if (r == platform::kDsErrBufferLost) {
        if (const AudioResult restored = buffer->Restore(); restored != kDsOk) {
            Fatal("SysSnd_UnlockSoundBuffer() : Restore():Result=%d", restored);
            return 1;
        }
        return 0;
    }
    if (r != kDsOk) {
        Fatal("SysSnd_UnlockSoundBuffer()  :Result=%d", r);
        return 1;
    }
    return 0;
}

// The cursors start at 0 and stay there when the handle has no buffer or the position cannot be
// read, and both cases return 0. Only a failed restore returns 1.
int SysSnd_GetSoundPosition(SoundHandle handle, int* playCursor, int* writeCursor) {
    if (playCursor != nullptr)
        *playCursor = 0;
    if (writeCursor != nullptr)
        *writeCursor = 0;
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr)
        return 0;
    std::uint32_t status = 0;
    // The status value is not used; the call only probes whether the buffer needs restoring before
    // its position is read.
    if (buffer->GetStatus(&status) != kDsOk) {
        if (const AudioResult restored = buffer->Restore(); restored != kDsOk) {
            Fatal("SysSnd_GetSoundPosition() erreur restore position: Result=%d", restored);
            return 1;
        }
    }
    std::uint32_t play = 0;
    std::uint32_t write = 0;
    if (buffer->GetCurrentPosition(&play, &write) == kDsOk) {
        if (playCursor != nullptr)
            *playCursor = static_cast<int>(play);
        if (writeCursor != nullptr)
            *writeCursor = static_cast<int>(write);
    }
    return 0;
}

// DirectSound counts the offset in bytes from the start of the buffer, not in samples.
int SysSnd_SetSoundPosition(SoundHandle handle, int offset) {
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr)
        return 0;
    if (buffer->SetCurrentPosition(static_cast<std::uint32_t>(offset)) != kDsOk) {
        Fatal("DSound ERROR:erreur Set position buffer sound offset=%d", offset);
        return 1;
    }
    return 0;
}

// The volume is passed on unchanged. DirectSound's scale is in hundredths of a decibel, from 0 for
// full volume down to -10000 for silence.
int SysSnd_SetSoundVolume(SoundHandle handle, int volume) {
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr)
        return 0;
    if (const AudioResult r = buffer->SetVolume(volume); r != kDsOk) {
        Fatal("SysSnd_SetSoundVolume(): Result=%d", r);
        return 1;
    }
    return 0;
}

// Also passed on unchanged: in DirectSound -10000 is fully left, 0 the centre and 10000 fully
// right.
int SysSnd_SetSoundPan(SoundHandle handle, int pan) {
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr)
        return 0;
    if (const AudioResult r = buffer->SetPan(pan); r != kDsOk) {
        Fatal("SysSnd_SetSoundPan() : Result=%d", r);
        return 1;
    }
    return 0;
}

// Unlike stopping or setting the volume, playing a handle without a buffer is an error and is
// reported.
int SysSnd_PlaySound(SoundHandle handle, int loop) {
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr) {
        Fatal("SysSnd_PlaySound() : Result=%d", kPlayWithoutBuffer);
        return 1;
    }
    if (const AudioResult r = buffer->Play(loop != 0 ? platform::kDsbPlayLooping : 0); r != kDsOk) {
        Fatal("SysSnd_PlaySound() : Result=%d", r);
        return 1;
    }
    return 0;
}

// DirectSound keeps the position on a stop, so a later play goes on from there; setting the
// position to 0 rewinds.
int SysSnd_StopSound(SoundHandle handle) {
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr)
        return 0;
    if (const AudioResult r = buffer->Stop(); r != kDsOk) {
        Fatal("SysSnd_StopSound() : Result=%d", r);
        return 1;
    }
    return 0;
}

// The status is -1 when it could not be read, even where the function returns 0, so a caller must
// test for -1 before looking at the bits.
int SysSnd_GetSoundStatus(SoundHandle handle, int* status) {
    if (status != nullptr)
        *status = -1;
    platform::SoundBuffer* buffer = BufferOf(handle);
    if (buffer == nullptr)
        return 0;
    std::uint32_t bits = 0;
    if (buffer->GetStatus(&bits) != kDsOk) {
        if (const AudioResult restored = buffer->Restore(); restored != kDsOk) {
            Fatal("SysSnd_GetSoundStatus() : erreur restore position: Result=%d", restored);
            return 1;
        }
        // The status is read again after the restore; if that fails too, -1 stands and nothing is
        // reported.
        if (buffer->GetStatus(&bits) != kDsOk)
            return 0;
    }
    if (status != nullptr)
        *status = static_cast<int>(bits);
    return 0;
}

// The device count and the window are kept. A later SysSnd_GetSoundBuffer can therefore pass its
// range check, but it finds the slot not created and returns 0 without making anything.
// SysSnd_MainInit starts everything again.
void SysSnd_End() {
    // The buffers go with their devices, as when a DirectSound object is released.
    ClearHandles();
    ClearDevices();
}
