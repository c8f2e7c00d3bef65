// The sound player: start and end, playing by name, the voice, the effect slots and the saved block.
#include "game2/sound/sound_player.h"

#include "game2/core/trace.h"
#include "platform/debug_sink.h"
#include "platform/threads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <strings.h>

// The game's folders of sounds (its folder table).
extern const MbString FolderMusic;
extern const MbString FolderDialog;
extern const MbString FolderSound;

namespace {

// An effect slot's first wait between tries while every slot is busy.
constexpr double kEffectWaitSeconds = 0.010;

// Ignores case but compares the text alone, so one file reached by two different paths counts as
// two.
bool SamePath(const MbString& a, const MbString& b) {
    return a.CompareNoCase(b.GetText()) == 0;
}

// Writes the low byte first whatever the machine's own order, so a saved block reads back the same
// everywhere: 100 becomes 64 00 00 00 in hex, and -1 becomes four FF bytes.
void PutInt32(std::uint8_t* at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The reverse of PutInt32, starting from the high byte. The shifting is done unsigned, so a set
// top bit gives a negative number only in the last cast.
std::int32_t GetInt32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | at[i];
    return static_cast<std::int32_t>(v);
}

} // namespace

namespace {

// The name with the extension put in the place of its own, as ResolveSoundFile tries it.
MbString SoundCandidate(const char* name, const char* extension) {
    // The dot search starts after the last backslash, so dots in folder names are left alone, and
    // the last dot found is the one cut: "a.b\c.d.wav" with "apc" gives "a.b\c.d.apc". A name
    // without a backslash keeps its whole text and gains the extension.
    MbString base(name);
    const std::int32_t slash = base.ReverseFind('\\');
    if (slash >= 0) {
        const std::int32_t dot = base.Find('.', slash + 1);
        if (dot >= 0) {
            std::int32_t last = dot;
            for (std::int32_t next = base.Find('.', last + 1); next >= 0; next = base.Find('.', next + 1))
                last = next;
            base = base.Left(last);
        }
    }
    return base + "." + extension;
}

// The order is the preference: when both forms of a sound exist, the apc one is taken.
constexpr const char* kSoundExtensions[] = {"apc", "wav"};

// A sound the game plays that is under neither extension in any of its folders: named once with the files
// looked for and the table or list that names it, if one does (the library's load of the bare name then
// fails).
void WarnSoundNotFound(const char* name, std::initializer_list<const MbString*> folders,
                       const char* namedBy = nullptr) {
    // Lasts for the whole run and is keyed by the name as given, so a sound asked for again and
    // again is reported once.
    static std::set<std::string> told;
    if (name == nullptr || !told.insert(name).second)
        return;
    std::string looked;
    for (const MbString* folder : folders)
        for (const char* extension : kSoundExtensions)
            looked += (looked.empty() ? "" : ", ") +
                      std::string(folder->JoinPath(SoundCandidate(name, extension)).GetText());
    const std::string by = namedBy != nullptr && *namedBy != '\0' ? ", named by " + std::string(namedBy) : "";
    platform::OutputDebugString("Warning: sound " + std::string(name) + " cannot be read: missing (none of " +
                                    looked + " is there)" + by + "\n",
                                platform::DebugKind::Warning);
}

} // namespace

// Tries the name as it stands and then inside the folder, first for apc and then for wav: for
// "door" that is door.apc, the folder's door.apc, door.wav, the folder's door.wav. Opening the
// file is the test, and the opened file supplies the path. On failure path holds the bare name, so
// callers can warn and still go on to the load.
bool ResolveSoundFile(const MbString& folder, const char* name, MbString& path) {
    for (const char* extension : kSoundExtensions) {
        const MbString candidate = SoundCandidate(name, extension);
        for (const MbString& tried : {candidate, folder.JoinPath(candidate)}) {
            DataFile file;
            if (file.Open(tried.GetText(), DataFile::OpenRead)) {
                file.GetPath(path);
                return true;
            }
        }
    }
    path = name;
    return false;
}

