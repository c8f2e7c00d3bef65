// The game object's mode stack, its modes and the operations that open them.
#include "game2/core/game.h"

#include "engine/framework/direct_draw_window.h"
#include "engine/framework/key_tables.h"
#include "game2/core/data_file.h"
#include "game2/core/game_keys.h"
#include "game2/sound/pausable_clock.h"
#include "platform/debug_sink.h"
#include "platform/input.h"

#include <cmath>
#include <cstdlib>

namespace {

bool SpaceHeld() {
    return Velkgen::IsKeyDown(kKeySpace);
}

bool SpaceOrEscapeHeld() {
    return Velkgen::IsKeyDown(kKeySpace) || Velkgen::IsKeyDown(kKeyEscape);
}

// One bit for each button, 1, 2 and 4 in the array's order: clicks {1, 0, 1} give 5.
std::int32_t ClickBits(const std::array<std::uint8_t, 3>& click) {
    return (click[0] != 0 ? 1 : 0) | (click[1] != 0 ? 2 : 0) | (click[2] != 0 ? 4 : 0);
}

} // namespace

// The static is built at the first call, so the hooks can be reached whatever order the program's
// globals are constructed in.
GameHooks& GetGameHooks() {
    static GameHooks hooks;
    return hooks;
}

void ResetGameHooks() {
    GetGameHooks() = GameHooks{};
}

Game TheGame;

Game::Game() = default;

Game::~Game() {
    // A program ended outside Terminate (a fatal error of the display's library, say) destroys the game
    // after the DirectX layer: the window is left to the process's end then.
    static_cast<void>(display.release());
}

// ---- the stack

std::int32_t Game::GetMode(std::int32_t depth) const {
    // Depth counts down from the top of the stack, while the array is filled from the bottom: with
    // top at 2, depth 0 reads index 2 and depth 2 reads index 0. An empty stack has top at -1, so
    // every depth is refused.
    if (depth < 0 || depth > top)
        return -1;
    return modeIds[static_cast<std::size_t>(top - depth)];
}

// The search runs from the bottom, so of two entries with the same id the lower one is found. The
// result is a depth for GetMode, not an index: with top at 2, a match at index 0 gives 2.
std::int32_t Game::FindMode(std::int32_t id) const {
    for (std::int32_t i = 0; i <= top; ++i)
        if (modeIds[static_cast<std::size_t>(i)] == id)
            return top - i;
    return -1;
}

bool Game::IsModeStarted(std::int32_t depth) const {
    if (depth < 0 || depth > top)
        return false;
    return modeStarted[static_cast<std::size_t>(top - depth)] != 0;
}

void Game::SetModeStarted(std::int32_t depth, bool started) {
    if (depth < 0 || depth > top)
        return;
    modeStarted[static_cast<std::size_t>(top - depth)] = started ? 1 : 0;
}

// The new mode starts out unstarted, which is what makes RunMode do its opening work at its first
// frame. On a full stack nothing is pushed and the last index is returned.
std::int32_t Game::PushMode(std::int32_t id) {
    if (top >= kStackSize - 1)
        return kStackSize - 1;
    ++top;
    modeIds[static_cast<std::size_t>(top)] = id;
    modeStarted[static_cast<std::size_t>(top)] = 0;
    return top;
}

// With -1 the top mode goes, whatever it is; otherwise the topmost entry of that id goes, even
// from the middle of the stack. The depth of the modes under it changes, so a depth taken before
// the call no longer names the same mode after it.
std::int32_t Game::RemoveMode(std::int32_t id) {
    if (top < 0)
        return -1;
    if (id == -1)
        return modeIds[static_cast<std::size_t>(top--)];
    for (std::int32_t i = top; i >= 0; --i) {
        if (modeIds[static_cast<std::size_t>(i)] != id)
            continue;
        // The entries above the gap move down one, each id together with its started flag; a flag
        // left behind would make a mode open twice or not at all.
        for (std::int32_t j = i; j < top; ++j) {
            modeIds[static_cast<std::size_t>(j)] = modeIds[static_cast<std::size_t>(j + 1)];
            modeStarted[static_cast<std::size_t>(j)] = modeStarted[static_cast<std::size_t>(j + 1)];
        }
        --top;
        return id;
    }
    return -1;
}

