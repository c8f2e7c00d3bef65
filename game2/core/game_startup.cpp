// Bringing the second game up and down: the command line, the start-up steps, the main window, the
// single-instance guard, the data-disc lookup, the start-up error boxes and the wait picture.
#include "game2/core/game.h"

#include "engine/3d/surface.h"
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/directx_version.h"
#include "engine/framework/key_tables.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/data_file.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/core/trace.h"
#include "game2/scenes/sprites.h"
#include "game2/script/color_table.h"
#include "game2/script/dialog_script.h"
#include "game2/script/main_script.h"
#include "game2/script/script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/code_page.h"
#include "platform/config_folder.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "platform/file.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/system_info.h"
#include "platform/window.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <strings.h>
#include <unistd.h>

const MbString FolderData("Data");
const MbString FolderGame("Data\\Game");
const MbString FolderSpr("Data\\Spr");
const MbString FolderSpw("Data\\Spw");
const MbString FolderWarp("Data\\Warp");
const MbString FolderFmv("Data\\FMV");
const MbString FolderFont("Data\\Font");
const MbString FolderMusic("Data\\Music");
const MbString FolderDialog("Data\\Dialog");
const MbString FolderSound("Data\\Sound");
const MbString FolderDoczone("Data\\Doczone");
const MbString FolderSavegame("Data\\Savegame");
const MbString FolderSavegameAuto("Data\\Savegame\\Auto");
const MbString FolderSpecial("Data\\Special");

namespace {

// The main script, as the start-up and the shutdown reach it.
Script& MainScriptText() {
    return TheMainScript();
}

Script& DialogScriptText() {
    return TheDialogScript();
}

MbString Message(std::int32_t n, const char* fallback) {
    MbString text;
    if (!MessageTable.GetText(n, text) && fallback != nullptr)
        text = fallback;
    return text;
}

// A file the start-up only checks until its reader comes: it has to open.
bool FileOpens(const MbString& path) {
    DataFile file;
    return file.Open(path.GetText(), DataFile::OpenRead);
}

// The script core's "Script RunTime Error" box: Yes/No with the exclamation icon and no owner.
bool AskRunTimeError(const char* text, const char* caption) {
    return TheGame.BoxOverWindow(MbString(text), MbString(caption),
                                 platform::kMbYesNo | platform::kMbIconExclamation |
                                     platform::kMbSetForeground) == platform::kIdYes;
}

platform::WindowHandle WindowOf(const Game& game) {
    return game.display != nullptr ? game.display->window : nullptr;
}

// The system's arrow cursor shown for a box; the cursor it had. The window stays as it is: the box is
// its own, and a window minimised for it stayed so under some managers, the game waiting unseen.
platform::SystemCursor LeaveWindowForBox() {
    const platform::SystemCursor previous = platform::SetSystemCursor(platform::SystemCursor::Arrow);
    platform::ShowCursor(true);
    return previous;
}

void ReturnFromBox(const Game& game, platform::SystemCursor previous) {
    platform::ShowCursor(false);
    platform::SetSystemCursor(previous);
    platform::RaiseWindow(WindowOf(game));
}

void DarkenTextBox(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height) {
    GameColorTable().ApplyRect(surface, x, y, width, height, false);
}

std::intptr_t GameWindowProc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    return TheGame.WindowProc(window, message, wParam, lParam);
}

void WriteOnLostDisplay() {
    TheGame.SaveOnLostDisplay();
}

void FrameEventCallback(Velkgen::TimedEvent*) {
    TheGame.FrameTask();
}

void TimerEventCallback(Velkgen::TimedEvent*) {
    TheGame.TimerTask();
}

void ButtonDownCallback(Velkgen::MouseEvent) {
    MouseInput_ButtonDown(Velkgen::MouseButtons);
}

void ButtonUpCallback(Velkgen::MouseEvent) {
    MouseInput_ButtonUp(Velkgen::MouseButtons);
}

void KeyDownCallback(Velkgen::KeyEvent) {
    KeyInput_KeyDown();
}