// Remembers the system's wave volume so the destructor can put it back; the flag stays false if
// there is no device or the reading fails, and then nothing is restored.
SoundPlayer::SoundPlayer() {
    Trace("[0]fadedata[AMBIENT_DATAS].in_use=false;\n");
    if (platform::WaveOutDeviceCount() > 0)
        hasSavedWaveOutVolume_ = platform::GetWaveOutVolume(&savedWaveOutVolume_) == platform::kDsOk;
}

SoundPlayer::~SoundPlayer() {
    ambientTable_.Close();
    musicList_.Close();
    if (hasSavedWaveOutVolume_ && platform::WaveOutDeviceCount() > 0)
        platform::SetWaveOutVolume(savedWaveOutVolume_);
    if (initialised_) {
        // All the fade threads are told to stop before the first is joined, so they wind down side
        // by side. The flag is set ahead of the event, so a thread woken by the event finds it
        // set.
        for (FadeSlot& slot : fades_) {
            slot.stop = true;
            slot.stopEvent.Set();
        }
        // The joins come before the sounds and the device go, so no fade thread is left running
        // while they are released.
        for (FadeSlot& slot : fades_)
            slot.thread.Join();
        StopAll();
        FreeSoundSlot(-1);
        CloseDevice();
        StopDialog();
    }
}

// Opens the first device for 2D sound and starts the APC decoder. Until all of it succeeds
// initialised_ stays false, and methods that test it, such as PlayEffect and StopAll, refuse to
// work.
bool SoundPlayer::Init(platform::AudioWindow window, std::int32_t, std::int32_t, std::int32_t) {
    initialised_ = false;
    // The order matters: the count is tested before GetDevice(0) is used, and both need the list
    // that Initialise builds.
    if (!Initialise(kVerizazVersion, true) || GetDeviceCount() < 1 ||
        !OpenDevice(window, GetDevice(0), kSndOpen2D))
        return false;
    SetTrace(0);
    if (Adpcm_Init(kApcDecoderVersion) != ADPCM_OK)
        return false;
    initialised_ = true;
    return true;
}

// ---- playing by name

bool SoundPlayer::PlayMusic(const char* name, bool loop, bool crossFade, bool remember, std::int32_t volume,
                            const char* namedBy) {
    if (name == nullptr)
        return false;
    // Remembered before the enabled test, so music asked for while music is off can be started
    // later by ResumeMusic.
    if (remember) {
        rememberedMusic_ = name;
        rememberedMusicLoop_ = loop ? 1 : 0;
        rememberedMusicVolume_ = volume;
    }
    // Switched-off music counts as a success, so callers need not treat it as a failed sound.
    if (!musicEnabled_)
        return true;
    MbString path;
    if (!ResolveSoundFile(FolderMusic, name, path))
        WarnSoundNotFound(name, {&FolderMusic}, namedBy);
    Trace("PlayMusic(\"%s\")\n", path.GetText());
    if (IsMusicPlaying(-1)) {
        // The same file goes on undisturbed; a new loop setting or volume in this call does not
        // reach it.
        if (SamePath(path, musicFile_))
            return true;
        if (crossFade) {
            // The cross-fade is given the path and loop setting but not the volume, which goes to
            // StartMusicChannel alone.
            const bool result = ChangeMusic(path.GetText(), loop);
            musicFile_ = path;
            return result;
        }
        StopMusic(false, -1);
    }
    const bool result = StartMusicChannel(path.GetText(), loop, volume);
    musicFile_ = path;
    return result;
}

bool SoundPlayer::PlayMusicFromList(const char* section, std::int32_t index, bool loop, bool crossFade,
                                    bool remember, std::int32_t volume) {
    // Index 0 is the first entry of the section and index 2 takes two further steps to the third.
    // The walk stops at the first empty name, so an index past the end returns false and leaves
    // the current music playing.
    MbString name = musicList_.FirstEntry(section);
    for (std::int32_t i = 0; i < index && !name.IsEmpty(); ++i)
        name = musicList_.NextEntry();
    if (name.IsEmpty())
        return false;
    return PlayMusic(name.GetText(), loop, crossFade, remember, volume, musicList_.GetPath().GetText());
}

