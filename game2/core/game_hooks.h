// The modules the game object drives that are built above or beside it: one hooks struct per module, each
// with do-nothing defaults, filled in by the module at the program's start (Program_FillHooks) or by a
// test's fakes. The scene-file manager, the cross-fade, the JPEG decoder and the game object's saves are
// their own defaults.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/scenes/jpeg.h"
#include "game2/script/scene_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen {
class CSurface;
}

class Game;

// What the save hooks do until a test replaces them: the game object's own operations, and the
// settings read from the registry.
void Game_AutoSave(Game&);
void Game_SaveGameSlot(Game&, std::int32_t);
void Game_NewGame(Game&);
void Game_LoadGame(Game&, const MbString&);
void Game_SaveGame(Game&, const MbString&);
void Game_StartVisit(Game&);
void Game_LoadAutoSave(Game&);
bool Game_CanResume(Game&);
void Game_Quit(Game&);
std::int32_t Game_Setting(const char*);
// The cross-fade of mode 3 on the game's own surfaces.
void Game_CrossFadeStart();
bool Game_CrossFadeStep();
void Game_CrossFadeEnd();

// The panoramic view and its dialogue display (GameView, WarpView).
struct ViewHooks {
    void (*initCamera)(std::int32_t width, std::int32_t height) = [](std::int32_t, std::int32_t) {};
    void (*attach)(Game&) = [](Game&) {};
    void (*setPlayerPrefix)(const char*) = [](const char*) {};
    void (*unload)() = [] {};
    void (*reloadView)() = [] {};
    void (*turnAlpha)(double) = [](double) {};
    void (*turnBeta)(double) = [](double) {};
    void (*turnGamma)(double) = [](double) {};
    // Sets MOUSE_OVER; true when what lies under the cursor changed.
    bool (*onMouseOver)(std::int32_t, std::int32_t) = [](std::int32_t, std::int32_t) { return false; };
    // Sets MOUSE_CLICK and WARP_TO.
    void (*onMouseClick)(std::int32_t, std::int32_t) = [](std::int32_t, std::int32_t) {};
    void (*processWarpTo)() = [] {};
    void (*updateCursor)() = [] {};
    void (*drawView)(Velkgen::CSurface&) = [](Velkgen::CSurface&) {};
    void (*drawDialog)(Velkgen::CSurface&, bool) = [](Velkgen::CSurface&, bool) {};
    // The view's current angles, and the next view it enters.
    double (*alpha)() = [] { return 0.0; };
    double (*beta)() = [] { return 0.0; };
    void (*setNextView)(std::int32_t, double, double) = [](std::int32_t, double, double) {};
    // The automatic turn (mode 1).
    void (*resumeAutoMove)() = [] {};
    bool (*updateAutoMove)() = [] { return true; }; // true when it ended
    void (*finishAutoMove)() = [] {};
    // Dialogue (modes 6 and 7).
    bool (*isInDialog)() = [] { return false; };
    void (*startDialog)() = [] {};
    bool (*runDialog)(std::int32_t, std::int32_t, std::int32_t,
                      bool) = [](std::int32_t, std::int32_t, std::int32_t, bool) { return false; };
    void (*endDialog)() = [] {};
    void (*abortDialog)() = [] {};
    void (*startLineOverView)() = [] {};
    bool (*isLineRunning)() = [] { return false; };
    // The animation of that name and its flags; false when the view has none.
    bool (*findSpw)(const char*, std::int32_t&) = [](const char*, std::int32_t&) { return false; };
    // The cross-fade's renderings.
    void (*updateCamera)(Velkgen::CSurface&) = [](Velkgen::CSurface&) {};
    void (*clearSpwTargets)() = [] {};
    // The legend page under the cursor; false when none.
    bool (*legendPageAt)(std::int32_t, std::int32_t, MbString&) = [](std::int32_t, std::int32_t, MbString&) {
        return false;
    };
};

// The scene-file manager.
struct SceneHooks {
    bool (*open)(const char*) = SceneFile_Open;
    void (*unload)() = SceneFile_Close;
    // The current view's name; empty without one.
    MbString (*currentViewName)() = SceneFile_CurrentViewName;
    // Whether the current place has a view of that id.
    bool (*hasView)(std::int32_t) = SceneFile_HasView;
};

// The main and dialogue scripts beyond what the script core reads: sections and commands.
struct MainScriptHooks {
    bool (*gotoSection)(const char*, std::int32_t) = [](const char*, std::int32_t) { return false; };
    // Runs from the section's start or from where it stopped; false when it paused.
    bool (*run)(Game&, bool, std::int32_t) = [](Game&, bool, std::int32_t) { return true; };
};

