// The first game's sound module: twelve voices, a table of fifty sounds decoded whole from APC files, the
// ambient sounds of the current view placed around the listener and faded across a travel video, the
// one-shot voice of scripts, travels and intros, the copy of the music files from the data disc, and the
// map from the game's 0..127 volumes to attenuations.
//
// Voices: 0 music, 1 dialogue speech, 2 the one-shot voice, 3..10 the eight ambient slots.
#pragma once

#include "engine/base/file.h"
#include "engine/media/adpcm.h"
#include "engine/media/sound_source.h"
#include "engine/media/sys_snd.h"
#include "platform/audio.h"

#include <cstdint>
#include <vector>

inline constexpr int kTolSoundVoiceCount = 12;
inline constexpr int kTolSoundMaxSounds = 50;
inline constexpr int kTolSoundNameSize = 20;      // a sound name: 19 characters and the terminator
inline constexpr int kTolSoundTrajNameSize = 256; // the travel sound's name
inline constexpr SoundHandle kTolSoundNoBuffer = 0x7F7F7F7F;
inline constexpr int kTolSoundVoiceMusic = 0;
inline constexpr int kTolSoundVoiceDialogue = 1;
inline constexpr int kTolSoundVoiceOneShot = 2;
inline constexpr int kTolSoundFirstAmbientVoice = 3;
inline constexpr int kMaxBruitParWarp = 8; // MAX_BRUIT_PAR_WARP
inline constexpr int kTolSoundRecordings = 4;

struct TolSound_Entry {
    char name[kTolSoundNameSize];
    TolSoundSource* source; // null: played centred at the effect volume
    std::uint8_t* data;     // the PCM; null marks a free entry
    std::int32_t size;      // bytes of PCM
    std::int32_t rate;
    std::int32_t bits;
    std::int32_t channels;
    std::int32_t loop;
};

// A scene's sound record, as the ambient sounds read it.
struct TolSceneSound {
    const char* name = "";
    TolSoundSource* source = nullptr;
    std::int8_t chances[kTolSoundRecordings] = {};    // percent; a first chance of 100 loops recording 0
    const char* recordings[kTolSoundRecordings] = {}; // file names; an empty or null one ends them
};

// One ambient sound of a view: the id of the scene's sound record and the three parameters of the
// positional routine.
struct TolViewSound {
    std::int32_t sonId = 0;
    float params[3] = {};
};

// The current view as the ambient sounds read it.
struct TolSoundView {
    std::int32_t number = 0;
    std::vector<TolViewSound> sounds; // in list order
};

// What the module needs of the scene, the panoramic view, the menus and the window, filled by the game.
// Null members do nothing and read as false, null or 0, except freeDiskSpace, which then asks the
// installation's drive.
struct TolSoundHooks {
    bool (*currentView)(TolSoundView* view) = nullptr;          // false when no view is current
    bool (*sceneSound)(int id, TolSceneSound* sound) = nullptr; // false when the scene has none
    const char* (*sceneName)() = nullptr;                       // the current scene file's name
    void (*viewAngles)(float* yaw, float* pitch) = nullptr;     // the view camera's angles, radians
    // Writes the source's two levels and copied value for a listener and the three parameters.
    void (*soundPan3D)(TolSoundSource* source, const float listener[3], const float params[3], float yaw,
                       float pitch) = nullptr;
    void (*startPleaseWait)() = nullptr; // the menus' wait screen
    void (*menuContinue)() = nullptr;    // one step of the current menu screen
    void (*menuStop)() = nullptr;
    void (*startDiskFull)() = nullptr;
    void (*startDiskError)() = nullptr;
    void (*flip)() = nullptr; // shows the back surface
    std::uint64_t (*freeDiskSpace)() = nullptr;
};

// Installs the hooks and returns those they replace.
TolSoundHooks TolSound_SetHooks(const TolSoundHooks& hooks);

// Settings kept in the configuration file.
extern std::int32_t TolSound_GlobalVolume; // scales every volume by value / 256; default 256
extern std::int32_t TolSound_EffectVolume; // 0..127; default 127
// The number of the music playing, 0 for none; saved with the game.
extern std::int32_t current_music;

