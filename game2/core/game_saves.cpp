// What begins, continues and ends a game: a new game, a visit, loads and saves by name or by slot, the
// automatic save and the quit; the game object's own block of a save; and the settings it applies.
#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/settings.h"
#include "game2/core/text_table.h"
#include "game2/script/le_bytes.h"
#include "game2/script/main_script.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/code_page.h"
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

// Equal to minus half pi at float precision, so a quarter turn in radians; NewGame hands it to
// GotoView as the first angle.
constexpr float kNewGameAlpha = -1.5707964f;

// Tests by really opening the file, so a file that exists but may not be read counts as absent;
// the file object is local and goes when the function returns.
bool OpensForReading(const MbString& path) {
    DataFile file;
    return file.Open(path.GetText(), DataFile::OpenRead);
}

// Something in a slot that does not open (a symbolic link's loop, a file the player may not read) is the
// player's all the same: named once, and left as it is.
bool UnreadableSlot(const MbString& path) {
    // TellNotAPlayerFile is asked before the open below, so whatever it reports ends the check
    // here, whether or not the file would open.
    if (platform::TellNotAPlayerFile(path.GetText(), kSlotKept))
        return true;
    // A file that opens is readable and a path with nothing there is a free slot; neither blocks a
    // save. What is left below is something that lies there but does not open.
    if (OpensForReading(path) || !platform::SomethingLiesAt(path.GetText()))
        return false;
    // Kept for the life of the process: insert gives true in second the first time a path is seen,
    // so a slot tried again at each automatic save is logged once.
    static std::set<std::string> told;
    if (told.insert(path.GetText()).second)
        platform::OutputDebugString("warning: " + platform::PrintableText(path.GetText()) +
                                        " cannot be read: " + kSlotKept + "\n",
                                    platform::DebugKind::Warning);
    return true;
}

// The main script and the user variables of a game ("Nelom") or a visit ("Visit"). A game or a visit has
// nothing to run without its script: the program ends, as at the start without the game's.
void LoadScriptAndVariables(Game& game, const char* script, const char* variables) {
    // The commands are set before Load, so the script is loaded with its command table already in
    // place.
    TheMainScript().SetCommands(MainScript::kCommands);
    if (!TheMainScript().Load(FolderGame.JoinPath(script).GetText()))
        game.FatalLoadError(script);
    UserIntVars().Load(FolderGame.JoinPath(variables).GetText());
}

// A save or load that failed, in a box under the game's caption: what happened, the file and, when
// given, the reason.
void TellSaveFailure(const char* what, const MbString& path, const char* reason) {
    MbString caption;
    if (!MessageTable.GetText(500, caption))
        caption = "Nelom";
    MbString text(what);
    // The path may be UTF-8 as it stands on disk; SaveNameFromDisk brings it back to the code page
    // of the text around it.
    text += SaveNameFromDisk(path.GetText());
    if (reason != nullptr) {
        text += "\n";
        text += reason;
    }
    GameMessageBox(text, caption, platform::kMbOk | platform::kMbIconStop);
}

} // namespace

// ---- names

bool IsSafeSaveName(const MbString& name) {
    // The name is later joined to a save folder, so it must be one plain component: not empty, no
    // separator, no drive colon, no control character. Two dots in a row are refused anywhere, so
    // "a..b" fails as well as "..".
    const char* text = name.GetText();
    if (text[0] == '\0' || std::strstr(text, "..") != nullptr)
        return false;
    for (const char* p = text; *p != '\0'; ++p) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // accented letters would be refused as control characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':')
            return false;
    }
    return true;
}

