/*
 * Shows two kinds of picture over the panorama: a large sprite that has a main loop type of its
 * own, and a close-up object with clickable cells that is drawn as part of another frame. Both
 * keep their banks in one shared record. Starting the large sprite switches the loop type, and a
 * click in its frame function switches back and frees the bank. The object stays up until a click
 * off its cells, or until it is freed.
 */
#include "game1/scene/view_big_spr.h"

#include "engine/base/display.h"
#include "engine/base/report.h"
#include "engine/media/tol_spr.h"
#include "game1/menus/tol_menu_grid.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/warp_state.h"

#include <cstdint>
#include <cstring>

namespace {

// Indexed by the cell number the hit test returns, so the order here must follow the grid's.
constexpr const char* kHotSpotCommands[kCloseUpObjectCells] = {
    "(dial=44)", "(dial=82)", "(dial=83)", "(dial=84)", "(dial=85)", "(dial=86)", "(dial=87)", "(dial=88)",
};

struct Pictures {
    Velkgen::SprBankData* bigBank = nullptr;
    bool objectShown = false;
    Velkgen::SprBankData* objectBank = nullptr;
    int lastHotSpot = -1;
};
Pictures g_pic;

// A negative result means that the cursor is on no cell.
int HotSpotUnderCursor() {
    return TolMenu_GridHitTest(kCloseUpObjectLeft, kCloseUpObjectTop, kCloseUpObjectCellWidth,
                               kCloseUpObjectCellHeight, kCloseUpObjectCells, 1, false, TolMouse_X,
                               TolMouse_Y);
}

} // namespace

// The loop type changes before the bank is loaded, so it stays changed even when the load fails
// and false is returned.
bool ViewBigSpr_Start(const char* text) {
    TolMain_SetLoopType(kTolLoopBigSpr);
    if (g_pic.bigBank != nullptr) {
        TolDebug_Warning("ViewBigSpr_Start() : bank non NULL=%X",
                         static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(g_pic.bigBank)));
        Velkgen::TolSpr_LibereBank(&g_pic.bigBank);
    }
    char name[kViewBigSprNameMax + 1];
    int n = 0;
    // The name ends at a closing parenthesis, a line end or the length limit, so "abc) x" gives
    // "abc"; null text gives an empty name.
    while (text != nullptr && n < kViewBigSprNameMax && text[n] != '\0' && text[n] != ')' &&
           text[n] != '\r' && text[n] != '\n') {
        name[n] = text[n];
        ++n;
    }
    name[n] = '\0';
    return Velkgen::TolSpr_LoadBank(name, &g_pic.bigBank, false);
}

void ViewBigSpr_continue() {
    TolWarp_Render();
    TolDraw_Sprite(g_pic.bigBank, 0, TolDisplay_GetScreenWidth() / 2, TolDisplay_GetScreenHeight() / 2, 0);
    TolDisplay_AutoBlit();
    TolDisplay_UnlockSurface();
    TolDraw_Flip();
    // Tested after the flip, so the picture is still shown in the frame that takes the closing
    // click.
    if (TolMouse_ClicFlag != 0) {
        TolMain_SetLoopType(kTolLoopWarp);
        if (g_pic.bigBank != nullptr)
            Velkgen::TolSpr_LibereBank(&g_pic.bigBank);
        TolMouse_ClicFlag = 0;
        TolWarp_ResetMouseDeltas();
    }
}

Velkgen::SprBankData* ViewBigSpr_GetBank() {
    return g_pic.bigBank;
}

void CloseUpObject_Load(const char* bank) {
    if (g_pic.objectBank != nullptr)
        Velkgen::TolSpr_LibereBank(&g_pic.objectBank);
    Velkgen::TolSpr_LoadBank(bank, &g_pic.objectBank, false);
    g_pic.objectShown = true;
}

// Returns 1 for each call that began with the object shown, including the one whose click closes
// it, and 0 otherwise.
int CloseUpObject() {
    if (!g_pic.objectShown)
        return 0;
    TolWarp_PersoClicked = false;
    TolDraw_Sprite(g_pic.objectBank, 0, kCloseUpObjectLeft, kCloseUpObjectTop, 0);
    TolDraw_MouseCursor();
    g_pic.lastHotSpot = HotSpotUnderCursor();
    if (TolMouse_ClicFlag != 0) {
        const int hot = HotSpotUnderCursor();
        if (hot < 0) {
            g_pic.objectShown = false;
            TolWarp_PersoClicked = false;
        } else if (!TolDial_IsRunning()) {
            RunOneCommand_AfterDisplay(kHotSpotCommands[hot]);
        }
        // The click is used up even when a running dialogue kept its command from being issued.
        TolMouse_ClicFlag = 0;
    }
    return 1;
}

void CloseUpObject_Free() {
    if (g_pic.objectBank != nullptr)
        Velkgen::TolSpr_LibereBank(&g_pic.objectBank);
    g_pic.objectShown = false;
}

bool BigObj_IsShown() {
    return g_pic.objectShown;
}

int CloseUpObject_LastHotSpot() {
    return g_pic.lastHotSpot;
}

// The banks are released before the record is overwritten, since that drops the only pointers held
// here. It also sets the last hot spot back to -1, which freeing the object alone does not.
void ViewBigSpr_Reset() {
    if (g_pic.bigBank != nullptr)
        Velkgen::TolSpr_LibereBank(&g_pic.bigBank);
    CloseUpObject_Free();
    g_pic = Pictures();
}