// The screens, the icon bar, the inventory and the purse.
struct ScreenHooks {
    void (*init)(Game&) = [](Game&) {};
    void (*unload)() = [] {};
    // Modes 12, 14, 15 and 16: open, one frame (false when the screen closes), leave.
    void (*open)(std::int32_t, const MbString&) = [](std::int32_t, const MbString&) {};
    bool (*run)(std::int32_t, std::int32_t, std::int32_t,
                std::int32_t) = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return false; };
    void (*leave)(std::int32_t) = [](std::int32_t) {};
    // The main menu: open (game in progress, can resume), one frame's result, leave.
    void (*mainMenuOpen)(bool, bool) = [](bool, bool) {};
    std::int32_t (*mainMenuRun)(std::int32_t, std::int32_t, std::int32_t) = [](std::int32_t, std::int32_t,
                                                                               std::int32_t) { return 1; };
    void (*mainMenuLeave)() = [] {};
    MbString (*saveFileName)() = [] { return MbString(); };
    // The icon bar.
    void (*iconBarLoad)(Game&) = [](Game&) {};
    void (*iconBarUnload)() = [] {};
    bool (*iconBarIsOpen)() = [] { return false; };
    void (*iconBarOpen)() = [] {};
    void (*iconBarClose)() = [] {};
    void (*iconBarSlideOut)() = [] {};
    bool (*iconBarUpdate)(std::int32_t, std::int32_t, std::int32_t,
                          bool) = [](std::int32_t, std::int32_t, std::int32_t, bool) { return false; };
    void (*iconBarDraw)(Velkgen::CSurface&) = [](Velkgen::CSurface&) {};
    void (*iconBarOnMouse)(Game&, std::int32_t, std::int32_t, std::int32_t,
                           bool) = [](Game&, std::int32_t, std::int32_t, std::int32_t, bool) {};
    void (*inventorySelect)(std::int32_t) = [](std::int32_t) {};
    // The 32 slots emptied and nothing selected.
    void (*inventoryClear)() = [] {};
    // The inventory brought in line with INVENT and HAND, after every script assignment to a variable.
    void (*inventorySync)() = [] {};
    // The purse animation.
    void (*bagInit)() = [] {};
    void (*bagLoad)(std::int32_t, std::int32_t) = [](std::int32_t, std::int32_t) {};
    bool (*bagRun)() = [] { return false; };
    void (*bagUnload)() = [] {};
};

// The eight puzzles, by slot.
struct PuzzleHooks {
    void (*create)(Game&) = [](Game&) {};
    void (*destroy)() = [] {};
    bool (*exists)(std::int32_t) = [](std::int32_t) { return false; };
    void (*enter)(std::int32_t, const std::vector<std::uint8_t>*) = [](std::int32_t,
                                                                       const std::vector<std::uint8_t>*) {};
    bool (*run)(std::int32_t, std::int32_t, std::int32_t,
                std::int32_t) = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return false; };
    bool (*keepsState)(std::int32_t) = [](std::int32_t) { return false; };
    std::int32_t (*stateSize)(std::int32_t) = [](std::int32_t) { return 0; };
    void (*saveState)(std::int32_t, std::vector<std::uint8_t>&) = [](std::int32_t,
                                                                     std::vector<std::uint8_t>&) {};
    void (*leave)(std::int32_t) = [](std::int32_t) {};
    // Whether the slot's puzzle takes a loaded block of its state size; nothing changes either way.
    bool (*checkState)(std::int32_t, const std::uint8_t*, std::size_t) = [](std::int32_t, const std::uint8_t*,
                                                                            std::size_t) { return true; };
};

// The four view effects and the picture cross-fade.
struct EffectHooks {
    void (*create)(Game&) = [](Game&) {};
    void (*destroy)() = [] {};
    void (*start)(std::int32_t, const float*) = [](std::int32_t, const float*) {};
    void (*stop)(std::int32_t) = [](std::int32_t) {};
    bool (*beforeDraw)(std::int32_t) = [](std::int32_t) { return true; };
    bool (*afterDraw)(std::int32_t) = [](std::int32_t) { return true; };
    void (*crossFadeStart)() = Game_CrossFadeStart;
    bool (*crossFadeStep)() = Game_CrossFadeStep; // true when it ended
    void (*crossFadeEnd)() = Game_CrossFadeEnd;
};

// The sound player and the music list.
struct SoundHooks {
    bool (*init)(std::int32_t, std::int32_t, std::int32_t) = [](std::int32_t, std::int32_t, std::int32_t) {
        return false;
    };
    // Nothing in the program: the one player lives as long as main and ends with it.
    void (*release)() = [] {};
    // Null until the readers come: the files then only have to open.
    bool (*loadAmbientTable)(const char*) = nullptr;
    bool (*openMusicList)(const char*) = nullptr;
    bool (*hasWaveOut)() = [] { return false; };
    void (*setWaveOutVolume)(std::int32_t) = [](std::int32_t) {};
    void (*enableMusic)(bool) = [](bool) {};
    void (*enableAmbient)(bool) = [](bool) {};
    void (*playAmbient)(const char*) = [](const char*) {};
    void (*playRandomMusic)(const char*, bool) = [](const char*, bool) {};
    void (*playMusicFromList)(const char*) = [](const char*) {};
    void (*stopAmbient)() = [] {};
    void (*stopMusic)() = [] {};
    void (*resumeMusic)() = [] {};
    void (*resumeAmbient)() = [] {};
    void (*stopEffectsAndVoice)() = [] {};
    void (*clearRememberedMusic)() = [] {};
    void (*stopAll)() = [] {};
};

