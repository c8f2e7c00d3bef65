/*
 * Implements audio devices and sound buffers on top of an output's mixer, and sends the global
 * calls (device list, wave volume, version) to the headless or the SDL back end. CreateAudioDevice
 * opens an output and wraps it in a device, which makes primary buffers, holding little more than
 * a play flag, and secondary buffers, each with its own voice in the mixer. The device and its
 * buffers share the output, so it lives until the last of them is gone. Many calls ask the
 * output's BeforeCall first and return at once with any result but kDsOk.
 */
#include "platform/audio.h"

#include "platform/audio_output.h"
#include "platform/backend.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The primary buffer only keeps the output format and a play state; nothing is written into it.
// Keeps the parameters of a listener or a 3D buffer; nothing moves a sound by them.
template <typename Interface, typename Parameters> class Kept3D final : public Interface {
public:
    explicit Kept3D(std::shared_ptr<AudioOutput> output) : output_(std::move(output)) {}
    AudioResult SetAllParameters(const Parameters* parameters, std::uint32_t apply) override {
        // The output is asked before the arguments are checked, so its error wins over
        // kDsErrInvalidParam, and the kept parameters stay as they were.
        if (const AudioResult r = output_->BeforeCall(AudioCall::Set3DParameters); r != kDsOk)
            return r;
        // The caller must fill in the size field first. The deferred flag is accepted, but the
        // parameters are kept at once either way.
        if (parameters == nullptr || parameters->size != sizeof(Parameters) || apply > kDs3dDeferred)
            return kDsErrInvalidParam;
        parameters_ = *parameters;
        return kDsOk;
    }
    AudioResult GetAllParameters(Parameters* parameters) override {
        // The size is needed for reading as well, so a caller can't pass a blank structure.
        if (parameters == nullptr || parameters->size != sizeof(Parameters))
            return kDsErrInvalidParam;
        *parameters = parameters_;
        return kDsOk;
    }

private:
    std::shared_ptr<AudioOutput> output_;
    Parameters parameters_;
};
// Callers state these sizes in the size field, and the checks compare it with sizeof. A field
// added to one of the structures stops the build here instead of making those calls fail at run
// time.
static_assert(sizeof(Listener3D) == 64 && sizeof(Buffer3D) == 64 && sizeof(DeviceCaps) == 96);

using KeptListener = Kept3D<Sound3DListener, Listener3D>;
using Kept3DBuffer = Kept3D<Sound3DBuffer, Buffer3D>;

// Hands out one of a buffer's interfaces, when it has it.
template <typename Interface, typename Held>
AudioResult QueryHeld(AudioOutput& output, const std::unique_ptr<Held>& held, Interface** result) {
    // The result is cleared before anything else can fail, so after an error the caller holds null
    // and not an old pointer. On success the pointer is borrowed: the buffer keeps ownership, and
    // the interface goes away with it.
    if (result == nullptr)
        return kDsErrInvalidParam;
    *result = nullptr;
    if (const AudioResult r = output.BeforeCall(AudioCall::QueryInterface); r != kDsOk)
        return r;
    if (!held)
        return kDsErrNoInterface;
    *result = held.get();
    return kDsOk;
}

// The buffer that stands for the output itself. It has no memory and no voice, so locking, moving
// the position and setting volume, pan or frequency are refused, while the matching getters answer
// with fixed values or the output's format.
class PrimaryBuffer final : public SoundBuffer {
public:
    PrimaryBuffer(std::shared_ptr<AudioOutput> output, bool is3D) : output_(std::move(output)) {
        // Only a buffer created with the 3D flag gets a listener; otherwise QueryListener finds an
        // empty pointer and gives kDsErrNoInterface.
        if (is3D)
            listener_ = std::make_unique<KeptListener>(output_);
    }