// A word of the command line as the player may read it: a long one cut (the debug output shows bytes
// that are not text as escapes).
std::string ShownWord(const std::string& word) {
    constexpr std::size_t kShown = 100;
    if (word.size() <= kShown)
        return word;
    return word.substr(0, kShown) + "... (" + std::to_string(word.size()) + " characters)";
}

// True when the text is a decimal int32 as a whole: an optional sign, then digits, within its range.
bool IsInt32Text(const std::string& text) {
    const std::size_t digits = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

// A start word that leaves nothing to show ends the program as a bad setting does.
[[noreturn]] void StopOnBadStartWord(const std::string& line) {
    platform::OutputDebugString(platform::ErrorLine(line) + "\n", platform::DebugKind::Warning);
    GameTerminate(platform::kBadSettingExitCode);
}

} // namespace

[[noreturn]] void GameTerminate(std::int32_t exitCode) {
    Velkgen::CApplication().Terminate(exitCode);
}

std::int32_t GameMessageBox(const MbString& text, const MbString& caption, std::uint32_t type) {
    const platform::WindowHandle owner = nullptr;
    return platform::MessageBox(owner, platform::AnsiCodePageToUtf8(text.GetText()),
                                platform::AnsiCodePageToUtf8(caption.GetText()), type);
}

ColorTable& GameColorTable() {
    static ColorTable table;
    return table;
}

ColorTable& EncyclopediaColorTable() {
    static ColorTable table;
    return table;
}

// ---- the command line

const char* GameCommandLineHelp() {
    return "Command-line words (each starting with '/' or '-', in any case):\n"
           "  -debug: debug mode, with its window\n"
           "  -puzzle<n>, -puzzle <n>: starts in puzzle n (1 to 8)\n"
           "  -nosound: without sound\n"
           "  -nofmv: without movies\n"
           "  -wa2:<scene file>: starts in that scene of Data\\Game (its name alone, without a folder)\n"
           "  -w:<view>: starts at that view number\n";
}

bool IsSceneName(const std::string& scene) {
    return scene != "." && scene != ".." && scene.find_first_of("/\\") == std::string::npos;
}

GameCommandLine ParseGameCommandLine(const std::vector<std::string>& arguments) {
    GameCommandLine line;
    // The start words given so far, as given, by kind: a later one replaces the one before.
    std::string puzzleWord, viewWord;
    const auto replace = [&](std::string& given, const std::string& now) {
        if (!given.empty())
            line.replacedWords.push_back(given);
        given = now;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.empty() || (argument[0] != '/' && argument[0] != '-')) {
            line.ignoredWords.push_back(argument);
            continue;
        }
        const std::string word = argument.substr(1);
        auto prefix = [&](const char* p) { return strncasecmp(word.c_str(), p, std::strlen(p)) == 0; };
        if (strcasecmp(word.c_str(), "debug") == 0) {
            line.debug = true;
        } else if (prefix("puzzle")) {
            std::string number = word.substr(6);
            bool have = !number.empty();
            if (!have && i + 1 < arguments.size()) {
                number = arguments[++i];
                have = true;
            }
            replace(puzzleWord, word.size() > 6 || !have ? argument : argument + " " + number);
            std::int32_t slot = have ? ParseDecimal(number.c_str()) - 1 : 0;
            line.badPuzzleWords.clear();
            if (!have || slot < 0 || slot > 7) {
                slot = 0;
                line.badPuzzleWords = word.size() > 6 ? argument : argument + (have ? " " + number : "");
            }
            line.puzzle = slot;
        } else if (prefix("nosound")) {
            line.nosound = true;
        } else if (prefix("nofmv")) {
            line.nofmv = true;
        } else if (prefix("wa2:")) {
            replace(line.startSceneWord, argument);
            line.startScene = argument.substr(5);
        } else if (prefix("w:")) {
            replace(viewWord, argument);
            line.startViewText = argument.substr(3);
            line.startView = ParseDecimal(line.startViewText.c_str());
            line.badViewWord = IsInt32Text(line.startViewText) ? "" : argument;
        } else {
            line.ignoredWords.push_back(argument);
        }
    }
    return line;
}

