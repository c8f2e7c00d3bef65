/*
 * Mixes PCM voices of differing rates and formats into interleaved 16-bit stereo and signals
 * events as their play cursors pass given offsets. Each voice keeps a 32.32 fixed-point cursor
 * that advances by a step per output frame. Mix cuts a request into chunks, sums the playing
 * voices into a 32-bit accumulator, then clamps and applies the master volume; Skip moves the
 * cursors the same way without producing sound. One mutex guards the voice list and the playing
 * state, so control calls take effect between whole Mix or Skip calls, and events are set while it
 * is held.
 */
#include "platform/audio_mixer.h"

#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Bounds the accumulator and also the grain of notifications: within one chunk an event is set at
// most once per offset, however often a short loop wraps.
constexpr std::size_t kChunkFrames = 512;

std::int32_t Clamp16(std::int32_t v) {
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

// Shared by all mixers and read without their mutex. Both channels sit in one atomic word, so a
// reader never pairs a new left with an old right.
std::atomic<std::uint32_t> masterVolume{0xFFFFFFFFu};

// The fixed-point gain of one 16-bit channel of the master volume: 0xFFFF is exactly unity.
std::int32_t MasterChannelGain(std::uint32_t v) {
    // The product is taken in 64 bits, and adding 32767 rounds to nearest. For 0xFFFF that addend
    // is less than the divisor, so the division gives kUnityGain itself.
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(v) * kUnityGain + 32767) / 65535);
}

} // namespace

void SetMasterVolume(std::uint32_t word) {
    masterVolume.store(word, std::memory_order_relaxed);
}

std::uint32_t MasterVolume() {
    return masterVolume.load(std::memory_order_relaxed);
}

// For example, 0x8000FFFF leaves the left channel at unity and roughly halves the right.
StereoGain MasterVolumeGain(std::uint32_t word) {
    return {MasterChannelGain(word & 0xffff), MasterChannelGain(word >> 16)};
}

class AudioMixer::Voice {
public:
    WaveFormat format;
    std::vector<std::uint8_t> data;
    std::uint32_t frames = 0;
    std::uint64_t position = 0; // frame index in the high 32 bits, fraction in the low ones
    std::uint64_t step = 0;     // position change per output frame
    bool playing = false;
    bool looping = false;
    bool lost = false;
    bool fresh = false; // started since the last mix: the offset where it starts fires
    StereoGain gain;
    // Notification offsets as the first frame whose cursor reaches them.
    struct Notification {
        std::uint32_t frame;
        Event* event;
    };
    std::vector<Notification> notifications;

    // The first position past the data. A playing voice has at least one frame and its position
    // stays below this between mixes, which lets the mixing loop read a sample before checking for
    // the end.
    std::uint64_t End() const { return static_cast<std::uint64_t>(frames) << 32; }

    // Fires what the cursor reached or passed going from frame `from` (excluded) to the unwrapped frame
    // `to` (included).
    void FireCrossed(std::uint64_t from, std::uint64_t to) const {
        for (const Notification& n : notifications) {
            const std::uint64_t f = n.frame;
            // A move of a full lap passes every offset. A shorter one wraps at most once, so
            // testing the offset one lap later is enough: with 100 frames, going from 90 to 110,
            // frame 5 counts as 105 and fires, and frame 0 counts as 100.
            const bool crossed = (looping && to - from >= frames) || (f > from && f <= to) ||
                                 (looping && f + frames > from && f + frames <= to);
            if (crossed)
                n.event->Set();
        }
    }

    // After the voice was moved on from P0 by `outputFrames` (a chunk, or a skip), fires what it passed.
    void FireAfter(std::uint64_t p0, std::uint64_t outputFrames) const {
        if (notifications.empty())
            return;
        const std::uint64_t from = p0 >> 32;
        std::uint64_t to;
        // The stored position has already been wrapped, so a looping voice's travel is rebuilt
        // from P0. The 128-bit product matters for long skips, where frames times step can exceed
        // 64 bits.
        if (looping && playing)
            to = static_cast<std::uint64_t>((static_cast<unsigned __int128>(outputFrames) * step + p0) >> 32);
        else if (!playing)
            to = frames; // played once to its end
        else
            to = position >> 32;
        FireCrossed(from, to);
    }
};

