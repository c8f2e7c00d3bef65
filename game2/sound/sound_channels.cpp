// The music and ambience channels and their fades. A new piece starts on the channel that is not current,
// so the old one can fade out on a thread of its own; mute fades bring a channel down to a quarter of its
// volume and back. One fade slot for music and one for ambience; the game thread stops a slot's fade and
// joins its thread before it takes the slot or frees a sound the fade may touch.
#include "game2/sound/sound_player.h"

#include "game2/core/trace.h"

namespace {

// The wait after each volume step. From 100 down to 0 takes 100 steps, 1.0 in all; from a quarter,
// 25, back up to 100 takes 75 steps, 1.5 in all.
constexpr double kFadeOutStep = 0.010;
constexpr double kFadeInStep = 0.020;

// The stream flags of the player's channels: its chunking, its play defaults.
constexpr std::int32_t kChannelFlags = kSndStreamChunks | kSndPlayDefaults;
constexpr std::int32_t kChannelChunks = 4;
constexpr std::int32_t kChannelChunkSize = 0x4000;

} // namespace

// Freeing and clearing happen under one lock, which FadeInThread also takes, so it finds either a
// live stream or null. An empty channel is left as it is, so a second call does no harm.
void SoundPlayer::FreeChannelSound(std::atomic<SoundStream*>& sound) {
    std::lock_guard lock(fadeLock_);
    if (SoundStream* stream = sound.load()) {
        FreeStream(stream);
        sound.store(nullptr);
    }
}

// Ends the slot's fade and waits for its thread. A fade-out cut off this way still frees its
// sound, while a mute fade leaves it playing. The stop flag stays set, so whoever takes the slot
// next clears it.
void SoundPlayer::StopFade(std::int32_t index) {
    FadeSlot& slot = fades_[index];
    // Either sign is enough: inUse is set before the thread starts, and a started thread may
    // already have cleared it.
    if (!slot.inUse.load() && !slot.thread.Started())
        return;
    slot.stop = true;
    // The event cuts short the wait between two steps; the flag is seen before the next one.
    slot.stopEvent.Set();
    slot.thread.Join();
}

// The caller fills the slot first, as the thread reads its level, mute and sound when it begins.
// Must not run on the slot's own fade thread, which it joins.
bool SoundPlayer::StartFade(std::int32_t index, bool fadeIn) {
    FadeSlot& slot = fades_[index];
    slot.thread.Join();
    slot.stopEvent.Reset();
    // A stop asked for while the slot was being filled must outlive the reset. Change can cause
    // one: StartChannel, clearing the other channel, calls StopFade, and the new fade then ends at
    // its first check.
    if (slot.stop.load())
        slot.stopEvent.Set();
    // Counted before the start, because a quick thread could otherwise take its one off before it
    // was added.
    ++runningFades_;
    const bool started = slot.thread.Start([this, index, fadeIn] {
        if (fadeIn)
            FadeInThread(index);
        else
            FadeOutThread(index);
    });
    if (!started)
        --runningFades_;
    return started;
}

void SoundPlayer::FadeOutThread(std::int32_t index) {
    FadeSlot& slot = fades_[index];
    slot.inUse = true;
    const bool mute = slot.mute.load();
    const std::int32_t level = slot.level.load();
    std::atomic<SoundStream*>& sound = *slot.sound.load();
    // At level 100 a mute steps from 99 down to 25, a full fade from 99 down to 0. At level 0
    // there are no steps, and a full fade frees the sound at once.
    const std::int32_t floor = mute ? level / 4 : 0;
    for (std::int32_t v = level - 1; v >= floor; --v) {
        if (slot.stop.load())
            break;
        SoundStream* stream = sound.load();
        if (stream == nullptr)
            break;
        SetStreamVolume(stream, v);
        // Serves as the pause between steps and returns true as soon as a stop is signalled.
        if (platform::WaitForEvent(slot.stopEvent, kFadeOutStep))
            break;
    }
    // A muted sound must go on playing, so that it can be brought back. Otherwise the sound is
    // freed here, whether the fade ran out or was stopped, and before inUse is cleared.
    if (!mute)
        FreeChannelSound(sound);
    slot.kind = 0;
    slot.inUse = false;
    --runningFades_;
}

void SoundPlayer::FadeInThread(std::int32_t index) {
    FadeSlot& slot = fades_[index];
    slot.inUse = true;
    const std::int32_t level = slot.level.load();
    std::atomic<SoundStream*>& sound = *slot.sound.load();
    // Begins one above the muted quarter, so level 100 runs from 26 to 100 and ends exactly on the
    // level.
    for (std::int32_t v = (slot.mute.load() ? level / 4 : 0) + 1; v <= level; ++v) {
        if (slot.stop.load())
            break;
        {
            // Held for one step only and released before the wait, so FreeChannelSound is not kept
            // waiting for a whole fade.
            std::lock_guard lock(fadeLock_);
            SoundStream* stream = sound.load();
            if (stream == nullptr)
                break;
            SetStreamVolume(stream, v);
        }
        if (platform::WaitForEvent(slot.stopEvent, kFadeInStep))
            break;
    }
    slot.kind = 0;
    slot.inUse = false;
    --runningFades_;
}

