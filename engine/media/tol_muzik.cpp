/*
 * Streams one music at a time from disk into a looping ring buffer of the sound layer. The start,
 * stop and fade calls mostly set a state; TolMuzik_continue, called regularly, then opens files,
 * steps fades and has check_buffer_music refill one chunk behind the play cursor. APC files are
 * decoded from ADPCM, with a decoder state carried from block to block, while other types are read
 * as raw PCM. Optional marks hold a file offset and a decoder state, which lets TolMuzik_GotoMark
 * resume in the middle of an APC file. TolMuzik_Init has to come first, since it allocates the
 * buffers and installs the fade step.
 */
#include "engine/media/tol_muzik.h"

#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/base/log_variables.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/little_endian.h"
#include "engine/media/tol_sound.h"
#include "platform/random.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kMinVolume = 0;
constexpr double kFadeSpeed = 1.0;   // a full swing of 127 takes a second
constexpr double kFadeRestart = 2.0; // a fade stalled longer than this starts again where it stands
// PCM bytes that a jump writes in one go. A mark closer to the end than this is refused by
// TolMuzik_CheckMarks, because the jump would run past the music.
constexpr std::int64_t kMarkTail = kMusicJumpFill * kMusicChunkSize;

// The default callback. Its 0 means that no other music follows, and check_buffer_music then
// starts the same file over.
int NoNextMusic(char*, int*, int*) {
    return 0;
}

struct Muzik {
    // Holds the first fill of the ring, which is handed over when the voice is made. Later refills
    // go straight into the locked sound buffer.
    std::uint8_t* musicBuffer = nullptr;
    // Shared by header reads and compressed blocks; each read overwrites it, so nothing in it may
    // be relied on after another read.
    std::uint8_t* adpcmbuf = nullptr;
    // 0 means no voice: the refill and volume calls then leave the sound layer alone.
    SoundHandle voice = 0;
    TolFileHandle file = nullptr;
    std::string path;
    char name[kTolMuzikNameSize] = {};
    int startMark = 0;
    int currentMark = 0;
    // Plays left, counting the current one. With 3, the end of the file is followed by two more
    // plays before the callback is asked.
    int loops = 0;
    // Byte offset in the ring where the next chunk goes. It is brought back to 0 on reaching
    // kMusicBufferSize.
    int writeOffset = 0;
    // Position in decoded PCM bytes, not in the file. In an APC file one data byte stands for four
    // of these.
    std::int64_t pos = 0;
    // Length of the music in the same unit as pos; for raw types it is the file size.
    std::int64_t pcmSize = 0;
    std::int64_t fileSize = 0;
    StreamDatas datas;
    int type = kTolMuzikApc;
    int rate = 22050;
    int bits = 16;
    int channels = 2;
    int currentVol = 0;
    int maxVol = 100;
    bool dialogMode = false;
    int fadeStart = 0;
    int fadeTarget = 0;
    int restoreVol = 100;
    // The state entered when the running fade reaches its target.
    int followUp = kTolMuzikPlay;
    // False until the fade step first runs, so the time between asking for a fade and that first
    // step does not count.
    bool fadeTimeSet = false;
    double fadeStartTime = 0;
    double fadeDuration = 0;
    int state = kTolMuzikIdle;
    TolMuzik_NextMusicCallback next = &NoNextMusic;
    std::uint8_t* marks = nullptr;
    int markCount = 0;
    std::string marksPath; // the marks file they were read from
};

Muzik& M() {
    static Muzik m;
    return m;
}

bool NoCard() {
    return !TolSound_HasSoundCard();
}

// A null name becomes an empty one, and a long name is cut to fit with its terminator.
void CopyName(char* to, const char* from) {
    std::snprintf(to, kTolMuzikNameSize, "%s", from != nullptr ? from : "");
}

// Compares the last three characters in upper case, so music.wav and MUSIC.WAV are the same type.
// Names shorter than three characters and unknown endings count as raw ZIK.
int TypeOf(const char* name) {
    const std::size_t n = std::strlen(name);
    char ext[4] = {};
    for (std::size_t i = 0; i < 3 && n >= 3; ++i)
        ext[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n - 3 + i])));
    if (std::strcmp(ext, "APC") == 0)
        return kTolMuzikApc;
    if (std::strcmp(ext, "WAV") == 0)
        return kTolMuzikWav;
    return kTolMuzikZik;
}

void FreeMarks() {
    Muzik& m = M();
    if (m.marks != nullptr)
        mem_free(m.marks, "tbl_mark");
    m.marks = nullptr;
    m.markCount = 0;
}

void CloseFile() {
    Muzik& m = M();
    if (m.file != nullptr)
        TolFile_Close(m.file);
    m.file = nullptr;
}

// TolMuzik_StartFade
void StartFade(int target) {
    // Starts from the current volume, so a fade that interrupts another one makes no jump.
    Muzik& m = M();
    m.fadeStart = m.currentVol;
    m.fadeTarget = target;
    m.state = kTolMuzikFade;
    m.fadeTimeSet = false;
    // The time depends on the distance: from 100 to 0 it is 100/127, about 0.79 seconds. With no
    // distance it is 0, and the next fade step ends the fade.
    m.fadeDuration = std::abs(target - m.currentVol) / (127 / kFadeSpeed);
}