std::int32_t AttenuationToGain(std::int32_t hundredthsOfDb) {
    // The minimum is treated as true silence instead of the tiny gain the formula would give.
    if (hundredthsOfDb <= kDsbVolumeMin)
        return 0;
    if (hundredthsOfDb >= 0)
        return kUnityGain;
    // 2000 units are 20 dB, a factor of ten in amplitude: -2000 gives a tenth of unity, and -600
    // about half.
    return static_cast<std::int32_t>(std::lround(kUnityGain * std::pow(10.0, hundredthsOfDb / 2000.0)));
}

StereoGain VolumePanToGain(std::int32_t volume, std::int32_t pan) {
    // A pan to the right attenuates the left channel, and the other way round.
    const std::int32_t left = volume - std::max(pan, 0);
    // Pan only ever lowers one side. Volume -500 with pan 1000 gives left -1500 and right -500.
    const std::int32_t right = volume + std::min(pan, 0);
    return {AttenuationToGain(left), AttenuationToGain(right)};
}

namespace {

template <int Bits> std::int32_t SampleAt(const std::uint8_t* data, std::size_t index) {
    if constexpr (Bits == 8) {
        // 8-bit PCM is unsigned around 128; this brings it to the 16-bit scale, so 0 becomes
        // -32768 and 255 becomes 32512.
        return (static_cast<std::int32_t>(data[index]) - 128) * 256;
    } else {
        std::int16_t s;
        std::memcpy(&s, data + index * 2, 2);
        return s;
    }
}

// Mixes one voice into the accumulator; a one-shot voice that reaches its end stops and rewinds.
template <int Bits, int Channels> void MixVoice(AudioMixer::Voice& v, std::int32_t* acc, std::size_t frames) {
    const std::uint8_t* data = v.data.data();
    const std::uint64_t end = v.End();
    // Needs a voice with at least one frame, as this would wrap round at zero; Play never starts
    // an empty one.
    const std::uint32_t last = v.frames - 1;
    const std::int32_t gl = v.gain.left;
    const std::int32_t gr = v.gain.right;
    std::uint64_t pos = v.position;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint32_t index = static_cast<std::uint32_t>(pos >> 32);
        // Only the top 16 bits of the fraction are used as the interpolation weight, from 0 to
        // 65535.
        const std::int32_t frac = static_cast<std::int32_t>((pos >> 16) & 0xffff);
        std::int32_t l = SampleAt<Bits>(data, static_cast<std::size_t>(index) * Channels);
        std::int32_t r = Channels == 2 ? SampleAt<Bits>(data, static_cast<std::size_t>(index) * 2 + 1) : l;
        if (frac != 0) {
            // The last frame blends into the first when looping, so the seam is smooth; a one-shot
            // voice holds its last frame instead of reading past the data.
            const std::uint32_t next = index < last ? index + 1 : (v.looping ? 0 : last);
            const std::int32_t l1 = SampleAt<Bits>(data, static_cast<std::size_t>(next) * Channels);
            l += static_cast<std::int32_t>((static_cast<std::int64_t>(l1 - l) * frac) >> 16);
            if constexpr (Channels == 2) {
                const std::int32_t r1 = SampleAt<Bits>(data, static_cast<std::size_t>(next) * 2 + 1);
                r += static_cast<std::int32_t>((static_cast<std::int64_t>(r1 - r) * frac) >> 16);
            } else {
                r = l;
            }
        }
        // Voices add up unclamped in 32 bits, so loud ones may still cancel each other before
        // MixChunk clamps the sum.
        acc[2 * i] += static_cast<std::int32_t>((static_cast<std::int64_t>(l) * gl) >> 16);
        acc[2 * i + 1] += static_cast<std::int32_t>((static_cast<std::int64_t>(r) * gr) >> 16);
        pos += v.step;
        if (pos >= end) {
            if (!v.looping) {
                v.playing = false;
                pos = 0;
                break;
            }
            // A remainder, not one subtraction, because a high rate on a tiny buffer can cross
            // several laps in one step: from 0, a step of 5 frames in a 2-frame buffer lands on
            // frame 1.
            pos %= end;
        }
    }
    v.position = pos;
}

