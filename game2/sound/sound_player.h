// The second game's sound player: everything the game hears. Two music channels and two ambience
// channels, each pair alternating so that a new piece starts while the old one fades out on a thread of
// its own; one voice and ten effect slots loaded whole; the saved block; the ambience table and the
// music list. Files are APC (decoded here) or WAV (read by the library).
//
// The game thread calls every operation. The fade threads touch only the channels' sound fields, the fade
// slots and the library's volume operation.
#pragma once

#include "engine/media/adpcm.h"
#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"
#include "game2/sound/sound_tables.h"
#include "game2/sound/verizaz.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One music or ambience channel, and for effects and voices the record the APC callbacks read.
struct SoundChannel {
    DataFile file;
    std::int32_t dataSize = 0;
    std::vector<std::uint8_t> compressed; // the file whole, or the bytes of the current read
    std::int16_t bits = 16;
    std::int16_t channels = 0;
    StreamDatas stream;
    std::uint8_t header[kApcHeaderSize] = {};
    bool headerPending = false;
    std::atomic<SoundStream*> sound{nullptr}; // written by the game thread, read by a fade
};

struct EffectSlot {
    std::string name;
    std::unique_ptr<SoundSample> sound;
    std::uint32_t useCount = 0;
    float directionX = 0;
    std::int32_t height = 0;
    float directionZ = 0;
    bool positional = false;
};

// One fade slot: 0 music, 1 ambience.
struct FadeSlot {
    std::atomic<class SoundPlayer*> player{nullptr};
    std::atomic<std::atomic<SoundStream*>*> sound{nullptr};
    std::atomic<bool> mute{false};
    std::atomic<std::int32_t> level{0};
    std::atomic<bool> inUse{false};
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> kind{0}; // 0 none, -2 to silence, -1 mute, 1 unmute
    platform::Event stopEvent{true, false};
    platform::Thread thread;
};

inline constexpr std::int32_t kMusicFade = 0;
inline constexpr std::int32_t AMBIENT_DATAS = 1;

inline constexpr std::int32_t kEffectSlots = 10;

// The APC decoder version the game asks for.
inline constexpr int kApcDecoderVersion = 170;

// Whether a path names an APC file (by its extension, in any case).
bool IsApcPath(const char* path);

// The length in milliseconds of an APC or WAV file; 0 when it cannot be read.
std::int32_t GetSoundFileDuration(const char* path);

// The file a name stands for: tried with "apc", then "wav", as given and then in the folder. False, and
// the name unchanged, when none exists.
bool ResolveSoundFile(const MbString& folder, const char* name, MbString& path);

// The APC callbacks (user data: a SoundChannel).
bool ApcWholeOpen(const char* name, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                  std::int32_t* channels, void* user);
bool ApcWholeRead(void* buffer, std::int32_t bytes, void* user);
bool ApcStreamOpen(const char* name, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                   std::int32_t* channels, void* user);
bool ApcStreamRead(void* buffer, std::int32_t bytes, void* user);
std::int32_t ApcSeek(std::int32_t offset, std::int32_t origin, void* user);
bool ApcClose(void* user);

class SoundPlayer : public SoundLibrary {
public:
    SoundPlayer();
    ~SoundPlayer();

    bool Init(platform::AudioWindow window, std::int32_t rate, std::int32_t bits, std::int32_t channels);
    bool IsInitialised() const { return initialised_; }

    // namedBy: the list the name was read from, named with a file that is not there.
    bool PlayMusic(const char* name, bool loop, bool crossFade, bool remember, std::int32_t volume,
                   const char* namedBy = nullptr);
    bool PlayMusicFromList(const char* section, std::int32_t index, bool loop, bool crossFade, bool remember,
                           std::int32_t volume);
    bool PlayAmbient(const char* name, bool lookup, std::int32_t volume);
    // voiceless: the line is marked as having no voice, so that a voice missing is not warned of.
    bool PlayDialog(const char* name, std::int32_t volume, bool voiceless = false);
    std::int32_t PlaySound(const char* name, float x, std::int32_t height, float z, float angle,
                           const char* namedBy = nullptr);

    bool StopAll();
    bool ClearMusic(bool fade);
    bool ResumeMusic(bool crossFade);
    bool ClearAmbient(bool fade);
    bool StopCurrentAmbient(bool fade);
    bool ResumeAmbient();
    bool EnableMusic(bool enabled);
    bool EnableAmbient(bool enabled);
    bool StopDialog();
    bool IsDialogPlaying();
    std::int32_t GetDialogDuration() const { return voiceDuration_; }
    bool StopSoundSlot(std::int32_t slot);
    bool FreeSoundSlot(std::int32_t slot);
    bool IsSoundSlotPlaying(std::int32_t slot);
    bool IsSoundPlaying(const char* name);

    // The saved block.
    std::int32_t GetStateSize() const;
    void SaveState(std::uint8_t* buffer) const;
    // False, and nothing restored, for a block it refuses.
    bool RestoreState(const std::uint8_t* buffer, std::size_t length);

