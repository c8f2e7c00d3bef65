// Fakes for the modules the game object drives: every hook records its call in one list, and a few
// answers are set by the tests.
#pragma once

#include "game2/core/game.h"
#include "game2/script/script_vars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game_fakes {

// What the fakes return to the game. The lambdas read these values at the moment of the call, so a
// test may change one between two frames without installing the fakes again. InstallFakes puts the
// defaults back.
struct Answers {
    bool autoMoveEnds = false;
    bool runDialog = true;
    bool lineRunning = true;
    bool findSpw = true;
    std::int32_t spwFlags = 0;
    bool crossFadeEnds = false;
    bool screenRun = true;
    std::int32_t mainMenu = 1;
    bool iconBarOpen = false;
    bool iconBarUpdate = true;
    bool bagRun = true;
    bool puzzleExists = true;
    bool puzzleRun = true;
    bool keepsState = true;
    // The size reported for a puzzle's state. The saveState fake records the size of the buffer it
    // is given, so a test can compare the two.
    std::int32_t stateSize = 4;
    bool mouseOverChanged = false;
    bool sectionFound = true;
    bool scriptRun = true;
    bool sceneOpens = true;
    bool hasView = true;
    // The frame tests see this name whole in "gotoSection TEMPLE01 1", but only as "TEMPLE" in the
    // ambient and music calls.
    MbString viewName = "TEMPLE01";
    // Empty means there is no legend under the pointer.
    MbString legendPage;
};

// A static inside an inline function is one object for the whole program, so each source file that
// includes this header appends to the same list, and call order holds across all modules.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Returned by reference so that a test can assign to a single field, as in Answer().scriptRun =
// false.
inline Answers& Answer() {
    static Answers answers;
    return answers;
}

inline void Record(const std::string& call) {
    Calls().push_back(call);
}

inline std::string Num(std::int32_t n) {
    return std::to_string(n);
}