// The movie window.
struct MovieHooks {
    void (*setup)(Game&) = [](Game&) {};
    void (*release)() = [] {};
    void (*play)(const char*) = [](const char*) {};
    void (*playList)(const char*) = [](const char*) {};
    // A window message the movie window handles, with its result.
    bool (*handleMessage)(std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t&) =
        [](std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t&) { return false; };
};

// Saves, loads, new games and the settings. The program keeps the game object's own operations and fills
// the save file's reader and writer.
struct SaveHooks {
    void (*autoSave)(Game&) = Game_AutoSave;
    void (*saveGameSlot)(Game&, std::int32_t) = Game_SaveGameSlot;
    void (*newGame)(Game&) = Game_NewGame;
    void (*loadGame)(Game&, const MbString&) = Game_LoadGame;
    void (*saveGame)(Game&, const MbString&) = Game_SaveGame;
    void (*startVisit)(Game&) = Game_StartVisit;
    void (*loadAutoSave)(Game&) = Game_LoadAutoSave;
    bool (*canResume)(Game&) = Game_CanResume;
    void (*quit)(Game&) = Game_Quit;
    // One of the five settings ("Volume", "Music", "Mivel3D", "SubTitle", ...), its default when unset.
    std::int32_t (*setting)(const char*) = Game_Setting;
    // The save file's reader and writer (the whole file: every object's block); false when the file
    // cannot be read or written.
    bool (*readSave)(const char*, Game&) = [](const char*, Game&) { return false; };
    bool (*writeSave)(const char*, Game&) = [](const char*, Game&) { return false; };
    // Whether the install holds the scene and view a save file names, asked before a load changes
    // anything: empty when it does (or the file holds no view to check), else the reason.
    std::string (*checkSave)(const char*) = [](const char*) { return std::string(); };
};

// The data files read at start-up whose readers come with their modules: they only have to open.
struct DataHooks {
    bool (*loadHyperText)(const char*) = nullptr;
    // The wait picture's decoder: pixels in RGB565 (true) or RGB555, rows packed.
    bool (*loadJpeg)(const char*, bool, std::vector<std::uint16_t>&, std::int32_t&,
                     std::int32_t&) = Jpeg_LoadPicture;
};

// The debug window.
struct DebugHooks {
    // Whether the word "debug" of the command line sets the debug flag.
    bool debugWordSetsFlag = false;
    void (*create)(Game&) = [](Game&) {};
    void (*destroy)() = [] {};
    bool (*isActive)() = [] { return false; };
    // Its clicks and typed text handled, every frame whether or not the game window is active.
    void (*pump)() = [] {};
    // The scene file's name and the panorama's path, shown in the debug window.
    void (*setWamText)(const char*) = [](const char*) {};
    void (*setMivelText)(const char*) = [](const char*) {};
};

// What the main script's commands and the view's clicks reach beyond the game object: the music and
// sound effects, the debug window, the inventory and the dialogue display.
struct CommandHooks {
    // The name, loop, fade, and the script line that names it ("file(line)"), named with a missing file.
    void (*playMusic)(const char*, bool, bool, const char*) = [](const char*, bool, bool, const char*) {};
    void (*stopMusic)(bool) = [](bool) {}; // fade; forgets the name
    // The name and the script line that names it, as for a music.
    void (*playSound)(const char*, const char*) = [](const char*, const char*) {};
    // The debug window: whether it exists, a line of its output, the hand object shown, its hand list.
    bool (*debugWindowExists)() = [] { return false; };
    void (*debugOutput)(const char*) = [](const char*) {};
    void (*debugShowHand)(const char*) = [](const char*) {};
    void (*debugRefillHands)() = [] {};
    // The inventory brought in line with INVENT and HAND; the object in hand (-1 when none is selected);
    // the hand emptied.
    void (*syncInventory)() = [] {};
    std::int32_t (*handObject)() = [] { return -1; };
    void (*dropHand)() = [] {};
    // The dialogue display's next run: the dialogue (or, line only, the line) id, the target to turn to
    // and the two numbers.
    void (*setDialog)(const char*, const char*, std::int32_t, std::int32_t,
                      bool) = [](const char*, const char*, std::int32_t, std::int32_t, bool) {};
};

struct GameHooks {
    ViewHooks view;
    SceneHooks scene;
    MainScriptHooks mainScript;
    ScreenHooks screens;
    PuzzleHooks puzzles;
    EffectHooks effects;
    SoundHooks sound;
    MovieHooks movie;
    SaveHooks saves;
    DataHooks data;
    DebugHooks debug;
    CommandHooks commands;
};

// The hooks every game object calls; the defaults until a module fills its struct.
GameHooks& GetGameHooks();
// Back to the defaults (tests).
void ResetGameHooks();