// Chooses the sample layout once per chunk, not per sample. Anything but 8 bits is read as 16 and
// anything but two channels as mono, so the format must be settled before the voice is added.
void MixAny(AudioMixer::Voice& v, std::int32_t* acc, std::size_t frames) {
    const bool stereo = v.format.channels == 2;
    if (v.format.bitsPerSample == 8)
        stereo ? MixVoice<8, 2>(v, acc, frames) : MixVoice<8, 1>(v, acc, frames);
    else
        stereo ? MixVoice<16, 2>(v, acc, frames) : MixVoice<16, 1>(v, acc, frames);
}

} // namespace

// A rate of 0 becomes 1, since every step is computed by dividing by it.
AudioMixer::AudioMixer(std::uint32_t outputRate)
    : outputRate_(outputRate == 0 ? 1 : outputRate), accumulator_(kChunkFrames * 2) {}

AudioMixer::~AudioMixer() = default;

void AudioMixer::SetWriteLead(std::uint32_t outputFrames) {
    std::lock_guard lock(mutex_);
    writeLead_ = outputFrames;
}

std::shared_ptr<AudioMixer::Voice> AudioMixer::AddVoice(const WaveFormat& format, std::uint32_t bytes) {
    auto voice = std::make_shared<Voice>();
    voice->format = format;
    // Starts as silence, which is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed
    // 16-bit ones.
    voice->data.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
    // Bytes after the last whole frame are stored but never played. A zero block alignment gives
    // no frames, and such a voice cannot start.
    voice->frames = format.blockAlign == 0 ? 0 : bytes / format.blockAlign;
    // A 22050 Hz voice on a 44100 Hz output gets 0x80000000, half a source frame per output frame.
    voice->step = (static_cast<std::uint64_t>(format.samplesPerSec) << 32) / outputRate_;
    std::lock_guard lock(mutex_);
    voices_.push_back(voice);
    return voice;
}

// Waits for a running mix to finish; afterwards this mixer neither plays the voice nor sets its
// events. The voice itself lives on while the caller holds its pointer.
void AudioMixer::RemoveVoice(const std::shared_ptr<Voice>& voice) {
    std::lock_guard lock(mutex_);
    std::erase(voices_, voice);
}

void AudioMixer::Write(Voice& voice, std::uint32_t offset, const void* source, std::uint32_t bytes) {
    std::lock_guard lock(mutex_);
    // The range must lie inside the voice's data; one that runs over the end has to be written as
    // two calls.
    std::memcpy(voice.data.data() + offset, source, bytes);
}

void AudioMixer::Read(const Voice& voice, std::uint32_t offset, void* destination,
                      std::uint32_t bytes) const {
    std::lock_guard lock(mutex_);
    std::memcpy(destination, voice.data.data() + offset, bytes);
}

void AudioMixer::Play(Voice& voice, bool looping) {
    std::lock_guard lock(mutex_);
    if (voice.lost)
        return;
    voice.looping = looping;
    // Marks a start only when the voice was stopped. Playing it again while it runs just changes
    // the loop flag, and the position is kept, so a stopped voice resumes where it was.
    voice.fresh = voice.fresh || !voice.playing;
    voice.playing = voice.frames > 0;
}

void AudioMixer::Stop(Voice& voice) {
    std::lock_guard lock(mutex_);
    voice.playing = false;
    voice.fresh = false;
}

std::uint32_t AudioMixer::Status(const Voice& voice) const {
    std::lock_guard lock(mutex_);
    std::uint32_t status = 0;
    if (voice.playing)
        status |= kDsbStatusPlaying | (voice.looping ? kDsbStatusLooping : 0);
    if (voice.lost)
        status |= kDsbStatusBufferLost;
    return status;
}