// Strict decoder: the first malformed sequence ends it with false, and out then holds only the
// characters before it, so callers must drop out on failure. Bytes C3 A9 give one character: the
// lead keeps 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
bool DecodeUtf8(const std::string& bytes, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The count of continuation bytes, read from the lead's high bits; -1 marks a byte that
        // cannot begin a character, such as a stray continuation byte.
        const int extra = b < 0x80             ? 0
                          : (b & 0xE0) == 0xC0 ? 1
                          : (b & 0xF0) == 0xE0 ? 2
                          : (b & 0xF8) == 0xF0 ? 3
                                               : -1;
        // The last byte needed is at i + extra, so a sequence cut off by the end of the string is
        // refused before the loop below could read past it.
        if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= bytes.size()))
            return false;
        // The mask keeps the lead's payload bits: 0x1F for one continuation byte, 0x0F for two,
        // 0x07 for three.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = c << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are no UTF-8.
        constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by the continuation count: C0 80 decodes to 0, which is below 0x80,
        // and is refused as an overlong form.
        if (c < kLeast[extra] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
            return false;
        out += c;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Gives 0 when the character has no byte, so 0 is never a valid result; control characters and
// 0x7F end there too. Printable ASCII and 0xA0 to 0xFF stand for themselves, and only 0x80 to 0x9F
// has to be searched.
unsigned char CodePageByte(char32_t c) {
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    // The test on c keeps the characters U+0080 to U+009F out of the search, so they have no byte
    // even if the code page maps a byte to one of them.
    for (unsigned b = 0x80; b < 0xA0 && c > 0xFF; ++b)
        if (platform::AnsiCodePageToUnicode(static_cast<unsigned char>(b)) == c)
            return static_cast<unsigned char>(b);
    return 0;
}

namespace {

bool IsOnDisk(const MbString& path) {
    const std::optional<std::string> found = platform::ResolveDataPath(path.GetText());
    // The error_code overload does not throw; a path that cannot be examined counts as not there.
    std::error_code error;
    return found && std::filesystem::exists(*found, error);
}

} // namespace

// Chooses the spelling of a save's path. ASCII is the same in both encodings and passes unchanged;
// otherwise UTF-8 is preferred, and the code page spelling is used only when a file lies under it
// and none under the UTF-8 one. A new save therefore gets a UTF-8 name.
MbString SaveFileOnDisk(const MbString& path) {
    const std::string text = path.GetText();
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return path;
    const MbString utf8(platform::AnsiCodePageToUtf8(text).c_str());
    return !IsOnDisk(utf8) && IsOnDisk(path) ? path : utf8;
}

// The way back from SaveFileOnDisk, all or nothing: a name that is not valid UTF-8, or has one
// character without a byte, is returned as it came, never half converted.
MbString SaveNameFromDisk(const std::string& name) {
    std::u32string characters;
    if (!DecodeUtf8(name, characters))
        return MbString(name.c_str());
    std::string text;
    for (const char32_t c : characters) {
        const unsigned char b = CodePageByte(c);
        if (b == 0)
            return MbString(name.c_str());
        text += static_cast<char>(b);
    }
    return MbString(text.c_str());
}

// Adds the extension only when missing, in any letter case: "foo" becomes "foo.SAV" while
// "foo.sav" stays. The spelling is chosen last, because SaveFileOnDisk has to look for the
// complete file name.
MbString MakeSaveFilePath(const MbString& name, bool automatic) {
    MbString path = (automatic ? FolderSavegameAuto : FolderSavegame).JoinPath(name);
    if (path.GetByteLength() < 4 || path.RightBytes(4).CompareNoCase(".SAV") != 0)
        path += ".SAV";
    return SaveFileOnDisk(path);
}

MbString SaveGame_GetFileName(std::int32_t slot) {
    if (slot == 0) {
        const MbString path = MakeSaveFilePath("_AUTO_", true);
        // Slot 0 carries no extension: the four bytes of ".SAV" that MakeSaveFilePath added are
        // cut off again. Numbered slots keep theirs.
        return path.LeftBytes(path.GetByteLength() - 4);
    }
    const MbString base = MessageTable.GetTextString(507);
    // 16 spare bytes are enough for any slot: " - " takes 3, the longest 32-bit number with its
    // sign 11 and the final zero 1, 15 in all.
    std::vector<char> name(static_cast<std::size_t>(base.GetByteLength()) + 16);
    std::snprintf(name.data(), name.size(), "%s - %d", base.GetText(), slot);
    return MakeSaveFilePath(name.data(), true);
}

bool SaveGame_Exists(std::int32_t slot) {
    return OpensForReading(SaveGame_GetFileName(slot));
}

bool SaveGame_ExistsByName(const MbString& name) {
    // The name is checked first, so an unsafe one is never turned into a path. Only the automatic
    // folder is looked in.
    return IsSafeSaveName(name) && OpensForReading(MakeSaveFilePath(name, true));
}

// ---- the hooks' defaults

void Game_AutoSave(Game& game) {
    game.AutoSave();
}
void Game_SaveGameSlot(Game& game, std::int32_t slot) {
    game.SaveGameSlot(slot);
}
void Game_NewGame(Game& game) {
    game.NewGame();
}
void Game_LoadGame(Game& game, const MbString& name) {
    game.LoadGame(name);
}
void Game_SaveGame(Game& game, const MbString& name) {
    game.SaveGame(name);
}
void Game_StartVisit(Game& game) {
    game.StartVisit();
}
void Game_LoadAutoSave(Game& game) {
    game.LoadAutoSave();
}
bool Game_CanResume(Game& game) {
    return game.CanResume();
}
void Game_Quit(Game& game) {
    game.Quit();
}
std::int32_t Game_Setting(const char* name) {
    // Find gives a negative index for a name it does not know; such a setting reads as 0.
    const std::int32_t index = RegistrySettings::Find(name);
    return index < 0 ? 0 : static_cast<std::int32_t>(RegistrySettings::Read(index));
}

// ---- begin, continue, end

bool Game::NewGame() {
    GameHooks& hooks = GetGameHooks();
    StopAllModes();
    LoadScriptAndVariables(*this, "Nelom.scp", "Nelom.var");
    bool opened = false;
    {
        // A new game has nothing to show without its first scene.
        const platform::NeededFiles needed;
        // The NeededFiles object lives for this one call only; the braces end it before the result
        // is looked at.
        opened = OpenScene(FolderGame.JoinPath("Village.wa2").GetText());
    }
    if (!opened) {
        platform::OutputDebugString("error: the new game's first scene cannot be read: the program ends\n",
                                    platform::DebugKind::Warning);
        // Returns before the variables, flags and puzzle states below are touched.
        GameTerminate(kGameFailureExitCode);
        return false;
    }
    GotoView(1, kNewGameAlpha, 0.0f);
    // The variables are reset after the scene is open and the view chosen, so values those steps
    // may have set do not stay in the new game.
    SystemIntVars().ResetValues();
    SystemStrVars().ResetValues();
    ListVars().ResetValues();
    UserIntVars().Reload();
    MinTable.ClearMarks();
    hooks.screens.inventoryClear();
    // Cleared after GotoView, so a view script still waiting from before is not started.
    viewInitPending = false;
    viewLoopPending = false;
    gameInProgress = true;
    visitInProgress = false;
    // Saved puzzle states belong to the game before; left in place they would carry over into this
    // one.
    for (auto& state : puzzleStates)
        state.reset();
    hooks.sound.stopAll();
    // From 0, the first six calls of AutoSave write nothing, so the earlier automatic save
    // outlives the opening of a new game.
    autoSaveCounter = 0;
    saveRequested = false;
    hooks.movie.play(FolderFmv.JoinPath("Intro.hnm").GetText());
    return true;
}

bool Game::StartVisit() {
    GameHooks& hooks = GetGameHooks();
    // Must come first: AutoSave works only while gameInProgress is set, and the modes, script and
    // inventory of the running game are replaced below.
    AutoSave();
    StopAllModes();
    LoadScriptAndVariables(*this, "Visit.scp", "Visit.var");
    hooks.screens.inventoryClear();
    StartPuzzle(4);
    viewInitPending = false;
    viewLoopPending = false;
    hooks.sound.stopAll();
    // With this false, AutoSave writes nothing during a visit, and CanResume can offer the game
    // saved above.
    gameInProgress = false;
    visitInProgress = true;
    return true;
}

bool Game::ReadSaveFile(const MbString& path) {
    GameHooks& hooks = GetGameHooks();
    // The clock stands still while the file is read, so the reading time is not counted in the
    // waits that RestoreState rebuilds from the elapsed time.
    GameClock.Pause();
    const bool read = hooks.saves.readSave(path.GetText(), *this);
    GameClock.Resume();
    if (!read) {
        // The callers have already stopped the modes and loaded the script anew, so there is no
        // earlier game to go back to.
        EndGame(false);
        return false;
    }
    gameInProgress = true;
    visitInProgress = false;
    saveRequested = false;
    // Looked for after the read, since the restored mode stack can itself hold the menu.
    if (FindMode(ModeMainMenu) >= 0)
        CloseMainMenu(false);
    if (hooks.screens.iconBarIsOpen())
        hooks.screens.iconBarSlideOut();
    return true;
}

// The player's own folder wins over the automatic one when both hold the name. When neither opens,
// the automatic path is returned and the caller's read has to fail on it.
MbString SaveGame_LoadPath(const MbString& name) {
    MbString path = MakeSaveFilePath(name, false);
    if (!OpensForReading(path))
        path = MakeSaveFilePath(name, true);
    return path;
}

bool Game::RefusesSave(const MbString& path) {
    const std::string reason = GetGameHooks().saves.checkSave(path.GetText());
    if (reason.empty())
        return false;
    TellSaveFailure("The game was not loaded:\n", path, reason.c_str());
    // The box ends the click that asked: the button still held would ask again at every frame.
    ClearMouseFlags();
    return true;
}

bool Game::LoadGame(const MbString& name) {
    // A name that would leave the save folders opens nothing; a save the install cannot restore changes
    // nothing.
    if (!IsSafeSaveName(name) || RefusesSave(SaveGame_LoadPath(name)))
        return false;
    // Saves the game about to be replaced; it comes after the checks, so a refused load does not
    // touch the automatic save.
    AutoSave();
    StopAllModes();
    LoadScriptAndVariables(*this, "Nelom.scp", "Nelom.var");
    GetGameHooks().sound.stopAll();
    return ReadSaveFile(SaveGame_LoadPath(name));
}

// Unlike LoadGame this makes no automatic save first: with slot 0 that could overwrite the very
// file to be loaded.
bool Game::LoadGameSlot(std::int32_t slot) {
    if (RefusesSave(SaveGame_GetFileName(slot)))
        return false;
    StopAllModes();
    LoadScriptAndVariables(*this, "Nelom.scp", "Nelom.var");
    GetGameHooks().sound.stopAll();
    return ReadSaveFile(SaveGame_GetFileName(slot));
}

bool Game::LoadAutoSave() {
    return LoadGameSlot(0);
}

bool Game::SaveGame(const MbString& name) {
    if (!IsSafeSaveName(name))
        return false;
    const MbString path = MakeSaveFilePath(name, false);
    if (GetGameHooks().saves.writeSave(path.GetText(), *this))
        return true;
    // A full disc or a folder that cannot be written: the player is told, and the writer has left an
    // earlier save of that name as it was.
    TellSaveFailure("The game was not saved:\n", path, nullptr);
    return false;
}

bool Game::SaveGameSlot(std::int32_t slot) {
    const MbString path = SaveGame_GetFileName(slot);
    // Numbered slots are never overwritten, nor is a slot whose file cannot be read (the automatic save is
    // then not written, and told as a failed one).
    if (UnreadableSlot(path))
        return slot >= 1;
    // A numbered slot already filled is a success without writing; slot 0 goes on and is written
    // anew each time.
    if (slot >= 1 && OpensForReading(path))
        return true;
    return GetGameHooks().saves.writeSave(path.GetText(), *this);
}

// True also means that there was nothing to do: no game running, too early, or the setting off.
// False is kept for a write that failed.
bool Game::AutoSave() {
    if (!gameInProgress)
        return true;
    // Counts every call during a game, even with the setting off. The test uses the value before
    // the increment: 0 to 5 are skipped, so the seventh call is the first that can write.
    const std::int32_t before = autoSaveCounter++;
    if (before <= 5 || !SaveAutoIsOn(ReadSetting(SettingSaveAuto)))
        return true;
    if (SaveGameSlot(0)) {
        // A success arms the message again, so each new run of failures is told once.
        autoSaveFailureTold = false;
        return true;
    }
    // Told as a save by name is, but once: a full disc would otherwise stop the game at every view.
    if (!autoSaveFailureTold)
        TellSaveFailure("The game was not saved:\n", SaveGame_GetFileName(0), nullptr);
    autoSaveFailureTold = true;
    return false;
}

bool Game::CanResume() {
    // A running game has nothing to resume. The file is looked for last, only when the setting
    // allows it.
    return !gameInProgress && SaveAutoIsOn(ReadSetting(SettingSaveAuto)) && SaveGame_Exists(0);
}

void Game::Quit() {
    AutoSave();
    GameTerminate(0);
}

// Tells whether the state could be saved at all, not whether the write succeeded: the result of
// AutoSave is not passed on.
bool Game::SaveOnLostDisplay() {
    if (!stateWritable)
        return false;
    AutoSave();
    return true;
}

// ---- the game-state block

void Game::SaveState(std::uint8_t* block) const {
    // The block must have room for kStateSize bytes. Fields are packed without padding, so most
    // 32-bit values lie at odd or unaligned offsets and go through PutLe32; RestoreState reads the
    // same offsets, and the two must change together.
    if (block == nullptr)
        return;
    // Bytes that no field below covers are written as zero, so equal states give equal blocks.
    std::memset(block, 0, kStateSize);
    block[0] = viewInitPending ? 1 : 0;
    block[1] = viewLoopPending ? 1 : 0;
    for (std::int32_t i = 0; i < kStackSize; ++i) {
        // Each stack entry takes 8 bytes, id then started flag: entry 0 at 2 and 6, entry 15 at
        // 122 and 126, ending just before top at 130.
        PutLe32(block + 2 + 8 * i, modeIds[static_cast<std::size_t>(i)]);
        PutLe32(block + 6 + 8 * i, modeStarted[static_cast<std::size_t>(i)]);
    }
    PutLe32(block + 130, top);
    PutLe32(block + 134, currentPuzzle);
    for (std::int32_t n = 0; n < kEffects; ++n)
        block[138 + n] = effectActive[static_cast<std::size_t>(n)] ? 1 : 0;
    // Times are stored as time already passed, since start values mean nothing on another run's
    // clock. With now 10000 and waitStart 7000, 3000 is stored. The subtraction is unsigned so
    // that it wraps instead of overflowing.
    const auto now = static_cast<std::uint32_t>(GameClock.GetElapsedTime());
    PutLe32(block + 142, static_cast<std::int32_t>(now - static_cast<std::uint32_t>(waitStart)));
    PutLe32(block + 146, waitLength);
    block[150] = viewLocked ? 1 : 0;
    PutLe32(block + 151, static_cast<std::int32_t>(now - static_cast<std::uint32_t>(screenDelayStart)));
    PutLe32(block + 155, screenDelayLength);
    PutLe32(block + 159, mouseMode);
    block[163] = mouseModeWatch ? 1 : 0;
    block[164] = mouseModeChanged ? 1 : 0;
    PutLe32(block + 165, autoSaveCounter);
}

// Everything is checked before the first field is written, so a refused block leaves the state as
// it was. A null block is accepted and changes nothing.
bool Game::RestoreState(const std::uint8_t* block, std::size_t length) {
    if (block == nullptr)
        return true;
    // A top index outside the 16 entries would run the stack past its end.
    if (length != static_cast<std::size_t>(kStateSize))
        return false;
    // -1 is the empty stack and is allowed.
    const std::int32_t savedTop = GetLe32(block + 130);
    if (savedTop < -1 || savedTop >= kStackSize)
        return false;
    viewInitPending = block[0] != 0;
    viewLoopPending = block[1] != 0;
    for (std::int32_t i = 0; i < kStackSize; ++i) {
        modeIds[static_cast<std::size_t>(i)] = GetLe32(block + 2 + 8 * i);
        modeStarted[static_cast<std::size_t>(i)] = GetLe32(block + 6 + 8 * i);
    }
    top = savedTop;
    currentPuzzle = GetLe32(block + 134);
    for (std::int32_t n = 0; n < kEffects; ++n)
        effectActive[static_cast<std::size_t>(n)] = block[138 + n] != 0;
    const auto now = static_cast<std::uint32_t>(GameClock.GetElapsedTime());
    // Puts the start back by the time already passed: with 3000 stored and now 500, the start is
    // -2500, and now minus start is 3000 again.
    waitStart = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(GetLe32(block + 142)));
    waitLength = GetLe32(block + 146);
    viewLocked = block[150] != 0;
    screenDelayStart = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(GetLe32(block + 151)));
    screenDelayLength = GetLe32(block + 155);
    mouseMode = GetLe32(block + 159);
    mouseModeWatch = block[163] != 0;
    mouseModeChanged = block[164] != 0;
    autoSaveCounter = GetLe32(block + 165);
    // Asked once the restored stack is in place; unless the mode is a dialogue line, a dialogue
    // left from before the load is dropped.
    if (GetMode(0) != ModeDialogLine)
        GetGameHooks().view.abortDialog();
    return true;
}

// ---- settings

std::uint32_t Game::ReadSetting(std::int32_t index) const {
    return RegistrySettings::Read(index);
}

void Game::WriteSetting(std::int32_t index, std::uint32_t value) {
    GameHooks& hooks = GetGameHooks();
    // Stored first, then applied to the running game for the three settings below; the others are
    // only stored and take effect where they are read.
    RegistrySettings::Write(index, value);
    switch (index) {
    case SettingMusic:
        hooks.sound.enableMusic(value != 0);
        hooks.sound.enableAmbient(value != 0);
        // Switching music on also starts a piece, after enableMusic, so that the player is already
        // enabled when asked to play.
        if (value != 0)
            hooks.sound.playRandomMusic("main", true);
        break;
    case SettingMivel3D:
        SetTurnSpeed(static_cast<std::int32_t>(value));
        break;
    case SettingVolume:
        if (hooks.sound.hasWaveOut())
            hooks.sound.setWaveOutVolume(static_cast<std::int32_t>(value));
        break;
    default:
        break;
    }
}