// Starts a piece on the other channel and makes that one current. A volume of -1 keeps the stored
// volume; another value replaces it for later pieces too.
bool SoundPlayer::StartChannel(SoundChannel* pair, std::int32_t& current, std::int32_t& volume,
                               const char* path, std::int32_t flags, std::int32_t fadeIndex,
                               std::int32_t volumeArgument) {
    if (volumeArgument != -1)
        volume = volumeArgument;
    SetPlayDefaults(0, volume, 0, 0);
    SetStreamChunks(kChannelChunks, kChannelChunkSize);
    // Going from 0 to 1 leaves the old piece sounding on 0, where Change can fade it. The switch
    // stands even when the start then fails.
    current = current == 0 ? 1 : 0;
    SoundChannel& channel = pair[current];
    // The other channel may still hold the piece before last, fading out; it is cut off at once to
    // make room.
    if (channel.sound.load() != nullptr && !Stop(pair, current, fadeIndex, volume, false, current, nullptr))
        return false;
    SoundStream* stream = nullptr;
    const int result = IsApcPath(path) ? StreamSound(path, flags, &stream, &ApcStreamOpen, &ApcStreamRead,
                                                     &ApcSeek, &ApcClose, &channel)
                                       : StreamWavSound(path, flags, &stream);
    // A null stream after a failed start marks the channel as empty, which IsPlaying and Stop both
    // check.
    channel.sound.store(stream);
    return result != 0;
}

bool SoundPlayer::StartMusicChannel(const char* path, bool loop, std::int32_t volume) {
    if (!initialised_ || path == nullptr)
        return false;
    return StartChannel(music_, currentMusic_, musicVolume_, path, kChannelFlags | (loop ? kSndLoop : 0),
                        kMusicFade, volume);
}

bool SoundPlayer::StartAmbientChannel(const char* path, std::int32_t volume) {
    if (!initialised_ || path == nullptr)
        return false;
    return StartChannel(ambient_, currentAmbient_, ambientVolume_, path, kChannelFlags | kSndLoop,
                        AMBIENT_DATAS, volume);
}

// More than a question: a stream found to have ended is freed here, after the slot's fade is
// joined. A channel of -1 means the current one.
bool SoundPlayer::IsPlaying(SoundChannel* pair, std::int32_t current, std::int32_t fadeIndex,
                            std::int32_t channel) {
    if (!initialised_)
        return false;
    if (channel == -1)
        channel = current;
    if (channel < 0 || channel > 1)
        return false;
    SoundStream* stream = pair[channel].sound.load();
    if (stream == nullptr)
        return false;
    if (IsStreamPlaying(stream))
        return true;
    StopFade(fadeIndex);
    // Without this a leftover -2 would make Stop take the next piece for one already fading out.
    fades_[fadeIndex].kind = 0;
    FreeChannelSound(pair[channel].sound);
    return false;
}

bool SoundPlayer::IsMusicPlaying(std::int32_t channel) {
    return IsPlaying(music_, currentMusic_, kMusicFade, channel);
}

bool SoundPlayer::IsAmbientPlaying(std::int32_t channel) {
    return IsPlaying(ambient_, currentAmbient_, AMBIENT_DATAS, channel);
}

// With a fade, the sound passes to the slot's thread, which frees it; without one it is freed
// before the return. An empty channel counts as stopped and gives true.
bool SoundPlayer::Stop(SoundChannel* pair, std::int32_t current, std::int32_t fadeIndex, std::int32_t volume,
                       bool fade, std::int32_t channel, const char* traceLine) {
    if (!initialised_)
        return false;
    if (channel == -1)
        channel = current;
    if (channel < 0 || channel > 1)
        return false;
    std::atomic<SoundStream*>& sound = pair[channel].sound;
    if (sound.load() == nullptr)
        return true;
    FadeSlot& slot = fades_[fadeIndex];
    const bool ambient = fadeIndex == AMBIENT_DATAS;
    if (!fade) {
        StopFade(fadeIndex);
        if (ambient)
            Trace("[3]fadedata[AMBIENT_DATAS].in_use=false;\n");
        FreeChannelSound(sound);
        return true;
    }
    // The kinds are -2 for a fade-out that frees, -1 for muting, 1 for unmuting and 0 for none. A
    // second stop lets the running fade-out finish.
    if (slot.kind.load() == -2)
        return true;
    StopFade(fadeIndex);
    slot.kind = -2;
    slot.inUse = true;
    if (ambient)
        Trace("[1]fadedata[AMBIENT_DATAS].in_use=true;\n");
    slot.stop = false;
    slot.mute = false;
    slot.player = this;
    // The address of the channel's pointer, not the stream, so the thread sees null once the sound
    // is freed.
    slot.sound = &sound;
    slot.level = volume;
    if (traceLine != nullptr)
        Trace("%s", traceLine);
    // With no thread to fade it, the sound is cut off instead of playing on.
    if (!StartFade(fadeIndex, false)) {
        slot.inUse = false;
        if (ambient)
            Trace("[2]fadedata[AMBIENT_DATAS].in_use=false;\n");
        slot.kind = 0;
        FreeChannelSound(sound);
    }
    return true;
}

