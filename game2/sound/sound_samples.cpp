// Samples, buffer records, the pool that lends buffers to samples, playing, the per-buffer controls and
// 3D buffers.
#include "game2/sound/verizaz.h"

#include "game2/core/data_file.h"
#include "game2/sound/wav_file.h"
#include "platform/audio.h"
#include "platform/debug_sink.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

namespace {

// The platform buffer of a record; a record whose buffer was released or never made has none, and every
// call on it fails with this result.
constexpr platform::AudioResult kNoPlatformBuffer = platform::kDsErrUninitialized;

// The controls pass their platform call as a lambda and hand its result to Report, so a record
// without a platform buffer fails like any other platform error, under the control's own code.
template <typename Call> platform::AudioResult OnBuffer(SoundBuffer* buffer, Call call) {
    return buffer->ds ? call(*buffer->ds) : kNoPlatformBuffer;
}

} // namespace

// Turns a platform result into the library's 1 or 0. On failure the code tells which operation
// failed and the platform's result is kept as the detail; on success an earlier error is left as
// it was.
int SoundLibrary::Report(platform::AudioResult result, std::int32_t code) {
    if (result == platform::kDsOk)
        return 1;
    SetError(code, result);
    return 0;
}

SoundBuffer* SoundLibrary::GetBuffer(int index) {
    if (index < 0 || index >= GetBufferCount())
        return nullptr;
    return buffers_[static_cast<std::size_t>(index)].get();
}

// Searches by address. The -1 for a record that is not found is also the mark of an empty pool
// slot, so AttachBuffer and DetachBuffer need a record that is in buffers_.
int SoundLibrary::IndexOf(const SoundBuffer* buffer) const {
    for (std::size_t i = 0; i < buffers_.size(); ++i)
        if (buffers_[i].get() == buffer)
            return static_cast<int>(i);
    return -1;
}

// The guard that the buffer controls begin with. The position is the argument's place in the
// caller's signature and becomes the detail of the error. The device is checked first, so before
// the library is open even a null buffer is reported as no device.
bool SoundLibrary::CheckBuffer(SoundBuffer* buffer, std::int32_t position) {
    if (!open_) {
        SetError(kSndErrNoDevice, 0);
        return false;
    }
    if (buffer == nullptr || buffer->tag != kSoundBufferTag) {
        SetError(kSndErrBadArgument, position);
        return false;
    }
    return true;
}

bool SoundLibrary::CheckSample(SoundSample* sample, std::int32_t position) {
    if (!open_) {
        SetError(kSndErrNoDevice, 0);
        return false;
    }
    if (sample == nullptr || sample->tag != kSoundSampleTag) {
        SetError(kSndErrBadArgument, position);
        return false;
    }
    return true;
}

// A record with no platform buffer counts as idle, so it can be taken and given one. A failed
// status query counts as not idle: the record is then not reused, and IsBufferPlaying answers 1
// for it.
bool SoundLibrary::IsIdle(SoundBuffer* buffer) {
    if (!buffer->ds)
        return true;
    std::uint32_t status = 0;
    if (const platform::AudioResult r = buffer->ds->GetStatus(&status); r != platform::kDsOk) {
        SetError(kSndErrGetStatus, r);
        return false;
    }
    return (status & (platform::kDsbStatusPlaying | platform::kDsbStatusLooping)) == 0;
}

// Samples.