void GameStartHook() {
    // Before anything is read, so that every damaged file the trace names is seen.
    SetTraceSink(Trace_ToDebugOutput);
    std::vector<std::string> words;
    for (int i = 1; i < Velkgen::CApplication::GetArgCount(); ++i)
        words.push_back(Velkgen::CApplication::GetArg(i));
    words.insert(words.end(), static_cast<std::size_t>(Velkgen::CApplication::GetEmptyArgCount()),
                 std::string());
    const GameCommandLine line = ParseGameCommandLine(words);
    if (!line.badPuzzleWords.empty())
        platform::OutputDebugString("warning: \"" + ShownWord(line.badPuzzleWords) +
                                        "\" is not a puzzle number from 1 to 8; puzzle 1 opens\n",
                                    platform::DebugKind::Warning);
    if (!line.badViewWord.empty())
        platform::OutputDebugString("warning: \"" + ShownWord(line.badViewWord) +
                                        "\" is not a view number; it reads as " +
                                        std::to_string(line.startView) + "\n",
                                    platform::DebugKind::Warning);
    for (const std::string& word : line.ignoredWords)
        platform::OutputDebugString("warning: " + Velkgen::IgnoredWordText(ShownWord(word)) + "\n",
                                    platform::DebugKind::Warning);
    for (const std::string& word : line.replacedWords)
        platform::OutputDebugString("warning: \"" + ShownWord(word) +
                                        "\" is given again later on the command line; the last one holds\n",
                                    platform::DebugKind::Warning);
    if (!line.startSceneWord.empty() && line.startScene.empty())
        platform::OutputDebugString("warning: \"" + ShownWord(line.startSceneWord) +
                                        "\" names no scene; the game starts as without it\n",
                                    platform::DebugKind::Warning);
    // A start word names a scene of the world, never a path: nothing out of the scenes' folder is opened.
    if (!line.startScene.empty() && !IsSceneName(line.startScene))
        StopOnBadStartWord("-wa2: \"" + ShownWord(line.startScene) +
                           "\" is not a scene of this world: a scene is "
                           "named by its file in " +
                           FolderGame.GetText() + " alone, without a folder (-wa2:Temple)");
    SetProgramFolderCurrent(Velkgen::CApplication::GetArg(0));
    TheGame.startScene = line.startScene;
    TheGame.startView = line.startView;
    TheGame.startViewText = line.startViewText;
    TheGame.Init(line.debug, line.puzzle, line.nosound, line.nofmv);
}

void GameEndHook() {
    TheGame.Shutdown();
}

void GameExceptionHook(const char* text) {
    GameMessageBox(MbString(text), MbString("Error"), platform::kMbOk);
}

// ---- folders and the data disc

void SetProgramFolderCurrent(const std::string& programPath) {
    const std::size_t last = programPath.find_last_of("\\/");
    if (last == std::string::npos)
        return;
    std::string folder = programPath.substr(0, last);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty())
        folder = "/";
    if (chdir(folder.c_str()) == 0)
        platform::ClearResolvedPaths();
}

void CreateSaveFolders() {
    // A file in a folder's place is the player's: named once, and left as it is.
    for (const MbString* folder : {&FolderSavegame, &FolderSavegameAuto})
        if (!platform::TellNotAPlayerFolder(folder->GetText(),
                                            "no game can be saved there, and the game leaves "
                                            "it as it is"))
            platform::MakeDirectory(folder->GetText());
}

// The first line of "cdrom.ini" (at most 256 bytes) as its bytes stand, a NUL included, when the file
// opens and has one; a byte-order mark an editor wrote before it is no part of the folder's name.
static std::optional<std::string> ReadCdromIniLine() {
    DataFile ini;
    char bytes[256];
    // The player's own note of the disc's folder: something else in its place is named, and left.
    if (platform::TellNotAPlayerFile("cdrom.ini", kPlayerFileKept) ||
        !ini.Open("cdrom.ini", DataFile::OpenRead | DataFile::OpenText))
        return std::nullopt;
    const std::int32_t got = ini.Read(bytes, sizeof bytes);
    if (got <= 0)
        return std::nullopt;
    std::string line(bytes, static_cast<std::size_t>(got));
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.starts_with(platform::kUtf8ByteOrderMark))
        line.erase(0, platform::kUtf8ByteOrderMark.size());
    return line;
}

