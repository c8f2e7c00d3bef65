/*
 * Keeps the objects the player carries and runs the bar that shows them. Objects lie without gaps
 * in the first nbobjtotal slots of sacados, in the order they were taken, and each belongs to a
 * world; the bar shows only those of the current one. Inventaire_Gestion recounts, scrolls, draws
 * and passes a click to Pick, which puts the object in hand or starts the special use of two of
 * them. The object in hand is held twice, in the variable OBJETENMAIN and in the sprite module,
 * and both must change together. Inventaire_MainInit needs the definitions to be loaded.
 */
#include "game1/scene/inventaire.h"

#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/spr_format.h"
#include "engine/media/tol_spr.h"
#include "engine/scene/wam.h"
#include "game1/scene/defname.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp_internal.h"
#include "game1/scene/tol_closeup.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_message.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/view_big_spr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

// Slots from nbobjtotal on are unused and hold the filler byte. Searches stop at the count, so a
// gap must never be left below it.
ObjSac sacados[MAX_OBJ_SAC_TOTAL];
std::int32_t nbobjtotal = 0;

namespace {

constexpr const char* kObjectBankStart = "objeire.spr";
constexpr const char* kBatonBank = "baton.spr";
constexpr const char* kParcheminBank = "parchem.spr";
constexpr double kScrollPeriod = 0.1;
constexpr std::uint32_t kTextBlack = 0x00000000;
constexpr std::uint32_t kTextWhite = 0x00FFFFFF;

// The position and contents of the bar. "first" counts among the objects of the current world and
// is not a slot number, while "displayed" holds slot numbers of sacados.
struct Bar {
    int visible = 8;
    int count = 0; // objects of the current world
    int first = 0;
    int displayed[kInventaireMaxDisplayed] = {};
    int displayedCount = 0;
    // Negative until the first scroll step, which therefore happens without waiting.
    double lastScroll = -1.0;
};

struct Inventory {
    Velkgen::SprBankData* objectBank = nullptr;
    std::map<std::string, std::string> names; // upper-case object name to display text
    Bar bar;
};
TolBaton g_baton;
Inventory g_inv;

// Fills each field byte by byte with the filler. With the byte 99, which is 0x63, an empty id
// reads 0x63636363, or 1667457891, and not 99.
void EmptySlot(ObjSac& slot) {
    std::memset(&slot.sprite, kObjSacEmpty, sizeof slot.sprite);
    std::memset(&slot.id, kObjSacEmpty, sizeof slot.id);
    std::memset(&slot.world, kObjSacEmpty, sizeof slot.world);
}

// Worlds 6 and 2 share their objects: 6 becomes 2 both when a world is stored and when two are
// compared.
std::int32_t SameWorld(std::int32_t world) {
    return world == 6 ? 2 : world;
}

std::int32_t CurrentWorld() {
    return interp::Get("MONDE");
}

// For variables that the definitions may lack: nothing is set and nothing reported, whereas
// interp::Set would report the unknown name.
void SetQuiet(const char* name, std::int32_t value) {
    if (const std::int32_t id = interp::KnownVariable(name); id >= 0)
        interp::Var(id) = value;
}

// Walks all the object names of the definitions and folds each one, so the argument must already
// be in upper case.
bool ObjectExists(const std::string& upper) {
    char name[kDefNameMaxSize];
    DefName_FindFirst(kDefNameObjets, name);
    while (name[0] != '\0') {
        std::string candidate(name);
        for (char& c : candidate)
            c = interp::Upper(c);
        if (candidate == upper)
            return true;
        DefName_FindNext(name);
    }
    return false;
}

} // namespace