void AudioMixer::Position(const Voice& voice, std::uint32_t* playCursor, std::uint32_t* writeCursor) const {
    std::lock_guard lock(mutex_);
    const std::uint32_t frame = static_cast<std::uint32_t>(voice.position >> 32);
    std::uint32_t writeFrame = frame;
    if (voice.playing && voice.frames > 0) {
        // The lead is converted to source frames and rounded up: 441 output frames at a step of
        // one half are 220.5, giving 221. A stopped voice reports both cursors at the same place.
        const std::uint64_t lead = (static_cast<std::uint64_t>(writeLead_) * voice.step + 0xffffffffu) >> 32;
        writeFrame = static_cast<std::uint32_t>((frame + lead) % voice.frames);
    }
    if (playCursor != nullptr)
        *playCursor = frame * voice.format.blockAlign;
    if (writeCursor != nullptr)
        *writeCursor = writeFrame * voice.format.blockAlign;
}

void AudioMixer::SetPosition(Voice& voice, std::uint32_t offset) {
    std::lock_guard lock(mutex_);
    // Rounds down to a whole frame, so with 4-byte frames offset 10 selects frame 2. An offset at
    // or past the end goes to the start. On a voice already running, the frame jumped to does not
    // fire, because crossings exclude their starting frame.
    const std::uint32_t frame = voice.format.blockAlign == 0 ? 0 : offset / voice.format.blockAlign;
    voice.position = static_cast<std::uint64_t>(std::min(frame, voice.frames)) << 32;
    if (voice.position >= voice.End())
        voice.position = 0;
}

void AudioMixer::SetVolumePan(Voice& voice, std::int32_t volume, std::int32_t pan) {
    // Computed before locking, so the power function does not hold up a mix.
    const StereoGain gain = VolumePanToGain(volume, pan);
    std::lock_guard lock(mutex_);
    voice.gain = gain;
}

void AudioMixer::SetFrequency(Voice& voice, std::uint32_t frequency) {
    const std::uint32_t rate = frequency == 0 ? voice.format.samplesPerSec : frequency;
    std::lock_guard lock(mutex_);
    voice.step = (static_cast<std::uint64_t>(rate) << 32) / outputRate_;
}

void AudioMixer::SetNotifications(Voice& voice, const PositionNotify* positions, std::uint32_t count) {
    std::lock_guard lock(mutex_);
    voice.notifications.clear();
    const std::uint32_t align = std::max<std::uint32_t>(voice.format.blockAlign, 1);
    // Rounds up to the first frame starting at or after the offset: with 4-byte frames, offset 6
    // becomes frame 2, at byte 8. Events are kept as plain pointers.
    for (std::uint32_t i = 0; i < count; ++i)
        voice.notifications.push_back({(positions[i].offset + align - 1) / align, positions[i].event});
}

void AudioMixer::SetLost(Voice& voice, bool lost) {
    std::lock_guard lock(mutex_);
    voice.lost = lost;
    // Clearing the flag later does not resume playback; the voice needs a new Play.
    if (lost)
        voice.playing = false;
}

bool AudioMixer::IsLost(const Voice& voice) const {
    std::lock_guard lock(mutex_);
    return voice.lost;
}

void AudioMixer::LoseAll() {
    std::lock_guard lock(mutex_);
    for (const auto& voice : voices_) {
        voice->lost = true;
        voice->playing = false;
    }
}

// Covers the one offset FireCrossed leaves out, the frame where play begins. The caller must hold
// the mutex, and this must run before the cursors move.
void AudioMixer::FireStarts() {
    for (const auto& voice : voices_) {
        Voice& v = *voice;
        if (!v.fresh || !v.playing)
            continue;
        v.fresh = false;
        const std::uint64_t start = v.position >> 32;
        for (const auto& n : v.notifications)
            if (n.frame == start)
                n.event->Set();
    }
}