bool SoundPlayer::StopMusic(bool fade, std::int32_t channel) {
    return Stop(music_, currentMusic_, kMusicFade, musicVolume_, fade, channel,
                "BeginThread FadeOut StopMusic\n");
}

bool SoundPlayer::StopAmbient(bool fade, std::int32_t channel) {
    return Stop(ambient_, currentAmbient_, AMBIENT_DATAS, ambientVolume_, fade, channel,
                "BeginThread FadeOut StopAmbient\n");
}

// Crossfades: the new piece starts on the other channel while the old one fades out. With nothing
// playing it just starts the new one. The result tells only whether the new piece started.
bool SoundPlayer::Change(SoundChannel* pair, std::int32_t& current, std::int32_t fadeIndex,
                         std::int32_t volume, const char* path, bool loop, const char* traceLine) {
    if (!initialised_)
        return false;
    FadeSlot& slot = fades_[fadeIndex];
    const bool ambient = fadeIndex == AMBIENT_DATAS;
    if (slot.inUse.load()) {
        slot.stop = true;
        slot.stopEvent.Set();
    }
    auto start = [&] { return ambient ? StartAmbientChannel(path, -1) : StartMusicChannel(path, loop, -1); };
    if (!IsPlaying(pair, current, fadeIndex, -1))
        return start();
    StopFade(fadeIndex);
    slot.inUse = true;
    if (ambient)
        Trace("[4]fadedata[AMBIENT_DATAS].in_use=true;\n");
    slot.stop = false;
    slot.kind = -2;
    // Remembered because the start switches the current channel, and the fade must take the piece
    // being left.
    const std::int32_t old = current;
    const bool result = start();
    slot.mute = false;
    slot.player = this;
    slot.sound = &pair[old].sound;
    slot.level = volume;
    Trace("%s", traceLine);
    if (!StartFade(fadeIndex, false)) {
        slot.inUse = false;
        if (ambient)
            Trace("[5]fadedata[AMBIENT_DATAS].in_use=false;\n");
        slot.kind = 0;
        // Names the old channel outright, as -1 would now mean the new piece.
        Stop(pair, current, fadeIndex, volume, false, old, nullptr);
    }
    return result;
}

bool SoundPlayer::ChangeMusic(const char* path, bool loop) {
    return Change(music_, currentMusic_, kMusicFade, musicVolume_, path, loop,
                  "BeginThread FadeOut ChangeMusic\n");
}

bool SoundPlayer::ChangeAmbient(const char* path) {
    return Change(ambient_, currentAmbient_, AMBIENT_DATAS, ambientVolume_, path, true,
                  "BeginThread FadeOut ChangeAmbient\n");
}

// Fades the current piece to a quarter of its volume or back, without stopping it. False when
// nothing is playing.
bool SoundPlayer::Mute(SoundChannel* pair, std::int32_t current, std::int32_t fadeIndex, std::int32_t volume,
                       bool mute) {
    if (!IsPlaying(pair, current, fadeIndex, -1))
        return false;
    FadeSlot& slot = fades_[fadeIndex];
    const bool ambient = fadeIndex == AMBIENT_DATAS;
    const std::int32_t wanted = mute ? -1 : 1;
    if (slot.inUse.load()) {
        // A repeated request leaves the running fade alone. Any other fade in the slot is ended
        // first, and a fade-out of the previous piece then frees that piece at once.
        if (slot.kind.load() == wanted)
            return true;
        StopFade(fadeIndex);
    }
    slot.inUse = true;
    if (ambient)
        Trace("[6]fadedata[AMBIENT_DATAS].in_use=true;\n");
    slot.stop = false;
    slot.mute = true;
    slot.player = this;
    slot.kind = wanted;
    slot.sound = &pair[current].sound;
    slot.level = volume;
    const char* line = ambient
                           ? (mute ? "BeginThread FadeOut MuteAmbient\n" : "BeginThread FadeIn MuteAmbient\n")
                           : (mute ? "BeginThread FadeOut MuteMusic\n" : "BeginThread FadeIn MuteMusic\n");
    Trace("%s", line);
    if (!StartFade(fadeIndex, !mute)) {
        // Without a thread the volume jumps to where the fade would end: for 80, to 20 when muting
        // and to 80 when unmuting.
        if (SoundStream* stream = pair[current].sound.load())
            SetStreamVolume(stream, mute ? volume / 4 : volume);
        slot.kind = 0;
        slot.inUse = false;
        if (ambient)
            Trace(mute ? "[7]fadedata[AMBIENT_DATAS].in_use=false;\n"
                       : "[8]fadedata[AMBIENT_DATAS].in_use=false;\n");
    }
    return true;
}

bool SoundPlayer::MuteMusic(bool mute) {
    return Mute(music_, currentMusic_, kMusicFade, musicVolume_, mute);
}

bool SoundPlayer::MuteAmbient(bool mute) {
    return Mute(ambient_, currentAmbient_, AMBIENT_DATAS, ambientVolume_, mute);
}