// Replaces all display names with those listed between the two markers in the text. The size
// bounds the reading, so the text needs no terminator. Lines before the opening marker, empty
// lines and lines that start with ';' are skipped.
void Inventaire_ReadDisplayNames(const char* text, std::size_t size) {
    g_inv.names.clear();
    const char* p = text;
    const char* end = p + size;
    bool inList = false;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        const std::string line(p, lineEnd);
        p = lineEnd;
        // Takes a whole run of line ends at once, so CR LF counts as one end and blank lines
        // disappear.
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
        if (line.empty() || line[0] == ';')
            continue;
        if (!inList) {
            inList = line.rfind("[ObjectNameList]", 0) == 0;
            continue;
        }
        if (line.rfind("[EndObjectNameList]", 0) == 0)
            break;
        // The name is the first token, as the text scanner separates them.
        constexpr const char* kSeparators = " \t,;";
        std::size_t i = line.find_first_not_of(kSeparators);
        if (i == std::string::npos)
            continue;
        // find_first_of gives npos when nothing follows the name; the minimum turns that into the
        // line's length, so that the substr calls stay in range. A name without text then gets an
        // empty string.
        const std::size_t tokenEnd = std::min(line.find_first_of(kSeparators, i), line.size());
        std::string name = line.substr(i, tokenEnd - i);
        for (char& c : name)
            c = interp::Upper(c);
        // The display text begins after all the separators and runs to the end of the line, spaces
        // and commas included. "cle , Une cle, rouillee" gives the name CLE and the text "Une cle,
        // rouillee".
        const std::size_t textStart = std::min(line.find_first_not_of(kSeparators, tokenEnd), line.size());
        if (!ObjectExists(name)) {
            // Both files are named as the game finds them, so that a damaged one is found: the texts, or
            // the definitions that lack the object.
            TolDebug_Fatal(
                "void Inventaire_MainInit(void) ERROR: l'objet %s présent dans message.txt n'existe "
                "pas!! (%s), absent de %s",
                name.c_str(), TolFile_GetPathLoc(kTolMessageFile).c_str(),
                TolFile_GetPathScenar(kDefNamesFile).c_str());
            continue;
        }
        // A name listed twice keeps its last text.
        g_inv.names[name] = line.substr(textStart);
    }
}

namespace {

// Recounts the objects of the current world and brings the first one shown back into range. With
// 11 objects and 8 places, "first" may go from 0 to 3. To be called after the bag or the world has
// changed, since both alter the count.
void RefreshBar() {
    Bar& bar = g_inv.bar;
    // Each place is 80 pixels wide, so 8 of them fill a width of 640; other widths get 10.
    bar.visible = TolDisplay_GetScreenWidth() == 640 ? 8 : 10;
    bar.count = 0;
    for (int i = 0; i < nbobjtotal; ++i)
        if (Inventaire_IsObjetInCurrentMonde(i))
            ++bar.count;
    if (bar.count <= bar.visible)
        bar.first = 0;
    else
        bar.first = std::clamp(bar.first, 0, bar.count - bar.visible);
}

// The slot of the n-th object of the current world, or -1.
int NthOfWorld(int n) {
    // The counter goes down only for objects of the current world, because && skips n-- for the
    // others. If slots 0 and 2 belong to it, n = 1 returns slot 2.
    for (int i = 0; i < nbobjtotal; ++i)
        if (Inventaire_IsObjetInCurrentMonde(i) && n-- == 0)
            return i;
    return -1;
}

// Puts the object of a slot in hand, as cursor, sprite and variable, and then lets two objects
// undo that. The general case comes first, so the special cases have to clear what it has set.
void Pick(int slot) {
    const std::int32_t id = sacados[slot].id;
    const int sprite = sacados[slot].sprite;
    Velkgen::TolSpr_set_curseur(g_inv.objectBank, sprite);
    Velkgen::TolSpr_set_objetenmain(sprite, g_inv.objectBank);
    interp::Set("OBJETENMAIN", id);
    char name[kDefNameMaxSize];
    DefName_GetNameFromId(name, kDefNameObjets, id);
    // The staff is not held like other objects: its own bank is loaded, SOURCIER is set to 1, and
    // hand and cursor are emptied again. If it is already up, it stays in hand as an ordinary
    // object.
    if (std::strcmp(name, "BATON_SOURCE") == 0 && !g_baton.up) {
        Velkgen::TolSpr_LoadBank(kBatonBank, &g_baton.bank, false);
        g_baton.up = true;
        interp::Set("OBJETENMAIN", 0);
        SetQuiet("SOURCIER", 1);
        Velkgen::TolSpr_set_objetenmain(0, nullptr);
        Velkgen::TolSpr_reset_curseur();
    }
    // The parchment opens its close-up only in view 10 of a view name that starts with IR, with
    // flag 30 at 1 and no other big object shown. Elsewhere it simply stays in hand. The null test
    // must come before the view's name is read.
    const vue* view = TolWam_GetCurrentVue();
    if (std::strcmp(name, "PARCHEMIN") == 0 && !BigObj_IsShown() && view != nullptr &&
        interp::Upper(view->name[0]) == 'I' && interp::Upper(view->name[1]) == 'R' && view->id == 10 &&
        Interp_Flags[30] == 1) {
        CloseUpObject_Load(kParcheminBank);
        interp::Set("OBJETENMAIN", 0);
        Velkgen::TolSpr_set_objetenmain(0, nullptr);
        Velkgen::TolSpr_set_curseur(TolInterface_GetBank(), 40);
    }
    TolCloseUp_Open(id);
    TolWarp_ResetMouseDeltas();
    // The click has been used; clearing both flags keeps code that runs later in the same pass
    // from acting on it again.
    TolMouse_ClicFlag = 0;
    TolMouse_RightFlag = 0;
    TolWarp_FreeCursor = 0;
}

} // namespace