int SoundLibrary::LoadSample(const char* name, SoundSample* sample, SoundOpenCallback open,
                             SoundReadCallback read, SoundCloseCallback close, void* user) {
    // The order is open, check the size, allocate, read, close, copy the name. Once open has
    // succeeded, each way out closes the source exactly once; when open itself fails, close is not
    // called.
    if (!open_) {
        SetError(kSndErrNoDevice, 0);
        return 0;
    }
    // Finds the first missing argument and reports its place in the signature. The user pointer is
    // not checked, as it is only handed on to the callbacks.
    const std::int32_t missing = name == nullptr     ? 1
                                 : sample == nullptr ? 2
                                 : open == nullptr   ? 3
                                 : read == nullptr   ? 4
                                 : close == nullptr  ? 5
                                                     : 0;
    if (missing != 0) {
        SetError(kSndErrBadArgument, missing);
        return 0;
    }
    std::int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    if (!open(name, &bytes, &rate, &bits, &channels, user)) {
        DataFile_WarnUnreadable("sound", name);
        SetError(kSndErrOpenCallback, 0);
        return 0;
    }
    // No sound buffer holds more: nothing is taken for a sound past it.
    if (bytes < 0 || static_cast<std::uint32_t>(bytes) > platform::kDsbSizeMax) {
        // The set lasts for the whole run and is shared by all calls, hence its own mutex. The
        // insert tells whether the name is new, so a name is warned of once however often it is
        // asked for.
        static std::mutex lock;
        static std::set<std::string> told;
        const std::lock_guard<std::mutex> held(lock);
        if (told.insert(name).second)
            platform::OutputDebugString("warning: sound " + std::string(name) + " holds " +
                                            std::to_string(bytes) + " bytes of sound, more than the " +
                                            std::to_string(platform::kDsbSizeMax) +
                                            " bytes a sound buffer holds: the game goes on without it\n",
                                        platform::DebugKind::Warning);
        close(user);
        SetError(kSndErrCreateBuffer, 0);
        return 0;
    }
    sample->format = platform::PcmFormat(static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(bits),
                                         static_cast<std::uint16_t>(channels));
    // The description points at the format inside the sample itself, so a loaded sample must stay
    // at its address: GetBufferForSample creates its buffers from this description.
    sample->desc = {kSndBufferFlags, static_cast<std::uint32_t>(bytes), &sample->format};
    auto* data =
        bytes >= 0
            ? static_cast<std::uint8_t*>(platform::AllocateBlock(static_cast<std::size_t>(bytes) + 16, true))
            : nullptr;
    if (data == nullptr) {
        close(user);
        SetError(kSndErrOutOfMemory, 1);
        return 0;
    }
    sample->data.reset(data);
    if (!read(data, bytes, user)) {
        DataFile_WarnUnreadable("sound", name);
        sample->data.reset();
        close(user);
        SetError(kSndErrReadCallback, 2);
        return 0;
    }
    close(user);
    const std::size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(platform::AllocateBlock(length + 1, false));
    if (copy == nullptr) {
        sample->data.reset();
        SetError(kSndErrOutOfMemory, 2);
        return 0;
    }
    std::memcpy(copy, name, length + 1);
    sample->name.reset(copy);
    sample->poolCapacity = 0;
    sample->poolUse = 0;
    sample->pool.clear();
    // The tag is written only when everything else has succeeded. StreamSound reads it after a
    // failure to tell a sample that must be freed from one that never finished loading.
    sample->tag = kSoundSampleTag;
    return 1;
}

// The WAV callbacks need their state only during the load, since the sample then holds all the
// bytes. The state is built by hand in a platform block, so its destructor has to run before the
// block is freed.
int SoundLibrary::LoadWavSample(const char* name, SoundSample* sample) {
    if (!open_) {
        SetError(kSndErrNoDevice, 0);
        return 0;
    }
    if (name == nullptr || sample == nullptr) {
        SetError(kSndErrBadArgument, name == nullptr ? 1 : 2);
        return 0;
    }
    void* block = platform::AllocateBlock(sizeof(WavState), false);
    if (block == nullptr) {
        SetError(kSndErrOutOfMemory, 0);
        return 0;
    }
    auto* state = new (block) WavState;
    const int loaded = LoadSample(name, sample, &WavOpen, &WavRead, &WavClose, state);
    state->~WavState();
    platform::FreeBlock(block);
    return loaded;
}

