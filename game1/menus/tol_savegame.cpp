#include "game1/menus/tol_savegame.h"

#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/log_variables.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/spr_format.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/scene/wam.h"
#include "game1/menus/tol_savegame_blocks.h"
#include "game1/menus/zapfile.h"
#include "game1/puzzles/pz_saved.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp_camera.h"
#include "platform/file.h"
#include "platform/system_info.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

std::int32_t g_player = 1;
bool g_loadDone = true;

// Where a payload came from.
enum class Form { Missing, Packed, Raw };

// What the game does with a slot that holds what it cannot read: the player's all the same.
constexpr const char* kSlotKept = "its slot is left as it is, and a save goes to another";

// Reads the first size bytes of the slot's payload into out, for the caller who (load or scan) names
// itself in the warnings: the ZapFile unpacked, or the older raw file read.
Form ReadPayload(const std::string& path, std::int32_t slot, const char* who, std::uint8_t* out,
                 std::int32_t size) {
    const std::int32_t total = kTolSaveGameSize;
    // A folder, a pipe or a device in the slot is named once, as the list reads it first.
    if (platform::TellNotAPlayerFile(path, kSlotKept))
        return Form::Missing;
    // One past any save is named and taken as no save.
    if (!TolFile_NameWithinLimit(path, platform::bounds::kSave))
        return Form::Missing;
    {
        // The file is opened once: its header gives the unpacked size, checked before anything is
        // unpacked from it.
        ZapFile zap;
        if (zap.OpenAndReadHeader(path.c_str()) && zap.GetSize() != 0) {
            const std::int32_t packed = zap.GetSize();
            if (packed != total) {
                TolDebug_Warning("%s(%d, %s) fichier invalide(%d != %d)", who, slot, path.c_str(), packed,
                                 total);
                return Form::Missing;
            }
            // A damaged file was reported by ZapFile.
            if (!zap.LoadOpened(path.c_str(), size == total ? 0 : size))
                return Form::Missing;
            zap.GetData(out, size);
            return Form::Packed;
        }
    }

    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr)
        return Form::Missing;
    // The whole size: the low 32 bits of one past 4 GB could pass for a save.
    const std::int64_t fileSize = TolFile_GetSize64(file);
    if (fileSize <= 0 || fileSize != total) {
        TolFile_Close(file);
        if (fileSize > 0)
            TolDebug_Warning("%s(%d, %s) fichier invalide(%lld != %d)", who, slot, path.c_str(),
                             static_cast<long long>(fileSize), total);
        return Form::Missing;
    }
    const std::uint32_t got = TolFile_Read(file, out, static_cast<std::uint32_t>(size));
    TolFile_Close(file);
    if (got != static_cast<std::uint32_t>(size)) {
        TolDebug_Warning("%s(%d, %s) fichier invalide(%d != %d)", who, slot, path.c_str(),
                         static_cast<int>(got), total);
        return Form::Missing;
    }
    return Form::Raw;
}

// Whether the install holds the chapter file, the scene file and the view a payload names; the first that
// is missing is a warning naming the save and the missing file. Asked before anything of the game
// changes, so that a refused load leaves the game as it was.
bool InstallHasSaved(const std::string& path, const std::uint8_t* payload) {
    const std::int32_t chapter = Velkgen::SprReadInt32(payload + TolSaveGame_BlockOffset(kSaveBlockChapter));
    const std::string chapterPath = Interp_ChapterPath(chapter);
    if (!TolFile_Exists(chapterPath)) {
        TolDebug_Warning("TolSaveGame_Load(%s) : Fichier scenar non trouvé : %s", path.c_str(),
                         chapterPath.c_str());
        return false;
    }
    char scene[kTolSaveSceneFieldSize];
    std::memcpy(scene, payload + TolSaveGame_BlockOffset(kSaveBlockScene), sizeof scene);
    scene[sizeof scene - 1] = '\0';
    const std::string scenePath = TolFile_GetPathWam(scene);
    if (!TolFile_Exists(scenePath)) {
        TolDebug_Warning("TolSaveGame_Load(%s) : Can't load WAM : %s", path.c_str(), scenePath.c_str());
        return false;
    }
    const std::int32_t vueId = Velkgen::SprReadInt32(payload + TolSaveGame_BlockOffset(kSaveBlockVue));
    if (!wam_has_vue(scenePath, vueId)) {
        if (!TolFile_ToldTooLarge(scenePath))
            TolDebug_Warning("TolSaveGame_Load(%s) : vue %d introuvable dans %s", path.c_str(),
                             static_cast<int>(vueId), scenePath.c_str());
        return false;
    }
    return true;
}

