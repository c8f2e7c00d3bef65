// The first game's music: one file at a time streams from the music folder of the hard disk into a
// 512 KB ring that loops on voice 0. A state machine, stepped every game tick and before long loads,
// refills the ring behind the play cursor, fades the volume, jumps to marks (decoder states kept in a
// ".spp" file beside an APC music), loops a music a number of times and then asks for the next one.
#pragma once

#include "engine/media/adpcm.h"
#include "engine/media/sys_snd.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kMusicBufferSize = 0x80000; // MUSIC_BUFFER_SIZE
inline constexpr int kMusicChunkSize = 0x4000;   // one refill
inline constexpr int kMusicAdpcmBufSize = 0x1000;
inline constexpr int kMusicJumpBack = 0x14000; // how far behind the write offset a jump lands
inline constexpr int kMusicJumpFill = 4;       // chunks decoded at a jump
inline constexpr int kTolMuzikNameSize = 1024;
inline constexpr int kTolMuzikDialogVolume = 14;

// One record of a ".spp" file: 56 bytes, the offset in the ADPCM data behind the 32-byte header, then
// the stored stream state there.
inline constexpr std::size_t kSppRecordSize = 56;
// The largest music file: the player seeks in it and counts its positions with signed 32-bit offsets.
inline constexpr std::uint64_t kTolMuzikLargestFile = 0x7fffffff;
// The largest ".spp" beside a music of that many bytes: each mark is an offset into the music's ADPCM data,
// so there are no more marks than bytes of data.
constexpr std::uint64_t TolMuzik_LargestSpp(std::uint64_t musicFileSize) {
    return musicFileSize > kApcHeaderSize ? (musicFileSize - kApcHeaderSize) * kSppRecordSize : 0;
}
struct ST_tbl_mark {
    std::int32_t offset;
    std::uint8_t datas[kStreamDatasSize];
};

enum TolMuzikState {
    kTolMuzikIdle = 0,
    kTolMuzikStart = 1,
    kTolMuzikGotoMark = 2,
    kTolMuzikFade = 3,
    kTolMuzikPlay = 4,
    kTolMuzikStop = 5,
};

enum TolMuzikType { kTolMuzikApc = 0, kTolMuzikWav = 1, kTolMuzikZik = 2 };

// Asked when a music ends: writes the next music's file name (kTolMuzikNameSize bytes), its mark and
// loop count, and returns its number; 0 for none (the music then starts over).
using TolMuzik_NextMusicCallback = int (*)(char* name, int* mark, int* loops);

void TolMuzik_Init();
void TolMuzik_Free();
void TolMuzik_SetNextMusicCallback(TolMuzik_NextMusicCallback callback);
void TolMuzik_SetDialogMode(bool on);

bool TolMuzik_Start(const char* name);
bool TolMuzik_StartAtMark(const char* name, int mark, int loops);
bool TolMuzik_Stop();
bool TolMuzik_FadeToVolume(int percent);
int TolMuzik_continue();
void TolMuzik_Refill();
void TolMuzik_GereFade();
bool TolMuzik_SetVolume(int volume);

int TolMuzik_GetState();
int TolMuzik_GetCurrentVol();
int TolMuzik_GetCurrentMark();
int TolMuzik_GetMinVol();
int TolMuzik_GetMaxVol();
bool TolMuzik_SetMaxVol(int volume);
int TolMuzik_GetMarkCount();
int TolMuzik_GetLoopCount();
const char* TolMuzik_GetName();
SoundHandle TolMuzik_GetVoiceHandle();
// The write offset in the ring and the PCM bytes of the file produced so far.
int TolMuzik_GetWriteOffset();
int TolMuzik_GetFilePosition();

bool TolMuzik_GotoMark(int mark);
int TolMuzik_GetRandomMark();

// Steps of the machine.
bool TolMuzik_Open();
bool TolMuzik_OpenAndFill();
void TolMuzik_PlayBuffer();
void TolMuzik_PrepareVoice();
void TolMuzik_StartVoice();
void TolMuzik_Close();
bool check_buffer_music();
int read_music_data(void* destination, int length);
bool init_read_music_data();
void Load_Spp(const char* musicPath);
// "x\muzik03.apc" gives "x\muzik03.SPP"; false (and an empty name) for a name without the APC extension.
bool music_name_to_spp_name(const char* name, char* sppName, std::size_t size);
int music_name_to_number(const char* name);

// Checks a ".spp" file against its music's header: its size is a whole number of records, and each
// record's offset lies in the data with 64 KB of PCM after it, its state is that of the same file (stereo
// flag, rate and sample count), at a whole byte (phase 0), with step indices in the table and a remaining
// count that matches its offset. 0 when it is good, else the 1-based number of the first bad record (or
// -1 for a size that is not a whole number of records).
struct TolMuzikFormat {
    std::int32_t stereo = 0;
    std::int32_t rate = 0;
    std::int32_t total = 0;   // samples per channel
    std::int64_t pcmSize = 0; // bytes
};
int TolMuzik_CheckMarks(const std::uint8_t* spp, std::size_t size, const TolMuzikFormat& format);