    AudioResult Lock(std::uint32_t, std::uint32_t, void** region1, std::uint32_t* bytes1, void** region2,
                     std::uint32_t* bytes2) override {
        // The regions are cleared even though the call is refused, so a caller that ignores the
        // result sees null and 0 bytes.
        ClearRegions(region1, bytes1, region2, bytes2);
        return kDsErrUnsupported;
    }
    AudioResult Unlock(void*, std::uint32_t, void*, std::uint32_t) override { return kDsErrUnsupported; }
    AudioResult Play(std::uint32_t flags) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::Play); r != kDsOk)
            return r;
        // The primary buffer can only be played looping; a call without that flag is an error and
        // leaves the play state alone.
        if ((flags & kDsbPlayLooping) == 0)
            return kDsErrInvalidParam;
        // Only the state that GetStatus reports changes; the mixer isn't told.
        playing_ = true;
        return kDsOk;
    }
    AudioResult Stop() override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::Stop); r != kDsOk)
            return r;
        playing_ = false;
        return kDsOk;
    }
    AudioResult GetStatus(std::uint32_t* status) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::GetStatus); r != kDsOk)
            return r;
        if (status == nullptr)
            return kDsErrInvalidParam;
        *status = playing_ ? kDsbStatusPlaying | kDsbStatusLooping : 0;
        return kDsOk;
    }
    AudioResult GetCurrentPosition(std::uint32_t* playCursor, std::uint32_t* writeCursor) override {
        // Either pointer may be null, and the one given gets 0, as there is no memory for a cursor
        // to move through.
        if (playCursor != nullptr)
            *playCursor = 0;
        if (writeCursor != nullptr)
            *writeCursor = 0;
        return kDsOk;
    }
    AudioResult SetCurrentPosition(std::uint32_t) override { return kDsErrUnsupported; }
    AudioResult SetVolume(std::int32_t) override { return kDsErrUnsupported; }
    AudioResult GetVolume(std::int32_t* volume) override { return Zero(volume); }
    AudioResult SetPan(std::int32_t) override { return kDsErrUnsupported; }
    AudioResult GetPan(std::int32_t* pan) override { return Zero(pan); }
    AudioResult SetFormat(const WaveFormat* format) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::SetFormat); r != kDsOk)
            return r;
        if (format == nullptr || !IsPlayableFormat(*format))
            return kDsErrInvalidParam;
        // The format is kept by the output and not by this object, so all primary buffers of one
        // output report the same one.
        output_->SetPrimaryFormat(*format);
        return kDsOk;
    }
    AudioResult GetFormat(WaveFormat* format) override {
        if (format == nullptr)
            return kDsErrInvalidParam;
        *format = output_->PrimaryFormat();
        return kDsOk;
    }
    AudioResult Restore() override { return output_->BeforeCall(AudioCall::Restore); }
    AudioResult SetFrequency(std::uint32_t) override { return kDsErrUnsupported; }
    AudioResult GetFrequency(std::uint32_t* frequency) override {
        if (frequency == nullptr)
            return kDsErrInvalidParam;
        *frequency = output_->PrimaryFormat().samplesPerSec;
        return kDsOk;
    }
    AudioResult QueryNotify(SoundNotify** notify) override {
        // An empty pointer makes QueryHeld do its usual checks and then answer kDsErrNoInterface.
        // Query3DBuffer below does the same.
        return QueryHeld(*output_, std::unique_ptr<SoundNotify>(), notify);
    }
    AudioResult Query3DBuffer(Sound3DBuffer** buffer) override {
        return QueryHeld(*output_, std::unique_ptr<Sound3DBuffer>(), buffer);
    }
    AudioResult QueryListener(Sound3DListener** listener) override {
        return QueryHeld(*output_, listener_, listener);
    }

    // Public and static because MixerBuffer::Lock uses it too. Null arguments are skipped.
    static void ClearRegions(void** region1, std::uint32_t* bytes1, void** region2, std::uint32_t* bytes2) {
        if (region1 != nullptr)
            *region1 = nullptr;
        if (bytes1 != nullptr)
            *bytes1 = 0;
        if (region2 != nullptr)
            *region2 = nullptr;
        if (bytes2 != nullptr)
            *bytes2 = 0;
    }

private:
    // Volume and pan can't be set on this buffer, so 0 is the only value their getters give.
    static AudioResult Zero(std::int32_t* value) {
        if (value == nullptr)
            return kDsErrInvalidParam;
        *value = 0;
        return kDsOk;
    }

    std::shared_ptr<AudioOutput> output_;
    std::unique_ptr<KeptListener> listener_;
    bool playing_ = false;
};

