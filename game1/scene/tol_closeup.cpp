/*
 * Opens, animates, draws and closes the large pictures of inventory objects laid over the view,
 * all through one shared state record. Opening matches the object's id to a kind, loads its sprite
 * bank, then puts away the object in hand and changes the cursor. While something is open, the
 * per-frame step advances the ball and watches for clicks, and drawing reads the flags, the banks
 * and the labyrinth's script variables. Closing frees the banks and drops the flags; giving back
 * the hand and the cursor is the work of the per-frame step, which does it just before it closes.
 */
#include "game1/scene/tol_closeup.h"

#include "engine/base/display.h"
#include "engine/base/report.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/defname.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "engine/scene/wam_records.h"
#include "game1/scene/warp_state.h"

#include <cstring>
#include <strings.h>

namespace {

// Holds the form's page, the fan and the labyrinth symbols alike, so form and fan share one loaded
// bank.
constexpr const char* kFormBank = "form.spr";
constexpr const char* kRingBank = "anneau.spr";
constexpr int kBallBankNameSize = 21; // 20 characters
constexpr int kBallZoneNameSize = 32;

// The sprite of each labyrinth symbol in "form.spr", and the solutions' three symbols.
constexpr int kSymbolSprite[7] = {0, 4, 3, 2, 1, 6, 5};
constexpr int kSolutions[10][3] = {{1, 4, 6}, {2, 5, 3}, {3, 1, 4}, {4, 2, 1}, {5, 1, 6},
                                   {6, 3, 4}, {1, 3, 5}, {2, 6, 2}, {3, 6, 1}, {4, 1, 5}};

// The flags say which pictures are drawn and which banks are in use. The saved fields keep what
// the player held, and savedInHandBank is only borrowed: nothing here frees it.
struct CloseUp {
    bool form = false, fan = false, ring = false, ball = false;
    bool shown = false;
    // 0 is the blank form; 1 to 3 is the number of tries the page displays.
    int formPage = -1;
    int cx = 0, cy = 0;
    Velkgen::SprBankData* formBank = nullptr;
    Velkgen::SprBankData* ringBank = nullptr;
    Velkgen::SprBankData* ballBank = nullptr;
    int ballFrames = 0;
    int ballFrame = 0;
    char ballZone[kBallZoneNameSize + 1] = {};
    std::int32_t savedInHand = 0;
    int savedCursor = 0;
    int savedInHandSprite = 0;
    Velkgen::SprBankData* savedInHandBank = nullptr;
};
CloseUp g_cu;

void Free(Velkgen::SprBankData** bank) {
    if (*bank != nullptr)
        Velkgen::TolSpr_LibereBank(bank);
}

void LoadForms() {
    Free(&g_cu.formBank); // the sprite layer refuses a bank that is already loaded
    Velkgen::TolSpr_LoadBank(kFormBank, &g_cu.formBank, false);
}

// Uses up the click that closed a picture, so that code reading the flags later does not act on it
// again.
void ClearClicks() {
    TolMouse_ClicFlag = 0;
    TolMouse_RightFlag = 0;
    TolWarp_ResetMouseDeltas();
}

// The symbol sprite of a try, drawn only for the seven symbols.
void DrawSymbol(int symbol, int x, int y) {
    // The symbol comes from script variables, so the test also keeps the table from being read out
    // of bounds.
    if (symbol >= 0 && symbol < 7)
        TolDraw_Sprite(g_cu.formBank, kSymbolSprite[symbol], x, y, 0);
}

std::int32_t Var(const char* name) {
    return Interp_ReadVar(name);
}

} // namespace

// Counts a ball too, which TolCloseUp_IsShown does not: opening a ball leaves the shown flag as it
// was.
bool TolCloseUp_IsOpen() {
    return g_cu.form || g_cu.fan || g_cu.ring || g_cu.ball;
}

bool TolCloseUp_IsShown() {
    return g_cu.shown;
}