// A fade to silence, then the follow-up state at the maximum volume.
void FadeOutThen(int followUp) {
    Muzik& m = M();
    m.followUp = followUp;
    m.restoreVol = m.maxVol;
    StartFade(kMinVolume);
}

int StartVolume() {
    return M().dialogMode ? kTolMuzikDialogVolume : M().maxVol;
}

// Decodes length bytes of PCM at the write offset of the ring.
bool FillRing(int length, int* locked) {
    // Moves neither the write offset nor pos; the caller advances both by the locked length, which
    // may differ from what it asked for.
    Muzik& m = M();
    void* region = nullptr;
    *locked = 0;
    if (SysSnd_LockSoundBuffer(m.voice, m.writeOffset, length, &region, locked) != 0 || region == nullptr)
        return false;
    read_music_data(region, std::min(*locked, length));
    SysSnd_UnlockSoundBuffer(m.voice);
    return true;
}

// Each setter returns the previous set, so an empty one is swapped in to get the current hooks.
// The music entries are then filled in and the set put back, which keeps the hooks of other
// modules.
void InstallHooks() {
    TolClockHooks clock = TolClock_SetHooks(TolClockHooks());
    clock.musicFadeStep = &TolMuzik_GereFade;
    TolClock_SetHooks(clock);
    TolDebugVariableSource source = TolDebug_SetVariableSource(TolDebugVariableSource());
    source.musicState = &TolMuzik_GetState;
    source.musicMinVolume = &TolMuzik_GetMinVol;
    source.musicMaxVolume = &TolMuzik_GetMaxVol;
    source.musicCurrentVolume = &TolMuzik_GetCurrentVol;
    TolDebug_SetVariableSource(source);
}

} // namespace

// May be called again: buffers already allocated are kept, and the first one is cleared to
// silence.
void TolMuzik_Init() {
    Muzik& m = M();
    if (m.musicBuffer == nullptr)
        m.musicBuffer =
            static_cast<std::uint8_t*>(mem_alloc(kMusicBufferSize, "TolMuzik_Init(): music_buffer"));
    if (m.musicBuffer != nullptr)
        std::memset(m.musicBuffer, 0, kMusicBufferSize);
    if (m.adpcmbuf == nullptr)
        m.adpcmbuf =
            static_cast<std::uint8_t*>(mem_alloc(kMusicAdpcmBufSize, "TolMuzik_MainInit() : adpcmbuf"));
    m.currentVol = 0;
    m.state = kTolMuzikIdle;
    InstallHooks();
}

void TolMuzik_Free() {
    Muzik& m = M();
    CloseFile();
    FreeMarks();
    if (m.musicBuffer != nullptr)
        mem_free(m.musicBuffer, "music_buffer");
    if (m.adpcmbuf != nullptr)
        mem_free(m.adpcmbuf, "adpcmbuf");
    // Null pointers let a later TolMuzik_Init allocate the buffers again.
    m.musicBuffer = nullptr;
    m.adpcmbuf = nullptr;
    m.voice = 0;
    m.state = kTolMuzikIdle;
}

void TolMuzik_SetNextMusicCallback(TolMuzik_NextMusicCallback callback) {
    M().next = callback != nullptr ? callback : &NoNextMusic;
}

void TolMuzik_SetDialogMode(bool on) {
    M().dialogMode = on;
}

// Stores the name and leaves the opening to TolMuzik_continue. If music is playing it fades out
// first, and during that fade TolMuzik_GetName already gives the new name. Without a sound card
// the call counts as done.
bool TolMuzik_Start(const char* name) {
    if (NoCard())
        return true;
    Muzik& m = M();
    CopyName(m.name, name);
    if (m.state == kTolMuzikIdle)
        m.state = kTolMuzikStart;
    else
        FadeOutThen(kTolMuzikStart);
    return true;
}

bool TolMuzik_StartAtMark(const char* name, int mark, int loops) {
    if (NoCard())
        return true;
    Muzik& m = M();
    m.loops = loops;
    // Mark 0 is the beginning of the file, which the plain start handles. Mark -1 is kept as it is
    // and drawn at random when the jump is made.
    if (mark == 0)
        return TolMuzik_Start(name);
    m.startMark = mark;
    CopyName(m.name, name);
    if (m.state == kTolMuzikIdle)
        m.state = kTolMuzikGotoMark;
    else
        FadeOutThen(kTolMuzikGotoMark);
    return true;
}

bool TolMuzik_Stop() {
    if (NoCard())
        return true;
    // The file stays open through the fade; TolMuzik_continue closes it when it meets the stop
    // state.
    M().followUp = kTolMuzikStop;
    StartFade(kMinVolume);
    return true;
}

