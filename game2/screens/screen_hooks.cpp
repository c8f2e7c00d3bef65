/*
 * Connects the game's hook table to the screen, icon bar, inventory and bag objects. Calls that
 * carry a mode go to the picture viewer, the demo or the encyclopaedia, and otherwise on to the
 * hooks saved beforehand, so the table works as a chain. The remaining entries are replaced
 * outright and forward to one shared object each. The inventory works on the script's own INVENT
 * list and HAND value, which is why scripts and screens need the sync hooks.
 */
#include "game2/screens/screen_hooks.h"

#include "engine/framework/direct_draw_window.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/screens/bag_screen.h"
#include "game2/screens/deities_screen.h"
#include "game2/screens/hyper_text.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/screens/picture_viewer.h"
#include "game2/script/script_vars.h"

namespace {

// The hooks of the other modes' screens, called for modes this file does not drive.
ScreenHooks previousBeforeScreens;

// HAND's value in the system string table, or a spare one when the table lacks it.
char* HandValue() {
    // Static, so the pointer stays valid after the return and the inventory can keep writing
    // through it; such writes reach no script variable.
    static char spare[kVarValueSize];
    const std::int32_t i = SystemStrVars().Find("HAND");
    // The table's records stay where they are once its names are set.
    return i >= 0 ? const_cast<char*>(SystemStrVars().GetValue(i)) : spare;
}

Velkgen::CSurface& ScreenSurface() {
    return Velkgen::CDirectDrawWindow::BackSurface();
}

} // namespace

PictureViewer& GamePictureViewer() {
    // Built on the first call and shared by every later one, so the hooks all act on the same
    // viewer.
    static PictureViewer viewer;
    return viewer;
}

DemoScreen& GameDemoScreen() {
    static DemoScreen demo;
    return demo;
}

// The hooks to fall back on must already be in the table. Running this twice on one table would
// save these lambdas as the previous hooks, and init or an unhandled mode would then call itself
// without end.
void Screens_FillHooks(GameHooks& hooks) {
    ScreenHooks& s = hooks.screens;
    // Copied before any entry is overwritten; the lambdas capture nothing and find the old hooks
    // through this variable.
    previousBeforeScreens = s;
    s.init = [](Game& game) {
        previousBeforeScreens.init(game);
        GamePictureViewer().Init(&game, FolderSpr, 640, 480);
        GameDemoScreen().Init(&game, FolderSpr, 640, 480);
        GameDeitiesScreen().Init(&game, FolderSpr, 640, 480);
    };
    s.unload = [] {
        previousBeforeScreens.unload();
        GamePictureViewer().Unload();
        GameDemoScreen().Unload();
        GameDeitiesScreen().Leave();
    };
    // An empty name reaches the encyclopaedia as null, while the viewer gets its text unchanged.
    s.open = [](std::int32_t mode, const MbString& what) {
        if (mode == ModePictureViewer)
            GamePictureViewer().Show(what.GetText());
        else if (mode == ModeDemo)
            GameDemoScreen().Load();
        else if (mode == ModeEncyclopedia)
            GameDeitiesScreen().Open(what.IsEmpty() ? nullptr : what.GetText());
        else
            previousBeforeScreens.open(mode, what);
    };
    s.run = [](std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t buttons) {
        if (mode == ModePictureViewer)
            return GamePictureViewer().Run(x, y, buttons);
        if (mode == ModeDemo)
            return GameDemoScreen().Run(x, y, buttons);
        if (mode == ModeEncyclopedia)
            return GameDeitiesScreen().Run(x, y, buttons);
        return previousBeforeScreens.run(mode, x, y, buttons);
    };
    s.leave = [](std::int32_t mode) {
        if (mode == ModePictureViewer)
            GamePictureViewer().Leave();
        else if (mode == ModeDemo)
            GameDemoScreen().Leave();
        else if (mode == ModeEncyclopedia)
            GameDeitiesScreen().Leave();
        else
            previousBeforeScreens.leave(mode);
    };
    s.inventoryClear = [] { GameInventory().Clear(); };
    // The order matters: the inventory is tied to its list and hand first, then the bar to that
    // inventory, and only then are the bar's files loaded.
    s.iconBarLoad = [](Game& game) {
        ListVarTable& lists = ListVars();
        GameInventory().Link(&lists.GetList(lists.Find("INVENT")), HandValue());
        GameIconBar().Link(&GameInventory(), &game);
        GameIconBar().Load(FolderSpr);
    };
    s.iconBarUnload = [] { GameIconBar().Unload(); };
    s.iconBarIsOpen = [] { return GameIconBar().IsOpen(); };
    s.iconBarOpen = [] { GameIconBar().Open(); };
    s.iconBarClose = [] { GameIconBar().Close(); };
    s.iconBarSlideOut = [] { GameIconBar().SlideOut(); };
    s.iconBarUpdate = [](std::int32_t x, std::int32_t y, std::int32_t clicks, bool key) {
        return GameIconBar().Update(x, y, clicks, key);
    };
    s.iconBarDraw = [](Velkgen::CSurface& surface) { GameIconBar().Draw(surface); };
    s.iconBarOnMouse = [](Game&, std::int32_t x, std::int32_t y, std::int32_t clicks, bool key) {
        GameIconBar().OnMouse(x, y, clicks, key);
    };
    s.inventorySelect = [](std::int32_t n) { GameInventory().Select(n); };
    s.inventorySync = [] { GameInventory().SyncWithList(); };
    s.bagInit = [] { GameBagScreen().Init(FolderSpr); };
    s.bagLoad = [](std::int32_t amount, std::int32_t change) { GameBagScreen().Load(amount, change); };
    s.bagRun = [] { return GameBagScreen().Run(ScreenSurface()); };
    s.bagUnload = [] { GameBagScreen().Unload(); };
    hooks.data.loadHyperText = [](const char* path) { return GameHyperText().Load(path); };
    // The main script's and the view's side of the inventory: INVENT and HAND brought in line after a
    // script changed them, the id of the object in hand for the cursor, and the hand emptied.
    CommandHooks& c = hooks.commands;
    c.syncInventory = [] { GameInventory().SyncWithList(); };
    // Any negative selection means an empty hand and gives -1; with entry 2 selected, the result
    // is that entry's object id, not 2.
    c.handObject = [] {
        const Inventory& inventory = GameInventory();
        return inventory.GetSelected() < 0 ? -1 : inventory.GetObjectId(inventory.GetSelected());
    };
    c.dropHand = [] { GameInventory().Select(-1); };
}
