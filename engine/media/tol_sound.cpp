/*
 * Decodes APC sounds whole into a fixed table of PCM entries and plays them on numbered voices
 * through the SysSnd layer. TolSound_load finds or fills a table slot; TolSound_play then derives
 * volume and pan from the entry's source, and TolSound_play_raw copies the PCM into a sound buffer
 * held by the voice. TolSound_play_raw stops the voice first, so a voice holds at most one buffer.
 * Nearly all state sits in one SoundModule, which TolSound_MainInit sets up and TolSound_End
 * empties. The one-shot sound relies on TolSound_GereVoix2 being polled to free it, and music is
 * passed on to TolMuzik.
 */
#include "engine/media/tol_sound.h"

#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/log_variables.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/adpcm.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// A multiplier in 256ths applied by TolSound_VolumeToDS: 256 leaves a volume as it is, 128 halves
// it.
std::int32_t TolSound_GlobalVolume = 256;
// On the 0 to 127 scale of the volume table; it is scaled by a source's levels, or used as it
// stands for a sound without a source.
std::int32_t TolSound_EffectVolume = 127;
// The number last given to TolSound_PlayMusik, which does nothing when asked for the same one
// again.
std::int32_t current_music = 0;

namespace {

// The two fields can differ: a voice marked inactive still keeps its handle, and the buffer is
// released only by TolSound_stop_voice.
struct Voice {
    std::int32_t active = 0;
    SoundHandle handle = kTolSoundNoBuffer;
};

struct SoundModule {
    bool initialised = false;
    bool soundCard = false;
    TolSoundHooks hooks;
    // A slot is free exactly when its data pointer is null; its index is the sound's id.
    TolSound_Entry sounds[kTolSoundMaxSounds] = {};
    Voice voices[kTolSoundVoiceCount];
    std::int32_t volumeTable[128] = {};
    int voix2Id = -1;
    bool voix2FreeWhenFinished = false;
    char trajSound[kTolSoundTrajNameSize] = {};
};

// The function-local static is built at the first call, so the module exists whenever another
// function first needs it.
SoundModule& Module() {
    static SoundModule module;
    return module;
}

bool ValidVoice(int voice) {
    return voice >= 0 && voice < kTolSoundVoiceCount;
}

// Maps a linear 0 to 127 volume to an attenuation, steep at the quiet end. Entry 127 is
// trunc(-0.5), so 0 or full volume; entry 59 has exponent 68 * 5 / 68 = 5 and gives -74.
void BuildVolumeTable(std::int32_t* table) {
    for (int i = 0; i < 128; ++i) {
        const double a = -0.5 * std::exp((127 - i) * 5.0 / 68.0);
        table[i] = static_cast<std::int32_t>(std::clamp(std::trunc(a), -10000.0, 0.0));
    }
    // The curve alone would leave entry 0 near -5682, which can still be heard; volume 0 has to be
    // silence.
    table[0] = -10000;
}

// The debug dump's view of the module.
void InstallVariableSource() {
    // Whatever source the first call hands back is installed again with only these two members
    // replaced, so its other members are kept.
    TolDebugVariableSource source = TolDebug_SetVariableSource(TolDebugVariableSource());
    source.soundCard = [] { return TolSound_HasSoundCard() ? 1 : 0; };
    source.currentMusic = [] { return static_cast<int>(current_music); };
    TolDebug_SetVariableSource(source);
}

} // namespace

const TolSoundHooks& TolSound_Hooks() {
    return Module().hooks;
}

// Returns the previous hooks, so a caller can put them back later.
TolSoundHooks TolSound_SetHooks(const TolSoundHooks& hooks) {
    return std::exchange(Module().hooks, hooks);
}

bool TolSound_IsInitialised() {
    return Module().initialised;
}

bool TolSound_HasSoundCard() {
    return Module().soundCard;
}