// A secondary buffer: a voice of the output's mixer. A lock hands out a copy of the region, and the
// unlock writes it back under the mixer's lock, so the audio thread never reads half-written memory.
class MixerBuffer final : public SoundBuffer {
public:
    // The description must have a format, which CreateSoundBuffer checks before it comes here. The
    // format is copied, so the caller's structure may go away afterwards.
    MixerBuffer(std::shared_ptr<AudioOutput> output, const BufferDesc& desc)
        : output_(std::move(output)), flags_(desc.flags), format_(*desc.format), bytes_(desc.bufferBytes),
          voice_(output_->Mixer().AddVoice(format_, bytes_)) {
        // The notify and 3D objects exist only when the flags ask for them, and a query for a
        // missing one gives kDsErrNoInterface.
        if ((flags_ & kDsbCapsCtrlPositionNotify) != 0)
            notify_ = std::make_unique<Notify>(*this);
        if ((flags_ & kDsbCapsCtrl3D) != 0)
            object3D_ = std::make_unique<Kept3DBuffer>(output_);
    }
    // The voice is taken out of the mixer here, while output_ still keeps that mixer alive;
    // members are destroyed only after this body.
    ~MixerBuffer() override { output_->Mixer().RemoveVoice(voice_); }

    AudioResult Lock(std::uint32_t offset, std::uint32_t bytes, void** region1, std::uint32_t* bytes1,
                     void** region2, std::uint32_t* bytes2) override {
        PrimaryBuffer::ClearRegions(region1, bytes1, region2, bytes2);
        if (const AudioResult r = output_->BeforeCall(AudioCall::Lock); r != kDsOk)
            return r;
        // Only one lock can be open at a time, since there is one scratch copy. With bytes no
        // larger than the buffer, the wrapped part ends at or before the offset, so the two
        // regions never overlap.
        if (region1 == nullptr || bytes1 == nullptr || locked_ || offset >= bytes_ || bytes == 0 ||
            bytes > bytes_)
            return kDsErrInvalidParam;
        if (Mixer().IsLost(*voice_))
            return kDsErrBufferLost;
        // A region that runs past the end goes on at the start of the buffer. In a buffer of 1000
        // bytes, a lock of 300 at 900 gives 100 bytes at 900 and 200 at 0.
        const std::uint32_t first = std::min(bytes, bytes_ - offset);
        // A caller that passes no second region gets just the part up to the end, 100 bytes in
        // that example.
        const std::uint32_t second = region2 != nullptr ? bytes - first : 0;
        // Both parts lie one behind the other in a single block. Resizing may move the block, so
        // pointers from an earlier lock are no longer valid after this.
        scratch_.resize(first + second);
        Mixer().Read(*voice_, offset, scratch_.data(), first);
        if (second > 0)
            Mixer().Read(*voice_, 0, scratch_.data() + first, second);
        locked_ = true;
        // Unlock gets only pointers and sizes back, so the place in the buffer has to be
        // remembered here.
        lockOffset_ = offset;
        lockFirst_ = first;
        lockSecond_ = second;
        *region1 = scratch_.data();
        *bytes1 = first;
        if (region2 != nullptr) {
            *region2 = second > 0 ? scratch_.data() + first : nullptr;
            *bytes2 = second;
        }
        return kDsOk;
    }