// Packs a payload into the file; false when it could not be written.
bool SavePayload(const std::string& path, const std::uint8_t* payload) {
    ZapFile zap;
    zap.CreateBuffer(kTolSaveGameSize);
    zap.CopyData(payload, kTolSaveGameSize);
    return zap.Save(path.c_str());
}

SYSTEMTIME LocalTime() {
    const platform::LocalTimeMs now = platform::LocalDateTimeMs();
    const std::tm& local = now.date;
    SYSTEMTIME t;
    t.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    t.wDay = static_cast<std::uint16_t>(local.tm_mday);
    t.wHour = static_cast<std::uint16_t>(local.tm_hour);
    t.wMinute = static_cast<std::uint16_t>(local.tm_min);
    t.wSecond = static_cast<std::uint16_t>(local.tm_sec);
    t.wMilliseconds = static_cast<std::uint16_t>(now.milliseconds);
    return t;
}

} // namespace

void TolSaveGame_SetPlayer(std::int32_t player) {
    g_player = player;
}

std::int32_t TolSaveGame_GetPlayer() {
    return g_player;
}

std::int32_t TolSaveGame_GetSize() {
    return kTolSaveGameSize;
}

void TolSaveGame_PrepareSave() {
    TolSaveHeader& h = TolSaveGame_Header;
    const vue* view = TolWam_GetCurrentVue();
    h.vueId = view != nullptr ? view->id : 0;
    h.music = current_music;
    TolWarp_GetViewAngles(&h.yaw, &h.pitch);
    // At most 19 characters; byte 19 of the field keeps its value.
    const std::size_t length = strnlen(TolWam_SavedName, kTolSaveSceneFieldSize - 1);
    std::memcpy(h.sceneName, TolWam_SavedName, length);
    if (length < kTolSaveSceneFieldSize - 1)
        h.sceneName[length] = '\0';
    h.cursor = Velkgen::TolSpr_get_curseur_num();
    h.saveTime = LocalTime();
    const std::int32_t thumbnail = DefName_GetIdVariable("vignettesave");
    h.thumbnail = thumbnail >= 0 && thumbnail < kInterpVariableCount ? Interp_Variables[thumbnail] : 0;
}

bool TolSaveGame_Save(std::int32_t slot) {
    const std::string path = TolFile_GetPathSave(g_player, slot);
    TolSaveGame_PrepareSave();
    const auto payload = std::make_unique<TolSavePayload>();
    TolSaveGame_WritePayload(payload->data());
    return SavePayload(path, payload->data());
}

bool TolSaveGame_Load(std::int32_t slot) {
    const std::string path = TolFile_GetPathSave(g_player, slot);
    const auto payload = std::make_unique<TolSavePayload>();
    const Form form = ReadPayload(path, slot, "TolSaveGame_Load", payload->data(), kTolSaveGameSize);
    if (form == Form::Missing || !TolSaveGame_CheckPayload(path.c_str(), payload->data(), kTolSaveGameSize) ||
        !InstallHasSaved(path, payload->data()))
        return false;

    pz_quit_all();
    // The owners of the blocks mend the values they cannot take, each with its report: the save they come
    // from is named after them.
    const std::string mended = TolDebug_HoldWarnings([&] { TolSaveGame_ReadPayload(payload->data()); });
    if (!mended.empty()) {
        TolDebug_ReleaseWarnings(mended, false);
        TolDebug_Warning("TolSaveGame_Load(%s) : valeurs corrigees a la lecture (ci-dessus)", path.c_str());
    }
    if (form == Form::Raw)
        debug_log("Loaded game: wam=%.19s, chapitre=%d, vue=%d", TolSaveGame_Header.sceneName,
                  Interp_GetChapter(), TolSaveGame_Header.vueId);
    TolSaveGame_AfterLoad();
    // The older form is written again packed, from the payload as it was read.
    if (form == Form::Raw)
        SavePayload(path, payload->data());
    return true;
}