// The percentage applies to the maximum volume: 50 with a maximum of 80 fades to 40. Values
// outside 0 to 100 are clamped, and with no voice or idle music nothing happens.
bool TolMuzik_FadeToVolume(int percent) {
    if (NoCard())
        return true;
    Muzik& m = M();
    if (m.voice == 0 || m.state == kTolMuzikIdle)
        return true;
    percent = std::clamp(percent, 0, 100);
    // A fade already running keeps its follow-up, so a pending stop or change of music still
    // happens once the new target is reached.
    if (m.state != kTolMuzikFade)
        m.followUp = kTolMuzikPlay;
    StartFade(percent * m.maxVol / 100);
    return true;
}

// Runs from the clock hook as well as from TolMuzik_continue. The volume follows elapsed time and
// not the number of calls, so extra calls do not speed up the fade.
void TolMuzik_GereFade() {
    Muzik& m = M();
    if (m.state != kTolMuzikFade)
        return;
    const double now = TolClock_GetTime();
    if (!m.fadeTimeSet) {
        m.fadeStartTime = now;
        m.fadeTimeSet = true;
    }
    if (now - m.fadeStartTime > kFadeRestart) {
        // A long load stopped the fade: it goes on from where it stood, not with a jump.
        StartFade(m.fadeTarget);
        // StartFade has cleared the time flag. Without a new start time the elapsed time below
        // would still include the stall, and the fade would end in one step.
        m.fadeStartTime = now;
        m.fadeTimeSet = true;
    }
    if (m.currentVol == m.fadeTarget) {
        const int followUp = m.followUp;
        if (followUp == kTolMuzikStart || followUp == kTolMuzikGotoMark) {
            TolMuzik_Close();
            m.fadeTarget = m.restoreVol;
        }
        // Set after the close, because TolMuzik_Close puts the state to idle and would wipe out
        // the pending start.
        m.state = followUp;
        return;
    }
    const double elapsed = now - m.fadeStartTime;
    int volume = m.fadeTarget;
    if (m.fadeDuration > 0) {
        // From 100 to 0 over 0.787 seconds, 0.25 seconds in, the change is -31.75, cut to -31, so
        // the volume is 69. The next line keeps a late step from passing the target.
        volume = m.fadeStart +
                 static_cast<int>(std::trunc((m.fadeTarget - m.fadeStart) * elapsed / m.fadeDuration));
        volume = m.fadeTarget > m.fadeStart ? std::min(volume, m.fadeTarget) : std::max(volume, m.fadeTarget);
    }
    if (volume != m.currentVol)
        TolMuzik_SetVolume(volume);
}

// Does one step of the current state and returns 1 only if a chunk was written, which is what
// keeps TolMuzik_Refill going.
int TolMuzik_continue() {
    if (NoCard())
        return 0;
    Muzik& m = M();
    bool refilled = false;
    switch (m.state) {
    case kTolMuzikStart:
        // A failed try may have deleted a damaged file and called CopyMusikToDrive, so a second
        // one can succeed. If it does not, the state goes idle and the game runs without music.
        if (TolMuzik_OpenAndFill() || TolMuzik_OpenAndFill())
            TolMuzik_PlayBuffer();
        else
            m.state = kTolMuzikIdle;
        break;
    case kTolMuzikGotoMark:
        if (TolMuzik_Open() || TolMuzik_Open()) {
            // The jump writes into the ring of the voice, so the voice must exist first. It is
            // started last, once the play cursor stands on the new data.
            TolMuzik_PrepareVoice();
            TolMuzik_GotoMark(m.startMark);
            TolMuzik_StartVoice();
        } else {
            m.state = kTolMuzikIdle;
        }
        break;
    case kTolMuzikFade:
        TolMuzik_GereFade();
        // The old music still needs data while it fades. If the step above has just closed it, the
        // voice is 0 and this does nothing.
        refilled = check_buffer_music();
        break;
    case kTolMuzikPlay:
        refilled = check_buffer_music();
        break;
    case kTolMuzikStop:
        TolMuzik_Close();
        break;
    default:
        break;
    }
    return refilled ? 1 : 0;
}

// Stops when the play cursor is inside the chunk due next, which means that the ring is full.
// States that only open or close a music end the loop after one step.
void TolMuzik_Refill() {
    while (TolMuzik_continue() == 1) {
    }
}

bool TolMuzik_SetVolume(int volume) {
    Muzik& m = M();
    // Recorded even without a voice, so currentVol holds the last volume asked for.
    m.currentVol = volume;
    if (m.voice == 0)
        return false;
    SysSnd_SetSoundVolume(m.voice, TolSound_VolumeToDS(volume));
    return true;
}

int TolMuzik_GetState() {
    return M().state;
}
int TolMuzik_GetCurrentVol() {
    return M().currentVol;
}
int TolMuzik_GetCurrentMark() {
    return M().currentMark;
}
int TolMuzik_GetMinVol() {
    return kMinVolume;
}
int TolMuzik_GetMaxVol() {
    return M().maxVol;
}
// Takes 0 to 127, the scale of the fades. Music already playing keeps its level until the next
// start or fade uses the new maximum.
bool TolMuzik_SetMaxVol(int volume) {
    if (volume < 0 || volume > 127)
        return false;
    M().maxVol = volume;
    return true;
}
int TolMuzik_GetMarkCount() {
    return M().markCount;
}
int TolMuzik_GetLoopCount() {
    return M().loops;
}
const char* TolMuzik_GetName() {
    return M().name;
}
SoundHandle TolMuzik_GetVoiceHandle() {
    return M().voice;
}
int TolMuzik_GetWriteOffset() {
    return M().writeOffset;
}
int TolMuzik_GetFilePosition() {
    return static_cast<int>(M().pos);
}