// The line of "cdrom.ini" that named the folder of the last lookup, for the report when the disc is not
// there.
static std::optional<std::string>& CdromIniAnswer() {
    static std::optional<std::string> line;
    return line;
}

MbString FindDataDisc(const char* probe) {
    platform::MountDiscDrives();
    MbString answer(".");
    bool found = false;
    CdromIniAnswer() = ReadCdromIniLine();
    if (CdromIniAnswer()) {
        answer = CdromIniAnswer()->c_str();
        found = true;
    }
    if (!found) {
        if (auto key =
                platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, kGameRegistryKey)) {
            if (auto value = key->QueryValue("CDRom");
                value && value->type == platform::RegistryType::String) {
                std::string text(value->data.begin(), value->data.end());
                text = text.substr(0, std::min<std::size_t>(text.find('\0'), 260));
                if (!text.empty())
                    answer = text.c_str();
            }
        }
    }
    if (probe == nullptr)
        return answer;
    if (FileOpens(answer.JoinPath(probe)))
        return answer;
    for (char letter = platform::kFirstDiscDrive; letter <= 'z'; ++letter) {
        if (!platform::IsCdRomDrive(letter))
            continue;
        const char root[] = {letter, ':', '\\', '\0'};
        if (FileOpens(MbString(root).JoinPath(probe)))
            return MbString(root);
    }
    return answer;
}

// ---- the display

bool Game_CheckDisplayDriver(const std::string& driverName) {
    if (Velkgen::DXVersion() < 0x600)
        return false;
    return Velkgen::SelectAndListDisplayDriver(driverName, nullptr);
}

void Game::CreateMainWindow() {
    if (!Game_CheckDisplayDriver("display")) {
        const MbString text = Message(505, nullptr) + "\n" + Message(506, nullptr);
        GameMessageBox(text, Message(500, nullptr), platform::kMbOk | platform::kMbIconStop);
        GameTerminate(kGameFailureExitCode);
    }
    display = std::make_unique<Velkgen::CDirectDrawWindow>();
    // With the debug window beside it, the game plays in a window: full screen would lie under it.
    const bool fullscreen = platform::StartsFullScreen(!debug);
    display->Open(screenWidth, screenHeight, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G5B5),
                  (fullscreen ? Velkgen::kWindowFullscreen : 0) | Velkgen::kWindowSharedMouse,
                  Velkgen::CPixelFormat(), "Velkgen - Velk R&D");
    // The game's own name, as its boxes and screens write it; the desktop reads captions as UTF-8.
    platform::SetWindowTitle(display->window, "N\xC3\xA9lom");
    previousWindowProc = platform::SetWindowProcedure(display->window, &GameWindowProc);
    platform::SetLostDisplayWriter(&WriteOnLostDisplay);
}

std::intptr_t Game::WindowProc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    std::intptr_t result = 0;
    if (GetGameHooks().movie.handleMessage(message, wParam, lParam, result))
        return result;
    if (message == platform::kWmActivateApp) {
        if (wParam != 0) {
            AppClock.Resume();
            GameClock.Resume();
        } else {
            AppClock.Pause();
            GameClock.Pause();
        }
    } else if (message == platform::kWmClose) {
        // The close button, the manager's close, a window destroyed under the game or the session's end:
        // the game ends as by its quit, with the automatic save.
        AutoSave();
    } else if (message == platform::kWmSetCursor) {
        return platform::DefWindowProc(window, message, wParam, lParam);
    } else if (message == platform::kWmSysCommand && (wParam & 0xFFF0) == 0xF100) {
        return 0; // SC_KEYMENU: no window menu from the keyboard
    }
    if (previousWindowProc != nullptr)
        return previousWindowProc(window, message, wParam, lParam);
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// ---- the guard, the checks and the wait picture