// Start and end.
void TolSound_MainInit(platform::AudioWindow window);
void TolSound_End();
void TolSound_FreeAll();
bool TolSound_IsInitialised();
bool TolSound_HasSoundCard();

// Sounds.
int TolSound_load(const char* name, TolSoundSource* source);
int find_free_sound();
bool TolSound_LoadApc(const char* path, int id);

// An APC file opened to be decoded whole: its header read and accepted, and the data its PCM needs, as far
// as the file holds it. The file is left open behind the header for the caller to read and close.
struct TolApcFile {
    TolFileHandle file = nullptr;
    std::uint8_t header[kApcHeaderSize] = {};
    std::uint64_t fileSize = 0;
    std::uint32_t dataBytes = 0;
};
enum class TolApcOpen { Ok, Missing, TooLarge, NotApc };
// Opens and checks the file before anything is sized by it: a file past kApcLargestWholeFile is named once
// (what: "a sound", "a dialogue voice") and left closed, as are a missing file and a header that is not
// an APC header.
TolApcOpen TolSound_OpenApc(const char* path, const char* what, TolApcFile& apc);
bool TolSound_Exists(const char* name);
void TolSound_free(int id, int voice);
int TolSound_play(int id, int voice);
int TolSound_play_buffer(const void* pcm, int length, int voice, int loop, int rate, int bits, int channels,
                         int volume, int pan, int startPosition);
int TolSound_play_raw(const void* pcm, int length, int voice, int rate, int bits, int channels,
                      int startPosition);
int TolSound_PlayVoice(int voice, int loop, int volume, int pan);
int TolSound_stop_voice(int voice);
int TolSound_get_voice_state(int voice);
SoundHandle TolSound_GetVoiceHandle(int voice);
// A loaded sound; null for an id outside 0..49.
const TolSound_Entry* TolSound_GetEntry(int id);
void TolSound_SetLoop(int id, int loop);

// Volumes: a 0..127 volume (scaled by the global volume) as an attenuation in hundredths of a decibel.
int TolSound_VolumeToDS(int volume);
// Entry i of the volume table.
std::int32_t TolSound_VolumeTable(int i);
// The volume and pan a sound of that source gets now (no source: centred at the effect volume).
void TolSound_SourceVolumePan(const TolSoundSource* source, int* volume, int* pan);

// The one-shot voice (voice 2).
void TolSound_play_voix2(const char* name);
void TolSound_GereVoix2();
int TolSound_load_voix2(const char* name);
int TolSound_GetVoix2Id();
void TolSound_SetTrajSound(const char* name);
void TolSound_ClearTrajSound();
const char* TolSound_GetTrajSound();
void TolSound_StartTrajSound();
void TolSound_FreeVoix2();

// Music files.
bool TolSound_PlayMusik(int number, int mark, int loops);
void TolSound_GereMusik();
bool CopyMusikToDrive(const char* list);
bool DeleteMusikOnDrive(const char* list);

// Ambient sounds of the current view.
struct BruitageSlot {
    std::int32_t ids[kTolSoundRecordings]; // loaded sound ids, -1 for none
    TolSoundSource* sound;                 // the scene's sound record it plays (its source); null: free
    float params[3];                       // of the view's entry that took the slot
    std::int8_t chances[kTolSoundRecordings];
    std::int32_t current; // the recording last started, -1 for none
    std::int32_t nextTry; // tick after which a start may be tried; 0 at once
};
const BruitageSlot& TolSound_GetBruitageSlot(int slot);
void TolSound_InitBruitagesWarp();
void TolSound_FreeBruitagesWarp();
void TolSound_InitBruitagesHnm(int frames);
void TolSound_GereBruitagesWarp();
void TolSound_GereBruitagesHnm();
void TolSound_InitBruitagesApresFli();
void tst_start_new_bruitage(int slot);
bool TolSound_BruitageInVue(const TolSoundSource* sound, const TolSoundView& view);

// The listener: the current position and the travel position.
void TolSound_GetListener(float position[3], float travel[3]);

// The listener table: the scene names it knows, and the position of a view of one (false: no row).
inline constexpr int kTolListenerSceneCount = 10;
extern const char* const tbl_listener_pos[kTolListenerSceneCount];
int TolSound_ListenerScene(const char* sceneName); // -1 when not listed
bool TolSound_ListenerPosition(int scene, int view, float position[3]);