// Opening and the first fill.

bool TolMuzik_Open() {
    // Closes the previous file, then works in a fixed order: type and sizes first, since reading
    // the header depends on them, and marks last, since they are checked against the format the
    // header gave. init_read_music_data closes the file itself when it fails.
    Muzik& m = M();
    CloseFile();
    m.path = TolFile_GetPathMusic(m.name);
    m.file = TolFile_Open(m.path, kTolFileRead);
    if (m.file == nullptr)
        return false;
    // A music past what the player can seek in is named, and the game goes on without it.
    if (!TolFile_WithinLimit(m.file, kTolMuzikLargestFile, "a music")) {
        CloseFile();
        return false;
    }
    m.type = TypeOf(m.name);
    m.fileSize = TolFile_GetSize(m.file);
    m.pcmSize = m.fileSize;
    if (!init_read_music_data())
        return false;
    m.writeOffset = 0;
    m.pos = 0;
    Load_Spp(m.path.c_str());
    return true;
}

// Decodes a whole ring of sound before any voice exists. The write offset is 0 afterwards because
// the ring is full and its first chunk is the next to be replaced, once the play cursor has left
// it.
bool TolMuzik_OpenAndFill() {
    Muzik& m = M();
    if (!TolMuzik_Open() && !TolMuzik_Open())
        return false;
    read_music_data(m.musicBuffer, kMusicBufferSize);
    m.writeOffset = 0;
    m.pos = kMusicBufferSize;
    m.currentVol = 0;
    // Varies the random marks from run to run. The generator belongs to the whole process, so
    // other users of it are reseeded too.
    platform::ProcessRandom().Seed(static_cast<std::uint32_t>(TolClock_GetTickCount()));
    return true;
}

// Expects the file at its first byte, both on opening and when a music loops. Raw types have a
// fixed format and no header. For APC the header is read and the decoder state set anew, which
// leaves the file at the first data byte.
bool init_read_music_data() {
    Muzik& m = M();
    if (m.type != kTolMuzikApc) {
        m.rate = 22050;
        m.bits = 16;
        m.channels = 2;
        m.pos = 0;
        return true;
    }
    const std::uint32_t got = TolFile_Read(m.file, m.adpcmbuf, static_cast<std::uint32_t>(kApcHeaderSize));
    // Music is not needed to play: a damaged file is a warning, and the game goes on without it.
    if (got != kApcHeaderSize) {
        TolDebug_Warning("init_read_music_data(%s) : TolFile_Read(Adpcm_Header)=%d", m.path.c_str(),
                         static_cast<int>(got));
        CloseFile();
        return false;
    }
    if (const int r = Adpcm_OpenStream(m.adpcmbuf, kApcHeaderSize, &m.datas); r != ADPCM_OK) {
        char text[kAdpcmErrorTextSize] = {};
        Adpcm_GetErrorText(r, text);
        TolDebug_Warning("init_read_music_data(%s) : %s", m.path.c_str(), text);
        CloseFile();
        return false;
    }
    m.rate = m.datas.rate;
    m.bits = 16;
    m.channels = m.datas.stereo + 1;
    // Samples times channels times two bytes: 1000 stereo samples give 4000 bytes, which matches
    // 1000 ADPCM data bytes times four.
    m.pcmSize = static_cast<std::int64_t>(m.channels) * m.datas.total * 2;
    m.pos = 0;
    const std::int64_t fromData = (m.fileSize - static_cast<std::int64_t>(kApcHeaderSize)) * 4;
    // The margin covers a last byte used by half. Five mono samples are 10 PCM bytes but take 3
    // data bytes, which count as 12.
    if (std::llabs(fromData - m.pcmSize) > 4) {
        TolDebug_Warning(
            "init_read_music_data(%s): Fichier musique corrompu: taille datas fichier*4=%d, taille "
            "header=%d",
            m.path.c_str(), static_cast<int>(fromData), static_cast<int>(m.pcmSize));
        CloseFile();
        // Only a file whose name ends in a number is deleted and passed on to CopyMusikToDrive;
        // others stay on disk. The file is closed before this, as an open file may refuse
        // deletion.
        if (const int number = music_name_to_number(m.path.c_str()); number != 0) {
            TolFile_Delete(m.path);
            CopyMusikToDrive((std::to_string(number) + ")\n").c_str());
        }
        return false;
    }
    // Damage that leaves the stream readable: named once, and the music plays.
    if (const std::string damage = Adpcm_DescribeDamage(m.adpcmbuf, static_cast<std::uint64_t>(m.fileSize));
        !damage.empty() && TolDebug_FirstDamageOf(m.path))
        TolDebug_Warning("init_read_music_data(%s) : fichier endommagé : %s", m.path.c_str(), damage.c_str());
    return true;
}