// Every hook of the game recorded.
inline void InstallFakes() {
    ResetGameHooks();
    // The list and the answers outlive a test, so both are reset here; otherwise the calls and
    // settings of one test would show up in the next.
    Calls().clear();
    Answer() = Answers{};
    // Must stay a reference: the assignments below have to land in the hooks the game itself uses,
    // not in a copy.
    GameHooks& h = GetGameHooks();
    h.view.reloadView = [] { Record("reloadView"); };
    // The angles are dropped from the record. The frame tests check the amounts through the game's
    // deltaAlpha and deltaBeta instead.
    h.view.turnAlpha = [](double) { Record("turnAlpha"); };
    h.view.turnBeta = [](double) { Record("turnBeta"); };
    h.view.turnGamma = [](double) { Record("turnGamma"); };
    // A true answer makes the view mode run the loop part of its script in that frame, even
    // without a click.
    h.view.onMouseOver = [](std::int32_t, std::int32_t) {
        Record("onMouseOver");
        return Answer().mouseOverChanged;
    };
    h.view.onMouseClick = [](std::int32_t, std::int32_t) { Record("onMouseClick"); };
    h.view.processWarpTo = [] { Record("processWarpTo"); };
    h.view.updateCursor = [] { Record("updateCursor"); };
    h.view.drawView = [](Velkgen::CSurface&) { Record("drawView"); };
    h.view.drawDialog = [](Velkgen::CSurface&, bool subtitles) {
        // The plus sign marks a call with subtitles on.
        Record(subtitles ? "drawDialog+" : "drawDialog");
    };
    // Two different, non-zero angles, so a kept angle can be told from a given one: GotoView(3,
    // kKeepAngle, 0.5f) is recorded as "setNextView 3 1.250000 0.500000". These getters leave no
    // entry in the list.
    h.view.alpha = [] { return 1.25; };
    h.view.beta = [] { return -0.5; };
    h.view.setNextView = [](std::int32_t id, double a, double b) {
        // std::to_string prints a double with six decimals, so expected strings need "0.500000",
        // not "0.5".
        Record("setNextView " + Num(id) + " " + std::to_string(a) + " " + std::to_string(b));
    };
    h.view.resumeAutoMove = [] { Record("resumeAutoMove"); };
    h.view.updateAutoMove = [] {
        Record("updateAutoMove");
        return Answer().autoMoveEnds;
    };
    h.view.finishAutoMove = [] { Record("finishAutoMove"); };
    h.view.isInDialog = [] { return false; };
    h.view.startDialog = [] { Record("startDialog"); };
    h.view.runDialog = [](std::int32_t, std::int32_t, std::int32_t, bool) {
        Record("runDialog");
        return Answer().runDialog;
    };
    h.view.endDialog = [] { Record("endDialog"); };
    h.view.abortDialog = [] { Record("abortDialog"); };
    h.view.startLineOverView = [] { Record("startLineOverView"); };
    h.view.isLineRunning = [] { return Answer().lineRunning; };
    h.view.findSpw = [](const char*, std::int32_t& flags) {
        // The flags are filled in even when the answer is that nothing was found.
        flags = Answer().spwFlags;
        return Answer().findSpw;
    };
    h.view.updateCamera = [](Velkgen::CSurface&) { Record("updateCamera"); };
    h.view.clearSpwTargets = [] { Record("clearSpwTargets"); };
    h.view.legendPageAt = [](std::int32_t, std::int32_t, MbString& page) {
        page = Answer().legendPage;
        // Found or not follows from the page alone, so a test only has to set legendPage. Any
        // non-empty text counts as found, "***" included.
        return !page.IsEmpty();
    };
    h.scene.open = [](const char* name) {
        // Recorded before the answer is given, so an open that fails still appears in the list.
        Record(std::string("sceneOpen ") + name);
        return Answer().sceneOpens;
    };
    h.scene.currentViewName = [] { return Answer().viewName; };
    h.scene.hasView = [](std::int32_t) { return Answer().hasView; };
    h.mainScript.gotoSection = [](const char* name, std::int32_t part) {
        Record(std::string("gotoSection ") + name + " " + Num(part));
        return Answer().sectionFound;
    };
    h.mainScript.run = [](Game&, bool fromStart, std::int32_t) {
        // "run" starts the section from its beginning, "continue" resumes a paused one. When
        // scriptRun is false the game treats the script as paused, and the next frame records
        // "continue".
        Record(fromStart ? "run" : "continue");
        return Answer().scriptRun;
    };
    h.screens.open = [](std::int32_t mode, const MbString& what) {
        // The space is added even when the text is empty, so mode 14 without a text is recorded as
        // "open 14 " with a trailing space.
        Record("open " + Num(mode) + " " + what.GetText());
    };
    h.screens.run = [](std::int32_t mode, std::int32_t, std::int32_t, std::int32_t) {
        Record("screenRun " + Num(mode));
        return Answer().screenRun;
    };
    h.screens.leave = [](std::int32_t mode) { Record("leave " + Num(mode)); };
    h.screens.mainMenuOpen = [](bool inProgress, bool) {
        Record(std::string("mainMenuOpen ") + (inProgress ? "1" : "0"));
    };
    // Leaves no entry in the list; only opening and leaving the main menu are recorded.
    h.screens.mainMenuRun = [](std::int32_t, std::int32_t, std::int32_t) { return Answer().mainMenu; };
    h.screens.mainMenuLeave = [] { Record("mainMenuLeave"); };
    h.screens.saveFileName = [] { return MbString("Save one"); };
    h.screens.iconBarIsOpen = [] { return Answer().iconBarOpen; };
    h.screens.iconBarOpen = [] { Record("iconBarOpen"); };
    h.screens.iconBarClose = [] { Record("iconBarClose"); };
    h.screens.iconBarSlideOut = [] { Record("iconBarSlideOut"); };
    h.screens.iconBarUpdate = [](std::int32_t, std::int32_t, std::int32_t, bool) {
        Record("iconBarUpdate");
        return Answer().iconBarUpdate;
    };
    h.screens.iconBarDraw = [](Velkgen::CSurface&) { Record("iconBarDraw"); };
    h.screens.iconBarOnMouse = [](Game&, std::int32_t, std::int32_t, std::int32_t buttons, bool) {
        // Only the buttons are recorded; the position and the flag are dropped, so expected lists
        // do not depend on where the pointer is.
        Record("iconBarOnMouse " + Num(buttons));
    };
    h.screens.inventorySelect = [](std::int32_t n) { Record("inventorySelect " + Num(n)); };
    h.screens.bagLoad = [](std::int32_t a, std::int32_t c) { Record("bagLoad " + Num(a) + " " + Num(c)); };
    h.screens.bagRun = [] {
        Record("bagRun");
        return Answer().bagRun;
    };
    h.screens.bagUnload = [] { Record("bagUnload"); };
    h.puzzles.exists = [](std::int32_t) { return Answer().puzzleExists; };
    h.puzzles.enter = [](std::int32_t slot, const std::vector<std::uint8_t>* state) {
        // " state" tells that a saved state was passed in. It depends on the pointer alone, so an
        // empty vector is marked too.
        Record("enter " + Num(slot) + (state != nullptr ? " state" : ""));
    };
    h.puzzles.run = [](std::int32_t slot, std::int32_t, std::int32_t, std::int32_t) {
        Record("puzzleRun " + Num(slot));
        return Answer().puzzleRun;
    };
    h.puzzles.keepsState = [](std::int32_t) { return Answer().keepsState; };
    h.puzzles.stateSize = [](std::int32_t) { return Answer().stateSize; };
    h.puzzles.saveState = [](std::int32_t slot, std::vector<std::uint8_t>& state) {
        // The size is that of the buffer as the game hands it over, before it is filled.
        Record("saveState " + Num(slot) + " " + Num(static_cast<std::int32_t>(state.size())));
        // Keeps the size and fills each byte with slot + 1, so slot 2 with four bytes gives 3, 3,
        // 3, 3. The added one keeps slot 0 distinct from a zeroed buffer.
        state.assign(state.size(), static_cast<std::uint8_t>(slot + 1));
    };
    // The word "puzzle" keeps this apart from the "leave" entry of the screens, which also ends in
    // a number.
    h.puzzles.leave = [](std::int32_t slot) { Record("leave puzzle " + Num(slot)); };
    h.effects.start = [](std::int32_t n, const float*) { Record("sfxStart " + Num(n)); };
    h.effects.stop = [](std::int32_t n) { Record("sfxStop " + Num(n)); };
    h.effects.crossFadeStart = [] { Record("crossFadeStart"); };
    h.effects.crossFadeStep = [] {
        Record("crossFadeStep");
        // False keeps the cross-fade going; a test sets crossFadeEnds to let it finish.
        return Answer().crossFadeEnds;
    };
    h.effects.crossFadeEnd = [] { Record("crossFadeEnd"); };
    h.sound.playAmbient = [](const char* key) { Record(std::string("playAmbient ") + key); };
    h.sound.playRandomMusic = [](const char* key, bool forced) {
        Record(std::string("playRandomMusic ") + key + (forced ? " forced" : ""));
    };
    h.sound.playMusicFromList = [](const char* name) { Record(std::string("playMusicFromList ") + name); };
    h.sound.stopAmbient = [] { Record("stopAmbient"); };
    h.sound.stopMusic = [] { Record("stopMusic"); };
    h.sound.resumeMusic = [] { Record("resumeMusic"); };
    h.sound.resumeAmbient = [] { Record("resumeAmbient"); };
    h.sound.stopEffectsAndVoice = [] { Record("stopEffectsAndVoice"); };
    h.sound.clearRememberedMusic = [] { Record("clearRememberedMusic"); };
    h.movie.play = [](const char* path) { Record(std::string("moviePlay ") + path); };
    // The save hooks write and load nothing; a test sees only that they were called, in which
    // order and with which slot or name.
    h.saves.autoSave = [](Game&) { Record("autoSave"); };
    h.saves.saveGameSlot = [](Game&, std::int32_t slot) { Record("saveGameSlot " + Num(slot)); };
    h.saves.newGame = [](Game&) { Record("newGame"); };
    h.saves.loadGame = [](Game&, const MbString& name) { Record(std::string("loadGame ") + name.GetText()); };
    h.saves.saveGame = [](Game&, const MbString& name) { Record(std::string("saveGame ") + name.GetText()); };
    h.saves.startVisit = [](Game&) { Record("startVisit"); };
    h.saves.loadAutoSave = [](Game&) { Record("loadAutoSave"); };
    h.saves.quit = [](Game&) { Record("quit"); };
}

// The calls recorded since the last look, and forgets them.
inline std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    // Swapping with an empty local list empties the shared one in the same step, so the next look
    // holds only later calls. Tests also call this just to drop the entries made during set-up.
    calls.swap(Calls());
    return calls;
}

// The stack bottom to top as "id:started".
inline std::string Stack(const Game& game) {
    std::string text;
    // top is the index of the uppermost mode, not a count, hence the <=. With top 1, a started
    // mode 0 and mode 14 not yet started above it, the text is "0:1 14:0". A negative top gives an
    // empty text.
    for (std::int32_t i = 0; i <= game.top; ++i)
        text += (i ? " " : "") + std::to_string(game.modeIds[static_cast<std::size_t>(i)]) + ":" +
                std::to_string(game.modeStarted[static_cast<std::size_t>(i)]);
    return text;
}

} // namespace game_fakes