bool Game::CheckSingleInstance() {
    // A configuration folder the game cannot use is named once, for the lock, the registry and the settings.
    platform::TellUnusableConfigFolder();
    const platform::InstanceGuardResult result = instanceGuard.Acquire(kSingleInstanceName);
    instanceHeld = result == platform::InstanceGuardResult::OnlyCopy;
    if (result == platform::InstanceGuardResult::NotCreated)
        if (const std::string text =
                platform::InstanceGuard::NotCreatedText(kSingleInstanceName, platform::GetLastSystemError());
            !text.empty())
            platform::OutputDebugString("warning: " + text + "\n", platform::DebugKind::Warning);
    return result != platform::InstanceGuardResult::AnotherCopyRuns;
}

void Game::ReleaseSingleInstance() {
    instanceGuard.Release();
    instanceHeld = false;
}

// The load log's line naming the file that did not load.
static void LogLoadError(const char* name) {
    DataFile log;
    if (!platform::TellNotAPlayerFile(kLoadErrorLog, kPlayerFileKept) &&
        log.Open(kLoadErrorLog, DataFile::OpenWrite | DataFile::OpenText))
        log.Printf("Error loading file: %s\n", name);
    // The box names no file and the log may be unwritable: stderr names it too.
    platform::OutputDebugString(std::string("Warning: Error loading file: ") + name + "\n",
                                platform::DebugKind::Warning);
}

// Where the data disc was looked for and which settings name those folders: a folder the settings name
// that is not there (a setting mistyped, or its file cut short) is then plain to see.
static void TellDiscFolders(const MbString& folder, const MbString& probe) {
    const std::string where = CdromIniAnswer() ? "\"" + platform::PrintableText(*CdromIniAnswer()) +
                                                     "\", the first line of cdrom.ini,"
                                               : std::string(folder.GetText());
    platform::OutputDebugString(std::string("error: ") + probe.GetText() + " is neither in " + where +
                                    " nor in a disc folder. " + platform::DescribeDiscFolders() + "\n",
                                platform::DebugKind::Warning);
}

bool Game::CheckFile(const MbString& folder, const MbString& name) {
    if (FileOpens(folder.JoinPath(name)))
        return true;
    // The box does not say which file: the log does.
    LogLoadError(name.GetText());
    TellDiscFolders(folder, name);
    // The box closed by a session's end (the display gone with it) still ends the game with this code.
    platform::EndingWith(platform::kDiscsNotFoundExitCode);
    GameMessageBox(Message(501, nullptr), Message(500, nullptr), platform::kMbOk | platform::kMbIconStop);
    GameTerminate(platform::kDiscsNotFoundExitCode);
}

void Game::FatalLoadError(const char* name) {
    if (name != nullptr)
        LogLoadError(name);
    const MbString caption = Message(500, "Nelom");
    const MbString text = Message(502, "Fatal Error: Install the game from the CD.");
    LeaveWindowForBox();
    platform::EndingWith(kGameFailureExitCode);
    GameMessageBox(text, caption,
                   platform::kMbOk | platform::kMbIconStop | platform::kMbSetForeground |
                       platform::kMbTopmost);
    GameTerminate(kGameFailureExitCode);
}

std::int32_t Game::BoxOverWindow(const MbString& text, const MbString& caption, std::uint32_t type) {
    const platform::SystemCursor previous = LeaveWindowForBox();
    const std::int32_t answer = GameMessageBox(text, caption, type);
    ReturnFromBox(*this, previous);
    return answer;
}