// Fills exactly length bytes, with silence where data is short or damaged, and returns length even
// then. It does not move pos. A length of 0 is a fatal report, so callers must test for it.
int read_music_data(void* destination, int length) {
    Muzik& m = M();
    const int fileNumber = m.file != nullptr ? 1 : 0;
    if (length <= 0 || m.file == nullptr) {
        TolDebug_Fatal("read_music_data(): len=%d", length);
        return length;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    if (m.type != kTolMuzikApc) {
        const std::uint32_t got = TolFile_Read(m.file, out, static_cast<std::uint32_t>(length));
        if (got != static_cast<std::uint32_t>(length)) {
            TolDebug_Fatal("read_music_data(file %d) TolFile_Read(%d)=%d à len=%d music_pos_file=%d : %s",
                           fileNumber, length, static_cast<int>(got), length, static_cast<int>(m.pos),
                           m.path.c_str());
            std::memset(out + got, 0, static_cast<std::size_t>(length) - got);
        }
        return length;
    }
    // One 16-bit sample for each channel: 2 bytes in mono, 4 in stereo.
    const int frameBytes = 2 * m.channels;
    int left = length;
    while (left > 0) {
        const bool whole = left > kMusicChunkSize;
        // The last part, even one of exactly a chunk, gets its byte count from the formula: 10
        // bytes of mono PCM need (10 + 3) / 4 = 3 ADPCM bytes.
        const int part = whole ? kMusicChunkSize : left;
        // Four PCM bytes for each ADPCM byte; an odd mono sample still needs its byte.
        const std::uint32_t want = whole ? kMusicAdpcmBufSize : static_cast<std::uint32_t>((part + 3) / 4);
        const std::uint32_t got = TolFile_Read(m.file, m.adpcmbuf, want);
        if (got != want) {
            if (whole)
                TolDebug_Fatal("read_music_data(file %d) TolFile_Read(%d)=%d à len=%d music_pos_file=%d : %s",
                               fileNumber, static_cast<int>(want), static_cast<int>(got), length,
                               static_cast<int>(m.pos), m.path.c_str());
            else
                TolDebug_Fatal("read_music_data(file=%d) TolFile_Read2(%d)=%d music_pos_file=%d : %s",
                               fileNumber, static_cast<int>(want), static_cast<int>(got),
                               static_cast<int>(m.pos), m.path.c_str());
            // Silences everything still to be filled, not just this block, since the function
            // returns here.
            std::memset(out, 0, static_cast<std::size_t>(left));
            return length;
        }
        // The stored pointer of a state is never followed: the state reads the block just read.
        m.datas.next = m.adpcmbuf;
        m.datas.end = m.adpcmbuf + got;
        auto* cursor = reinterpret_cast<std::int16_t*>(out);
        int shortfall = 0;
        if (const int r = Adpcm_DecodeStream(&cursor, &m.datas, part / frameBytes, &shortfall);
            r != ADPCM_OK) {
            char text[kAdpcmErrorTextSize] = {};
            Adpcm_GetErrorText(r, text);
            if (whole)
                TolDebug_Fatal("read_music_data() len=%d: %s music_pos_file=%d : %s", length, text,
                               static_cast<int>(m.pos), m.path.c_str());
            else
                TolDebug_Fatal("read_music_data() : %s music_pos_file=%d : %s", text, static_cast<int>(m.pos),
                               m.path.c_str());
            std::memset(out, 0, static_cast<std::size_t>(left));
            return length;
        }
        // The decoder moved the cursor past the samples it wrote, so the silence begins right
        // behind them.
        if (shortfall > 0)
            std::memset(reinterpret_cast<std::uint8_t*>(cursor), 0,
                        static_cast<std::size_t>(shortfall) * frameBytes);
        out += part;
        left -= part;
    }
    return length;
}

// Marks.

bool music_name_to_spp_name(const char* name, char* sppName, std::size_t size) {
    if (size > 0)
        sppName[0] = '\0';
    const std::size_t n = std::strlen(name);
    if (n < 4) {
        TolDebug_Fatal("music_name_to_spp_name(len<4)");
        return false;
    }
    std::string spp(name);
    for (std::size_t i = n - 4; i < n; ++i)
        spp[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(spp[i])));
    if (spp.compare(n - 4, 4, ".APC") != 0) {
        TolDebug_Warning("music_name_to_spp_name(): music filename non APC:%s", name);
        return false;
    }
    spp.replace(n - 3, 3, "SPP");
    std::snprintf(sppName, size, "%s", spp.c_str());
    return true;
}

// Reads the digits just before the last dot: zik/12.APC gives 12 and track007.APC gives 7. 0 means
// no number, so callers treat it as an unnumbered music.
int music_name_to_number(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return 0;
    const char* first = dot;
    while (first > name && std::isdigit(static_cast<unsigned char>(first[-1])))
        --first;
    if (first == dot)
        return 0;
    return static_cast<int>(std::strtol(std::string(first, dot).c_str(), nullptr, 10));
}