std::int32_t Game::HeldButtons() const {
    const MouseInputState& input = GameInput();
    // A press noted for this frame counts even when the button is no longer held, so a quick click
    // still reaches the screens that are only given held buttons.
    const auto down = [&](std::size_t i) { return input.held[i] != 0 || pressedThisFrame[i] != 0; };
    return (down(0) ? 1 : 0) | (down(1) ? 2 : 0) | (down(2) ? 4 : 0);
}

Velkgen::CSurface& Game::Surface() {
    return Velkgen::CDirectDrawWindow::BackSurface();
}

// Clears both the shared input state and the game's own copies of it, so that the click which
// closed a screen is not taken again by the mode beneath.
void Game::ClearMouseFlags() {
    MouseInputState& input = GameInput();
    input.held = {};
    input.clicked = {};
    input.pressed = {};
    click = {};
    pressedThisFrame = {};
}

// ---- one frame of a mode

bool Game::RunMode(std::int32_t depth, bool underlay, bool noinput) {
    // The modes share one pattern: at the first frame the started flag is set and the opening work
    // done, then comes the frame's own work, and at the end the mode is removed. A mode that lies
    // over another runs it by calling RunMode with depth + 1. RunIconBarMode takes the result as
    // whether there is a picture to draw the bar on.
    const std::int32_t m = GetMode(depth);
    const bool started = IsModeStarted(depth);
    GameHooks& hooks = GetGameHooks();
    switch (m) {
    case ModeView:
        return RunViewMode(depth, underlay, noinput);
    case ModeAutoMove:
        cursor.Set(0, GameCursor::kNoShape);
        if (!started) {
            SetModeStarted(depth, true);
            if (hooks.screens.iconBarIsOpen())
                hooks.screens.iconBarSlideOut();
            if (hooks.view.isInDialog())
                hooks.view.abortDialog();
            hooks.view.resumeAutoMove();
        }
        // The move is updated before the click and the keys are looked at, so it advances even in
        // the frame that skips it. A skipped move and a completed one end through the same calls.
        if (hooks.view.updateAutoMove() || click[2] != 0 || SpaceOrEscapeHeld()) {
            // The bar was told to slide out at the first frame; if it is still open when the move
            // ends, it is closed at once.
            if (hooks.screens.iconBarIsOpen())
                hooks.screens.iconBarClose();
            hooks.view.finishAutoMove();
            RemoveMode(ModeAutoMove);
        }
        DrawFrame();
        return true;
    case ModeCrossFade:
        cursor.Set(0, GameCursor::kNoShape);
        if (!started) {
            SetModeStarted(depth, true);
            hooks.view.updateCamera(Surface());
            hooks.view.reloadView();
            RunViewSection(0, 18);
            hooks.view.clearSpwTargets();
            hooks.effects.crossFadeStart();
        }
        if (hooks.effects.crossFadeStep())
            EndCrossFade();
        return true;
    case ModeDialog:
        cursor.Set(0, 0);
        if (!started) {
            SetModeStarted(depth, true);
            hooks.view.startDialog();
        }
        if (!hooks.view.runDialog(cursorX, cursorY, ClickBits(click), SpaceOrEscapeHeld())) {
            hooks.view.endDialog();
            RemoveMode(ModeDialog);
            StartScreenDelay(1);
        }
        DrawFrame();
        return true;
    case ModeDialogLine:
        if (!started) {
            SetModeStarted(depth, true);
            hooks.view.startLineOverView();
        }
        // Unlike the waits, this hands the caller's input flag on, so the mode beneath stays
        // usable while the line runs.
        RunMode(depth + 1, underlay, noinput);
        if (!hooks.view.isLineRunning()) {
            hooks.view.abortDialog();
            RemoveMode(ModeDialogLine);
        }
        return true;
    case ModeWait: {
        if (!started) {
            SetModeStarted(depth, true);
            waitStart = static_cast<std::int32_t>(GameClock.GetElapsedTime());
        }
        const bool drawn = RunMode(depth + 1, true, true);
        // The subtraction is done unsigned and wraps, so the count may pass the end of 32 bits
        // during the wait: a start of 4294967290 and a present time of 10 give 16. The length is
        // widened before it is multiplied, so that a long wait does not overflow.
        const std::int64_t passed = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(GameClock.GetElapsedTime()) - static_cast<std::uint32_t>(waitStart));
        if (passed >= static_cast<std::int64_t>(waitLength) * 1000)
            RemoveMode(ModeWait);
        return drawn;
    }
    case ModeWaitAnimation: {
        if (!started)
            SetModeStarted(depth, true);
        const bool drawn = RunMode(depth + 1, true, true);
        std::int32_t flags = 0;
        // The wait ends when there is no name, when the name is not found, or when both bits of
        // 0x18 are set: flags 0x1A end it, 0x08 alone does not. The order matters, as the flags
        // are only looked at once the name was found.
        if (waitAnimation.IsEmpty() || !hooks.view.findSpw(waitAnimation.GetText(), flags) ||
            (flags & 0x18) == 0x18) {
            RemoveMode(ModeWaitAnimation);
            waitAnimation.Empty();
        }
        return drawn;
    }
    case ModeIconBar:
        if (!started) {
            SetModeStarted(depth, true);
            hooks.screens.iconBarOpen();
        }
        return RunIconBarMode(depth, underlay, noinput);
    case ModeListMenu:
    case ModeEncyclopedia:
    case ModePictureViewer:
    case ModeDemo:
        if (!started) {
            SetModeStarted(depth, true);
            OpenScreen(m);
        }
        if (m == ModeEncyclopedia)
            hooks.sound.playRandomMusic("main", false);
        if (!hooks.screens.run(m, cursorX, cursorY, HeldButtons())) {
            CloseScreen(m);
            if (m != ModeDemo)
                StartScreenDelay(1);
        }
        return true;
    case ModeMainMenu: {
        if (!started) {
            SetModeStarted(depth, true);
            // The matching Resume is in CloseMainMenu, so the menu must be taken down through that
            // method and not by RemoveMode alone.
            GameClock.Pause();
            {
                // With nothing beneath it the menu is all the program shows: it cannot go on without
                // its pictures (its music it goes on without).
                const platform::NeededFiles needed(top == 0);
                // The inner block ends right after this call, so the object above covers the
                // opening of the menu and none of its later frames.
                hooks.screens.mainMenuOpen(gameInProgress, hooks.saves.canResume(*this));
            }
            hooks.sound.stopAmbient();
            hooks.sound.playRandomMusic("main", true);
            hooks.sound.stopEffectsAndVoice();
        }
        hooks.sound.playRandomMusic("main", false);
        const std::int32_t r = hooks.screens.mainMenuRun(cursorX, cursorY, HeldButtons());
        // This may close the menu or push another mode, so the stack may differ afterwards; the
        // line below therefore relies on the saved choice alone. Choice 1 is one that RunMainMenu
        // does nothing for.
        RunMainMenu(r);
        return r == 1;
    }
    case ModeCredits:
        if (!started) {
            SetModeStarted(depth, true);
            hooks.screens.open(ModeCredits, FolderGame);
            hooks.sound.stopAmbient();
            hooks.sound.playMusicFromList("credits");
        }
        if (!hooks.screens.run(ModeCredits, cursorX, cursorY, HeldButtons())) {
            RemoveMode(ModeCredits);
            hooks.screens.leave(ModeCredits);
            hooks.sound.stopMusic();
            // Choice 8 of the menu and EndGame both put the credits over the main menu, so it is
            // the menu's music that comes back here and not the game's.
            hooks.sound.playRandomMusic("main", true);
        }
        return true;
    case ModeMovie:
        if (!started) {
            SetModeStarted(depth, true);
            hooks.sound.clearRememberedMusic();
            hooks.sound.stopAmbient();
            hooks.movie.play(moviePath.GetText());
        }
        // The movie mode lasts a single call: it is played in the opening step above and removed
        // straight after. False is returned because no frame of the game was drawn.
        RemoveMode(ModeMovie);
        hooks.sound.resumeAmbient();
        return false;
    case ModePuzzle:
        return RunPuzzleMode(depth, noinput);
    case ModeMoney:
        if (!started) {
            SetModeStarted(depth, true);
            hooks.screens.bagLoad(moneyAmount, moneyChange);
        }
        // The mode beneath is run first and without input, so that it goes on being shown while
        // the money animation holds the player's clicks.
        RunMode(depth + 1, true, true);
        if (!hooks.screens.bagRun()) {
            hooks.screens.bagUnload();
            RemoveMode(ModeMoney);
        }
        return true;
    default:
        return false;
    }
}

