// The music files go from the data disc to the music folder of the hard disk, where the music streams
// from. A file is written under a temporary name and takes its own name only when whole, the marks
// before the music, so that a music found under its name is always complete with its marks.
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/hook_call.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_sound_internal.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kCopyChunk = 0x40000;
constexpr const char* kTemporarySuffix = ".tmp";

// The screen stays alive while a file copies.
void KeepScreenAlive() {
    TolClock_TickFlag = 1;
    CallHook(TolSound_Hooks().menuContinue);
    CallHook(TolSound_Hooks().flip);
}

std::uint64_t FreeSpace() {
    const auto hook = TolSound_Hooks().freeDiskSpace;
    return hook != nullptr ? hook() : TolCD_GetFreeDiskSpace();
}

// The numbers of a list: separated by ',', ended by a line feed, ')' or the end of the text, after one
// leading ',' or '('. An item that is not all digits is reported and left out: it must not become part
// of a file name.
std::vector<std::string> ParseList(const char* list, const char* function) {
    std::vector<std::string> numbers;
    const char* p = list;
    if (*p == ',' || *p == '(')
        ++p;
    for (;;) {
        std::string item;
        bool digits = true;
        while (*p != '\0' && *p != ',' && *p != '\n' && *p != ')') {
            digits = digits && *p >= '0' && *p <= '9';
            item += *p++;
        }
        if (!digits)
            TolDebug_Warning("Erreur %s(char*): paramètre incorrect.", function);
        else if (!item.empty())
            numbers.push_back(item);
        if (*p != ',')
            break;
        ++p;
    }
    return numbers;
}

std::string MusicName(const std::string& number, const char* extension) {
    return "muzik" + std::string(number.size() == 1 ? "0" : "") + number + extension;
}

enum class Copy {
    Done,    // the temporary file holds the whole source
    Skipped, // the source could not be opened, or the temporary file not made: nothing was written
    DiskFull,
    Error,
};

// Copies the source into the temporary file in chunks, keeping the screen alive between them when asked.
// A source past limit is named and not copied.
Copy CopyToTemporary(const std::string& source, const std::string& final, const std::string& temporary,
                     bool chunked, std::uint64_t limit, const char* what) {
    TolFileHandle out = TolFile_Open(temporary, kTolFileWrite);
    if (out == nullptr) {
        TolDebug_Warning("Erreur CopyMusikToDrive(char*): impossible de créer le fichier %s", final.c_str());
        return Copy::Skipped;
    }
    TolFileHandle in = TolFile_Open(source, kTolFileRead);
    if (in == nullptr) {
        TolDebug_Warning("Erreur CopyMusikToDrive(char*): impossible d'ouvrir le fichier %s", source.c_str());
        TolFile_Close(out);
        TolFile_Delete(temporary);
        return Copy::Skipped;
    }
    if (!TolFile_WithinLimit(in, limit, what)) {
        TolFile_Close(in);
        TolFile_Close(out);
        TolFile_Delete(temporary);
        return Copy::Skipped;
    }
    const std::uint32_t size = TolFile_GetSize(in);
    if (FreeSpace() < size) {
        TolDebug_Warning("Erreur CopyMusikToDrive(char*): espace disk insufisant pour copier la musique %s",
                         source.c_str());
        TolFile_Close(in);
        TolFile_Close(out);
        TolFile_Delete(temporary);
        return Copy::DiskFull;
    }
    std::vector<std::uint8_t> buffer(std::min(size, kCopyChunk));
    Copy result = Copy::Done;
    for (std::uint32_t done = 0; done < size;) {
        const std::uint32_t part =
            std::min<std::uint32_t>(size - done, static_cast<std::uint32_t>(buffer.size()));
        if (TolFile_Read(in, buffer.data(), part) != part) {
            TolDebug_Warning("Erreur CopyMusikToDrive(char*): erreure de lecture du fichier %s",
                             source.c_str());
            result = Copy::Error;
            break;
        }
        if (chunked)
            KeepScreenAlive();
        if (TolFile_Write(out, buffer.data(), part) != part) {
            TolDebug_Warning("Erreur CopyMusikToDrive(char*): erreure d'écriture du fichier %s",
                             final.c_str());
            result = Copy::Error;
            break;
        }
        if (chunked)
            KeepScreenAlive();
        done += part;
    }
    TolFile_Close(in);
    if (!TolFile_Close(out) && result == Copy::Done) {
        TolDebug_Warning("Erreur CopyMusikToDrive(char*): erreure d'écriture du fichier %s", final.c_str());
        result = Copy::Error;
    }
    if (result != Copy::Done)
        TolFile_Delete(temporary);
    return result;
}

bool Present(const std::string& path) {
    return TolFile_GetSizeByName(path) != 0;
}

bool Fail(void (*screen)()) {
    CallHook(TolSound_Hooks().menuStop);
    CallHook(screen);
    return false;
}

} // namespace

bool CopyMusikToDrive(const char* list) {
    if (list == nullptr)
        return false;
    const TolSoundHooks& hooks = TolSound_Hooks();
    CallHook(hooks.startPleaseWait);
    for (const std::string& number : ParseList(list, "CopyMusikToDrive")) {
        const std::string apc = MusicName(number, ".apc");
        const std::string apcFinal = TolFile_GetPathMusic(apc);
        if (Present(apcFinal))
            continue;
        const std::string apcTemporary = apcFinal + kTemporarySuffix;
        switch (CopyToTemporary(TolFile_GetPathApcMusic(apc), apcFinal, apcTemporary, true,
                                kTolMuzikLargestFile, "a music")) {
        case Copy::Done:
            break;
        case Copy::Skipped:
            continue;
        case Copy::DiskFull:
            return Fail(hooks.startDiskFull);
        case Copy::Error:
            return Fail(hooks.startDiskError);
        }

        // The marks: a music may have none.
        const std::string spp = MusicName(number, ".spp");
        const std::string sppFinal = TolFile_GetPathMusic(spp);
        const std::string sppTemporary = sppFinal + kTemporarySuffix;
        bool sppCopied = false;
        if (!Present(sppFinal)) {
            const std::uint64_t limit = TolMuzik_LargestSpp(TolFile_GetSizeByName(apcTemporary));
            switch (CopyToTemporary(TolFile_GetPathApcMusic(spp), sppFinal, sppTemporary, false, limit,
                                    "the marks of this music")) {
            case Copy::Done:
                sppCopied = true;
                break;
            case Copy::Skipped:
                break;
            case Copy::DiskFull:
                TolFile_Delete(apcTemporary);
                return Fail(hooks.startDiskFull);
            case Copy::Error:
                TolFile_Delete(apcTemporary);
                return Fail(hooks.startDiskError);
            }
        }
        if ((sppCopied && !TolFile_Rename(sppTemporary, sppFinal)) ||
            !TolFile_Rename(apcTemporary, apcFinal)) {
            TolDebug_Warning("Erreur CopyMusikToDrive(char*): impossible de renommer le fichier %s",
                             apcFinal.c_str());
            if (sppCopied)
                TolFile_Delete(sppTemporary);
            TolFile_Delete(apcTemporary);
            return Fail(hooks.startDiskError);
        }
    }
    CallHook(hooks.menuStop);
    return true;
}

bool DeleteMusikOnDrive(const char* list) {
    if (list == nullptr)
        return false;
    for (const std::string& number : ParseList(list, "DeleteMusikOnDrive")) {
        TolFile_Delete(TolFile_GetPathMusic(MusicName(number, ".apc")));
        TolFile_Delete(TolFile_GetPathMusic(MusicName(number, ".spp")));
    }
    return true;
}