    AudioResult Unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2) override {
        // The lock ends even when the unlock fails below; otherwise one error would make later
        // locks fail too.
        const bool wasLocked = std::exchange(locked_, false);
        if (const AudioResult r = output_->BeforeCall(AudioCall::Unlock); r != kDsOk)
            return r;
        // The pointers must be the ones that Lock handed out. The sizes may be smaller, for a
        // caller that filled only part of a region, but not larger.
        if (!wasLocked || region1 != scratch_.data() || bytes1 > lockFirst_ || bytes2 > lockSecond_ ||
            (bytes2 > 0 && region2 != scratch_.data() + lockFirst_))
            return kDsErrInvalidParam;
        // If the buffer was lost after the lock, the changes in the scratch copy are dropped.
        if (Mixer().IsLost(*voice_))
            return kDsErrBufferLost;
        // Writes the first part at the locked offset and the second at the start of the buffer,
        // the reverse of what Lock read. Bytes beyond the sizes given here keep their old
        // contents.
        Mixer().Write(*voice_, lockOffset_, scratch_.data(), bytes1);
        if (bytes2 > 0)
            Mixer().Write(*voice_, 0, scratch_.data() + lockFirst_, bytes2);
        return kDsOk;
    }

    AudioResult Play(std::uint32_t flags) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::Play); r != kDsOk)
            return r;
        // A lost buffer can't play until Restore clears the mark.
        if (Mixer().IsLost(*voice_))
            return kDsErrBufferLost;
        Mixer().Play(*voice_, (flags & kDsbPlayLooping) != 0);
        return kDsOk;
    }
    AudioResult Stop() override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::Stop); r != kDsOk)
            return r;
        Mixer().Stop(*voice_);
        return kDsOk;
    }
    AudioResult GetStatus(std::uint32_t* status) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::GetStatus); r != kDsOk)
            return r;
        if (status == nullptr)
            return kDsErrInvalidParam;
        *status = Mixer().Status(*voice_);
        return kDsOk;
    }
    AudioResult GetCurrentPosition(std::uint32_t* playCursor, std::uint32_t* writeCursor) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::GetCurrentPosition); r != kDsOk)
            return r;
        Mixer().Position(*voice_, playCursor, writeCursor);
        return kDsOk;
    }
    AudioResult SetCurrentPosition(std::uint32_t offset) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::SetCurrentPosition); r != kDsOk)
            return r;
        // The offset must lie inside the buffer; its length is already one too far.
        if (offset >= bytes_)
            return kDsErrInvalidParam;
        Mixer().SetPosition(*voice_, offset);
        return kDsOk;
    }
    AudioResult SetVolume(std::int32_t volume) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::SetVolume); r != kDsOk)
            return r;
        if (volume < kDsbVolumeMin || volume > kDsbVolumeMax)
            return kDsErrInvalidParam;
        // The mixer takes volume and pan together, so both are kept here and each setter sends the
        // other's last value along. A value out of range changes neither.
        volume_ = volume;
        Mixer().SetVolumePan(*voice_, volume_, pan_);
        return kDsOk;
    }
    AudioResult GetVolume(std::int32_t* volume) override {
        if (volume == nullptr)
            return kDsErrInvalidParam;
        *volume = volume_;
        return kDsOk;
    }
    AudioResult SetPan(std::int32_t pan) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::SetPan); r != kDsOk)
            return r;
        if (pan < kDsbPanLeft || pan > kDsbPanRight)
            return kDsErrInvalidParam;
        pan_ = pan;
        Mixer().SetVolumePan(*voice_, volume_, pan_);
        return kDsOk;
    }
    AudioResult GetPan(std::int32_t* pan) override {
        if (pan == nullptr)
            return kDsErrInvalidParam;
        *pan = pan_;
        return kDsOk;
    }
    // A secondary buffer keeps the format it was created with.
    AudioResult SetFormat(const WaveFormat*) override { return kDsErrUnsupported; }
    AudioResult GetFormat(WaveFormat* format) override {
        if (format == nullptr)
            return kDsErrInvalidParam;
        *format = format_;
        return kDsOk;
    }
    AudioResult Restore() override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::Restore); r != kDsOk)
            return r;
        // Clears only the lost mark; no samples are written by this call.
        Mixer().SetLost(*voice_, false);
        return kDsOk;
    }
    AudioResult SetFrequency(std::uint32_t frequency) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::SetFrequency); r != kDsOk)
            return r;
        // The frequency can change only when the buffer was created with that control flag.
        if ((flags_ & kDsbCapsCtrlFrequency) == 0)
            return kDsErrControlUnavail;
        // The value for the original frequency is let through by itself, as it need not lie within
        // the range.
        if (frequency != kDsbFrequencyOriginal &&
            (frequency < kDsbFrequencyMin || frequency > kDsbFrequencyMax))
            return kDsErrInvalidParam;
        frequency_ = frequency;
        Mixer().SetFrequency(*voice_, frequency);
        return kDsOk;
    }
    AudioResult GetFrequency(std::uint32_t* frequency) override {
        // While the original frequency is set, the caller gets the format's rate, for example
        // 22050, and not the special value.
        if (frequency == nullptr)
            return kDsErrInvalidParam;
        *frequency = frequency_ == kDsbFrequencyOriginal ? format_.samplesPerSec : frequency_;
        return kDsOk;
    }
    AudioResult QueryNotify(SoundNotify** notify) override { return QueryHeld(*output_, notify_, notify); }
    AudioResult Query3DBuffer(Sound3DBuffer** buffer) override {
        return QueryHeld(*output_, object3D_, buffer);
    }
    AudioResult QueryListener(Sound3DListener** listener) override {
        // The listener belongs to the primary buffer, so a secondary one has none to give.
        return QueryHeld(*output_, std::unique_ptr<Sound3DListener>(), listener);
    }

