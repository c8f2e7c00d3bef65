// The first game's menu screens: the texts of "Menu.txt", one builder per page, the start functions that
// open a screen (the main menu on Escape, the player choice at start-up, the disc change, the music
// copy's wait and disk boxes, the credits), TolMenu_stop which closes it, and TolMenu_continue, the
// per-tick step of loop type 5 that draws the page and turns the command of a click into what it asks.
//
// TolMenu_MainInit, TolMenu_Free, TolMenu_start, TolMenu_stop, TolMenu_continue, TolMenu_start_LaunchBox
// and TolMenu_start_Player are the scene engine's entry points (game1/scene/game_seams.h);
// TolMenu_InstallSeams puts this module behind them.
#pragma once

#include "engine/media/spr.h"
#include "game1/menus/mn_listbox.h"
#include "game1/menus/mn_menu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* kTolMenuTextFile = "Menu.txt";
inline constexpr const char* kTolMenuCursorBank = "curseur.spr";

// The menu states of TolMenu_continue.
enum TolMenu_State : std::int32_t {
    kTolMenuIdle = 0,
    kTolMenuOptionsOpening = 1,
    kTolMenuSoundOpening = 2,
    kTolMenuPanelOpening = 3,
    kTolMenuPanelClosing = 4,
    kTolMenuSaveQuestion = 5,
    kTolMenuEraseQuestion = 6,
    kTolMenuQuitQuestion = 7,
    kTolMenuPanelOpen = 8,
    kTolMenuWaitingCD = 9,
    kTolMenuPlayerChosen = 10,
    kTolMenuCredits = 11,
};

// The command ids of the pages.
enum TolMenuCommand : int {
    kTolMenuBack = 1,
    kTolMenuOptions = 2,
    kTolMenuSound = 3,
    kTolMenuLoad = 4,
    kTolMenuFirstPlayer = 5,
    kTolMenuLastPlayer = 9,
    kTolMenuCrosshair = 10,
    kTolMenuInvertY = 11,
    kTolMenuSubtitles = 12,
    kTolMenuErase = 13,
    kTolMenuResolution = 14,
    kTolMenuMasterVolume = 15,
    kTolMenuMusicVolume = 16,
    kTolMenuFxVolume = 17,
    kTolMenuDialogVolume = 18,
    kTolMenuSaveClicked = 20,
    kTolMenuSave = 21,
    kTolMenuMessageOk = 22,
    kTolMenuExit = 23,
    kTolMenuNo = 24,
    kTolMenuYes = 25,
};

// The seven lists of "Menu.txt", in file order.
struct TolMenuTexts {
    std::vector<std::string> mainMenu;
    std::vector<std::string> playerMenu;
    std::vector<std::string> optionsMenu;
    std::vector<std::string> soundMenu;
    std::vector<std::string> loadMenu;
    std::vector<std::string> cdMenu;
    std::vector<std::string> messages;
};

// Fewest texts each list holds once read: every list the pages index is filled up to them.
inline constexpr std::size_t kTolMenuMainCount = 11;
inline constexpr std::size_t kTolMenuPlayerCount = 7;
inline constexpr std::size_t kTolMenuOptionsCount = 10;
inline constexpr std::size_t kTolMenuSoundCount = 6;
inline constexpr std::size_t kTolMenuLoadCount = 5;
inline constexpr std::size_t kTolMenuCDCount = 4;
inline constexpr std::size_t kTolMenuMessagesCount = 4;

// The module's state.
struct TolMenuModule {
    TolMenuTexts texts;
    Velkgen::SprBankData* cursorBank = nullptr;
    std::unique_ptr<CMnMenu> page; // the page on screen; null when no menu screen is open
    std::int32_t previousLoopType = 0;
    std::int32_t state = kTolMenuIdle;
    std::int32_t slide = 0;
    std::int32_t player = 0;
    bool eraseMode = false;
    CMnListEntry selectedSave;
    std::int32_t discPollTick = 0;
    bool escapeCloses = false;
    bool cursorShown = false;
    // The sound page's sliders, fractions 0.0 - 1.0.
    float master = 0.0f;
    float music = 0.0f;
    float effects = 0.0f;
    float dialogue = 0.0f;
};
TolMenuModule& TolMenu_Module();

// Takes the text of "Menu.txt" apart into the seven lists (emptied first), with a warning for each list
// that falls short of its count, which empty texts then make up.
void TolMenu_ReadTexts(const std::string& text);
const TolMenuTexts& TolMenu_GetTexts();

// Reads "Menu.txt" of the language folder (a missing file is a fatal report) and loads the cursor bank.
void TolMenu_ReadAndLoad();
// Deletes the page and frees the cursor bank.
void TolMenu_FreeAll();

// Start functions; the main menu's and the player page's are TolMenu_start and TolMenu_start_Player.
void TolMenu_start_CD();
void TolMenu_start_PleaseWait();
void TolMenu_start_DiskFull();
void TolMenu_start_DiskError();
void TolMenu_start_Credits();
// The message box of a start without any disc of the game.
void TolMenu_ShowLaunchBox();
// True while the disc-change screen waits.
bool TolMenu_IsWaitingCD();

// The page builders: each deletes the current page and makes its own current.
void TolMenu_FreePage();
void TolMenu_BuildPlayerPage();
void TolMenu_BuildMainPage();
void TolMenu_BuildOptionsPage();
void TolMenu_BuildSoundPage();
void TolMenu_BuildLoadPage();
void TolMenu_BuildCDPage();
void TolMenu_BuildWaitPage();
void TolMenu_BuildDiskFullPage();
void TolMenu_BuildDiskErrorPage();
void TolMenu_BuildCreditsPage();

// The per-tick step and the closing, as the scene engine's entry points call them.
void TolMenu_Step();
void TolMenu_Close();

// How the program ends from the credits: CApplication::Terminate unless a test put its own.
using TolMenuTerminate = void (*)(int exitCode);
TolMenuTerminate TolMenu_SetTerminate(TolMenuTerminate terminate);
void TolMenu_Terminate(int exitCode);

// Fills the seams: the scene engine's menu entry points, Escape's may-close flag, the drive layer's
// change-disc menu, the music copy's pages, the script's credits and disc wait.
void TolMenu_InstallSeams();
// Page, state and texts back to the start; the cursor bank freed (tests).
void TolMenu_Reset();