bool Game::RunIconBarMode(std::int32_t depth, bool underlay, bool noinput) {
    GameHooks& hooks = GetGameHooks();
    // Under a mode that holds the input, the bar is updated with zeros instead of the cursor and
    // clicks. The update's result is dropped, so this branch does not close the bar.
    if (noinput) {
        RunMode(depth + 1, underlay, noinput);
        hooks.screens.iconBarUpdate(0, 0, 0, false);
        hooks.screens.iconBarDraw(Surface());
        return true;
    }
    bool drawn;
    // The lowest 105 rows belong to the bar. On a screen 480 high the limit is 375: with the
    // cursor at row 374 the mode beneath gets the input, at row 375 it runs without it.
    if (cursorY < screenHeight - 105) {
        drawn = RunMode(depth + 1, underlay, false);
    } else {
        // The mode beneath gets no input while the cursor is over the bar, so its turns are set to
        // zero here; otherwise nothing in this branch would end a turn already begun.
        if (!viewLocked) {
            hooks.view.turnAlpha(0);
            hooks.view.turnBeta(0);
            hooks.view.turnGamma(0);
        }
        drawn = RunMode(depth + 1, underlay, true);
    }
    const bool open = hooks.screens.iconBarUpdate(cursorX, cursorY, ClickBits(click), SpaceHeld());
    // With no picture beneath there is nothing to draw the bar on. The bar has already had its
    // update for this frame, but neither closing nor drawing follows.
    if (!drawn)
        return false;
    if (!open)
        hooks.screens.iconBarClose();
    hooks.screens.iconBarDraw(Surface());
    return true;
}