// Clears the table and the voices without freeing what they hold, so a second call must come after
// TolSound_End. A missing sound card does not stop the set-up: sounds can still be loaded, and
// play calls report success without playing.
void TolSound_MainInit(platform::AudioWindow window) {
    SoundModule& m = Module();
    for (TolSound_Entry& e : m.sounds)
        e = TolSound_Entry{};
    for (Voice& v : m.voices)
        v = Voice{};
    TolSound_ResetAmbient();
    m.voix2Id = -1;
    m.voix2FreeWhenFinished = false;
    m.trajSound[0] = '\0';
    const std::string held = TolDebug_HoldWarnings([&m, window] {
        m.soundCard = SysSnd_MainInit(window) == 1;
        if (!m.soundCard)
            TolDebug_Warning("TolSound_MainInit() : carte son non dispo");
    });
    // The platform layer tells the player once that there is no sound, for every program.
    TolDebug_ReleaseWarnings(held, !m.soundCard);
    BuildVolumeTable(m.volumeTable);
    m.initialised = true;
    if (const int r = Adpcm_Init(Adpcm_VersionOf()); r != ADPCM_OK) {
        char text[kAdpcmErrorTextSize] = {};
        Adpcm_GetErrorText(r, text);
        TolDebug_Fatal("%s", text);
    }
    InstallVariableSource();
    const std::string music = TolFile_GetPathMusic("");
    debug_log("Création du répertoire music: %s", music.c_str());
    TolFile_MakeDir(music);
}

// The order matters: TolSound_FreeAll does its work only while both flags are still set, and the
// voices' buffers are released before the layer that made them is shut down.
void TolSound_End() {
    TolSound_FreeAll();
    SysSnd_End();
    Module().initialised = false;
    Module().soundCard = false;
}

// All voices are stopped first, so the voice passed to TolSound_free in the second loop is already
// silent and its choice has no effect.
void TolSound_FreeAll() {
    for (int v = 0; v < kTolSoundVoiceCount; ++v)
        TolSound_stop_voice(v);
    for (int id = 0; id < kTolSoundMaxSounds; ++id)
        TolSound_free(id, kTolSoundVoiceDialogue);
}

// Sounds.

int find_free_sound() {
    SoundModule& m = Module();
    if (!m.initialised)
        return -1;
    for (int id = 0; id < kTolSoundMaxSounds; ++id)
        if (m.sounds[id].data == nullptr)
            return id;
    TolDebug_Fatal("find_free_sound: Sound overflow");
    return -1;
}

// A name already in the table returns its existing id, and the source given with that later call
// is ignored. The result is -1 when the module is not initialised, the name is null or too long,
// or the file cannot be loaded.
int TolSound_load(const char* name, TolSoundSource* source) {
    SoundModule& m = Module();
    if (!m.initialised || name == nullptr)
        return -1;
    // The name is the table's key; one that does not fit would be cut and mistaken for another.
    if (std::strlen(name) >= static_cast<std::size_t>(kTolSoundNameSize)) {
        TolDebug_Warning("TolSound_load(%s) : nom trop long (%d caracteres au plus)", name,
                         kTolSoundNameSize - 1);
        return -1;
    }
    for (int id = 0; id < kTolSoundMaxSounds; ++id)
        if (m.sounds[id].data != nullptr && std::strcmp(m.sounds[id].name, name) == 0)
            return id;
    const int id = find_free_sound();
    if (id < 0)
        return -1;
    if (!TolSound_LoadApc(TolFile_GetPathApc(name).c_str(), id))
        return -1;
    // The name is stored only after a successful load, which is also what makes the slot count as
    // used.
    TolSound_Entry& e = m.sounds[id];
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.source = source;
    return id;
}

// Only on Ok does the file stay open, placed just behind the header, and the caller must then
// close it. On the other results it is closed or was never opened.
TolApcOpen TolSound_OpenApc(const char* path, const char* what, TolApcFile& apc) {
    apc = TolApcFile{};
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr)
        return TolApcOpen::Missing;
    if (!TolFile_WithinLimit(file, kApcLargestWholeFile, what)) {
        TolFile_Close(file);
        return TolApcOpen::TooLarge;
    }
    apc.fileSize = TolFile_GetSize(file);
    const std::uint32_t got = TolFile_Read(file, apc.header, static_cast<std::uint32_t>(kApcHeaderSize));
    int pcmSize = 0, rate = 0, stereo = 0;
    if (got != kApcHeaderSize || Adpcm_GetPcmSize(apc.header, static_cast<std::size_t>(apc.fileSize),
                                                  &pcmSize, &rate, &stereo) != ADPCM_OK) {
        TolFile_Close(file);
        return TolApcOpen::NotApc;
    }
    const std::uint64_t needed = Adpcm_DataBytesFor(static_cast<std::uint64_t>(pcmSize), stereo != 0);
    // Bytes behind the data the PCM needs are left out, and a file shorter than its header
    // promises gives what it has. The subtraction cannot wrap, since a full header has just been
    // read.
    apc.dataBytes = static_cast<std::uint32_t>(std::min(needed, apc.fileSize - kApcHeaderSize));
    apc.file = file;
    return TolApcOpen::Ok;
}