// Works without an open device. Records that carried the sample are neither stopped nor released;
// they only forget it, so that TakeIdleOrNewBuffer does not later reach into a freed sample when
// it takes one of them.
int SoundLibrary::FreeSample(SoundSample* sample) {
    if (sample == nullptr || sample->tag != kSoundSampleTag) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    for (auto& buffer : buffers_)
        if (buffer->sample == sample)
            buffer->sample = nullptr;
    sample->pool.clear();
    sample->poolCapacity = 0;
    sample->poolUse = 0;
    sample->desc.format = nullptr;
    sample->data.reset();
    sample->name.reset();
    sample->tag = 0;
    return 1;
}

// Takes a buffer that already holds the sound or fills another, then plays it. The instance number
// left in lastInstance_ is the record's index in buffers_, and it changes only when the play
// succeeded.
int SoundLibrary::PlaySample(SoundSample* sample, std::int32_t flags) {
    if (!CheckSample(sample, 1))
        return 0;
    TraceMessage("Playing 2D sound %s", sample->name.get());
    SoundBuffer* buffer = GetBufferForSample(sample, kSndKind2D);
    if (buffer == nullptr || !PlayBuffer(buffer, flags))
        return 0;
    lastInstance_ = IndexOf(buffer);
    TraceMessage("Playing DS 2D sound buffer at %x. Sound instance=%d",
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer)), lastInstance_);
    return 1;
}

// One playing buffer is enough, since the same sample may be heard several times at once. Slots of
// -1 are places whose buffer was lent to another sound.
int SoundLibrary::IsSamplePlaying(SoundSample* sample) {
    if (!CheckSample(sample, 1))
        return 0;
    for (const std::int32_t index : sample->pool)
        if (index >= 0 && !IsIdle(buffers_[static_cast<std::size_t>(index)].get()))
            return 1;
    return 0;
}

// A sample that was never played has an empty pool and gives 1. The loop ends at the first buffer
// that fails, and those after it are not asked.
int SoundLibrary::StopSample(SoundSample* sample) {
    if (!CheckSample(sample, 1))
        return 0;
    for (const std::int32_t index : sample->pool)
        if (index >= 0 && !StopBuffer(buffers_[static_cast<std::size_t>(index)].get()))
            return 0;
    return 1;
}

// Applies to the buffers the sample has now and is not remembered: PlayBuffer sets the volume anew
// at the next play. The range is checked before the loop, so a bad value is refused even with an
// empty pool.
int SoundLibrary::SetSampleVolume(SoundSample* sample, std::int32_t volume) {
    if (!CheckSample(sample, 1))
        return 0;
    if (volume < 0 || volume > 100) {
        SetError(kSndErrBadArgument, 2);
        return 0;
    }
    for (const std::int32_t index : sample->pool)
        if (index >= 0 && !SetBufferVolume(buffers_[static_cast<std::size_t>(index)].get(), volume))
            return 0;
    return 1;
}

// The pool.

SoundBuffer* SoundLibrary::FindFreeSampleBuffer(SoundSample* sample, std::int32_t kind) {
    // A hit already holds the sample's bytes, so it can be played again without creating or
    // writing anything. The kind must match, because a 2D platform buffer has no 3D interface.
    for (const std::int32_t index : sample->pool) {
        if (index < 0)
            continue;
        SoundBuffer* buffer = buffers_[static_cast<std::size_t>(index)].get();
        if ((buffer->flags.load() & (kSndBusy | kSndStreamOwned)) == 0 && buffer->kind == kind &&
            IsIdle(buffer))
            return buffer;
    }
    return nullptr;
}