void Inventaire_Reset() {
    for (ObjSac& slot : sacados)
        EmptySlot(slot);
    nbobjtotal = 0;
    if (g_inv.objectBank != nullptr)
        Velkgen::TolSpr_LibereBank(&g_inv.objectBank);
    // Has to come before g_baton is overwritten below, as the pointer to the staff's bank would
    // otherwise be lost without being freed. The same holds for the object bank and g_inv.
    Inventaire_PutBatonDown();
    g_inv = Inventory();
    g_baton = TolBaton();
}

void Inventaire_MainInit() {
    Inventaire_Reset();
    // The bank is loaded before the texts, so that objects can still be drawn when the message
    // file cannot be read and their names are missing.
    Velkgen::TolSpr_LoadBank(kObjectBankStart, &g_inv.objectBank, false);
    std::vector<char> text;
    if (!TolMessage_ReadFile(&text)) {
        // One past its bound was named with what the game does: it goes on, its objects without names.
        if (TolFile_ToldTooLarge(TolFile_GetPathLoc(kTolMessageFile)))
            return;
        TolDebug_Fatal(
            "void TolInventaire_MainInit(void) ERREUR: le fichier \"messages.txt\" est introuvalbe");
        return;
    }
    Inventaire_ReadDisplayNames(text.data(), text.size());
}

// Frees the pictures only; the objects in the bag and their display names stay.
void Inventaire_FreeBank() {
    if (g_inv.objectBank != nullptr)
        Velkgen::TolSpr_LibereBank(&g_inv.objectBank);
    Inventaire_PutBatonDown();
}

Velkgen::SprBankData* Inventaire_GetObjectBank() {
    return g_inv.objectBank;
}

void Inventaire_LoadObjectBank(const char* name) {
    if (g_inv.objectBank != nullptr)
        Velkgen::TolSpr_LibereBank(&g_inv.objectBank);
    Velkgen::TolSpr_LoadBank(name, &g_inv.objectBank, false);
}

// Goes from the id to the defined name and from there to the text read at the start. An object
// without a text gives an empty string, and the bar then prints an empty label.
std::string Inventaire_GetDisplayName(std::int32_t id) {
    char name[kDefNameMaxSize];
    DefName_GetNameFromId(name, kDefNameObjets, id);
    const auto found = g_inv.names.find(name);
    return found != g_inv.names.end() ? found->second : std::string();
}

void Inventaire_PrendObj_id_nspr(std::int32_t id, std::int32_t sprite) {
    if (Inventaire_HasObj_id(id)) {
        TolDebug_Warning("Inventaire_PrendObj_id_nspr(%d) : deja pris!", id);
        return;
    }
    // The last slot is never filled by taking an object: the bag counts as full at
    // MAX_OBJ_SAC_TOTAL - 1.
    if (nbobjtotal >= MAX_OBJ_SAC_TOTAL - 1) {
        TolDebug_Fatal("Débordement dans l'inventaire..ATTENTION nbobjtotal=%d", nbobjtotal);
        return;
    }
    // A sprite out of range is told but the object is still taken. The slot keeps only the low
    // byte, so 300 is stored as 44.
    if (sprite < 0 || sprite > 255) {
        char name[kDefNameMaxSize];
        DefName_GetNameFromId(name, kDefNameObjets, id);
        TolDebug_Warning("Inventaire_PrendObj_id_nspr(%s) : sprite %d hors limites", name, sprite);
    }
    ObjSac& slot = sacados[nbobjtotal++];
    slot.sprite = static_cast<std::uint8_t>(sprite);
    slot.id = id;
    slot.world = SameWorld(CurrentWorld());
    RefreshBar();
    // Scrolls to the end so that the new object, which is the last one, can be seen. RefreshBar
    // must run first to bring the count up to date: with 11 objects and 8 places, "first" becomes
    // 3.
    g_inv.bar.first = std::max(0, g_inv.bar.count - g_inv.bar.visible);
}