    // Channels and fades.
    bool StartMusicChannel(const char* path, bool loop, std::int32_t volume);
    bool StartAmbientChannel(const char* path, std::int32_t volume);
    bool IsMusicPlaying(std::int32_t channel);
    bool IsAmbientPlaying(std::int32_t channel);
    bool StopMusic(bool fade, std::int32_t channel);
    bool StopAmbient(bool fade, std::int32_t channel);
    bool ChangeMusic(const char* path, bool loop);
    bool ChangeAmbient(const char* path);
    bool MuteMusic(bool mute);
    bool MuteAmbient(bool mute);

    // Effects.
    std::int32_t PlayEffect(const char* path, float x, std::int32_t height, float z, float angle);
    std::int32_t LoadEffectSlot(const char* path);
    std::int32_t FindEffectSlot(const char* path) const;

    AmbientTable& GetAmbientTable() { return ambientTable_; }
    MusicList& GetMusicList() { return musicList_; }

    // What tests look at.
    const MbString& RememberedMusic() const { return rememberedMusic_; }
    const MbString& RememberedAmbient() const { return rememberedAmbient_; }
    std::int32_t CurrentMusicChannel() const { return currentMusic_; }
    std::int32_t CurrentAmbientChannel() const { return currentAmbient_; }
    const MbString& CurrentMusicFile() const { return musicFile_; }
    const MbString& CurrentAmbientFile() const { return ambientFile_; }
    SoundChannel& MusicChannel(std::int32_t i) { return music_[i]; }
    SoundChannel& AmbientChannel(std::int32_t i) { return ambient_[i]; }
    const EffectSlot& Slot(std::int32_t i) const { return slots_[i]; }
    EffectSlot& Slot(std::int32_t i) { return slots_[i]; }
    std::int32_t MusicVolume() const { return musicVolume_; }
    std::int32_t AmbientVolume() const { return ambientVolume_; }
    SoundSample* Voice() { return voice_.get(); }
    std::int32_t RunningFades() const { return runningFades_.load(); }
    FadeSlot& Fade(std::int32_t index) { return fades_[index]; }

    // Frees the sound of a channel under the fade lock.
    void FreeChannelSound(std::atomic<SoundStream*>& sound);

private:
    bool PlayVoiceFile(const char* path, std::int32_t volume);
    bool LoadWhole(const char* path, SoundSample* sample, SoundChannel* record);
    bool StartChannel(SoundChannel* pair, std::int32_t& current, std::int32_t& volume, const char* path,
                      std::int32_t flags, std::int32_t fadeIndex, std::int32_t volumeArgument);
    bool IsPlaying(SoundChannel* pair, std::int32_t current, std::int32_t fadeIndex, std::int32_t channel);
    bool Stop(SoundChannel* pair, std::int32_t current, std::int32_t fadeIndex, std::int32_t volume,
              bool fade, std::int32_t channel, const char* traceLine);
    bool Change(SoundChannel* pair, std::int32_t& current, std::int32_t fadeIndex, std::int32_t volume,
                const char* path, bool loop, const char* traceLine);
    bool Mute(SoundChannel* pair, std::int32_t current, std::int32_t fadeIndex, std::int32_t volume,
              bool mute);
    // Asks a running fade of the slot to end and waits until it has.
    void StopFade(std::int32_t index);
    // Starts the fade thread of the slot; false when it cannot be started.
    bool StartFade(std::int32_t index, bool fadeIn);
    void FadeOutThread(std::int32_t index);
    void FadeInThread(std::int32_t index);
    std::uint32_t SlotPlaying(std::int32_t slot);

    bool initialised_ = false;
    std::int32_t currentMusic_ = -1;
    SoundChannel music_[2];
    std::int32_t musicVolume_ = 100;
    std::int32_t currentAmbient_ = -1;
    SoundChannel ambient_[2];
    std::int32_t ambientVolume_ = 100;
    std::unique_ptr<SoundSample> voice_;
    SoundChannel voiceRecord_;
    std::int32_t voiceVolume_ = -1;
    std::int32_t voiceDuration_ = 0;
    EffectSlot slots_[kEffectSlots];
    SoundChannel effectRecord_;
    MbString musicFile_;
    MbString ambientFile_;
    MbString voiceFile_;
    MbString rememberedMusic_;
    MbString rememberedAmbient_;
    std::uint8_t rememberedMusicLoop_ = 0;
    std::uint8_t rememberedAmbientLookup_ = 0;
    std::int32_t rememberedMusicVolume_ = -1;
    std::int32_t rememberedAmbientVolume_ = -1;
    bool musicEnabled_ = true;
    bool ambientEnabled_ = true;
    AmbientTable ambientTable_;
    MusicList musicList_{this};
    std::uint32_t savedWaveOutVolume_ = 0;
    bool hasSavedWaveOutVolume_ = false;

    FadeSlot fades_[2];
    std::atomic<std::int32_t> runningFades_{0};
    std::mutex fadeLock_; // FadeLock
};
