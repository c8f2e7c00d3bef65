// The second game's central object: one global instance that brings the program up and down, owns the
// display, the cursor and a stack of modes, and runs the mode on top of the stack every frame. The
// modules it drives that are built elsewhere are reached through game_hooks.h.
#pragma once

#include "engine/3d/surface.h"
#include "engine/framework/scheduler.h"
#include "game2/core/cross_fade.h"
#include "game2/core/dialog_file.h"
#include "game2/core/game_cursor.h"
#include "game2/core/game_hooks.h"
#include "game2/core/mb_string.h"
#include "platform/instance_guard.h"
#include "platform/window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velkgen {
class CDirectDrawWindow;
class CSurface;
} // namespace Velkgen

enum GameMode : std::int32_t {
    ModeView = 0,
    ModeAutoMove = 1,
    ModeCrossFade = 3,
    ModeDialog = 6,
    ModeDialogLine = 7,
    ModeWait = 8,
    ModeWaitAnimation = 10,
    ModeIconBar = 11,
    ModeListMenu = 12,
    ModeMainMenu = 13,
    ModeEncyclopedia = 14,
    ModeCredits = 15,
    ModePictureViewer = 16,
    ModeMovie = 17,
    ModePuzzle = 18,
    ModeMoney = 19,
    ModeDemo = 20,
};

// The data folders, relative to the program folder.
extern const MbString FolderData;
extern const MbString FolderGame;
extern const MbString FolderSpr;
extern const MbString FolderSpw;
extern const MbString FolderWarp;
extern const MbString FolderFmv;
extern const MbString FolderFont;
extern const MbString FolderMusic;
extern const MbString FolderDialog;
extern const MbString FolderSound;
extern const MbString FolderDoczone;
extern const MbString FolderSavegame;
extern const MbString FolderSavegameAuto;
extern const MbString FolderSpecial;
// A scene file's path: a name without a backslash lies in FolderGame.
MbString ScenePath(const char* name);
// The game's registry key under the local machine.
inline constexpr const char* kGameRegistryKey = "Software\\Velk\\Nelom\\1.0";
// The single-instance lock's name.
inline constexpr const char* kSingleInstanceName = "$$Nelom$$";
// The log that a failed start-up load writes.
inline constexpr const char* kLoadErrorLog = "Nelom.log";
// What the game does with a save's slot that holds what it cannot read: the player's all the same.
inline constexpr const char* kSlotKept = "it is left as it is, and the game is not saved there";
// What it does with a player's file or folder something else lies in the place of (the log, the saves').
inline constexpr const char* kPlayerFileKept = "the game goes on without it and leaves it as it is";

// The command line's settings.
struct GameCommandLine {
    bool debug = false;
    std::int32_t puzzle = -1;
    bool nosound = false;
    bool nofmv = false;
    std::string startScene;     // "wa2:"
    std::int32_t startView = 1; // "w:"
    // The puzzle words as given when their number is not 1 to 8 (puzzle 1 opens then); empty otherwise.
    std::string badPuzzleWords;
    // The "w:" word's number as given, for what is told of it.
    std::string startViewText = "1";
    // A "w:" word whose number is not a whole int32 (it reads as far as it goes); empty otherwise.
    std::string badViewWord;
    // The words the game does not take, as given, in order; the game goes on without them.
    std::vector<std::string> ignoredWords;
    // Each start word ("wa2:", "w:", "puzzle") that a later one of its kind replaced, as given, in order.
    std::vector<std::string> replacedWords;
    // The start word "wa2:" as given, for what is told of it.
    std::string startSceneWord;
};
// Whether a "wa2:" scene names a file of the scenes' folder, as it must: not a path (a folder separator,
// "." or "..").
bool IsSceneName(const std::string& scene);
// Reads the words after the program path.
GameCommandLine ParseGameCommandLine(const std::vector<std::string>& arguments);
// The words ParseGameCommandLine knows, for the help text.
const char* GameCommandLineHelp();

// The folder holding the probe file: "cdrom.ini", the registry's "CDRom", then the CD-ROM drives.
MbString FindDataDisc(const char* probe);
// The program path up to its last '\' or '/' becomes the current folder.
void SetProgramFolderCurrent(const std::string& programPath);
// "Data\Savegame" and "Data\Savegame\Auto".
void CreateSaveFolders();