void PrendObj(const char* name) {
    const std::int32_t id = interp::NameId(kDefNameObjets, name);
    if (id < 0)
        return;
    if (Inventaire_HasObj_id(id)) {
        TolDebug_Warning("PrendObj(%.62s) : deja pris!!", name);
        return;
    }
    Inventaire_PrendObj_id_nspr(id, DefName_GetParamIntFromId(kDefNameObjets, id));
}

// An object that is already in the bag causes a warning but still goes into the hand. If the bag
// was full the object has no slot, and sprite 0 is used.
void PrendObjEnMain_id(std::int32_t id) {
    Inventaire_PrendObj_id_nspr(id, DefName_GetParamIntFromId(kDefNameObjets, id));
    interp::Set("OBJETENMAIN", id);
    const int slot = Inventaire_FindObj_id(id);
    Velkgen::TolSpr_set_objetenmain(slot >= 0 ? sacados[slot].sprite : 0, g_inv.objectBank);
}

void PrendObjEnMain(const char* name) {
    const std::int32_t id = interp::NameId(kDefNameObjets, name);
    if (id >= 0)
        PrendObjEnMain_id(id);
}

// Changes only the hand and does not ask whether the object is in the bag; the sprite therefore
// comes from the definitions and not from a slot.
void Inventaire_SetObjEnMain_id(std::int32_t id) {
    interp::Set("OBJETENMAIN", id);
    Velkgen::TolSpr_set_objetenmain(DefName_GetParamIntFromId(kDefNameObjets, id), g_inv.objectBank);
}

void Inventaire_SetObjEnMain(const char* name) {
    const std::int32_t id = interp::NameId(kDefNameObjets, name);
    if (id >= 0)
        Inventaire_SetObjEnMain_id(id);
}

// Returns the slot that the object has left, or the unchanged count when it was not in the bag.
// Slot numbers kept from before the call are out of date for the objects that came after it.
int Inventaire_RemoveObj_id(std::int32_t id) {
    const int slot = Inventaire_FindObj_id(id);
    if (slot < 0)
        return nbobjtotal;
    // Moves the later objects down by one, which keeps them in order and without a gap; the slot
    // freed at the end is then refilled with the filler.
    for (int i = slot; i + 1 < nbobjtotal; ++i)
        sacados[i] = sacados[i + 1];
    --nbobjtotal;
    EmptySlot(sacados[nbobjtotal]);
    RefreshBar();
    return slot;
}

int Inventaire_RemoveObj(const char* name) {
    const std::int32_t id = interp::NameId(kDefNameObjets, name);
    return id >= 0 ? Inventaire_RemoveObj_id(id) : nbobjtotal;
}

// Empties the hand whatever it holds, even when the given object is not in the bag.
int Inventaire_RemoveObjEnMain_id(std::int32_t id) {
    interp::Set("OBJETENMAIN", 0);
    Velkgen::TolSpr_set_objetenmain(0, nullptr);
    return Inventaire_RemoveObj_id(id);
}

bool Inventaire_HasObj_id(std::int32_t id) {
    return Inventaire_FindObj_id(id) >= 0;
}

bool Inventaire_HasObj(const char* name) {
    const std::int32_t id = interp::NameId(kDefNameObjets, name);
    return id >= 0 && Inventaire_HasObj_id(id);
}

int Inventaire_FindObj_id(std::int32_t id) {
    for (int i = 0; i < nbobjtotal; ++i)
        if (sacados[i].id == id)
            return i;
    return -1;
}

void Inventaire_SetMondeObjet(int slot, std::int32_t world) {
    // The limit is the size of the array and not the number of objects, so a slot that is not in
    // use is accepted. The bar's count follows at the next RefreshBar.
    if (slot < 0 || slot >= MAX_OBJ_SAC_TOTAL) {
        TolDebug_Fatal("Inventaire_SetMondeObjet(indice_sacados>MAX_OBJ_SAC_TOTAL)");
        return;
    }
    sacados[slot].world = SameWorld(world);
}

void Inventaire_SetMondeObjet_id(std::int32_t id, std::int32_t world) {
    const int slot = Inventaire_FindObj_id(id);
    if (slot >= 0)
        Inventaire_SetMondeObjet(slot, world);
}