// Looks through the records of every sample, not just one. Busy records and the rings owned by
// streams are passed over even when they are silent, since a stream that is stopped still refers
// to its ring.
SoundBuffer* SoundLibrary::FindIdleBuffer() {
    for (auto& owned : buffers_) {
        SoundBuffer* buffer = owned.get();
        TraceMessage("Buffer tested : %x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer)));
        if ((buffer->flags.load() & (kSndBusy | kSndStreamOwned)) == 0 && IsIdle(buffer))
            return buffer;
    }
    return nullptr;
}

// Records are held by pointer, so the array can grow without moving them. Streams, notification
// threads and samples depend on this, as they keep record addresses or indices.
SoundBuffer* SoundLibrary::NewBuffer() {
    try {
        buffers_.push_back(std::make_unique<SoundBuffer>());
    } catch (const std::bad_alloc&) {
        SetError(kSndErrOutOfMemoryRecords, 0);
        return nullptr;
    }
    return buffers_.back().get();
}

// The old owner's pool gives up the record before the record is cleared; otherwise that sample
// would go on treating a buffer with other contents as its own. The record comes back without a
// platform buffer, and the caller has to create one.
SoundBuffer* SoundLibrary::TakeIdleOrNewBuffer() {
    SoundBuffer* buffer = FindIdleBuffer();
    if (buffer != nullptr) {
        TraceMessage("Founded other VSM 2D/3D buffer no more used %x",
                     static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer)));
        if (buffer->sample != nullptr)
            DetachBuffer(buffer->sample, buffer);
        ReleaseBuffer(buffer);
        return buffer;
    }
    TraceMessage("cannot find another VSM 2D/3D buffer");
    buffer = NewBuffer();
    if (buffer == nullptr)
        return nullptr;
    TraceMessage("Creating new VSM buffer of specified type at %x (%d)",
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer)), GetBufferCount());
    return buffer;
}

// Playing a sound while its only buffer is still heard finds no free one, so a second record is
// taken, filled and added to the pool, and both are heard together. If creating or writing fails,
// the record is not attached to the sample and stays in the array for a later call.
SoundBuffer* SoundLibrary::GetBufferForSample(SoundSample* sample, std::int32_t kind) {
    if (SoundBuffer* own = FindFreeSampleBuffer(sample, kind))
        return own;
    TraceMessage("Can't find ready VSM buffer of specified type with that sound");
    SoundBuffer* buffer = TakeIdleOrNewBuffer();
    if (buffer == nullptr)
        return nullptr;
    if (!CreateBuffer(&sample->desc, buffer, kind)) // CreateSampleBuffer
        return nullptr;
    TraceMessage("DS Sound buffer of specified type created at %x",
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer)));
    if (!WriteBuffer(buffer, 0, sample->desc.bufferBytes, sample->data.get())) // FillBuffer
        return nullptr;
    buffer->sample = sample;
    if (!AttachBuffer(sample, buffer))
        return nullptr;
    return buffer;
}

int SoundLibrary::AttachBuffer(SoundSample* sample, SoundBuffer* buffer) {
    const std::int32_t index = IndexOf(buffer);
    // An empty slot is used before the pool grows. With a pool of {3, -1}, attaching record 5
    // gives {3, 5}: the capacity stays 2 and the use goes from 1 to 2.
    auto slot = std::find(sample->pool.begin(), sample->pool.end(), -1);
    if (slot != sample->pool.end()) {
        *slot = index;
    } else {
        try {
            sample->pool.push_back(index);
        } catch (const std::bad_alloc&) {
            SetError(kSndErrOutOfMemoryRecords, 2);
            return 0;
        }
        sample->poolCapacity = static_cast<std::int32_t>(sample->pool.size());
    }
    ++sample->poolUse;
    TraceMessage("Adding buffer %d for sound %s (current=%d,max=%d)", index, sample->name.get(),
                 sample->poolUse, sample->poolCapacity);
    return 1;
}