bool SoundPlayer::PlayAmbient(const char* name, bool lookup, std::int32_t volume) {
    if (name == nullptr)
        return false;
    // The name is kept as given, before the table lookup, so ResumeAmbient and a restored state
    // look it up afresh. Unlike music, ambient sound is remembered on each call with a name.
    rememberedAmbient_ = name;
    rememberedAmbientLookup_ = lookup ? 1 : 0;
    rememberedAmbientVolume_ = volume;
    if (!ambientEnabled_)
        return true;
    MbString file(name);
    if (lookup && !ambientTable_.Lookup(name, file))
        return false;
    MbString path;
    // Ambient sounds are looked for in the music folder.
    if (!ResolveSoundFile(FolderMusic, file.GetText(), path))
        WarnSoundNotFound(file.GetText(), {&FolderMusic},
                          lookup ? ambientTable_.GetPath().GetText() : nullptr);
    bool result;
    if (IsAmbientPlaying(-1)) {
        if (SamePath(path, ambientFile_))
            return true;
        Trace("ChangeAmbient(\"%s\")\n", path.GetText());
        result = ChangeAmbient(path.GetText());
    } else {
        Trace("PlayAmbient(\"%s\")\n", path.GetText());
        result = StartAmbientChannel(path.GetText(), volume);
    }
    ambientFile_ = path;
    return result;
}

// The voiceless flag silences the missing-file warning and nothing else; the file is still looked
// for and the play still tried.
bool SoundPlayer::PlayDialog(const char* name, std::int32_t volume, bool voiceless) {
    if (name == nullptr)
        return false;
    MbString path;
    if (!ResolveSoundFile(FolderDialog, name, path) && !voiceless)
        WarnSoundNotFound(name, {&FolderDialog});
    // Asking again for the line being spoken lets it run on instead of starting it over.
    if (voice_ && IsSamplePlaying(voice_.get()) && SamePath(path, voiceFile_))
        return true;
    Trace("PlayDialog(\"%s\")\n", path.GetText());
    voiceFile_ = path;
    return PlayVoiceFile(path.GetText(), volume);
}

// Loads the whole sound at once, choosing the reader by IsApcPath. The record serves the APC
// callbacks; a wav file leaves it untouched.
bool SoundPlayer::LoadWhole(const char* path, SoundSample* sample, SoundChannel* record) {
    if (IsApcPath(path))
        return LoadSample(path, sample, &ApcWholeOpen, &ApcWholeRead, &ApcClose, record) != 0;
    return LoadWavSample(path, sample) != 0;
}

bool SoundPlayer::PlayVoiceFile(const char* path, std::int32_t volume) {
    // Measured before the initialised test, so the length of a line is known even when no sound
    // can be played.
    voiceDuration_ = GetSoundFileDuration(path);
    if (!initialised_)
        return false;
    // A volume of -1 keeps the level of the earlier lines.
    if (volume != -1)
        voiceVolume_ = volume;
    // The old voice goes first, since the new load reuses voiceRecord_. If that load fails, voice_
    // stays empty and the old line does not come back.
    StopDialog();
    auto voice = std::make_unique<SoundSample>();
    if (!LoadWhole(path, voice.get(), &voiceRecord_))
        return false;
    voice_ = std::move(voice);
    return PlaySample(voice_.get(), 0) != 0;
}

std::int32_t SoundPlayer::PlaySound(const char* name, float x, std::int32_t height, float z, float angle,
                                    const char* namedBy) {
    if (name == nullptr)
        return -1;
    MbString path;
    // The dialog folder is searched when the sound folder has no match, and the warning comes
    // after both have failed.
    if (!ResolveSoundFile(FolderSound, name, path) && !ResolveSoundFile(FolderDialog, name, path))
        WarnSoundNotFound(name, {&FolderSound, &FolderDialog}, namedBy);
    Trace("PlaySound(\"%s\")\n", path.GetText());
    return PlayEffect(path.GetText(), x, height, z, angle);
}

// ---- effects

std::int32_t SoundPlayer::FindEffectSlot(const char* path) const {
    // An emptied slot can still carry its old name, so the sound is tested before the name is
    // compared.
    for (std::int32_t i = 0; i < kEffectSlots; ++i)
        if (slots_[i].sound && strcasecmp(slots_[i].name.c_str(), path) == 0)
            return i;
    return -1;
}