// Save-file names: the folder ("Data\Savegame\Auto" when automatic) joined with the name, ".SAV" added
// unless it ends so (any case); slot 0 is "_AUTO_" without extension, slot n message 507 and " - n".
bool IsSafeSaveName(const MbString& name);
// The path's file as it lies on the disk: the game names it in its code page, and the system names files
// in UTF-8; a save an earlier build named in the code page is still found under that name, so that it is
// listed, loaded and written over in place rather than beside a second one. MakeSaveFilePath and
// SaveGame_GetFileName give paths so turned.
MbString SaveFileOnDisk(const MbString& path);
// A save's name as the disk gives it, in the game's code page: a UTF-8 name whose every character the
// code page has is turned into it; any other name stays as its bytes (a name the earlier build wrote in
// the code page, or one copied in with characters the code page lacks).
MbString SaveNameFromDisk(const std::string& name);
// The characters of a UTF-8 text; false when it is not UTF-8.
bool DecodeUtf8(const std::string& bytes, std::u32string& out);
// A Unicode character as its Windows-1252 byte; 0 for a control character or one the code page lacks.
unsigned char CodePageByte(char32_t c);
MbString MakeSaveFilePath(const MbString& name, bool automatic);
MbString SaveGame_GetFileName(std::int32_t slot);
// The file a load by name reads: the player's save of that name, else the automatic one.
MbString SaveGame_LoadPath(const MbString& name);
bool SaveGame_Exists(std::int32_t slot);
bool SaveGame_ExistsByName(const MbString& name);

// CApplication::Terminate: the end hook, then the end of the process with the code.
[[noreturn]] void GameTerminate(std::int32_t exitCode);

// Exit codes: a fatal box ends with 1, a second copy and a quit with 0.
inline constexpr std::int32_t kGameFailureExitCode = 1;

// The typed keys, (code << 16) | character, oldest first; 16 at most, the oldest overwritten.
std::int32_t KeyQueue_Pop();
void KeyQueue_Clear();
void KeyQueue_Push(std::int32_t code, std::int32_t character);
// The framework's key press (its last key): queued with its character, and kept as pressed until the next
// frame.
void KeyInput_KeyDown();
// The mouse buttons held (left, middle, right) and released since the last frame.
struct MouseInputState {
    std::array<std::uint8_t, 3> held{};
    std::array<std::uint8_t, 3> clicked{};
    // Pressed since the last frame: a click quicker than a frame still shows as held in one frame.
    std::array<std::uint8_t, 3> pressed{};
    // Keys (by the framework's key numbers) pressed since the last frame: a tap quicker than a frame still
    // shows as held in one frame.
    std::array<std::uint8_t, 256> keysPressed{};
    std::int32_t lastKey = 0;
};
MouseInputState& GameInput();
// The framework's button state (bit 0 left, 1 right, 2 middle) pressed and released.
void MouseInput_ButtonDown(std::int32_t buttons);
void MouseInput_ButtonUp(std::int32_t buttons);

// The framework's three hooks: the command line to Game::Init, Game::Shutdown, and the exception's box.
void GameStartHook();
void GameEndHook();
void GameExceptionHook(const char* text);
// The start-up display check: false when DirectX is below 6 or no DirectDraw driver has the name; else the
// driver and its modes go to the debug stream and it is selected.
bool Game_CheckDisplayDriver(const std::string& driverName);
// The message box the game shows, its texts in the game's code page.
std::int32_t GameMessageBox(const MbString& text, const MbString& caption, std::uint32_t type);

class Game {
public:
    static constexpr std::int32_t kStackSize = 16;
    static constexpr std::int32_t kPuzzles = 8;
    static constexpr std::int32_t kEffects = 4;
    // The cursor's place while the pointer is off the window: off the picture, over nothing.
    static constexpr std::int32_t kPointerAway = -1;
    // 2 pi as a float: an angle that keeps the view's own.
    static constexpr float kKeepAngle = 6.2831855f;