// Returns 0 when all records fit the music, -1 when the size is no whole number of records, and
// otherwise the number of the first bad record, counted from 1. A record is a 4-byte offset
// followed by a decoder state.
int TolMuzik_CheckMarks(const std::uint8_t* spp, std::size_t size, const TolMuzikFormat& format) {
    if (size % kSppRecordSize != 0)
        return -1;
    // Stereo uses one data byte for each sample pair, mono one for every two samples, rounded up:
    // 5 mono samples take 3 bytes.
    const std::int64_t dataBytes =
        format.stereo ? format.total : (static_cast<std::int64_t>(format.total) + 1) / 2;
    for (std::size_t i = 0; i < size / kSppRecordSize; ++i) {
        const std::uint8_t* record = spp + i * kSppRecordSize;
        StreamDatas d;
        Adpcm_LoadStreamDatas(record + 4, nullptr, nullptr, &d);
        // Read as signed, so a value with the top bit set turns negative and fails the range test.
        const std::int64_t offset = static_cast<std::int32_t>(ReadLittleEndian32(record));
        // Samples already played at the mark: offset 100 is 100 in stereo and 200 in mono. The
        // stored remaining count must be the total less this number.
        const std::int64_t before = format.stereo ? offset : 2 * offset;
        const bool good = offset >= 0 && offset < dataBytes && 4 * offset + kMarkTail <= format.pcmSize &&
                          d.stereo == format.stereo && d.rate == format.rate && d.total == format.total &&
                          d.phase == 0 && d.stepIndex[0] >= 0 && d.stepIndex[0] <= kAdpcmMaxStepIndex &&
                          d.stepIndex[1] >= 0 && d.stepIndex[1] <= kAdpcmMaxStepIndex &&
                          d.remaining == format.total - before;
        if (!good)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Marks are optional, so each failure here leaves the music playable without them. Old marks are
// dropped first, otherwise a jump could use those of the previous music.
void Load_Spp(const char* musicPath) {
    Muzik& m = M();
    FreeMarks();
    if (m.type != kTolMuzikApc)
        return;
    char sppName[kTolMuzikNameSize];
    if (!music_name_to_spp_name(musicPath, sppName, sizeof sppName))
        return;
    TolFileHandle file = TolFile_Open(sppName, kTolFileRead);
    if (file == nullptr)
        return;
    // More marks than the music has bytes of data are not marks of it: named, and the music plays without.
    if (!TolFile_WithinLimit(file, TolMuzik_LargestSpp(static_cast<std::uint64_t>(m.fileSize)),
                             "the marks of this music")) {
        TolFile_Close(file);
        return;
    }
    const std::uint32_t size = TolFile_GetSize(file);
    if (size == 0) {
        TolFile_Close(file);
        // A marks file without a mark: named, and the music plays without marks.
        TolFile_CheckNeeded(sppName, "Load_Spp");
        return;
    }
    auto* marks = static_cast<std::uint8_t*>(mem_alloc(size, "tbl_mark"));
    const std::uint32_t got = marks != nullptr ? TolFile_Read(file, marks, size) : 0;
    TolFile_Close(file);
    if (marks == nullptr)
        return;
    const TolMuzikFormat format{m.datas.stereo, m.datas.rate, m.datas.total, m.pcmSize};
    // A short read is treated like a file of the wrong size, so half-read records are not checked
    // or used.
    const int bad = got == size ? TolMuzik_CheckMarks(marks, size, format) : -1;
    if (bad != 0) {
        mem_free(marks, "tbl_mark");
        // The music plays on without its marks.
        if (bad < 0)
            TolDebug_Warning("Load_Spp() : fichier SPP invalide : %s (sizeof(ST_tbl_mark)=%d)", sppName,
                             static_cast<int>(kSppRecordSize));
        else
            // A record holds the music's own rate and length: which of the two files is damaged cannot be
            // told, so both are named.
            TolDebug_Warning("Load_Spp() : fichier SPP invalide : %s (sizeof(ST_tbl_mark)=%d) (record %d at "
                             "offset %d) pour %s",
                             sppName, static_cast<int>(kSppRecordSize), bad,
                             static_cast<int>((bad - 1) * kSppRecordSize), musicPath);
        return;
    }
    // Handed over after the check has passed, so TolMuzik_GotoMark can use a record without
    // testing it again. FreeMarks releases the memory.
    m.marks = marks;
    m.markCount = static_cast<int>(size / kSppRecordSize);
    m.marksPath = sppName;
}

// Draws from 0, the start of the music, to the mark count. It tries up to ten times to avoid the
// current mark, then takes what came; without marks the answer is 0.
int TolMuzik_GetRandomMark() {
    Muzik& m = M();
    platform::GameRandom& random = platform::ProcessRandom();
    int r = 0;
    for (int draw = 0; draw < 10; ++draw) {
        // With 3 marks the draw is scaled by 4 to give 0 to 3; the minimum turns a draw of kMax,
        // which would give 4, into 3.
        r = std::min(random.Next() * (m.markCount + 1) / platform::GameRandom::kMax, m.markCount);
        if (r != m.currentMark)
            break;
    }
    debug_log("TolMuzik_GetRandomMark() : %d", r);
    return r;
}

// Needs an open file and a prepared voice. It restores the decoder state for the mark, writes
// kMusicJumpFill chunks into the ring and moves the play cursor to the first of them. -1 draws a
// mark, 0 is the start, and n uses record n - 1.
bool TolMuzik_GotoMark(int mark) {
    Muzik& m = M();
    if (m.file == nullptr) {
        TolDebug_Warning("TolMuzik_GotoMark(%d) : music_file=NULL!!", mark);
        return false;
    }
    if (mark == -1)
        mark = TolMuzik_GetRandomMark();
    std::int32_t offset = 0;
    // WAV and ZIK music is raw PCM from the file's first byte: no header to read or skip.
    const std::int32_t dataStart = m.type == kTolMuzikApc ? static_cast<std::int32_t>(kApcHeaderSize) : 0;
    if (mark == 0 && m.type != kTolMuzikApc) {
    } else if (mark == 0) {
        // The header is read again because playing has changed the decoder state, which must be
        // the initial one at the start of the data.
        TolFile_Seek(m.file, 0, 0);
        const std::uint32_t got =
            TolFile_Read(m.file, m.adpcmbuf, static_cast<std::uint32_t>(kApcHeaderSize));
        if (got != kApcHeaderSize) {
            TolDebug_Fatal("TolMuzik_GotoMark() : TolFile_Read(Adpcm_Header) %d != %d : %s",
                           static_cast<int>(got), static_cast<int>(kApcHeaderSize), m.path.c_str());
            return false;
        }
        Adpcm_OpenStream(m.adpcmbuf, kApcHeaderSize, &m.datas);
    } else if (m.marks == nullptr && mark > 0) {
        // Its marks file was missing or refused: the music plays from its start.
        TolDebug_Warning("TolMuzik_GotoMark(%d) invalide  tbl_mark=0 : %s", mark, m.path.c_str());
        return TolMuzik_GotoMark(0);
    } else {
        if (mark < 0 || mark - 1 >= m.markCount || m.marks == nullptr) {
            TolDebug_Fatal("TolMuzik_GotoMark(%d) invalide  tbl_mark=%" PRIXPTR " (%s)", mark,
                           reinterpret_cast<std::uintptr_t>(m.marks), m.marksPath.c_str());
            return false;
        }
        const std::uint8_t* record = m.marks + static_cast<std::size_t>(mark - 1) * kSppRecordSize;
        offset = static_cast<std::int32_t>(ReadLittleEndian32(record));
        Adpcm_LoadStreamDatas(record + 4, m.adpcmbuf, m.adpcmbuf, &m.datas);
    }
    debug_log("TolMuzik_GotoMark():%d", mark);
    m.currentMark = mark;
    // Goes back a fixed distance around the ring: from offset 0 it lands at kMusicBufferSize -
    // kMusicJumpBack.
    m.writeOffset -= kMusicJumpBack;
    if (m.writeOffset < 0)
        m.writeOffset += kMusicBufferSize;
    const int jumpPoint = m.writeOffset;
    if (TolFile_Seek(m.file, dataStart + offset, 0))
        TolDebug_Warning("TolMuzik_GotoMark(%d): TolFile_Seek FAILED", mark);
    // The mark counts data bytes after the header, and each one decodes to four PCM bytes: offset
    // 5000 is position 20000.
    m.pos = 4 * static_cast<std::int64_t>(offset);
    for (int i = 0; i < kMusicJumpFill; ++i) {
        // A jump does not go on into a loop or another music, so all its chunks have to fit before
        // the end.
        if (m.pos + kMusicChunkSize > m.pcmSize) {
            TolDebug_Fatal("TolMuzik_GotoMark(): trop pres de la fin");
            return false;
        }
        int locked = 0;
        if (!FillRing(kMusicChunkSize, &locked))
            return false;
        m.pos += locked;
        m.writeOffset += locked;
        if (m.writeOffset == kMusicBufferSize)
            m.writeOffset = 0;
        else if (m.writeOffset > kMusicBufferSize) {
            TolDebug_Fatal("TolMuzik_GotoMark(): music_offset_next_load > MUSIC_BUFFER_SIZE");
            return false;
        }
    }
    // Moved once the data is in place; earlier, the voice would play what the ring held before the
    // jump.
    if (SysSnd_SetSoundPosition(m.voice, jumpPoint) != 0) {
        TolDebug_Fatal("TolMuzik_GotoMark() : SysSnd_SetSoundPosition ");
        return false;
    }
    return true;
}

// Playing.

void TolMuzik_PlayBuffer() {
    // Expects the ring filled by TolMuzik_OpenAndFill, which also set the volume to 0. The voice
    // therefore begins silent and is raised to its start volume as soon as its handle is known.
    Muzik& m = M();
    TolSound_play_buffer(m.musicBuffer, kMusicBufferSize, kTolSoundVoiceMusic, 1, m.rate, m.bits, m.channels,
                         TolSound_VolumeToDS(m.currentVol), 0, 0);
    m.voice = TolSound_GetVoiceHandle(kTolSoundVoiceMusic);
    TolMuzik_SetVolume(StartVolume());
    m.state = kTolMuzikPlay;
}

// Makes the voice in the format of the open file, so that TolMuzik_GotoMark has a ring to write
// to. Volume and playing are left to TolMuzik_StartVoice.
void TolMuzik_PrepareVoice() {
    Muzik& m = M();
    TolSound_play_raw(m.musicBuffer, kMusicBufferSize, kTolSoundVoiceMusic, m.rate, m.bits, m.channels, 0);
    m.voice = TolSound_GetVoiceHandle(kTolSoundVoiceMusic);
    m.state = kTolMuzikPlay;
}

void TolMuzik_StartVoice() {
    Muzik& m = M();
    // Recorded as well as applied, so the next fade begins at the level being heard.
    m.currentVol = StartVolume();
    TolSound_PlayVoice(kTolSoundVoiceMusic, 1, TolSound_VolumeToDS(m.currentVol), 0);
}

// Keeps the name, loop count and start mark. A change of music depends on this: they already
// describe the next one when the old one is closed after its fade.
void TolMuzik_Close() {
    Muzik& m = M();
    TolSound_stop_voice(kTolSoundVoiceMusic);
    CloseFile();
    m.state = kTolMuzikIdle;
    FreeMarks();
    m.voice = 0;
}

// Writes at most one chunk and returns true when it may be called again. Callers repeat it through
// TolMuzik_Refill until it returns false.
bool check_buffer_music() {
    Muzik& m = M();
    if (m.voice == 0 || m.file == nullptr)
        return false;
    int play = 0, write = 0;
    if (SysSnd_GetSoundPosition(m.voice, &play, &write) != 0) {
        TolDebug_Fatal("check_buffer_music() : SysSnd_GetSoundPosition ");
        return false;
    }
    // The play cursor is still inside the chunk due to be replaced, so writing now would overwrite
    // sound being played.
    if (play >= m.writeOffset && play <= m.writeOffset + kMusicChunkSize)
        return false;
    int chunk = kMusicChunkSize;
    if (m.writeOffset + chunk > kMusicBufferSize) {
        chunk = kMusicBufferSize - m.writeOffset;
        TolDebug_Warning("music_offset_next_load+read > MUSIC_BUFFER_SIZE read=%d", chunk);
        if (chunk == 0)
            return true;
    }
    void* region = nullptr;
    int locked = 0;
    if (SysSnd_LockSoundBuffer(m.voice, m.writeOffset, chunk, &region, &locked) != 0 || region == nullptr)
        return false;
    chunk = std::min(chunk, locked);
    auto* out = static_cast<std::uint8_t*>(region);
    if (m.pos + chunk > m.pcmSize) {
        // The file ends inside this chunk: its end, then its start again or the next music.
        const int part = static_cast<int>(std::max<std::int64_t>(m.pcmSize - m.pos, 0));
        if (part > 0)
            read_music_data(out, part);
        if (m.loops > 1) {
            --m.loops;
            debug_log("--- loop :TolMuzik_nb_loop = %d", m.loops);
            if (TolFile_Seek(m.file, 0, 0))
                TolDebug_Fatal("check_buffer_music() : TolFile_Seek(0) ");
        } else {
            char name[kTolMuzikNameSize] = {};
            int mark = 0, loops = 0;
            const int number = m.next(name, &mark, &loops);
            if (number != 0) {
                // Opening and jumping follow, and the jump locks the ring itself at other offsets,
                // so this lock is released first.
                SysSnd_UnlockSoundBuffer(m.voice);
                CloseFile();
                name[kTolMuzikNameSize - 1] = '\0';
                // The same music chosen again restarts from its beginning, unless a random mark
                // was asked for.
                if (std::strcmp(name, m.name) == 0 && mark != -1)
                    mark = 0;
                CopyName(m.name, name);
                if (!TolMuzik_Open()) {
                    CopyMusikToDrive((std::to_string(number) + ")\n").c_str());
                    if (!TolMuzik_Open())
                        return false;
                }
                TolMuzik_GotoMark(mark);
                m.loops = loops;
                return true;
            }
            if (TolFile_Seek(m.file, 0, 0))
                TolDebug_Fatal("check_buffer_music() : TolFile_Seek(0) 2");
        }
        // The file is back at its first byte; this resets the decoder state, without which the new
        // pass would go on from the state at the end of the music.
        if (!init_read_music_data()) {
            SysSnd_UnlockSoundBuffer(m.voice);
            return false;
        }
        const int rest = chunk - part;
        read_music_data(out + part, rest);
        // The new pass began at 0 and has supplied rest bytes, which is at least 1 because part is
        // smaller than the chunk here.
        m.pos = rest;
    } else {
        read_music_data(out, chunk);
        m.pos += chunk;
    }
    m.writeOffset += chunk;
    if (m.writeOffset == kMusicBufferSize)
        m.writeOffset = 0;
    else if (m.writeOffset > kMusicBufferSize)
        TolDebug_Fatal("check_buffer_music() : music_offset_next_load > MUSIC_BUFFER_SIZE ! ANORMAL ");
    SysSnd_UnlockSoundBuffer(m.voice);
    return true;
}