bool Game::RunPuzzleMode(std::int32_t depth, bool noinput) {
    GameHooks& hooks = GetGameHooks();
    if (currentPuzzle < 0 || currentPuzzle >= kPuzzles || !hooks.puzzles.exists(currentPuzzle))
        return false;
    cursor.Set(0, 0);
    if (!IsModeStarted(depth)) {
        SetModeStarted(depth, true);
        const auto& state = puzzleStates[static_cast<std::size_t>(currentPuzzle)];
        // The puzzle gets the block EndPuzzle kept from an earlier visit, or null when there is
        // none. The automatic save comes after, when the puzzle is already entered.
        hooks.puzzles.enter(currentPuzzle, state ? &*state : nullptr);
        hooks.saves.autoSave(*this);
    }
    const std::int32_t x = noinput ? puzzleX : cursorX;
    const std::int32_t y = noinput ? puzzleY : cursorY;
    const std::int32_t buttons = noinput ? 0 : HeldButtons();
    if (!hooks.puzzles.run(currentPuzzle, x, y, buttons)) {
        // EndPuzzle comes first, as it still needs currentPuzzle to store the state. Clearing the
        // mouse last also empties the click, so the bar's call below sees no right click in the
        // frame that ends the puzzle.
        EndPuzzle();
        StartScreenDelay(1);
        ClearMouseFlags();
    }
    hooks.screens.iconBarOnMouse(*this, cursorX, cursorY, click[2] != 0 ? 4 : 0, SpaceHeld());
    puzzleX = cursorX;
    puzzleY = cursorY;
    return true;
}

// Each active effect gets a turn before the view is drawn and another after it, and is stopped
// when either returns false. StopSfx clears the flag, so an effect stopped in the first loop is
// passed over in the second. The dialogue is drawn last and so lies over the effects.
void Game::DrawFrame() {
    GameHooks& hooks = GetGameHooks();
    for (std::int32_t n = 0; n < kEffects; ++n)
        if (effectActive[static_cast<std::size_t>(n)] && !hooks.effects.beforeDraw(n))
            StopSfx(n);
    hooks.view.drawView(Surface());
    for (std::int32_t n = 0; n < kEffects; ++n)
        if (effectActive[static_cast<std::size_t>(n)] && !hooks.effects.afterDraw(n))
            StopSfx(n);
    hooks.view.drawDialog(Surface(), hooks.saves.setting("SubTitle") > 0);
}