// Replaces whatever the slot held. The old data is dropped before the file is opened, so after a
// failure the slot is empty, and the loop setting returns to 0.
bool TolSound_LoadApc(const char* path, int id) {
    if (id < 0 || id >= kTolSoundMaxSounds)
        return false;
    TolSound_Entry& e = Module().sounds[id];
    if (e.data != nullptr)
        mem_free(e.data, "sound");
    e.data = nullptr;
    e.size = 0;
    e.loop = 0;
    TolApcFile apc;
    switch (TolSound_OpenApc(path, "a sound", apc)) {
    case TolApcOpen::Ok:
        break;
    case TolApcOpen::Missing:
        TolDebug_Warning("### ERREUR lecture impossible fichier : %s", path);
        return false;
    case TolApcOpen::TooLarge:
        return false;
    case TolApcOpen::NotApc:
        TolDebug_Warning("### ERREUR sur Adpcm_GetPcmSize in Tol_Sound : fichier : %s", path);
        return false;
    }
    // The header and the data the PCM needs go at the end of the buffer, and the PCM, four bytes for each
    // byte of ADPCM, grows from the start behind them without ever reaching the bytes still to decode.
    const std::size_t fileBytes = kApcHeaderSize + apc.dataBytes;
    // With 10000 data bytes, fileBytes is 10032, the header goes at 31120 and the data at 31152,
    // ending exactly at the buffer's 41152. After k bytes the PCM has reached 4k and the reader
    // 31152 + k; at the end that is 40000 against 41152.
    const std::size_t at = fileBytes * 3 + 1024;
    auto* buffer = static_cast<std::uint8_t*>(mem_alloc(fileBytes * 4 + 1024, "apc sound"));
    if (buffer == nullptr) {
        TolFile_Close(apc.file);
        TolDebug_Warning("### ERREUR malloc impossible pour fichier : %s", path);
        return false;
    }
    std::memcpy(buffer + at, apc.header, kApcHeaderSize);
    const std::size_t got =
        kApcHeaderSize +
        (apc.dataBytes != 0 ? TolFile_Read(apc.file, buffer + at + kApcHeaderSize, apc.dataBytes) : 0);
    TolFile_Close(apc.file);
    int pcmSize = 0, rate = 0, stereo = 0;
    // Asked again with the bytes really read, which can be fewer than the file size used when it
    // was opened.
    Adpcm_GetPcmSize(buffer + at, got, &pcmSize, &rate, &stereo);
    // A damaged sound is named once and played as far as its data goes.
    if (const std::string damage = Adpcm_DescribeDamage(apc.header, apc.fileSize);
        !damage.empty() && TolDebug_FirstDamageOf(path))
        TolDebug_Warning("TolSound_LoadApc(%s) : fichier endommagé : %s", path, damage.c_str());
    Adpcm_DecodeBuffer(buffer + at, got, buffer, static_cast<std::size_t>(pcmSize));
    e.data = buffer;
    e.size = pcmSize;
    e.rate = rate;
    e.bits = 16;
    // The stereo flag is 0 or 1, giving one or two channels.
    e.channels = stereo + 1;
    return true;
}

bool TolSound_Exists(const char* name) {
    return name != nullptr && TolFile_Exists(TolFile_GetPathApc(name));
}