void TolCloseUp_Open(std::int32_t object) {
    const std::int32_t formEmpty = DefName_GetIdName(kDefNameObjets, "FORMULAIRE_VIDE");
    const std::int32_t form1 = DefName_GetIdName(kDefNameObjets, "FORMULAIRE_1");
    const std::int32_t form2 = DefName_GetIdName(kDefNameObjets, "FORMULAIRE_2");
    const std::int32_t form3 = DefName_GetIdName(kDefNameObjets, "FORMULAIRE_3");
    const std::int32_t fan = DefName_GetIdName(kDefNameObjets, "EVENTAIL");
    const std::int32_t ring = DefName_GetIdName(kDefNameObjets, "ANNEAU_GRAVE");
    const std::int32_t balls[4] = {DefName_GetIdName(kDefNameObjets, "BOULE_SHAMAN_CH"),
                                   DefName_GetIdName(kDefNameObjets, "BOULE_SHAMAN_IR"),
                                   DefName_GetIdName(kDefNameObjets, "BOULE_SHAMAN_YU"),
                                   DefName_GetIdName(kDefNameObjets, "BOULE_SHAMAN")};
    g_cu.cx = TolDisplay_GetScreenWidth() / 2;
    g_cu.cy = TolDisplay_GetScreenHeight() / 2;
    const bool isBall = object == balls[0] || object == balls[1] || object == balls[2] || object == balls[3];

    // Each kind opens only while it is closed. Asking for another form page with a form already up
    // reaches the return below, so the page stays and the saved hand is not overwritten.
    if ((object == formEmpty || object == form1 || object == form2 || object == form3) && !g_cu.form) {
        g_cu.formPage = object == formEmpty ? 0 : object == form1 ? 1 : object == form2 ? 2 : 3;
        g_cu.form = true;
        g_cu.fan = false;
        g_cu.shown = true;
        LoadForms();
    } else if (object == fan && !g_cu.fan) {
        g_cu.fan = true;
        g_cu.form = false;
        g_cu.shown = true;
        LoadForms();
    } else if (object == ring && !g_cu.ring) {
        if (g_cu.form || g_cu.fan)
            Free(&g_cu.formBank); // the ring takes their place
        g_cu.ring = true;
        g_cu.form = false;
        g_cu.fan = false;
        g_cu.shown = true;
        Free(&g_cu.ringBank);
        Velkgen::TolSpr_LoadBank(kRingBank, &g_cu.ringBank, false);
    } else if (isBall && !g_cu.ball) {
        char bank[kBallBankNameSize] = {};
        // Parameter 2 of the object's definition names the ball's sprite bank, parameter 3 its
        // click zone.
        if (const char* param = DefName_GetParamFromId(kDefNameObjets, object, 2); param != nullptr)
            DefName_CopyParam(bank, param, sizeof bank);
        // Emptied first, so a ball without a zone parameter does not keep the previous ball's
        // zone.
        g_cu.ballZone[0] = '\0';
        if (const char* param = DefName_GetParamFromId(kDefNameObjets, object, 3); param != nullptr)
            DefName_CopyParam(g_cu.ballZone, param, sizeof g_cu.ballZone);
        g_cu.ball = true;
        Free(&g_cu.ballBank);
        Velkgen::TolSpr_LoadBank(bank, &g_cu.ballBank, false);
        g_cu.ballFrames = Velkgen::TolSpr_GetNbSprBank(g_cu.ballBank);
        g_cu.ballFrame = 0;
        if (g_cu.form || g_cu.fan)
            LoadForms();
    } else {
        return;
    }
    // The hand lives both in a script variable and in the sprite layer; each is read before it is
    // cleared.
    g_cu.savedInHand = Interp_ReadVar("OBJETENMAIN");
    g_cu.savedCursor = Velkgen::TolSpr_get_curseur_num();
    Interp_SetVariable("OBJETENMAIN", 0);
    g_cu.savedInHandSprite = Velkgen::TolSpr_get_objetenmain_num();
    g_cu.savedInHandBank = Velkgen::TolSpr_get_objetenmain_bank();
    Velkgen::TolSpr_set_objetenmain(0, nullptr);
    Velkgen::TolSpr_set_curseur(TolInterface_GetBank(), kTolCloseUpCursor);
}