void Game::StopAllModes() {
    GameHooks& hooks = GetGameHooks();
    // Modes are closed from the top down: each case removes the mode it handles, so the next pass
    // finds the one beneath. The loop ends at an empty stack, an unstarted mode or one without a
    // case, and ClearModes drops what is left.
    for (std::int32_t pass = 0; pass < kStackSize; ++pass) {
        if (top < 0 || !IsModeStarted(0))
            break;
        switch (GetMode(0)) {
        case ModeView:
            StopAllSfx();
            RemoveMode(-1);
            break;
        case ModeAutoMove:
            hooks.view.finishAutoMove();
            RemoveMode(ModeAutoMove);
            break;
        case ModeCrossFade:
            EndCrossFade();
            break;
        case ModeDialog:
            hooks.view.endDialog();
            RemoveMode(ModeDialog);
            break;
        case ModeDialogLine:
            hooks.view.abortDialog();
            RemoveMode(ModeDialogLine);
            break;
        case ModeWait:
            RemoveMode(ModeWait);
            break;
        case ModeIconBar:
            hooks.screens.iconBarClose();
            RemoveMode(ModeIconBar);
            break;
        case ModeListMenu:
        case ModeEncyclopedia:
        case ModePictureViewer:
        case ModeDemo:
            CloseScreen(GetMode(0));
            break;
        case ModeMainMenu:
            // False, because a game whose modes are all being stopped has no music to take up
            // again.
            CloseMainMenu(false);
            break;
        case ModeMovie:
            RemoveMode(ModeMovie);
            hooks.sound.resumeAmbient();
            break;
        case ModePuzzle:
            EndPuzzle();
            break;
        case ModeMoney:
            hooks.screens.bagUnload();
            RemoveMode(ModeMoney);
            break;
        default:
            // Modes without an end are left to the clearing.
            pass = kStackSize;
            break;
        }
    }
    ClearModes();
}

void Game::EndCrossFade() {
    GetGameHooks().effects.crossFadeEnd();
    RemoveMode(ModeCrossFade);
}

// ---- screens and the main menu

void Game::OpenScreen(std::int32_t mode) {
    GameHooks& hooks = GetGameHooks();
    // The clock stands still while the screen is open; CloseScreen resumes it, so the two must be
    // called in pairs.
    GameClock.Pause();
    if (mode == ModeEncyclopedia) {
        hooks.screens.open(mode, encyclopediaPage);
        // Over the main menu the sounds are left alone, since the menu changed them when it
        // opened. CloseScreen makes the same test, so the game's music is only resumed where it
        // was replaced here.
        if (FindMode(ModeMainMenu) < 0) {
            hooks.sound.stopAmbient();
            hooks.sound.playRandomMusic("main", true);
            hooks.sound.stopEffectsAndVoice();
        }
    } else if (mode == ModePictureViewer) {
        hooks.screens.open(mode, pictureName);
    } else {
        hooks.screens.open(mode, MbString());
    }
}

void Game::CloseScreen(std::int32_t mode) {
    GameHooks& hooks = GetGameHooks();
    GameClock.Resume();
    RemoveMode(mode);
    hooks.screens.leave(mode);
    ClearMouseFlags();
    if (mode == ModeEncyclopedia && FindMode(ModeMainMenu) < 0) {
        hooks.sound.stopMusic();
        hooks.sound.resumeMusic();
        hooks.sound.resumeAmbient();
    }
    if (mode == ModePictureViewer)
        hooks.screens.inventorySelect(-1);
}

// Resume is true when what lies beneath goes on and wants its own music and ambient sound back. It
// is false when something else follows at once, such as a new game, a loaded one or the end of the
// program.
void Game::CloseMainMenu(bool resume) {
    GameHooks& hooks = GetGameHooks();
    GameClock.Resume();
    RemoveMode(ModeMainMenu);
    hooks.screens.mainMenuLeave();
    ClearMouseFlags();
    if (resume) {
        hooks.sound.stopMusic();
        hooks.sound.resumeMusic();
        hooks.sound.resumeAmbient();
    }
}