    Game();
    virtual ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // ---- start-up and shutdown
    void Init(bool debug, std::int32_t puzzle, bool nosound, bool nofmv);
    virtual void Shutdown();
    void CreateMainWindow();
    bool CheckSingleInstance();
    void ReleaseSingleInstance();
    bool CheckFile(const MbString& folder, const MbString& name);
    [[noreturn]] void FatalLoadError(const char* name);
    // A box over the game: the system's arrow cursor shows over the box; after it the window has the
    // focus back and the cursor is as it was. The window stays as it is meanwhile.
    std::int32_t BoxOverWindow(const MbString& text, const MbString& caption, std::uint32_t type);
    void ShowWaitScreen();
    std::intptr_t WindowProc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);

    // ---- mode stack (depth 0 is the top)
    std::int32_t GetMode(std::int32_t depth) const;
    std::int32_t FindMode(std::int32_t id) const;
    bool IsModeStarted(std::int32_t depth) const;
    void SetModeStarted(std::int32_t depth, bool started);
    std::int32_t PushMode(std::int32_t id);
    std::int32_t RemoveMode(std::int32_t id);
    void ClearModes() { top = -1; }
    bool RunMode(std::int32_t depth, bool underlay, bool noinput);
    void StopAllModes();
    void DrawFrame();

    // ---- openers
    void StartCrossFade();
    void StartWait(std::int32_t seconds);
    void StartWaitAnimation(const char* name);
    void OpenListMenu();
    void OpenMainMenu();
    void CloseMainMenu(bool resume);
    void OpenEncyclopedia(const char* page);
    void OpenCredits();
    void OpenPictureViewer(const char* name);
    void PlayMovie(const char* name);
    // -1, nothing changed, for a slot outside 0-7.
    std::int32_t StartPuzzle(std::int32_t slot);
    void EndPuzzle();
    void StartMoneyAnimation(std::int32_t amount, std::int32_t change);
    // Ends the game or visit in progress: every mode stopped, the main menu open, the credits on top when
    // asked. True.
    bool EndGame(bool credits);

    // ---- new game, load, save and autosave
    bool NewGame();
    bool StartVisit();
    // False, nothing opened, for a name that is empty or holds a separator, ':', ".." or a control
    // character; a failed read ends the game.
    bool LoadGame(const MbString& name);
    bool LoadGameSlot(std::int32_t slot);
    bool LoadAutoSave();
    bool SaveGame(const MbString& name);
    bool SaveGameSlot(std::int32_t slot);
    bool AutoSave();
    bool CanResume();
    [[noreturn]] void Quit();
    // The display was lost under the game: the automatic save, as at a quit, but only while the state is
    // whole (stateWritable). True when it was asked for.
    bool SaveOnLostDisplay();
    // The game-state block of a save.
    static constexpr std::int32_t kStateSize = 169;
    static std::int32_t GetStateSize() { return kStateSize; }
    void SaveState(std::uint8_t* block) const;
    // False, nothing changed, for a block of another length or with a top index outside -1..15.
    bool RestoreState(const std::uint8_t* block, std::size_t length);

    // ---- the five settings
    std::uint32_t ReadSetting(std::int32_t index) const;
    void WriteSetting(std::int32_t index, std::uint32_t value);

    // ---- state the script commands change
    void StartSfx(std::int32_t n, const float* parameters);
    void StopSfx(std::int32_t n);
    void StopAllSfx();
    void LockView() { viewLocked = true; }
    void UnlockView() { viewLocked = false; }
    void SetMouseMode(std::int32_t mode);
    void WatchMouseMode() {
        mouseModeWatch = true;
        mouseModeChanged = false;
    }
    void UnwatchMouseMode() { mouseModeWatch = false; }
    bool MouseModeChanged() const { return mouseModeChanged; }
    void StartScreenDelay(std::int32_t seconds);
    bool IsScreenDelayRunning() const;
    void SetTurnSpeed(std::int32_t setting);

    // ---- per frame
    void FrameTask();
    void TimerTask();
    bool GotoView(std::int32_t viewId, float alpha, float beta);
    bool GotoScene(const char* name, std::int32_t viewId, float alpha, float beta);
    // GotoScene's first half: the scene file opened, no view entered yet.
    bool OpenScene(const char* name);
    bool RunViewSection(std::int32_t part, std::int32_t mask);
    bool ContinueMainScript(std::int32_t mask);
    // The buttons held as screens and puzzles read them: bit 0 left, bit 1 middle, bit 2 right.
    std::int32_t HeldButtons() const;
    // The surface every mode draws on.
    Velkgen::CSurface& Surface();

    // ---- fields
    std::int32_t screenWidth = 640;
    std::int32_t screenHeight = 480;
    Velkgen::TimedEvent frameEvent;
    Velkgen::TimedEvent timerEvent;
    std::unique_ptr<Velkgen::CDirectDrawWindow> display;
    bool gameInProgress = false;
    bool visitInProgress = false;
    bool timerTick = false;
    bool viewInitPending = false;
    bool viewLoopPending = false;
    // The input snapshot of the frame.
    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::array<std::uint8_t, 3> click{};            // left, middle, right
    std::array<std::uint8_t, 3> pressedThisFrame{}; // left, middle, right
    double deltaAlpha = 0;
    double deltaBeta = 0;
    double deltaGamma = 0;
    double turnSpeed = 1.0;
    std::int32_t borderZone = -1;
    // After a conversation, a page or a menu over the view, the pointer lies where the player used it,
    // often in a border band: the borders turn nothing until it moves from there.
    bool borderHeld = false;
    std::int32_t borderHeldX = 0;
    std::int32_t borderHeldY = 0;
    // The stack.
    std::array<std::int32_t, kStackSize> modeIds{};
    std::array<std::int32_t, kStackSize> modeStarted{};
    std::int32_t top = -1;
    std::int32_t currentPuzzle = -1;
    std::array<std::optional<std::vector<std::uint8_t>>, kPuzzles> puzzleStates;
    std::array<bool, kEffects> effectActive{};
    // The cross-fade of mode 3 and its pictures before and after.
    static constexpr std::int32_t kCrossFadeDuration = 333;
    CrossFade crossFade;
    Velkgen::CSystemMemorySurface crossFadeFrom;
    Velkgen::CSystemMemorySurface crossFadeTo;
    GameCursor cursor;
    // The dialogue texts "Nelom.dlg", open while the game runs.
    DialogFile dialogFile;
    bool debug = false;
    bool soundOff = false;
    bool moviesOff = false;
    std::int32_t waitStart = 0;
    std::int32_t waitLength = 0;
    bool viewLocked = false;
    std::int32_t screenDelayStart = 0;
    std::int32_t screenDelayLength = 0;
    MbString moviePath;
    std::int32_t moneyAmount = 0;
    std::int32_t moneyChange = 0;
    MbString encyclopediaPage;
    MbString pictureName;
    std::int32_t mouseMode = 1;
    bool mouseModeWatch = false;
    bool mouseModeChanged = false;
    MbString waitAnimation; // at most 32 characters
    std::int32_t autoSaveCounter = 0;
    // The state is whole and may be written: set between frames, cleared while Init, a frame's modes or the
    // shutdown change it.
    bool stateWritable = false;
    // A failed automatic save was told; the next failures are not, until one succeeds.
    bool autoSaveFailureTold = false;
    bool saveRequested = false;
    std::int32_t requestedSlot = 0;
    std::int32_t previousFrameTime = 0;
    std::int32_t previousTimerTime = -1;
    // The puzzle's cursor of the previous frame.
    std::int32_t puzzleX = 0;
    std::int32_t puzzleY = 0;
    // Start-up: the start scene and view, and how far Init went.
    std::string startScene;
    std::int32_t startView = 1;
    std::string startViewText = "1"; // the view's number as the command line gave it
    bool initialised = false;
    bool secondCopy = false;
    platform::InstanceGuard instanceGuard;
    bool instanceHeld = false;
    platform::WindowProcedure previousWindowProc = nullptr;

private:
    bool RunViewMode(std::int32_t depth, bool underlay, bool noinput);
    void ViewTail();
    void ViewDrawTail(bool noinput);
    bool RunIconBarMode(std::int32_t depth, bool underlay, bool noinput);
    bool RunPuzzleMode(std::int32_t depth, bool noinput);
    void RunMainMenu(std::int32_t r);
    void OpenScreen(std::int32_t mode);
    void CloseScreen(std::int32_t mode);
    void ClearMouseFlags();
    void EndCrossFade();
    MbString SceneKey() const;
    bool ReadSaveFile(const MbString& path);
    // True, after a box naming the file and the reason, when the save names a scene or view the install
    // does not hold.
    bool RefusesSave(const MbString& path);
};

// The one game object.
extern Game TheGame;

class ColorTable;
// The game's shading table (the dialogue box, the icon bar, the puzzles and the legends) and the
// encyclopaedia's, built at start-up.
ColorTable& GameColorTable();
ColorTable& EncyclopediaColorTable();