void Game::ShowWaitScreen() {
    if (display == nullptr)
        return;
    Velkgen::CSurface& surface = Surface();
    const bool rgb565 = surface.format.greenMask == 0x7E0;
    std::vector<std::uint16_t> pixels;
    std::int32_t w = 0, h = 0;
    const MbString path = FolderSpr.JoinPath("Wait.jpg");
    if (!GetGameHooks().data.loadJpeg(path.GetText(), rgb565, pixels, w, h) || w <= 0 || h <= 0) {
        // The screen stays as it was; a picture that is missing, empty or does not decode is named.
        DataFile_WarnNotLoaded("picture", path.GetText());
        return;
    }
    // The picture is the whole screen, its texts placed for it: one of another size is named.
    if (w != static_cast<std::int32_t>(surface.width) || h != static_cast<std::int32_t>(surface.height))
        platform::OutputDebugString("Warning: picture " + std::string(path.GetText()) + " is " +
                                        std::to_string(w) + " x " + std::to_string(h) + ", the screen is " +
                                        std::to_string(surface.width) + " x " +
                                        std::to_string(surface.height) + ": drawn from its top-left corner\n",
                                    platform::DebugKind::Warning);
    {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        // A picture larger than the surface is cut to it.
        const std::int32_t cw = std::min<std::int32_t>(w, static_cast<std::int32_t>(surface.width));
        const std::int32_t ch = std::min<std::int32_t>(h, static_cast<std::int32_t>(surface.height));
        for (std::int32_t y = 0; y < ch; ++y)
            std::memcpy(surface.Row(static_cast<std::uint32_t>(y)),
                        pixels.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(cw) * 2);
    }
    BitmapFont& font = GameFonts[4];
    const MbString m503 = Message(503, nullptr), m504 = Message(504, nullptr);
    const std::int32_t m = std::max(font.GetTextWidth(m503.GetText()), font.GetTextWidth(m504.GetText()));
    const std::int32_t x = m < w - 60 ? w - m - 60 : 0;
    font.DrawText(m503.GetText(), x, 360, 255, 255, 255, surface, true, w - x);
    font.DrawText(m504.GetText(), x, 360 + font.GetLineHeight(), 255, 255, 255, surface, true, w - x);
    display->Flip();
}

// ---- start-up and shutdown