// Returns the slot that holds the path, playing or not, or loads it into an idle one. -5 means
// every slot is playing, which waiting can cure; -4 means the load failed, which it cannot.
std::int32_t SoundPlayer::LoadEffectSlot(const char* path) {
    if (const std::int32_t held = FindEffectSlot(path); held >= 0)
        return held;
    std::int32_t picked = -1;
    for (std::int32_t i = 0; i < kEffectSlots; ++i) {
        EffectSlot& slot = slots_[i];
        if (slot.sound && IsSamplePlaying(slot.sound.get()))
            continue;
        // The idle slot with the lowest use count is given up, and a tie goes to the lower index:
        // idle counts of 3, 2 and 2 pick the second.
        if (picked < 0 || slot.useCount < slots_[picked].useCount)
            picked = i;
    }
    if (picked < 0)
        return -5;
    EffectSlot& slot = slots_[picked];
    if (slot.sound) {
        if (slot.sound->tag == kSoundSampleTag)
            FreeSample(slot.sound.get());
        slot.sound.reset();
    }
    auto sound = std::make_unique<SoundSample>();
    // A failed load leaves the picked slot empty, as its old sound has already been freed.
    if (!LoadWhole(path, sound.get(), &effectRecord_))
        return -4;
    slot.sound = std::move(sound);
    slot.name = path;
    slot.useCount = 1;
    return picked;
}

std::int32_t SoundPlayer::PlayEffect(const char* path, float x, std::int32_t height, float z, float angle) {
    if (!initialised_ || path == nullptr)
        return -1;
    std::int32_t index = LoadEffectSlot(path);
    if (index == -5) {
        // Every slot plays: wait for one to end, but not past the longest of them and a second more.
        double longest = 0;
        // A sound's length is its bytes divided by its bytes per second: 88200 bytes at 44100 is 2
        // seconds, so if that is the longest the wait ends after 3. The calling thread sleeps
        // through it.
        for (const EffectSlot& slot : slots_)
            if (slot.sound && slot.sound->format.avgBytesPerSec > 0)
                longest = std::max(longest, static_cast<double>(slot.sound->desc.bufferBytes) /
                                                slot.sound->format.avgBytesPerSec);
        const double giveUp = platform::ThreadClockSeconds() + longest + 1.0;
        // Goes round again for -5 alone, so a failed load ends the wait at once.
        while (index == -5 && platform::ThreadClockSeconds() < giveUp) {
            platform::SleepFor(kEffectWaitSeconds);
            index = LoadEffectSlot(path);
        }
    }
    if (index < 0)
        return -1;
    EffectSlot& slot = slots_[index];
    // With both x and z at zero there is no direction; skipping the block also avoids dividing by
    // a zero length.
    slot.positional = x != 0 || z != 0;
    std::int32_t pan = 0;
    if (slot.positional) {
        const double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(z) * z);
        slot.directionX = static_cast<float>(x / length);
        slot.directionZ = static_cast<float>(z / length);
        slot.height = height;
        // Projects the unit direction on an axis turned by angle, in radians. For x 3, z 4 and
        // angle 0 the length is 5, the direction (0.6, 0.8) and the pan 60. Distance and height do
        // not change the result; the clamp takes care of rounding just past 1.
        const float turned = static_cast<float>(slot.directionX * std::cos(static_cast<double>(angle)) +
                                                slot.directionZ * std::sin(static_cast<double>(angle)));
        pan = static_cast<std::int32_t>(std::clamp(turned, -1.0f, 1.0f) * 100.0f);
    }
    // These defaults belong to the whole library object, so they are written before each effect;
    // otherwise a centred sound would take over the pan of the one before it.
    SetPlayDefaults(pan, 100, 0, 0);
    // The count stops at its top value, as wrapping to 0 would make the most used slot the first
    // to be given up.
    if (slot.useCount != std::numeric_limits<std::uint32_t>::max())
        ++slot.useCount;
    PlaySample(slot.sound.get(), kSndPlayDefaults);
    return index;
}