// Leaves a hole instead of erasing, for AttachBuffer to fill later: {3, 5} without record 3
// becomes {-1, 5}, with use 1 and capacity 2. Nothing changes when the pool does not hold the
// record.
void SoundLibrary::DetachBuffer(SoundSample* sample, SoundBuffer* buffer) {
    const std::int32_t index = IndexOf(buffer);
    auto slot = std::find(sample->pool.begin(), sample->pool.end(), index);
    if (slot == sample->pool.end())
        return;
    *slot = -1;
    --sample->poolUse;
    buffer->sample = nullptr;
    TraceMessage("Suppressing buffer %d for sound %s (current=%d,max=%d)", index, sample->name.get(),
                 sample->poolUse, sample->poolCapacity);
}

// Buffers.

int SoundLibrary::PlayBuffer(SoundBuffer* buffer, std::int32_t flags) {
    if (!CheckBuffer(buffer, 1))
        return 0;
    // The low eight bits of the play flags stay on the record, because NotificationThread reads
    // kSndLoop there to decide whether to begin its list again.
    buffer->flags.fetch_or(static_cast<std::uint8_t>(flags));
    const bool defaults = (flags & kSndPlayDefaults) != 0;
    // A failing setter records its error and the play goes on.
    SetBufferPan(buffer, defaults ? defaultPan_ : 0);
    SetBufferVolume(buffer, defaults ? defaultVolume_ : 100);
    SetBufferFrequency(buffer, defaults ? defaultFrequency_ : 0);
    // In DirectSound, Play goes on from the current cursor. Without setting the position, a reused
    // buffer that was stopped halfway would start in the middle of the sound.
    SetBufferPosition(buffer, static_cast<std::uint32_t>(defaults ? defaultPosition_ : 0));
    const std::uint32_t play = (flags & kSndLoop) != 0 ? platform::kDsbPlayLooping : 0;
    return Report(OnBuffer(buffer, [&](platform::SoundBuffer& ds) { return ds.Play(play); }), kSndErrPlay);
}

// The busy mark is removed even when the platform call fails, so the mark cannot keep the record
// out of the pool. A notification thread is not ended here; EndNotificationThread does that.
int SoundLibrary::StopBuffer(SoundBuffer* buffer) {
    if (!CheckBuffer(buffer, 1))
        return 0;
    const platform::AudioResult r = OnBuffer(buffer, [](platform::SoundBuffer& ds) { return ds.Stop(); });
    buffer->flags.fetch_and(static_cast<std::uint8_t>(~kSndBusy));
    return Report(r, kSndErrStop);
}

int SoundLibrary::IsBufferPlaying(SoundBuffer* buffer) {
    if (!CheckBuffer(buffer, 1))
        return 0;
    return IsIdle(buffer) ? 0 : 1;
}

int SoundLibrary::SetBufferVolume(SoundBuffer* buffer, std::int32_t percent) {
    if (!CheckBuffer(buffer, 1))
        return 0;
    if (percent < 0 || percent > 100) {
        SetError(kSndErrBadArgument, 2);
        return 0;
    }
    const std::int32_t attenuation = PercentToAttenuation(0, 100, percent);
    return Report(OnBuffer(buffer, [&](platform::SoundBuffer& ds) { return ds.SetVolume(attenuation); }),
                  kSndErrSetVolume);
}

int SoundLibrary::SetBufferPan(SoundBuffer* buffer, std::int32_t pan) {
    if (!CheckBuffer(buffer, 1))
        return 0;
    if (pan < -100 || pan > 100) {
        SetError(kSndErrBadArgument, 2);
        return 0;
    }
    if (panReversed_)
        pan = -pan;
    // Moves -100..100 to 0..200 with the centre at 100, and attenuates the side away from the
    // sound. A pan of 50 gives t = 150 and the negated attenuation of 50 percent; a pan of -50
    // gives t = 50 and the same attenuation with its own sign.
    const std::int32_t t = pan + 100;
    const std::int32_t value = t > 100   ? -PercentToAttenuation(0, 100, 200 - t)
                               : t < 100 ? PercentToAttenuation(0, 100, t)
                                         : 0;
    return Report(OnBuffer(buffer, [&](platform::SoundBuffer& ds) { return ds.SetPan(value); }),
                  kSndErrSetPan);
}