bool Inventaire_IsObjetInMonde(int slot, std::int32_t world) {
    if (slot < 0 || slot >= MAX_OBJ_SAC_TOTAL) {
        TolDebug_Fatal("Inventaire_IsObjetInMonde(indice_sacados>MAX_OBJ_SAC_TOTAL)");
        return false;
    }
    // Both sides are mapped, because a slot read from a save holds its world exactly as it was
    // written there.
    return SameWorld(sacados[slot].world) == SameWorld(world);
}

bool Inventaire_IsObjetInCurrentMonde(int slot) {
    return Inventaire_IsObjetInMonde(slot, CurrentWorld());
}

int Inventaire_GetNbObj() {
    return nbobjtotal;
}

// The star marks an object of the current world. A slot that is out of range or empty gives false
// and leaves *out alone.
bool Inventaire_GetDebugLine(std::string* out, int slot) {
    if (slot < 0 || slot >= nbobjtotal || sacados[slot].sprite == kObjSacEmpty)
        return false;
    char name[kDefNameMaxSize];
    DefName_GetNameFromId(name, kDefNameObjets, sacados[slot].id);
    char line[kDefNameMaxSize + 48];
    std::snprintf(line, sizeof line, "%s (monde %d, spr %d)", name, static_cast<int>(sacados[slot].world),
                  static_cast<int>(sacados[slot].sprite));
    *out = std::string(Inventaire_IsObjetInCurrentMonde(slot) ? "*" : "") + line;
    return true;
}

// Writes 12 bytes for each slot of the array, used or not: the sprite at 0, filler at 1 to 3, the
// id at 4 and the world at 8. The number of objects is a block of its own.
void Inventaire_WriteSlotsBlock(std::uint8_t* out) {
    for (const ObjSac& slot : sacados) {
        // The padding as the slots hold it: every byte of a slot is 99 before an object is taken into it.
        out[0] = slot.sprite;
        out[1] = out[2] = out[3] = kObjSacEmpty;
        Velkgen::SprWriteInt32(out + 4, slot.id);
        Velkgen::SprWriteInt32(out + 8, slot.world);
        out += 12;
    }
}

void Inventaire_ReadSlotsBlock(const std::uint8_t* in) {
    for (ObjSac& slot : sacados) {
        // Bytes 1 to 3 are skipped. The slots match the bag only once the count block has been
        // read as well.
        slot = ObjSac{in[0], Velkgen::SprReadInt32(in + 4), Velkgen::SprReadInt32(in + 8)};
        in += 12;
    }
}

void Inventaire_WriteCountBlock(std::uint8_t* out) {
    Velkgen::SprWriteInt32(out, nbobjtotal);
}

void Inventaire_ReadCountBlock(const std::uint8_t* in) {
    nbobjtotal = Velkgen::SprReadInt32(in);
}

void Inventaire_WriteBatonBlock(std::uint8_t* out) {
    out[0] = g_baton.up ? 1 : 0;
}

// Sets the state alone; the bank is not part of the save and is loaded by Inventaire_RestoreBaton
// afterwards.
void Inventaire_ReadBatonBlock(const std::uint8_t* in) {
    g_baton.up = in[0] != 0;
}

void Inventaire_RestoreBaton() {
    // Does nothing when the bank is already there, so a repeated call does not load it twice.
    if (g_baton.up && g_baton.bank == nullptr)
        Velkgen::TolSpr_LoadBank(kBatonBank, &g_baton.bank, false);
}

TolBaton& Inventaire_Baton() {
    return g_baton;
}

bool Inventaire_IsBatonUp() {
    return g_baton.up;
}

void Inventaire_PutBatonDown() {
    if (!g_baton.up)
        return;
    // The staff can be up without a bank, between the reading of a save and
    // Inventaire_RestoreBaton.
    if (g_baton.bank != nullptr)
        Velkgen::TolSpr_LibereBank(&g_baton.bank);
    g_baton.up = false;
    SetQuiet("SOURCIER", 0);
}

int Inventaire_GetFirstVisible() {
    return g_inv.bar.first;
}

int Inventaire_GetWorldCount() {
    return g_inv.bar.count;
}

// Gives slot numbers as the last Inventaire_Gestion drew them, at most capacity of them, and
// returns how many were copied.
int Inventaire_GetDisplayed(int* slots, int capacity) {
    const int n = std::min(capacity, g_inv.bar.displayedCount);
    std::copy(g_inv.bar.displayed, g_inv.bar.displayed + n, slots);
    return n;
}