// Does no range check; callers pass an index they have already tested.
std::uint32_t SoundPlayer::SlotPlaying(std::int32_t slot) {
    return slots_[slot].sound && IsSamplePlaying(slots_[slot].sound.get()) ? 1u : 0u;
}

// -1 means every slot, otherwise the one given. A failure does not end the loop, and empty slots
// count as stopped. The sounds stay loaded, so playing them again needs no file.
bool SoundPlayer::StopSoundSlot(std::int32_t slot) {
    if (!initialised_ || slot < -1 || slot >= kEffectSlots)
        return false;
    bool all = true;
    for (std::int32_t i = slot < 0 ? 0 : slot; i < (slot < 0 ? kEffectSlots : slot + 1); ++i)
        if (slots_[i].sound && !StopSample(slots_[i].sound.get()))
            all = false;
    return all;
}

bool SoundPlayer::FreeSoundSlot(std::int32_t slot) {
    if (!initialised_ || slot < -1 || slot >= kEffectSlots)
        return false;
    bool all = true;
    for (std::int32_t i = slot < 0 ? 0 : slot; i < (slot < 0 ? kEffectSlots : slot + 1); ++i) {
        if (!slots_[i].sound)
            continue;
        if (!FreeSample(slots_[i].sound.get()))
            all = false;
        // The slot is emptied even when FreeSample reports failure, so that result cannot be
        // retried.
        slots_[i].sound.reset();
    }
    return all;
}

bool SoundPlayer::IsSoundSlotPlaying(std::int32_t slot) {
    if (!initialised_ || slot < -1 || slot >= kEffectSlots)
        return false;
    if (slot >= 0)
        return SlotPlaying(slot) != 0;
    for (std::int32_t i = 0; i < kEffectSlots; ++i)
        if (SlotPlaying(i) != 0)
            return true;
    return false;
}

bool SoundPlayer::IsSoundPlaying(const char* name) {
    if (!initialised_ || name == nullptr)
        return false;
    // Compared with the paths LoadEffectSlot stored, without going through ResolveSoundFile, so
    // the name has to match the resolved path apart from case.
    const std::int32_t slot = FindEffectSlot(name);
    return slot >= 0 && SlotPlaying(slot) != 0;
}

// ---- the voice

bool SoundPlayer::StopDialog() {
    if (!voice_)
        return false;
    StopSample(voice_.get());
    if (voice_->tag == kSoundSampleTag)
        FreeSample(voice_.get());
    voice_.reset();
    return true;
}

// Asking also tidies up: a voice that has ended is freed here, so a caller that polls needs no
// StopDialog of its own.
bool SoundPlayer::IsDialogPlaying() {
    if (!voice_)
        return false;
    if (IsSamplePlaying(voice_.get()))
        return true;
    StopDialog();
    return false;
}

// ---- stopping, resuming, switching

bool SoundPlayer::StopAll() {
    if (!initialised_)
        return false;
    // Each result is taken into its own variable first; joined directly with &&, one failure would
    // skip the stops after it.
    const bool music = StopMusic(false, -1);
    const bool ambient = StopAmbient(false, -1);
    const bool voice = !voice_ || StopSample(voice_.get()) != 0;
    const bool effects = StopSoundSlot(-1);
    // The channels' sounds are freed after the stops above. The remembered names are left alone,
    // so ResumeMusic and ResumeAmbient still work afterwards.
    for (SoundChannel& channel : music_)
        FreeChannelSound(channel.sound);
    for (SoundChannel& channel : ambient_)
        FreeChannelSound(channel.sound);
    return music && ambient && voice && effects;
}

// Forgets the music as well as stopping it, so a later ResumeMusic returns false.
bool SoundPlayer::ClearMusic(bool fade) {
    rememberedMusic_.Empty();
    return StopMusic(fade, -1);
}

bool SoundPlayer::ResumeMusic(bool crossFade) {
    if (rememberedMusic_.IsEmpty())
        return false;
    // A copy is needed because PlayMusic assigns to rememberedMusic_ while the text passed to it
    // would still point into that same string.
    const MbString name = rememberedMusic_;
    return PlayMusic(name.GetText(), rememberedMusicLoop_ != 0, crossFade, true, rememberedMusicVolume_);
}

