/*
 * Connects the game to its single GameView by filling tables of hooks. Each hook fetches the view
 * through TheGameView when it is called, so filling the tables does not itself build the view; the
 * first call that needs it does. The attach hook binds the view to the game, the scene, the dialog
 * script and the display's pixel format, and the script hooks pass that same view to the main
 * script. Camera, automatic movement, mouse and dialog calls are mostly passed straight on.
 */
#include "game2/scenes/game_view.h"

#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/legend_file.h"
#include "game2/script/dialog_script.h"
#include "game2/script/main_script.h"
#include "game2/script/scene_file.h"

GameView::GameView() {
    autoMove.active = false;
    nextView.id = 1;
    nextView.alpha = nextView.beta = 0;
    scene = &TheSceneFile();
    voice = SoundPlayerVoice();
}

GameView::~GameView() {
    Unload();
}

void GameView::DrawView(Velkgen::CSurface* surface) {
    // A null surface is accepted and nothing is drawn.
    if (surface != nullptr)
        Draw(surface);
}

GameView& TheGameView() {
    // Built on first use and kept until the program ends, when its destructor unloads it.
    static GameView view;
    return view;
}

void GameView_FillHooks(ViewHooks& h) {
    h.initCamera = [](std::int32_t w, std::int32_t hh) { TheGameView().InitCamera(w, hh); };
    h.attach = [](Game& game) {
        GameView& view = TheGameView();
        view.game = &game;
        view.scene = &TheSceneFile();
        view.dialogScript = &TheDialogScript();
        // Whether the dialog file is open is looked at only at this moment; if it is closed, the
        // view gets null and not a pointer to a closed file.
        view.dialogFile = game.dialogFile.IsOpen() ? &game.dialogFile : nullptr;
        // The faces take the display's format.
        if (game.display != nullptr)
            view.faceFormat = game.Surface().format;
    };
    h.unload = [] { TheGameView().Unload(); };
    h.reloadView = [] { TheGameView().ReloadView(); };
    h.turnAlpha = [](double d) { TheGameView().TurnAlpha(d, true); };
    h.turnBeta = [](double d) { TheGameView().TurnBeta(d, true); };
    h.turnGamma = [](double d) { TheGameView().TurnGamma(d, true); };
    h.drawView = [](Velkgen::CSurface& surface) { TheGameView().DrawView(&surface); };
    h.alpha = [] { return TheGameView().alpha; };
    h.beta = [] { return TheGameView().beta; };
    h.setNextView = [](std::int32_t id, double a, double b) {
        // Only records the target view and its angles, which are narrowed from double to float; no
        // move is made here.
        WarpView::NextView& next = TheGameView().nextView;
        next.id = id;
        next.alpha = static_cast<float>(a);
        next.beta = static_cast<float>(b);
    };
    h.resumeAutoMove = [] { TheGameView().ResumeAutoMove(); };
    // The result is inverted: the hook gives true when UpdateAutoMove gives false. Keep the
    // negation when changing either side.
    h.updateAutoMove = [] { return !TheGameView().UpdateAutoMove(); };
    h.finishAutoMove = [] { TheGameView().FinishAutoMove(); };
    h.updateCamera = [](Velkgen::CSurface& surface) { TheGameView().UpdateCamera(surface); };
    h.onMouseOver = [](std::int32_t x, std::int32_t y) { return TheGameView().OnMouseOver(x, y); };
    h.onMouseClick = [](std::int32_t x, std::int32_t y) { TheGameView().OnMouseClick(x, y); };
    h.processWarpTo = [] { TheGameView().ProcessWarpTo(); };
    h.updateCursor = [] { TheGameView().UpdateCursor(); };
    h.clearSpwTargets = [] { TheGameView().ClearSpwTargets(); };
    h.findSpw = [](const char* name, std::int32_t& flags) {
        // The result of FindSpw goes to GetSpw without a test, and the null check below covers a
        // name that is not found. In that case flags keeps the caller's value.
        const SpwAnim* anim = TheGameView().GetSpw(TheGameView().FindSpw(name));
        if (anim == nullptr)
            return false;
        flags = anim->GetFlags();
        return true;
    };
    h.setPlayerPrefix = [](const char* prefix) {
        char* out = TheGameView().playerPrefix;
        // Keeps at most two characters and a terminator, so playerPrefix needs three bytes: "ABC"
        // is stored as "AB", and null clears it. The second character is read only when the first
        // is not the terminator, so an empty string is not read past its end.
        out[0] = prefix != nullptr ? prefix[0] : '\0';
        out[1] = out[0] != '\0' ? prefix[1] : '\0';
        out[2] = '\0';
    };
    h.drawDialog = [](Velkgen::CSurface& surface, bool subtitles) {
        TheGameView().DrawDialog(surface, subtitles);
    };
    h.isInDialog = [] { return TheGameView().active; };
    h.startDialog = [] { TheGameView().StartDialog(nullptr); };
    h.runDialog = [](std::int32_t x, std::int32_t y, std::int32_t buttons, bool skip) {
        return TheGameView().RunDialog(x, y, buttons, skip);
    };
    h.endDialog = [] { TheGameView().EndDialog(); };
    h.abortDialog = [] { TheGameView().AbortDialog(); };
    h.startLineOverView = [] { TheGameView().StartLineOverView(nullptr); };
    h.isLineRunning = [] { return TheGameView().IsLineRunning(); };
    // The "dialog" command: the mode it pushes opens the conversation or says the line.
    GetGameHooks().commands.setDialog = [](const char* id, const char* target, std::int32_t idle,
                                           std::int32_t talking, bool line) {
        // A single line needs only its id; target, idle and talking are used only to open a
        // conversation.
        if (line)
            TheGameView().ShowLine(id);
        else
            TheGameView().OpenDialog(id, target, idle, talking);
    };
    // The hover legend is drawn as the page under the cursor is asked for.
    h.legendPageAt = [](std::int32_t, std::int32_t, MbString& page) {
        GameView& view = TheGameView();
        // The pointer position is ignored. Without an attached game the answer is false, and the
        // test comes first because the surface is reached through that game.
        return view.game != nullptr && DrawHoverLegend(view, view.game->Surface(), page);
    };
}

void GameView_FillScriptHooks(MainScriptHooks& h) {
    h.gotoSection = [](const char* name, std::int32_t part) {
        return TheMainScript().GotoSection(name, part);
    };
    h.run = [](Game& game, bool fromStart, std::int32_t mask) {
        GameView& view = TheGameView();
        // Covers a script that runs before attach. A game already bound is kept, even if a
        // different one is passed in, and only the game pointer is set here, not the dialog script
        // or the face format.
        if (view.game == nullptr)
            view.game = &game;
        return TheMainScript().Run(view, fromStart, mask);
    };
}