// Stops the given voice whatever it is playing, but only when the slot holds a sound; for an empty
// slot it returns before touching the voice.
void TolSound_free(int id, int voice) {
    SoundModule& m = Module();
    if (!m.initialised)
        return;
    if (id < 0 || id >= kTolSoundMaxSounds) {
        TolDebug_Warning("TolSound_free:ID_son invalide:%d", id);
        return;
    }
    TolSound_Entry& e = m.sounds[id];
    if (e.data == nullptr)
        return;
    TolSound_stop_voice(voice);
    mem_free(e.data, "sound");
    e.data = nullptr;
    e.name[0] = '\0';
    e.source = nullptr;
}

// The pointer leads into the table itself, so its contents change when the slot is freed or loaded
// again; a free slot is returned too, with null data.
const TolSound_Entry* TolSound_GetEntry(int id) {
    if (id < 0 || id >= kTolSoundMaxSounds)
        return nullptr;
    return &Module().sounds[id];
}

// Call it after loading, which resets the setting to 0. It is read when TolSound_play starts the
// sound, so one already playing is not affected.
void TolSound_SetLoop(int id, int loop) {
    if (id >= 0 && id < kTolSoundMaxSounds)
        Module().sounds[id].loop = loop;
}

// Returns the voice on success and -1 on failure. Volume and pan are worked out here once, from
// the source as it stands at the start.
int TolSound_play(int id, int voice) {
    SoundModule& m = Module();
    if (!m.initialised)
        return -1;
    if (id < 0 || id >= kTolSoundMaxSounds) {
        TolDebug_Warning("TolSound_play:ID_son invalide:%d", id);
        return -1;
    }
    const TolSound_Entry& e = m.sounds[id];
    if (e.data == nullptr)
        return -1;
    if (e.size == 0) {
        TolDebug_Warning("TolSound_play: Son vide ID_son=%d ", id);
        return -1;
    }
    TolSound_stop_voice(voice);
    int volume = 0, pan = 0;
    TolSound_SourceVolumePan(e.source, &volume, &pan);
    if (TolSound_play_buffer(e.data, e.size, voice, e.loop, e.rate, e.bits, e.channels, volume, pan, 0) == 0)
        return -1;
    return voice;
}

int TolSound_play_buffer(const void* pcm, int length, int voice, int loop, int rate, int bits, int channels,
                         int volume, int pan, int startPosition) {
    // No card counts as success, so TolSound_play still returns its voice and callers need no
    // special case.
    if (!Module().soundCard)
        return 1;
    const int r = TolSound_play_raw(pcm, length, voice, rate, bits, channels, startPosition);
    if (r != 0 && length != 0)
        TolSound_PlayVoice(voice, loop, volume, pan);
    return r;
}

// Fills the voice's buffer and marks it active but does not start it; TolSound_PlayVoice does
// that. Returns 1 on success and 0 on failure.
int TolSound_play_raw(const void* pcm, int length, int voice, int rate, int bits, int channels,
                      int startPosition) {
    SoundModule& m = Module();
    if (!m.soundCard)
        return 1;
    if (!ValidVoice(voice)) {
        TolDebug_Warning("TolSound_play_raw: NumVoix incorrect %d", voice);
        return 0;
    }
    TolSound_stop_voice(voice);
    // An empty sound is a success that leaves the voice stopped and without a buffer, which is why
    // TolSound_play_buffer checks the length before starting it.
    if (length == 0)
        return 1;
    Voice& v = m.voices[voice];
    SoundHandle handle = 0;
    if (SysSnd_GetSoundBuffer(0, rate, length, bits, channels, &handle, 0) != 0) {
        v.handle = kTolSoundNoBuffer;
        return 0;
    }
    v.handle = handle;
    void* region = nullptr;
    int locked = 0;
    // When the lock fails the handle stays in the voice, so the next TolSound_stop_voice releases
    // the buffer.
    if (SysSnd_LockSoundBuffer(handle, 0, length, &region, &locked) != 0)
        return 0;
    if (locked != length || region == nullptr) {
        SysSnd_UnlockSoundBuffer(handle);
        SysSnd_ReleaseSoundBuffer(handle);
        v.handle = kTolSoundNoBuffer;
        TolDebug_Fatal("TolSound_play_raw: LenLocked!=len ");
        return 0;
    }
    // The voice plays its own copy, so the caller's PCM need not outlive this call.
    std::memcpy(region, pcm, static_cast<std::size_t>(length));
    SysSnd_UnlockSoundBuffer(handle);
    if (startPosition != 0)
        SysSnd_SetSoundPosition(handle, startPosition);
    v.active = 1;
    return 1;
}

