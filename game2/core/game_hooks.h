// The modules the game object drives that are built above or beside it: one hooks struct per module, each
// with do-nothing defaults, filled in by the module when it lands (or by a test's fakes).
#pragma once

#include "game2/core/mb_string.h"
#include "game2/scenes/jpeg.h"
#include "game2/script/scene_file.h"

#include <cstdint>
#include <vector>

namespace Velkgen {
class CSurface;
}

class Game;

// The settings' defaults: "SaveAuto" 1, "SubTitle" 1, "Music" 1, "Mivel3D" 2, "Volume" 66; 0 for others.
std::int32_t DefaultGameSetting(const char* name);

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
};

// The four view effects and the picture cross-fade.
struct EffectHooks {
    void (*create)(Game&) = [](Game&) {};
    void (*destroy)() = [] {};
    void (*start)(std::int32_t, const std::int32_t*) = [](std::int32_t, const std::int32_t*) {};
    void (*stop)(std::int32_t) = [](std::int32_t) {};
    bool (*beforeDraw)(std::int32_t) = [](std::int32_t) { return true; };
    bool (*afterDraw)(std::int32_t) = [](std::int32_t) { return true; };
    void (*crossFadeStart)() = [] {};
    bool (*crossFadeStep)() = [] { return true; }; // true when it ended
    void (*crossFadeEnd)() = [] {};
};

// The sound player and the music list.
struct SoundHooks {
    bool (*init)(std::int32_t, std::int32_t, std::int32_t) = [](std::int32_t, std::int32_t, std::int32_t) {
        return false;
    };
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

// Saves, loads, new games and the settings.
struct SaveHooks {
    void (*autoSave)(Game&) = [](Game&) {};
    void (*saveGameSlot)(Game&, std::int32_t) = [](Game&, std::int32_t) {};
    void (*newGame)(Game&) = [](Game&) {};
    void (*loadGame)(Game&, const MbString&) = [](Game&, const MbString&) {};
    void (*saveGame)(Game&, const MbString&) = [](Game&, const MbString&) {};
    void (*startVisit)(Game&) = [](Game&) {};
    void (*loadAutoSave)(Game&) = [](Game&) {};
    bool (*canResume)(Game&) = [](Game&) { return false; };
    void (*quit)(Game&) = [](Game&) {};
    // One of the five settings ("Volume", "Music", "Mivel3D", "SubTitle", ...), its default when unset.
    std::int32_t (*setting)(const char*) = DefaultGameSetting;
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
    // The scene file's name and the panorama's path, shown in the debug window.
    void (*setWamText)(const char*) = [](const char*) {};
    void (*setMivelText)(const char*) = [](const char*) {};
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
};

// The hooks every game object calls; the defaults until a module fills its struct.
GameHooks& GetGameHooks();
// Back to the defaults (tests).
void ResetGameHooks();