int SoundLibrary::SetBufferFrequency(SoundBuffer* buffer, std::int32_t frequency) {
    if (!CheckBuffer(buffer, 1))
        return 0;
    // Zero stands for the sound's own rate. Other values, negative ones included, are brought into
    // the platform's range instead of being refused.
    const std::uint32_t hz = frequency == 0
                                 ? platform::kDsbFrequencyOriginal
                                 : static_cast<std::uint32_t>(std::clamp<std::int32_t>(
                                       frequency, platform::kDsbFrequencyMin, platform::kDsbFrequencyMax));
    return Report(OnBuffer(buffer, [&](platform::SoundBuffer& ds) { return ds.SetFrequency(hz); }),
                  kSndErrSetFrequency);
}

int SoundLibrary::SetBufferPosition(SoundBuffer* buffer, std::uint32_t offset) {
    if (!CheckBuffer(buffer, 1))
        return 0;
    if (buffer->sample != nullptr && offset > buffer->sample->desc.bufferBytes)
        offset = buffer->sample->desc.bufferBytes - 1;
    return Report(OnBuffer(buffer, [&](platform::SoundBuffer& ds) { return ds.SetCurrentPosition(offset); }),
                  kSndErrSetPosition);
}

int SoundLibrary::WriteBuffer(SoundBuffer* buffer, std::uint32_t offset, std::uint32_t size,
                              const void* source) {
    if (!CheckBuffer(buffer, 1))
        return 0;
    if (source == nullptr) {
        SetError(kSndErrBadArgument, 4);
        return 0;
    }
    if (!buffer->ds) {
        SetError(kSndErrLock, kNoPlatformBuffer);
        return 0;
    }
    void *region1 = nullptr, *region2 = nullptr;
    std::uint32_t bytes1 = 0, bytes2 = 0;
    // The buffer is circular, so a range that runs over its end comes back as two regions. Writing
    // 200 bytes at offset 900 of a 1000-byte buffer gives 100 bytes at the end and 100 at the
    // start, and the source is split at the same point.
    platform::AudioResult r = buffer->ds->Lock(offset, size, &region1, &bytes1, &region2, &bytes2);
    if (r == platform::kDsErrBufferLost) {
        // Restored once; its contents are written anew below.
        r = buffer->ds->Restore();
        if (r == platform::kDsOk)
            r = buffer->ds->Lock(offset, size, &region1, &bytes1, &region2, &bytes2);
        if (r != platform::kDsOk) {
            SetError(kSndErrRestore, r);
            return 0;
        }
    } else if (r != platform::kDsOk) {
        SetError(kSndErrLock, r);
        return 0;
    }
    const auto* from = static_cast<const std::uint8_t*>(source);
    std::memcpy(region1, from, bytes1);
    if (region2 != nullptr && bytes2 > 0)
        std::memcpy(region2, from + bytes1, bytes2);
    if (const platform::AudioResult u = buffer->ds->Unlock(region1, bytes1, region2, bytes2);
        u != platform::kDsOk) {
        SetError(kSndErrUnlock, u);
        return 0;
    }
    return 1;
}