void AudioMixer::Mix(std::int16_t* output, std::size_t frames) {
    std::lock_guard lock(mutex_);
    FireStarts();
    while (frames > 0) {
        // A request of 1200 frames is mixed as 512, 512 and 176.
        const std::size_t n = std::min(frames, kChunkFrames);
        MixChunk(output, n);
        output += 2 * n;
        frames -= n;
    }
}

void AudioMixer::MixChunk(std::int16_t* output, std::size_t frames) {
    std::int32_t* acc = accumulator_.data();
    std::fill_n(acc, frames * 2, 0);
    for (const auto& voice : voices_) {
        if (!voice->playing)
            continue;
        // Kept because mixing moves the position, and FireAfter needs both the old place and the
        // state the voice ended in.
        const std::uint64_t p0 = voice->position;
        MixAny(*voice, acc, frames);
        voice->FireAfter(p0, frames);
    }
    const std::uint32_t master = MasterVolume();
    if (master == 0xFFFFFFFFu) {
        for (std::size_t i = 0; i < frames * 2; ++i)
            output[i] = static_cast<std::int16_t>(Clamp16(acc[i]));
        return;
    }
    const StereoGain gain = MasterVolumeGain(master);
    for (std::size_t i = 0; i < frames; ++i) {
        // Clamped before the master volume, which therefore only scales the finished output: a sum
        // of 40000 at half volume gives about 16383, not 20000.
        const std::int32_t l = Clamp16(acc[2 * i]);
        const std::int32_t r = Clamp16(acc[2 * i + 1]);
        output[2 * i] = static_cast<std::int16_t>((static_cast<std::int64_t>(l) * gain.left) >> 16);
        output[2 * i + 1] = static_cast<std::int16_t>((static_cast<std::int64_t>(r) * gain.right) >> 16);
    }
}

void AudioMixer::Skip(std::uint64_t frames) {
    std::lock_guard lock(mutex_);
    FireStarts();
    for (const auto& voice : voices_) {
        Voice& v = *voice;
        if (!v.playing)
            continue;
        const std::uint64_t p0 = v.position;
        const unsigned __int128 end = v.End();
        // Widened to 128 bits so that a long skip cannot overflow before it is compared with the
        // end or wrapped.
        const unsigned __int128 pos = v.position + static_cast<unsigned __int128>(frames) * v.step;
        if (pos < end) {
            v.position = static_cast<std::uint64_t>(pos);
        } else if (v.looping) {
            v.position = static_cast<std::uint64_t>(pos % end);
        } else {
            v.playing = false;
            v.position = 0;
        }
        // Must follow the update above, since it reads the new playing flag and position. The
        // whole skip counts as one move, so each offset fires at most once.
        v.FireAfter(p0, frames);
    }
}

std::uint64_t AudioMixer::FramesToNextNotification() const {
    std::lock_guard lock(mutex_);
    std::uint64_t best = kNoNotification;
    for (const auto& voice : voices_) {
        const Voice& v = *voice;
        if (!v.playing || v.notifications.empty() || v.step == 0)
            continue;
        const std::uint64_t from = v.position >> 32;
        for (const auto& n : v.notifications) {
            // A start still waiting to fire does so at the next Mix or Skip, whatever its length.
            if (v.fresh && n.frame == from)
                return 0;
            std::uint64_t target = n.frame;
            // An offset at or behind the cursor is reached again only after a wrap, so a one-shot
            // voice will not meet it.
            if (target <= from) {
                if (!v.looping)
                    continue;
                target += v.frames;
            }
            const unsigned __int128 distance = (static_cast<unsigned __int128>(target) << 32) - v.position;
            // Rounds up to the output frame that reaches the target: from 1.5 to 4 at a step of
            // 0.75 is 3.33 steps, so 4.
            const unsigned __int128 frames = (distance + v.step - 1) / v.step;
            if (frames < best)
                best = static_cast<std::uint64_t>(frames);
        }
    }
    return best;
}

} // namespace platform