bool SoundPlayer::ClearAmbient(bool fade) {
    rememberedAmbient_.Empty();
    return StopAmbient(fade, -1);
}

// Stops the sound but keeps it remembered, so ResumeAmbient can bring it back; ClearAmbient is the
// call that forgets it.
bool SoundPlayer::StopCurrentAmbient(bool fade) {
    return StopAmbient(fade, -1);
}

bool SoundPlayer::ResumeAmbient() {
    if (rememberedAmbient_.IsEmpty())
        return false;
    const MbString name = rememberedAmbient_;
    return PlayAmbient(name.GetText(), rememberedAmbientLookup_ != 0, rememberedAmbientVolume_);
}

// Switching off stops the music but keeps it remembered. Switching on starts nothing by itself;
// that takes ResumeMusic or a new PlayMusic. The earlier setting is returned so a caller can put
// it back.
bool SoundPlayer::EnableMusic(bool enabled) {
    const bool previous = musicEnabled_;
    musicEnabled_ = enabled;
    if (!enabled)
        StopMusic(false, -1);
    return previous;
}

bool SoundPlayer::EnableAmbient(bool enabled) {
    const bool previous = ambientEnabled_;
    ambientEnabled_ = enabled;
    if (!enabled)
        StopAmbient(false, -1);
    return previous;
}

// ---- the saved block

std::int32_t SoundPlayer::GetStateSize() const {
    // The 12 covers two terminators, two flag bytes and two four-byte volumes: names of 5 and 3
    // bytes need 20.
    return rememberedMusic_.GetByteLength() + rememberedAmbient_.GetByteLength() + 12;
}

// The buffer must hold GetStateSize() bytes, with no change to the remembered sounds in between.
// For names of 5 and 3 bytes the music name fills bytes 0 to 5, the ambient name 6 to 9, the flags
// 10 and 11, and the volumes 12 to 15 and 16 to 19.
void SoundPlayer::SaveState(std::uint8_t* buffer) const {
    if (buffer == nullptr)
        return;
    const std::size_t m = static_cast<std::size_t>(rememberedMusic_.GetByteLength());
    const std::size_t a = static_cast<std::size_t>(rememberedAmbient_.GetByteLength());
    std::memcpy(buffer, rememberedMusic_.GetText(), m + 1);
    std::memcpy(buffer + m + 1, rememberedAmbient_.GetText(), a + 1);
    buffer[m + a + 2] = rememberedMusicLoop_;
    buffer[m + a + 3] = rememberedAmbientLookup_;
    PutInt32(buffer + m + a + 4, rememberedMusicVolume_);
    PutInt32(buffer + m + a + 8, rememberedAmbientVolume_);
}

// Checks the whole layout before it plays or stops anything, so a malformed block leaves the
// current sounds as they are. True means the block could be read, not that the sounds started.
bool SoundPlayer::RestoreState(const std::uint8_t* buffer, std::size_t length) {
    if (buffer == nullptr)
        return false;
    const auto* end = buffer + length;
    const auto* musicEnd = std::find(buffer, end, std::uint8_t{0});
    if (musicEnd == end)
        return false;
    const auto* ambientEnd = std::find(musicEnd + 1, end, std::uint8_t{0});
    // Ten bytes must follow the second terminator: two flags and two four-byte volumes. Further
    // bytes are ignored.
    if (ambientEnd == end || end - (ambientEnd + 1) < 10)
        return false;
    const std::string music(buffer, musicEnd);
    const std::string ambient(musicEnd + 1, ambientEnd);
    const std::uint8_t* tail = ambientEnd + 1;
    // An empty name records that nothing was remembered, so the present sound is faded out and
    // forgotten.
    if (!music.empty())
        PlayMusic(music.c_str(), tail[0] != 0, false, true, GetInt32(tail + 2));
    else
        ClearMusic(true);
    if (!ambient.empty())
        PlayAmbient(ambient.c_str(), tail[1] != 0, GetInt32(tail + 6));
    else
        ClearAmbient(true);
    return true;
}