bool scan_savegame_file(std::int32_t slot) {
    const std::string path = TolFile_GetPathSave(g_player, slot);
    std::uint8_t header[kTolSaveGameHeaderSize] = {};
    if (ReadPayload(path, slot, "scan_savegame_file", header, kTolSaveGameHeaderSize) == Form::Missing ||
        !TolSaveGame_CheckPayload(path.c_str(), header, kTolSaveGameHeaderSize))
        return false;
    TolSaveGame_ReadListHeader(header);
    return true;
}

bool TolSaveGame_SlotUnreadable(std::int32_t slot) {
    const std::string path = TolFile_GetPathSave(g_player, slot);
    if (platform::TellNotAPlayerFile(path, kSlotKept))
        return true;
    if (!platform::SomethingLiesAt(path) || TolFile_Exists(path))
        return false;
    static std::set<std::string> told;
    if (told.insert(path).second)
        TolDebug_OwnWarning("%s cannot be read (%s): %s", path.c_str(),
                            std::strerror(platform::GetLastSystemError()), kSlotKept);
    return true;
}

bool TolSaveGame_Delete(std::int32_t slot) {
    const std::string path = TolFile_GetPathSave(g_player, slot);
    if (!TolFile_Exists(path))
        return false;
    TolFile_Delete(path);
    return true;
}

void TolSaveGame_MakeFolder() {
    const std::string path = TolFile_GetPathSave(kTolSaveGameTestPlayer, kTolSaveGameTestSlot);
    if (TolFileHandle file = TolFile_Open(path, kTolFileWrite)) {
        TolFile_Close(file);
        return;
    }
    const std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos || cut == 0)
        return;
    // A file in the folder's place is the player's: named, and left as it is.
    if (!platform::TellNotAPlayerFolder(path.substr(0, cut),
                                        "no game can be saved, and the game leaves it as it is"))
        TolFile_MakeDir(path.substr(0, cut));
}

void TolSaveGame_AfterLoad() {
    g_loadDone = false;
    Interp_SetChapterVar();
    if (!LoadCurrentChap(Interp_GetChapter()))
        TolDebug_Fatal("Fichier scenar non trouvé : %s", Interp_ChapterPath(Interp_GetChapter()).c_str());
    TolWam_ForgetCurrentVue();
    Interp_ChangeMonde(Interp_Variables[Interp_VariableId("MONDE")], 0);
    if (!TolCD_IsDiscRequested())
        init_after_load_End();
}

void init_after_load_End() {
    TolSaveHeader& h = TolSaveGame_Header;
    TolWarp_SetNextAngles(h.yaw, h.pitch);
    pz_araig_after_load(&h.vueId, Interp_GetChapter());
    char scene[kTolSaveSceneFieldSize];
    std::memcpy(scene, h.sceneName, sizeof scene);
    scene[sizeof scene - 1] = '\0';
    TolWam_GotoVue(scene, h.vueId);
    if (h.music != 0)
        TolSound_PlayMusik(h.music, -1, 0);
    // Entering the view let go of the cursor bank, and the view picks its own cursor on its next frame:
    // the saved number applies only to a bank still in place.
    if (Velkgen::TolSpr_get_curseur_bank() != nullptr)
        Velkgen::TolSpr_set_curseur_num(h.cursor);
    Inventaire_RestoreBaton();
    g_loadDone = true;
    TolDebug_LogVariables("init_after_load_End()");
    const std::int32_t chapter = Interp_ReadVar("CHAPTER");
    if (chapter == 39 || chapter == 46 || chapter == 83)
        Interp_RunInit();
}

bool TolSaveGame_FinishPendingLoad() {
    if (g_loadDone)
        return false;
    init_after_load_End();
    return true;
}

bool TolSaveGame_IsLoadDone() {
    return g_loadDone;
}

void TolSaveGame_InstallSeams() {
    TolFatalHooks fatal = TolDebug_SetFatalHooks(TolFatalHooks());
    fatal.isViewCurrent = [] { return TolWam_GetCurrentVue() != nullptr; };
    fatal.setSavePlayer = [](int player) { TolSaveGame_SetPlayer(player); };
    fatal.saveGame = [](int slot) { return TolSaveGame_Save(slot); };
    TolDebug_SetFatalHooks(fatal);
}

void TolSaveGame_Reset() {
    g_player = 1;
    g_loadDone = true;
    TolSaveGame_Header = TolSaveHeader();
    TolSaveGame_ListHeader = TolSaveListHeader();
}