// One pass of the open bar. The lists of the previous pass are cleared first, then the bar is
// scrolled and drawn, and the click comes last because it is resolved through the list that the
// drawing fills.
void Inventaire_Gestion() {
    Bar& bar = g_inv.bar;
    bar.displayedCount = 0;
    std::fill(std::begin(bar.displayed), std::end(bar.displayed), -1);
    // The staff and the big object are put away at the start, before a click in this same pass can
    // bring them out again through Pick.
    Inventaire_PutBatonDown();
    if (BigObj_IsShown())
        CloseUpObject_Free();

    const int w = TolDisplay_GetScreenWidth();
    const int h = TolDisplay_GetScreenHeight();
    const int mx = TolMouse_X;
    const int my = TolMouse_Y;
    RefreshBar();
    if (my > h - 80 && (mx > w - 10 || mx < 5)) {
        // In whole milliseconds, so that a step 0.1 s later is not lost to rounding.
        const double now = TolClock_GetTime();
        if (bar.lastScroll < 0.0 || std::llround(now * 1000.0) - std::llround(bar.lastScroll * 1000.0) >=
                                        std::llround(kScrollPeriod * 1000.0)) {
            bar.lastScroll = now;
            if (mx > w - 10 && bar.first < bar.count - bar.visible)
                ++bar.first;
            else if (mx < 5 && bar.first > 0)
                --bar.first;
        }
    }

    // Without the interface bank (no menus) the bar has no background.
    Velkgen::SprBankData* interfaceBank = TolInterface_GetBank();
    if (interfaceBank == nullptr) {
    } else if (w == 640) {
        TolDraw_Sprite(interfaceBank, 0, 320, h - 39, 0);
    } else {
        TolDraw_Sprite(interfaceBank, 0, w / 2 - 80, h - 39, 0);
        TolDraw_Sprite(interfaceBank, 0, w / 2 + 80, h - 39, 0);
    }

    int hovered = -1;
    int hoverX = 0;
    for (int n = 0; n < bar.visible && bar.first + n < bar.count; ++n) {
        const int slot = NthOfWorld(bar.first + n);
        if (slot < 0 || bar.displayedCount >= kInventaireMaxDisplayed)
            break;
        // Place 2 starts at x = 170: its sprite is drawn at 200 and it counts as hovered from 171
        // to 229.
        const int x = 10 + 80 * n;
        TolDraw_Sprite(g_inv.objectBank, sacados[slot].sprite, x + 30, h - 40, 0);
        bar.displayed[bar.displayedCount++] = slot;
        if (x < mx && mx < x + 60 && h - 70 < my && my < h - 10) {
            hovered = slot;
            hoverX = x;
        }
    }
    if (hovered >= 0) {
        const std::string text = Inventaire_GetDisplayName(sacados[hovered].id);
        TolDraw_PrintBegin("TolFT_POPUP", kTextBlack, true);
        int width = 0, height = 0;
        TolDraw_TextSize(text.c_str(), static_cast<int>(text.size()), &width, &height);
        // Centres the name on the object and keeps it on the screen. The outer max wins, so a name
        // wider than the screen starts at 0 and runs off to the right.
        const int tx = std::max(0, std::min(hoverX - width / 2 + 30, w - width));
        const int ty = h - 70;
        // The black copy, one pixel lower and to the right, is printed first so that the white one
        // lies over it as a shadowed text.
        TolDraw_PrintAt(tx + 1, ty + 1, text.c_str());
        TolDraw_SetColour(kTextWhite);
        TolDraw_PrintAt(tx, ty, text.c_str());
        TolDraw_PrintEnd(true);
    }

    if (TolMouse_ClicFlag != 0 && my > h - 80) {
        // A click counts for the full 80 pixels of a place, more than the part that shows the
        // name: x = 165 picks place 2 without hovering it. Places beyond the last object drawn are
        // ignored.
        const int index = mx / 80;
        if (index >= 0 && index < bar.displayedCount)
            Pick(bar.displayed[index]);
    }
}

// The staff is handled only while it is up, whereas CloseUpObject runs on each call; an open
// close-up is drawn last and so comes on top of what they draw.
void BigObj_Gestion() {
    if (g_baton.up)
        BatonUp();
    CloseUpObject();
    if (TolCloseUp_IsOpen())
        TolCloseUp_Draw();
}