private:
    // Sets the play positions at which the mixer signals events. It works on the voice of the
    // buffer that owns it.
    class Notify final : public SoundNotify {
    public:
        explicit Notify(MixerBuffer& buffer) : buffer_(buffer) {}
        AudioResult SetNotificationPositions(std::uint32_t count, const PositionNotify* positions) override {
            MixerBuffer& b = buffer_;
            if (const AudioResult r = b.output_->BeforeCall(AudioCall::SetNotificationPositions); r != kDsOk)
                return r;
            // A count of 0 needs no array and hands the mixer an empty list.
            if (count > 0 && positions == nullptr)
                return kDsErrInvalidParam;
            // The whole list is checked before the mixer sees it, so one bad entry leaves the
            // former positions in force.
            for (std::uint32_t i = 0; i < count; ++i)
                if (positions[i].offset >= b.bytes_ || positions[i].event == nullptr)
                    return kDsErrInvalidParam;
            // Positions can't be changed while the voice plays; the caller has to stop it first.
            if ((b.Mixer().Status(*b.voice_) & kDsbStatusPlaying) != 0)
                return kDsErrInvalidCall;
            b.Mixer().SetNotifications(*b.voice_, positions, count);
            return kDsOk;
        }

    private:
        // A plain reference is enough because the buffer owns this object and outlives it.
        MixerBuffer& buffer_;
    };

    AudioMixer& Mixer() { return output_->Mixer(); }

    // Must stay declared before voice_, as must format_ and bytes_: members are initialised in
    // order of declaration, and the voice is made from these three.
    std::shared_ptr<AudioOutput> output_;
    const std::uint32_t flags_;
    std::uint32_t frequency_ = kDsbFrequencyOriginal;
    std::unique_ptr<Notify> notify_;
    std::unique_ptr<Kept3DBuffer> object3D_;
    const WaveFormat format_;
    const std::uint32_t bytes_;
    // Handed to the mixer with each operation, and given back to it in the destructor.
    std::shared_ptr<AudioMixer::Voice> voice_;
    std::int32_t volume_ = 0;
    std::int32_t pan_ = 0;
    // The copy that the caller writes into between Lock and Unlock. It keeps its storage
    // afterwards, so later locks of the same size need no new memory.
    std::vector<std::uint8_t> scratch_;
    bool locked_ = false;
    std::uint32_t lockOffset_ = 0;
    std::uint32_t lockFirst_ = 0;
    std::uint32_t lockSecond_ = 0;
};

class MixerDevice final : public AudioDevice {
public:
    explicit MixerDevice(std::shared_ptr<AudioOutput> output) : output_(std::move(output)) {}

    AudioResult SetCooperativeLevel(AudioWindow window, int level) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::SetCooperativeLevel); r != kDsOk)
            return r;
        // Window and level are only checked; nothing is kept, and no later call depends on them.
        if (window == nullptr || level < 1 || level > 4)
            return kDsErrInvalidParam;
        return kDsOk;
    }

    AudioResult CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer) override {
        if (buffer == nullptr)
            return kDsErrInvalidParam;
        // Drops whatever buffer the caller's pointer still held, and leaves it null if a check
        // below fails.
        buffer->reset();
        if (const AudioResult r = output_->BeforeCall(AudioCall::CreateBuffer); r != kDsOk)
            return r;
        if ((desc.flags & kDsbCapsPrimaryBuffer) != 0) {
            // A primary buffer must come without size and format; its format is set later through
            // SetFormat.
            if (desc.bufferBytes != 0 || desc.format != nullptr)
                return kDsErrInvalidParam;
            *buffer = std::make_unique<PrimaryBuffer>(output_, (desc.flags & kDsbCapsCtrl3D) != 0);
            return kDsOk;
        }
        // The size is checked together with the format, so a voice is made only for values in
        // range. MixerBuffer relies on the format being there.
        if (desc.format == nullptr || !IsPlayableFormat(*desc.format) || desc.bufferBytes < kDsbSizeMin ||
            desc.bufferBytes > kDsbSizeMax)
            return kDsErrInvalidParam;
        *buffer = std::make_unique<MixerBuffer>(output_, desc);
        return kDsOk;
    }

    AudioResult GetCaps(DeviceCaps* caps) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::GetCaps); r != kDsOk)
            return r;
        // The caller states the size first, as with the 3D parameters. The structure is then
        // reset, so fields not set below keep their defaults.
        if (caps == nullptr || caps->size != sizeof(DeviceCaps))
            return kDsErrInvalidParam;
        *caps = DeviceCaps{};
        caps->flags = kDsCapsPrimaryMono | kDsCapsPrimaryStereo | kDsCapsPrimary8Bit | kDsCapsPrimary16Bit |
                      kDsCapsContinuousRate | kDsCapsSecondaryMono | kDsCapsSecondaryStereo |
                      kDsCapsSecondary8Bit | kDsCapsSecondary16Bit;
        // The same limits that SetFrequency and IsPlayableFormat apply.
        caps->minSecondarySampleRate = kDsbFrequencyMin;
        caps->maxSecondarySampleRate = kDsbFrequencyMax;
        caps->primaryBuffers = 1;
        return kDsOk;
    }

    AudioResult GetSpeakerConfig(std::uint32_t* config) override {
        if (const AudioResult r = output_->BeforeCall(AudioCall::GetSpeakerConfig); r != kDsOk)
            return r;
        if (config == nullptr)
            return kDsErrInvalidParam;
        *config = output_->SpeakerConfiguration();
        return kDsOk;
    }