int TolSound_PlayVoice(int voice, int loop, int volume, int pan) {
    if (!ValidVoice(voice))
        return 1;
    const SoundHandle handle = Module().voices[voice].handle;
    // Volume and pan before the start: the mixer must never hear a sound meant to start silent at full
    // volume.
    SysSnd_SetSoundVolume(handle, volume);
    SysSnd_SetSoundPan(handle, pan);
    return SysSnd_PlaySound(handle, loop);
}

// Also releases the buffer, so the voice cannot be restarted without filling it again. Stopping an
// already stopped voice does no harm.
int TolSound_stop_voice(int voice) {
    SoundModule& m = Module();
    if (!m.soundCard)
        return 1;
    if (!ValidVoice(voice)) {
        TolDebug_Warning("TolSound_stop_voice: NumVoix incorrect:%d", voice);
        return 0;
    }
    Voice& v = m.voices[voice];
    if (v.handle != kTolSoundNoBuffer) {
        SysSnd_StopSound(v.handle);
        SysSnd_ReleaseSoundBuffer(v.handle);
        v.handle = kTolSoundNoBuffer;
    }
    v.active = 0;
    return 1;
}

// Asks the sound layer, so it turns 0 once a sound has run out, while the active flag stays set.
// Without a card it is 0 at once, so code waiting for the end does not hang.
int TolSound_get_voice_state(int voice) {
    SoundModule& m = Module();
    if (!ValidVoice(voice)) {
        TolDebug_Warning("TolSound_get_voice_state: NumVoix incorrect:%d", voice);
        return 0;
    }
    const Voice& v = m.voices[voice];
    if (!m.soundCard || !v.active)
        return 0;
    int status = 0;
    SysSnd_GetSoundStatus(v.handle, &status);
    return status != 0 ? 1 : 0;
}

void TolSound_SetVoiceInactive(int voice) {
    if (ValidVoice(voice))
        Module().voices[voice].active = 0;
}

// Reads only the flag: it stays true after the sound has run out, until the voice is stopped or
// marked inactive.
bool TolSound_IsVoiceActive(int voice) {
    return ValidVoice(voice) && Module().voices[voice].active != 0;
}

SoundHandle TolSound_GetVoiceHandle(int voice) {
    if (!ValidVoice(voice))
        return kTolSoundNoBuffer;
    return Module().voices[voice].handle;
}

// Volumes.

std::int32_t TolSound_VolumeTable(int i) {
    return Module().volumeTable[std::clamp(i, 0, 127)];
}

int TolSound_VolumeToDS(int volume) {
    // The global volume comes from the configuration file unchecked.
    const std::int64_t v = static_cast<std::int64_t>(volume) * TolSound_GlobalVolume / 256;
    return Module().volumeTable[std::clamp<std::int64_t>(v, 0, 127)];
}

// Level 1 feeds the right side and level 2 the left. With both levels and the effect volume at
// 127, share is 10000, so the pan is 0, and the volume index is 127 / 2 = 63. Without a source the
// effect volume is used unhalved, in the centre.
void TolSound_SourceVolumePan(const TolSoundSource* source, int* volume, int* pan) {
    if (source == nullptr) {
        *volume = TolSound_VolumeToDS(TolSound_EffectVolume);
        *pan = 0;
        return;
    }
    const float right =
        static_cast<float>(TolSound_EffectVolume) * static_cast<float>(source->level1) / 127.0f;
    const float left =
        static_cast<float>(TolSound_EffectVolume) * static_cast<float>(source->level2) / 127.0f;
    // Both sides silent would make the share below 0 / 0.
    if (left + right == 0.0f) {
        *volume = Module().volumeTable[0];
        *pan = platform::kDsbPanRight;
        return;
    }
    // The left part of the total, from 0 to 20000. All left gives 20000 and a pan of -10000; all
    // right gives 0 and a pan of 10000.
    const float share = std::trunc(20000.0f * left / (left + right));
    *pan = static_cast<int>(std::clamp(10000.0f - share, -10000.0f, 10000.0f));
    *volume = TolSound_VolumeToDS(static_cast<int>(std::max(left, right) / 2.0f));
}