void Game::RunMainMenu(std::int32_t r) {
    GameHooks& hooks = GetGameHooks();
    switch (r) {
    case -1:
        CloseMainMenu(true);
        // The menu could not be drawn (a picture or a text of it damaged, and named): with no game beneath
        // it nothing is left to show, and the program stops rather than wait on a black screen.
        if (top < 0) {
            platform::OutputDebugString("error: the main menu cannot be shown, and no game is open: the "
                                        "program ends\n",
                                        platform::DebugKind::Warning);
            GameTerminate(kGameFailureExitCode);
        }
        break;
    case 0:
        CloseMainMenu(false);
        hooks.saves.quit(*this);
        break;
    case 2:
        // Going back needs a game or a visit to return to; without one the choice is ignored and
        // the menu stays.
        if (gameInProgress || visitInProgress)
            CloseMainMenu(true);
        break;
    case 3:
        CloseMainMenu(false);
        hooks.saves.newGame(*this);
        break;
    case 4: {
        // The name is fetched while the menu that holds it is still open, and the copy is used
        // after the menu has closed.
        const MbString name = hooks.screens.saveFileName();
        // A save the install cannot restore, or a name the game would not give a save, is refused with the
        // menu still open: closed, the game would have nothing left to run.
        if (!IsSafeSaveName(name) || RefusesSave(SaveGame_LoadPath(name)))
            break;
        CloseMainMenu(false);
        hooks.saves.loadGame(*this, name);
        break;
    }
    case 5:
        // The save is written first; then the menu is closed and pushed anew. The new one is
        // unstarted, so mainMenuOpen runs again at its next frame and asks canResume afresh, now
        // with the new save written.
        hooks.saves.saveGame(*this, hooks.screens.saveFileName());
        CloseMainMenu(false);
        OpenMainMenu();
        break;
    case 6:
        CloseMainMenu(false);
        hooks.saves.startVisit(*this);
        break;
    case 7:
        // The encyclopedia and the credits are pushed over the menu without closing it, so the
        // menu shows again when they are removed.
        OpenEncyclopedia(nullptr);
        break;
    case 8:
        OpenCredits();
        break;
    case 9:
        // Refused with the menu still open, like choice 4. The name needs no check here, as it
        // comes from SaveGame_GetFileName and not from the menu.
        if (RefusesSave(SaveGame_GetFileName(0)))
            break;
        CloseMainMenu(false);
        hooks.saves.loadAutoSave(*this);
        break;
    default:
        break;
    }
}

// ---- openers

void Game::StartCrossFade() {
    // This only stacks the mode; its opening work waits for its first turn in RunMode. The openers
    // that take a name or a number keep it in a member until then.
    PushMode(ModeCrossFade);
}

void Game::StartWait(std::int32_t seconds) {
    if (seconds <= 0)
        return;
    waitLength = seconds;
    PushMode(ModeWait);
}

void Game::StartWaitAnimation(const char* name) {
    waitAnimation = MbString(name).Left(32);
    PushMode(ModeWaitAnimation);
}

void Game::OpenListMenu() {
    PushMode(ModeListMenu);
}

void Game::OpenMainMenu() {
    PushMode(ModeMainMenu);
}

void Game::OpenEncyclopedia(const char* page) {
    if (page != nullptr)
        encyclopediaPage = page;
    else
        encyclopediaPage.Empty();
    PushMode(ModeEncyclopedia);
}

void Game::OpenCredits() {
    PushMode(ModeCredits);
}

void Game::OpenPictureViewer(const char* name) {
    pictureName = name;
    PushMode(ModePictureViewer);
}

void Game::PlayMovie(const char* name) {
    const MbString base(name);
    MbString path = FolderFmv.JoinPath(base + ".hns");
    DataFile probe;
    // The ".hns" file is preferred, and opening it is only a test of whether it is there: "intro"
    // gives intro.hns if that opens, otherwise intro.hnm. The second name is not tested.
    if (!probe.Open(path.GetText(), DataFile::OpenRead))
        path = FolderFmv.JoinPath(base + ".hnm");
    probe.Close();
    moviePath = path;
    PushMode(ModeMovie);
}

std::int32_t Game::StartPuzzle(std::int32_t slot) {
    // Mode 18 with a slot outside 0-7 would stand still for good.
    if (slot < 0 || slot >= kPuzzles)
        return -1;
    GameHooks& hooks = GetGameHooks();
    // The puzzle's mode runs nothing under it: a bar left sliding out there would never end its slide,
    // stay open and keep a right click from opening it over the puzzle. It closes at once instead.
    if (hooks.screens.iconBarIsOpen())
        hooks.screens.iconBarClose();
    // The puzzle before is ended first, while currentPuzzle still names it, so that its state is
    // kept. EndPuzzle sets currentPuzzle to -1, which is why the new slot is stored only
    // afterwards.
    if (currentPuzzle != -1)
        EndPuzzle();
    PushMode(ModePuzzle);
    currentPuzzle = slot;
    return slot;
}

