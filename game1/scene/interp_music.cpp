// The music script: the list of musics the last STARTMUSIK command gave, from which the next music is
// drawn, avoiding the one that plays.
#include "engine/base/log.h"
#include "engine/base/report.h"
#include "game1/scene/interp_internal.h"
#include "platform/random.h"

#include <algorithm>
#include <cstdio>

namespace {

// One music of the script. An entry that gives only its number has a mark of -1 and a loops value
// of 0.
struct MusicEntry {
    int music;
    int mark;
    int loops;
};

int Draw(int range) {
    // The range must not be 0, as the remainder would be undefined; the callers pass 2, 100 or a
    // count above 2.
    return platform::ProcessRandom().Next() % range;
}

// The entries of the script; false after the overflow report.
bool ParseScript(MusicEntry* entries, int* count) {
    const char* p = Interp_MusikScript;
    // The length is bounded by the buffer, so a script that fills it without a final zero is not
    // read past its end.
    const char* end = p + strnlen(Interp_MusikScript, sizeof Interp_MusikScript);
    *count = 0;
    // "12-3*2, 7" gives music 12 with mark 3 and loops 2, then music 7 with the defaults. Other
    // characters between entries are skipped; a ')' or a line end closes the list.
    for (;;) {
        while (p < end && !interp::IsDigit(*p) && *p != ')' && *p != '\r' && *p != '\n')
            ++p;
        if (p >= end || !interp::IsDigit(*p))
            return true;
        MusicEntry entry{Interp_NextNumber(&p, end), -1, 0};
        if (p < end && *p == '-') {
            ++p;
            entry.mark = Interp_NextNumber(&p, end);
        }
        if (p < end && *p == '*') {
            ++p;
            entry.loops = Interp_NextNumber(&p, end);
        }
        // Tested only once a further entry has been read, so a list of exactly the maximum is
        // accepted.
        if (*count == kInterpMaxMusicEntries) {
            TolDebug_Fatal("Interp_SelectMusic(%s) MAX_MUS_SCRIPT overflow%s", Interp_MusikScript,
                           Interp_ChapterPlaceShown().c_str());
            return false;
        }
        entries[(*count)++] = entry;
    }
}

int CurrentMusic() {
    const InterpMedia& media = interp::S().media;
    return media.currentMusic != nullptr ? media.currentMusic() : 0;
}

} // namespace

int Interp_NextNumber(const char** position, const char* end) {
    const char* p = *position;
    // A sign is skipped like any other character, so the result is never negative; with no digit
    // left it is 0.
    while (p < end && !interp::IsDigit(*p) && *p != '\r')
        ++p;
    long long n = 0;
    // The value is held at INT32_MAX after each digit, so the next step cannot overflow 64 bits.
    for (; p < end && interp::IsDigit(*p); ++p)
        n = std::min<long long>(n * 10 + (*p - '0'), INT32_MAX);
    // Skipping the blanks lets ParseScript find the '-' or '*' in "12 - 3 * 2".
    p = interp::SkipBlanks(p, end);
    *position = p;
    return static_cast<int>(n);
}

bool Interp_SelectMusic(int* music, int* mark, int* loops, int* count) {
    MusicEntry entries[kInterpMaxMusicEntries];
    int n = 0;
    if (!ParseScript(entries, &n))
        return false;
    if (count != nullptr)
        *count = n;
    if (n == 0) {
        TolDebug_Warning("Interp_SelectMusic(%s) nb_mus=0%s", Interp_MusikScript,
                         Interp_ChapterPlaceShown().c_str());
        return false;
    }
    const int current = CurrentMusic();
    int choice = 0;
    // With two entries and neither playing, the draw is even. Otherwise the one not playing is
    // taken for draws 0 to 84 of 100, and the current one is kept for the rest.
    if (n == 2) {
        if (current != entries[0].music && current != entries[1].music) {
            choice = Draw(2);
        } else {
            int playing = current == entries[0].music ? 0 : 1;
            // When both entries name the same music, only the mark can tell which one is playing.
            if (entries[0].music == entries[1].music) {
                const InterpMedia& media = interp::S().media;
                const int currentMark = media.currentMark != nullptr ? media.currentMark() : 0;
                playing = currentMark == entries[0].mark ? 0 : 1;
            }
            choice = Draw(100) < 85 ? 1 - playing : playing;
        }
    } else if (n > 2) {
        int draws = 0;
        do {
            choice = Draw(n);
        } while (entries[choice].music == current && ++draws < 10);
    }
    *music = entries[choice].music;
    *mark = entries[choice].mark;
    *loops = entries[choice].loops;
    debug_log("Interp_SelectMusic() : mus %d, marque %d, loop %d", *music, *mark, *loops);
    return true;
}

void Interp_PlayScriptMusic() {
    int music = 0, mark = 0, loops = 0, count = 0;
    if (!Interp_SelectMusic(&music, &mark, &loops, &count))
        return;
    const InterpMedia& media = interp::S().media;
    if (media.playMusic != nullptr)
        media.playMusic(music, mark, loops);
}

int Interp_MusicChoice(char* name, int* mark, int* loops) {
    const InterpHooks& hooks = interp::S().hooks;
    int music = 0;
    int count = 0;
    name[0] = '\0';
    // While a disc is awaited no new music is drawn, and the current one is named again.
    if (hooks.isWaitingForDisc != nullptr && hooks.isWaitingForDisc()) {
        music = CurrentMusic();
        *mark = 0;
        *loops = 0;
    } else {
        if (!Interp_SelectMusic(&music, mark, loops, &count))
            return 0;
        // A single entry starts at mark 0, whatever mark the script gave.
        if (count == 1)
            *mark = 0;
    }
    // The number is padded to two digits: 3 gives muzik03.apc. The caller's buffer must hold
    // kInterpMusicNameSize bytes.
    std::snprintf(name, kInterpMusicNameSize, "muzik%02d.apc", music);
    return music;
}