// The one-shot voice.

void TolSound_play_voix2(const char* name) {
    SoundModule& m = Module();
    // A chapter's sound the disc lacks is named, as a missing video is.
    if (name == nullptr || !TolFile_CheckNeeded(TolFile_GetPathApc(name), "TolSound_play_voix2"))
        return;
    // A one-shot still playing is stopped and freed before the new one takes over voix2Id; one
    // that has finished is left to TolSound_GereVoix2.
    if (m.voix2Id >= 0 && TolSound_get_voice_state(kTolSoundVoiceOneShot))
        TolSound_free(m.voix2Id, kTolSoundVoiceOneShot);
    m.voix2Id = TolSound_load(name, nullptr);
    TolSound_play(m.voix2Id, kTolSoundVoiceOneShot);
    // Set even when the load failed; TolSound_GereVoix2 then finds a negative id and just clears
    // the flag.
    m.voix2FreeWhenFinished = true;
}

// Must be called regularly: nothing signals the end of the one-shot, so it is found by polling the
// voice, and only then is the sound's memory released.
void TolSound_GereVoix2() {
    SoundModule& m = Module();
    if (m.voix2FreeWhenFinished && !TolSound_get_voice_state(kTolSoundVoiceOneShot)) {
        if (m.voix2Id >= 0)
            TolSound_free(m.voix2Id, kTolSoundVoiceOneShot);
        m.voix2FreeWhenFinished = false;
    }
}

// Only loads the sound and raises the flag for the video code; it does not start the voice.
int TolSound_load_voix2(const char* name) {
    SoundModule& m = Module();
    m.voix2Id = TolSound_load(name, nullptr);
    TolHnm_voice2Pending = m.voix2Id != -1;
    return m.voix2Id;
}

int TolSound_GetVoix2Id() {
    return Module().voix2Id;
}

// Null clears the name, while a name that is too long leaves the previous one in place.
void TolSound_SetTrajSound(const char* name) {
    char* traj = Module().trajSound;
    if (name == nullptr) {
        traj[0] = '\0';
        return;
    }
    if (std::strlen(name) >= static_cast<std::size_t>(kTolSoundTrajNameSize)) {
        TolDebug_Warning("TolSound_SetTrajSound(%s) : nom trop long (%d caracteres au plus)", name,
                         kTolSoundTrajNameSize - 1);
        return;
    }
    std::snprintf(traj, kTolSoundTrajNameSize, "%s", name);
}

void TolSound_ClearTrajSound() {
    Module().trajSound[0] = '\0';
}

const char* TolSound_GetTrajSound() {
    return Module().trajSound;
}

// Lowers the music to 20 percent and loads the sound without playing it. The name is kept, so a
// later call uses it again.
void TolSound_StartTrajSound() {
    SoundModule& m = Module();
    if (m.trajSound[0] == '\0')
        return;
    TolMuzik_FadeToVolume(20);
    m.voix2Id = TolSound_load(m.trajSound, nullptr);
    // As with TolSound_load_voix2: the next video is told of the sound only when there is one.
    TolHnm_voice2Pending = m.voix2Id >= 0;
}

void TolSound_FreeVoix2() {
    SoundModule& m = Module();
    if (m.voix2Id >= 0)
        TolSound_free(m.voix2Id, kTolSoundVoiceOneShot);
}

// Music.

bool TolSound_PlayMusik(int number, int mark, int loops) {
    if (number == current_music)
        return true;
    TolHnm_ClearMusicRestore();
    current_music = number;
    // The copy comes before the start because TolMuzik streams from the music folder on the hard
    // disk.
    CopyMusikToDrive(std::to_string(number).c_str());
    char name[32];
    // Pads to two digits, so 3 gives muzik03.apc and 12 gives muzik12.apc, while the copy above is
    // given the plain number.
    std::snprintf(name, sizeof name, "muzik%02d.apc", number);
    return TolMuzik_StartAtMark(name, mark, loops);
}

void TolSound_GereMusik() {
    TolMuzik_continue();
}