void Game::EndPuzzle() {
    GameHooks& hooks = GetGameHooks();
    if (currentPuzzle >= 0 && currentPuzzle < kPuzzles && hooks.puzzles.exists(currentPuzzle)) {
        const std::int32_t size = hooks.puzzles.stateSize(currentPuzzle);
        if (hooks.puzzles.keepsState(currentPuzzle) && size != 0) {
            auto& state = puzzleStates[static_cast<std::size_t>(currentPuzzle)];
            // The block is made at the first visit that keeps a state and used again at later
            // ones; RunPuzzleMode hands it to the puzzle at its next entry. The state is saved
            // before the puzzle is left.
            if (!state)
                state.emplace(static_cast<std::size_t>(size > 0 ? size : 0));
            hooks.puzzles.saveState(currentPuzzle, *state);
        } else {
            // A puzzle that keeps nothing starts afresh at its next visit, even after a loaded save gave
            // it a block.
            puzzleStates[static_cast<std::size_t>(currentPuzzle)].reset();
        }
        hooks.puzzles.leave(currentPuzzle);
    }
    RemoveMode(ModePuzzle);
    currentPuzzle = -1;
}

void Game::StartMoneyAnimation(std::int32_t amount, std::int32_t change) {
    moneyAmount = amount;
    moneyChange = change;
    PushMode(ModeMoney);
}

bool Game::EndGame(bool credits) {
    // Cleared before the menu opens, because RunMode passes gameInProgress to mainMenuOpen.
    gameInProgress = false;
    visitInProgress = false;
    StopAllModes();
    OpenMainMenu();
    // Pushed after the menu, the credits lie on top and run first. The menu beneath is still
    // unstarted and does its opening work once they are removed.
    if (credits)
        OpenCredits();
    return true;
}

// ---- effects, mouse mode, delays

void Game::StartSfx(std::int32_t n, const float* parameters) {
    if (n < 0 || n >= kEffects)
        return;
    effectActive[static_cast<std::size_t>(n)] = true;
    GetGameHooks().effects.start(n, parameters);
}

void Game::StopSfx(std::int32_t n) {
    // An inactive effect is passed over, so its stop hook runs only after a start. That lets
    // StopAllSfx go through every number without asking which are active.
    if (n < 0 || n >= kEffects || !effectActive[static_cast<std::size_t>(n)])
        return;
    effectActive[static_cast<std::size_t>(n)] = false;
    GetGameHooks().effects.stop(n);
}

void Game::StopAllSfx() {
    for (std::int32_t n = 0; n < kEffects; ++n)
        StopSfx(n);
}

void Game::SetMouseMode(std::int32_t mode) {
    // Mode 0 is taken as 1. While mouseModeWatch is set, any call counts as a change, even one
    // that sets the mode already in force.
    if (mode == 0)
        mode = 1;
    if (mouseModeWatch)
        mouseModeChanged = true;
    mouseMode = mode;
    // Mode 2 starts with the pointer in the middle of the window, at 320, 240 for a size of 640 x
    // 480. Without a display there is no window to place it in.
    if (mode == 2 && display != nullptr)
        platform::SetPointerPosition(display->window, {screenWidth / 2, screenHeight / 2});
}

void Game::StartScreenDelay(std::int32_t seconds) {
    // Zero or less leaves a running delay as it is; a positive length replaces it and counts from
    // now.
    if (seconds <= 0)
        return;
    screenDelayLength = seconds;
    screenDelayStart = static_cast<std::int32_t>(GameClock.GetElapsedTime());
}

bool Game::IsScreenDelayRunning() const {
    if (screenDelayLength == 0)
        return false;
    // The same wrapping subtraction as for ModeWait. A delay of 1 second still runs at 999
    // milliseconds and is over at 1000.
    const std::int64_t passed =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(GameClock.GetElapsedTime()) -
                                  static_cast<std::uint32_t>(screenDelayStart));
    return passed < static_cast<std::int64_t>(screenDelayLength) * 1000;
}

void Game::SetTurnSpeed(std::int32_t setting) {
    // Setting 2 is the normal speed of 1.0, and each step away from it adds 0.5 to the factor
    // above or to the divisor below: 4 gives 2.0, 3 gives 1.5, 0 gives 0.5. The speed therefore
    // stays above zero for any setting. Converting to double before subtracting keeps extreme
    // settings from overflowing.
    const double d = std::abs(static_cast<double>(setting) - 2.0);
    turnSpeed = setting >= 2 ? 1.0 + d * 0.5 : 1.0 / (1.0 + d * 0.5);
}