void TolCloseUp_Close() {
    if (g_cu.form || g_cu.fan) {
        Free(&g_cu.formBank);
        g_cu.form = g_cu.fan = false;
        g_cu.shown = false;
        ClearClicks();
    }
    if (g_cu.ring) {
        Free(&g_cu.ringBank);
        g_cu.ring = false;
        g_cu.shown = false;
        ClearClicks();
    }
    if (g_cu.ball) {
        Free(&g_cu.ballBank);
        g_cu.ball = false;
        ClearClicks();
        RunOneCommand("(SpaceTravel=0)");
    }
}

void TolCloseUp_continue() {
    if (g_cu.ball) {
        const zclic* zone = TolWarp_ZoneUnderCursor;
        if (zone != nullptr && strcasecmp(zone->name, g_cu.ballZone) == 0) {
            // Steps one frame per call while pointed at, then wraps: with 3 frames, 0, 1, 2, 0.
            // Pointing elsewhere returns it to 0.
            if (++g_cu.ballFrame >= g_cu.ballFrames)
                g_cu.ballFrame = 0;
            if (TolMouse_ClicFlag != 0) {
                // Closing runs SpaceTravel=0, so it must come before the command that sets 1; the
                // other order would cancel the travel.
                TolCloseUp_Close();
                RunOneCommand("(SpaceTravel=1)");
                CtrlScenarIN();
            }
        } else {
            g_cu.ballFrame = 0;
        }
    }
    if (TolCloseUp_IsOpen() && (TolMouse_ClicFlag != 0 || TolMouse_RightFlag != 0)) {
        Interp_SetVariable("OBJETENMAIN", g_cu.savedInHand);
        Velkgen::TolSpr_set_objetenmain(g_cu.savedInHandSprite, g_cu.savedInHandBank);
        // Only the cursor's number was saved; its bank is asked for again here.
        Velkgen::TolSpr_set_curseur(Inventaire_GetObjectBank(), g_cu.savedCursor);
        TolCloseUp_Close();
    }
}

// Later pictures cover earlier ones, so a ball lies over a form or fan left open beneath it.
void TolCloseUp_Draw() {
    std::int32_t s = Var("soluce_laby");
    const int cx = g_cu.cx, cy = g_cu.cy;
    if (g_cu.form) {
        TolDraw_Sprite(g_cu.formBank, 0, cx, cy, 0);
        const std::int32_t e1 = Var("essai_laby1"), e2 = Var("essai_laby2"), e3 = Var("essai_laby3");
        // Pages add up: page 2 draws the first and second tries, page 0 none.
        if (g_cu.formPage >= 1)
            DrawSymbol(e1, cx, cy - 120);
        if (g_cu.formPage >= 2)
            DrawSymbol(e2, cx, cy);
        if (g_cu.formPage >= 3)
            DrawSymbol(e3, cx, cy + 120);
    }
    if (g_cu.fan) {
        if (s < 1 || s > 10) {
            TolDebug_Warning("BigObj_Gestion() : soluce=%d!!", s);
            s = 1;
            // Written back so that the next frame finds a valid solution and does not warn again.
            Interp_SetVariable("soluce_laby", 1);
        }
        // Solutions count from 1. For 3 the row is {3, 1, 4}, drawn as sprites 2, 4 and 1 at the
        // left, top and right.
        const int* row = kSolutions[s - 1];
        TolDraw_Sprite(g_cu.formBank, 7, cx, cy, 0);
        DrawSymbol(row[0], cx - 130, cy - 50);
        DrawSymbol(row[1], cx, cy - 100);
        DrawSymbol(row[2], cx + 130, cy - 50);
    }
    if (g_cu.ring)
        TolDraw_Sprite(g_cu.ringBank, 0, cx, cy, 0);
    if (g_cu.ball)
        TolDraw_SpriteCentre(g_cu.ballBank, g_cu.ballFrame, cx, cy, 0);
}

int TolCloseUp_GetBallFrame() {
    return g_cu.ballFrame;
}

int TolCloseUp_GetBallFrameCount() {
    return g_cu.ballFrames;
}

void TolCloseUp_Reset() {
    // The banks go first, because the fresh record below overwrites the only pointers to them kept
    // here. The saved hand and cursor are dropped, not given back.
    Free(&g_cu.formBank);
    Free(&g_cu.ringBank);
    Free(&g_cu.ballBank);
    g_cu = CloseUp();
}