int SoundLibrary::CreateBuffer(platform::BufferDesc* desc, SoundBuffer* buffer, std::int32_t kind) {
    if (kind != kSndKind3D && kind != kSndKind2D) {
        SetError(kSndErrBadArgument, 3);
        return 0;
    }
    // The 3D flags are needed only for this one creation. The description may belong to a sample
    // that is later played in 2D, so its flags are put back before the result is looked at.
    const std::uint32_t flags = desc->flags;
    if (kind == kSndKind3D) {
        desc->flags |= platform::kDsbCapsCtrl3D | platform::kDsbCapsMute3DAtMaxDistance;
        if ((openOptions_ & kSndOpen3DWithoutNotify) != 0)
            desc->flags &= ~platform::kDsbCapsCtrlPositionNotify;
    }
    const platform::AudioResult r = device_->CreateSoundBuffer(*desc, &buffer->ds);
    desc->flags = flags;
    if (r != platform::kDsOk) {
        SetError(kSndErrCreateBuffer, r);
        return 0;
    }
    buffer->kind = kind;
    if (kind == kSndKind3D) {
        if (const platform::AudioResult q = buffer->ds->Query3DBuffer(&buffer->buffer3D);
            q != platform::kDsOk) {
            SetError(kSndErrNo3DBuffer, q);
            return 0;
        }
        buffer->propertySet = nullptr; // the platform has no property sets
        // Only the first 3D buffer is probed, since ProbeReverb clears this flag. Until then
        // openOptions_ may still ask for 3D buffers without position notification; the probe
        // withdraws that option when it finds no property set.
        if ((capabilityFlags_ & kSndReverbNotProbed) != 0)
            ProbeReverb(buffer);
    }
    return 1;
}

void SoundLibrary::ProbeReverb(SoundBuffer* buffer) {
    capabilityFlags_ &= ~kSndReverbNotProbed;
    if (buffer->propertySet == nullptr) {
        capabilityFlags_ &= ~(kSndReverbNotProbed | kSndListenerReverb | kSndBufferReverb);
        openOptions_ &= ~kSndOpen3DWithoutNotify;
    }
}

// Gives a record with an empty platform buffer of the ring's size; StreamSound marks it as owned
// and fills it. A bad size is reported as argument 1 and a bad kind as argument 5, the size being
// looked at first.
SoundBuffer* SoundLibrary::CreateStreamBuffer(std::int32_t size, std::int32_t rate, std::int32_t bits,
                                              std::int32_t channels, std::int32_t kind) {
    if (!open_) {
        SetError(kSndErrNoDevice, 0);
        return nullptr;
    }
    if (size <= 0 || (kind != kSndKind3D && kind != kSndKind2D)) {
        SetError(kSndErrBadArgument, size <= 0 ? 1 : 5);
        return nullptr;
    }
    // The ring of a freed stream, or any other idle record, is taken before the array grows: a new
    // record for every stream would hold a ring for every music ever started, and a long session
    // would grow without end.
    SoundBuffer* buffer = TakeIdleOrNewBuffer();
    if (buffer == nullptr)
        return nullptr;
    const platform::WaveFormat format =
        platform::PcmFormat(static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(bits),
                            static_cast<std::uint16_t>(channels));
    platform::BufferDesc desc{kSndBufferFlags, static_cast<std::uint32_t>(size), &format};
    if (!CreateBuffer(&desc, buffer, kind))
        return nullptr;
    return buffer;
}

// The notification thread uses the platform buffer and the notify interface, so it has to end
// before they go. The interfaces were obtained from the platform buffer and are dropped before it.
// Clearing the flags also removes the marks left by an earlier stream.
void SoundLibrary::ReleaseBuffer(SoundBuffer* buffer) {
    EndNotificationThread(buffer);
    buffer->buffer3D = nullptr;
    buffer->notify = nullptr;
    buffer->propertySet = nullptr;
    buffer->ds.reset();
    buffer->notifications.clear();
    buffer->notificationCount = 0;
    buffer->currentNotification = 0;
    buffer->flags.store(0);
}

// Gives the first record, in order of creation, that has a platform buffer of this kind, whether
// or not it is playing.
SoundBuffer* SoundLibrary::FindBufferOfKind(std::int32_t kind) {
    for (auto& buffer : buffers_)
        if (buffer->ds && buffer->kind == kind)
            return buffer.get();
    return nullptr;
}