void Game::Init(bool debugWord, std::int32_t puzzle, bool nosound, bool nofmv) {
    GameHooks& hooks = GetGameHooks();
    // Before any script is read or run, so that every script error asks.
    GetScriptHooks().askRunTimeError = AskRunTimeError;
    // 1
    if (!CheckSingleInstance()) {
        // Nothing else happens; the player hears why the game did not open.
        secondCopy = true;
        platform::OutputDebugString(platform::InstanceGuard::AnotherCopyRunsLine(kSingleInstanceName),
                                    platform::DebugKind::Warning);
        GameTerminate(platform::kAnotherCopyExitCode);
    }
    initialised = true;
    AppClock.Init();
    GameClock.Init();
    // 2: the word "debug" sets the debug flag, which opens the debug window.
    debug = hooks.debug.debugWordSetsFlag && debugWord;
    soundOff = nosound;
    moviesOff = nofmv;
    // 3
    CreateSaveFolders();
    // 4
    if (!MessageTable.Load(FolderGame.JoinPath("Nelom.msg"), nullptr, platform::bounds::kMessageTable))
        FatalLoadError("Nelom.msg");
    // 5
    const MbString probe = FolderData.JoinPath("Nelom.CD");
    const MbString disc = FindDataDisc(probe.GetText());
    CheckFile(disc, probe);
    // 6
    // The pattern, and which font it was.
    if (MbString font; !LoadGameFonts(FolderFont, &font))
        FatalLoadError(("Font??.vkf (" + std::string(font.GetText()) + ")").c_str());
    // 7
    CreateMainWindow();
    ShowWaitScreen();
    // 8: the user variables load whatever their file holds. Between the steps the window's events are taken
    // in: a window sized while the game loads shows the wait picture at its new size.
    InitSystemVars();
    UserIntVars().Load(FolderGame.JoinPath("Nelom.var").GetText());
    if (!Definitions().Load(FolderGame.JoinPath("Nelom.def").GetText()))
        FatalLoadError("Nelom.def");
    platform::TakeWindowEvents();
    // 9
    if (!MinTable.Load(FolderGame.JoinPath("Nelom.min"), nullptr, platform::bounds::kCollectedTexts))
        FatalLoadError("Nelom.min");
    // 10
    if (!GameLegendFile.Open(FolderGame.JoinPath("Nelom.Leg")))
        FatalLoadError("Nelom.leg");
    // 11
    {
        const MbString path = FolderGame.JoinPath("Nelom.dem");
        const bool loaded =
            hooks.data.loadHyperText != nullptr ? hooks.data.loadHyperText(path.GetText()) : FileOpens(path);
        if (!loaded)
            FatalLoadError("Nelom.dem");
    }
    platform::TakeWindowEvents();
    // 12
    if (!soundOff) {
        if (!hooks.sound.init(22050, 16, 2))
            soundOff = true;
        const MbString amb = FolderGame.JoinPath("Nelom.amb");
        if (!(hooks.sound.loadAmbientTable != nullptr ? hooks.sound.loadAmbientTable(amb.GetText())
                                                      : FileOpens(amb)))
            FatalLoadError("Nelom.amb");
        const MbString mus = FolderGame.JoinPath("Nelom.mus");
        if (!(hooks.sound.openMusicList != nullptr ? hooks.sound.openMusicList(mus.GetText())
                                                   : FileOpens(mus)))
            FatalLoadError("Nelom.mus");
    }
    platform::TakeWindowEvents();
    // 13
    Sprites_Init();
    hooks.view.initCamera(screenWidth, screenHeight);
    // 14
    if (!startScene.empty())
        GotoScene(startScene.c_str(), startView, 0, 0);
    platform::TakeWindowEvents();
    // 15
    TheMainScript().SetCommands(MainScript::kCommands);
    if (!TheMainScript().Load(FolderGame.JoinPath("Nelom.scp").GetText()))
        FatalLoadError("Nelom.scp");
    platform::TakeWindowEvents();
    // 16
    TheDialogScript().SetCommands(DialogScript::kCommands);
    if (!TheDialogScript().Load(FolderGame.JoinPath("NelomDlg.scp").GetText()))
        FatalLoadError("NelomDlg.scp");
    MainScriptText().SetOwner(this);
    DialogScriptText().SetOwner(this);
    platform::TakeWindowEvents();
    // 17
    if (!dialogFile.Open(FolderGame.JoinPath("Nelom.dlg").GetText()))
        FatalLoadError("Nelom.dlg");
    // 18
    MbString folder = disc;
    if (folder.IsEmpty() || folder.GetByteAt(folder.GetByteLength() - 1) != '\\')
        folder += "\\";
    SetDataDiscFolder(folder);
    // 19, 20
    hooks.view.attach(*this);
    hooks.screens.init(*this);
    platform::TakeWindowEvents();
    // 21
    cursor.Load(FolderSpr);
    // 22, 23
    hooks.screens.iconBarLoad(*this);
    hooks.screens.bagInit();
    // 24
    frameEvent.onPeriod =
        Velkgen::EventHolder(Velkgen::FunctionCallback<Velkgen::TimedEvent*>(FrameEventCallback));
    frameEvent.StartNow();
    timerTick = false;
    timerEvent.onPeriod =
        Velkgen::EventHolder(Velkgen::FunctionCallback<Velkgen::TimedEvent*>(TimerEventCallback));
    timerEvent.period = 1.0;
    timerEvent.StartNow();
    // 25
    GameInput() = MouseInputState{};
    Velkgen::MouseButtonDownCallback =
        Velkgen::MouseCallbackHolder(Velkgen::FunctionCallback<Velkgen::MouseEvent>(ButtonDownCallback));
    Velkgen::MouseButtonUpCallback =
        Velkgen::MouseCallbackHolder(Velkgen::FunctionCallback<Velkgen::MouseEvent>(ButtonUpCallback));
    platform::ShowCursor(false);
    // InstallKeyCallbacks
    Velkgen::KeyDownCallback =
        Velkgen::KeyCallbackHolder(Velkgen::FunctionCallback<Velkgen::KeyEvent>(KeyDownCallback));
    // 26
    if (!moviesOff)
        hooks.movie.setup(*this);
    platform::TakeWindowEvents();
    // 27
    hooks.puzzles.create(*this);
    // 28, and the debug window when asked
    hooks.effects.create(*this);
    if (debug)
        hooks.debug.create(*this);
    // 29: the full-screen window has the keyboard as it opens. 30: the colour tables; the legends darken
    // their box with the game's.
    GameColorTable().BuildBlend(16, 16, 32, 66);
    EncyclopediaColorTable().BuildBlend(8, 16, 8, 80);
    SetLegendHooks({DarkenTextBox});
    // 31
    hooks.view.setPlayerPrefix("HR");
    // 32
    if (puzzle != -1) {
        StartPuzzle(puzzle);
        gameInProgress = true;
    } else if (!startScene.empty()) {
        // Without its scene or view the game has nothing to show: the words were wrong, or the file they
        // name is missing or damaged, which the file's name, as it was opened, tells.
        const std::string sceneFile = SceneFile::FilePath(ScenePath(startScene.c_str()).GetText()).GetText();
        bool opened = false;
        {
            const platform::NeededFiles needed;
            opened = OpenScene(startScene.c_str());
        }
        if (!opened)
            StopOnBadStartWord("-wa2: \"" + ShownWord(startScene) +
                               "\" is not a scene file that can be read (" + ShownWord(sceneFile) + ")");
        if (!GotoView(startView, 0, 0))
            StopOnBadStartWord("-w: " + ShownWord(startViewText) + " is not a view of " +
                               ShownWord(sceneFile));
        gameInProgress = true;
    } else {
        OpenMainMenu();
    }
    // 33
    if (!soundOff) {
        if (hooks.sound.hasWaveOut())
            hooks.sound.setWaveOutVolume(hooks.saves.setting("Volume"));
        const bool music = hooks.saves.setting("Music") != 0;
        hooks.sound.enableMusic(music);
        hooks.sound.enableAmbient(music);
    }
    // 34
    SetTurnSpeed(hooks.saves.setting("Mivel3D"));
    // 35
    if (!moviesOff) {
        hooks.movie.playList(FolderFmv.JoinPath("Logo.lst").GetText());
        hooks.movie.play(FolderFmv.JoinPath("Prologue.hnm").GetText());
    }
    // 36
    previousFrameTime = static_cast<std::int32_t>(AppClock.GetElapsedTime());
    stateWritable = true;
}