private:
    std::shared_ptr<AudioOutput> output_;
};

} // namespace

std::unique_ptr<AudioDevice> MakeMixerDevice(std::shared_ptr<AudioOutput> output) {
    return std::make_unique<MixerDevice>(std::move(output));
}

// The test for both primary and secondary formats. The block must match the other fields: 2
// channels of 16 bits need 4 bytes.
bool IsPlayableFormat(const WaveFormat& format) {
    return format.formatTag == kWaveFormatPcm && (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.samplesPerSec >= kDsbFrequencyMin && format.samplesPerSec <= kDsbFrequencyMax &&
           format.blockAlign == format.channels * format.bitsPerSample / 8;
}

// Fills in the derived fields but checks nothing. 44100 Hz, 16 bits and 2 channels give a block of
// 4 bytes and 176400 bytes per second.
WaveFormat PcmFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    WaveFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bits;
    format.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    return format;
}

AudioResult EnumerateAudioDevices(const AudioDeviceCallback& callback) {
    // An empty std::function would throw when called, so it is refused here.
    if (!callback)
        return kDsErrInvalidParam;
    return SelectedBackend() == Backend::Headless ? headless_audio::Enumerate(callback)
                                                  : sdl_audio::Enumerate(callback);
}

SoundSystemVersion GetSoundSystemVersion() {
    SoundSystemVersion version;
    // The headless back end may supply its own version; if it gives none, or with the other back
    // end, the fixed one below is used.
    if (SelectedBackend() == Backend::Headless && headless_audio::Version(&version))
        return version;
    version.fileVersion = "5.1.0.0";
    return version;
}

int WaveOutDeviceCount() {
    return SelectedBackend() == Backend::Headless ? headless_audio::WaveOutDevices()
                                                  : sdl_audio::WaveOutDevices();
}

AudioResult GetWaveOutVolume(std::uint32_t* volume) {
    // Without an output device there is no volume to report, and the caller gets the same error as
    // for null.
    if (volume == nullptr || WaveOutDeviceCount() == 0)
        return kDsErrInvalidParam;
    // Only the headless back end has a hook for global calls. It can fail the call before the
    // caller's value is written.
    if (SelectedBackend() == Backend::Headless)
        if (const AudioResult r = headless_audio::BeforeGlobalCall(AudioCall::WaveOutVolume); r != kDsOk)
            return r;
    *volume = MasterVolume();
    return kDsOk;
}

AudioResult SetWaveOutVolume(std::uint32_t volume) {
    if (WaveOutDeviceCount() == 0)
        return kDsErrInvalidParam;
    if (SelectedBackend() == Backend::Headless)
        if (const AudioResult r = headless_audio::BeforeGlobalCall(AudioCall::WaveOutVolume); r != kDsOk)
            return r;
    // Reached only after the checks, so a refused call leaves the master volume unchanged.
    SetMasterVolume(volume);
    return kDsOk;
}

AudioResult CreateAudioDevice(const AudioGuid* guid, std::unique_ptr<AudioDevice>* device) {
    if (device == nullptr)
        return kDsErrInvalidParam;
    // A device the caller still held is released before the new output is opened, and the pointer
    // stays null if the opening fails.
    device->reset();
    std::shared_ptr<AudioOutput> output;
    const AudioResult r = SelectedBackend() == Backend::Headless ? headless_audio::OpenOutput(guid, &output)
                                                                 : sdl_audio::OpenOutput(guid, &output);
    // The back end's own error goes to the caller unchanged.
    if (r != kDsOk)
        return r;
    *device = MakeMixerDevice(std::move(output));
    return kDsOk;
}

} // namespace platform