void Game::Shutdown() {
    GameHooks& hooks = GetGameHooks();
    stateWritable = false;
    if (secondCopy || !initialised) {
        ReleaseSingleInstance();
        return;
    }
    platform::ShowCursor(true);
    hooks.movie.release();
    hooks.view.unload();
    hooks.scene.unload();
    Sprites_Free();
    SystemIntVars().Clear();
    SystemStrVars().Clear();
    ListVars().Clear();
    UserIntVars().Clear();
    Definitions().Clear();
    UnloadGameFonts();
    cursor.Unload();
    hooks.screens.iconBarUnload();
    MainScriptText().Unload();
    DialogScriptText().Unload();
    dialogFile.Close();
    hooks.screens.unload();
    hooks.puzzles.destroy();
    for (auto& state : puzzleStates)
        state.reset();
    hooks.effects.destroy();
    hooks.debug.destroy();
    hooks.sound.release();
    frameEvent.Stop();
    timerEvent.Stop();
    Velkgen::MouseButtonDownCallback = Velkgen::MouseCallbackHolder();
    Velkgen::MouseButtonUpCallback = Velkgen::MouseCallbackHolder();
    Velkgen::KeyDownCallback = Velkgen::KeyCallbackHolder();
    GameLegendFile.Close();
    SetLegendHooks({});
    GameColorTable().Release();
    EncyclopediaColorTable().Release();
    platform::MinimiseWindow(WindowOf(*this));
    display.reset();
    platform::PostQuitMessage(0);
    ReleaseSingleInstance();
    initialised = false;
}
