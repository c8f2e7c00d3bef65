// Three counting boards of sixteen cells (four columns of four, the bottom cell first) written with
// marbles and bars taken from two piles. A board's text holds one digit per cell, cell 15 first: "0"
// empty, "1"-"4" marbles, "5" a bar. The board's object animation draws frame 5 x cell + digit - 1 of its
// frame table for every cell that is not empty.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kCells = 16;
constexpr int kBar = 5;
// Sixteen cells times five digits: cell 0 with one marble is frame 0, cell 15 with a bar is frame
// 5 x 15 + 5 - 1 = 79.
constexpr int kFrames = 80;
// Read from the right, since the last character is cell 0: board 1 wants a bar in cell 0 and four
// marbles in cell 1; board 2 wants one marble in cell 0 and four in cell 4.
constexpr const char* kTargets[3] = {"0000000000000045", "0000000000040001", "0000155500350001"};
constexpr const char* kEmptyBoard = "0000000000000000";
constexpr const char* kAnims[3] = {"SPW_BASE5A", "SPW_BASE5B", "SPW_BASE5C"};
constexpr std::int32_t kViews[3] = {55, 64, 75};
constexpr const char* kSoundTake = "sound100.apc";
constexpr const char* kSoundRefused = "sound102.apc";
constexpr const char* kSoundSolved = "sound101.apc";

struct Maya {
    // 0 is an empty hand and 5 a bar, the same code as a cell's digit, so hand and cell can be
    // exchanged without conversion.
    int billes = 0; // marbles in hand
    Velkgen::SprBankData* bank = nullptr;
    int soundTake = -1; // the id the last pile click loaded, -1 none
    int soundRefused = -1;
    int soundSolved = -1;
};
Maya g_maya;

// Boards count from 1, and the range is checked by the public functions, not here.
char* Text(int board) {
    return pz_maya_text[board - 1];
}

// Any character outside "1" to "5" counts as an empty cell.
int Digit(int board, int cell) {
    const char c = Text(board)[kCells - 1 - cell];
    return c >= '1' && c <= '5' ? c - '0' : 0;
}

// Changes the text only; the caller keeps the animation's frame table in step.
void SetDigit(int board, int cell, int digit) {
    Text(board)[kCells - 1 - cell] = static_cast<char>('0' + digit);
}

bool IsTop(int cell) {
    return cell % 4 == 3;
}

bool IsBottom(int cell) {
    return cell % 4 == 0;
}

// A piece needs an empty cell above it and a bar below it, and a bar may not go in the top cell.
// The cell's own content is not tested, so an occupied one can be exchanged. The top and bottom
// tests come first to keep cell + 1 and cell - 1 inside the same column: cell 4 does not rest on
// cell 3.
bool MayPut(int board, int cell, int n) {
    if (!IsTop(cell) && Digit(board, cell + 1) != 0)
        return false;
    if (!IsBottom(cell) && Digit(board, cell - 1) != kBar)
        return false;
    return !(IsTop(cell) && n == kBar);
}

bool MayTake(int board, int cell) {
    return IsTop(cell) || Digit(board, cell + 1) == 0;
}

// Loads on first use and keeps the id; a failed load leaves it negative, so the next call tries
// again.
void Play(PzHost& host, int* id, const char* name) {
    if (*id < 0)
        *id = host.SoundLoad(name);
    if (*id >= 0)
        host.SoundPlay(*id, kPzVoice);
}

void FreeSound(PzHost& host, int* id) {
    if (*id >= 0)
        host.SoundFree(*id, kPzVoice);
    *id = -1;
}

// Empties a cell; what it held.
int EmptyCell(PzHost& host, std::int32_t anim, int board, int cell) {
    // Read before the digit is cleared, because the frame to remove depends on it.
    const int k = Digit(board, cell);
    if (k > 0)
        host.SubSpwToFrameTab(anim, 5 * cell + k - 1);
    SetDigit(board, cell, 0);
    return k;
}

bool IsBoardView(PzHost& host, int board) {
    const vue* view = host.CurrentVue();
    return view != nullptr && view->id == kViews[board - 1];
}

} // namespace

int pz_maya_BillesEnMain() {
    return g_maya.billes;
}

// An inventory object in hand takes precedence and leaves the cursor alone. Otherwise hand values
// 1 to 5 show sprites 0 to 4 of the marble bank.
void set_curseur_billes() {
    PzHost& host = pz_Host();
    if (host.ReadVar("OBJETENMAIN") != 0)
        return;
    const int n = g_maya.billes;
    if (n == 0)
        host.SetObjetEnMain(0, nullptr);
    else if (n >= 1 && n <= kBar)
        host.SetObjetEnMain(n - 1, g_maya.bank);
    else
        host.Fatal("set_curseur_billes : nb_billes_en_main= %d !", n);
}

void pz_billes_continue() {
    set_curseur_billes();
}

void pz_maya_entree(int board) {
    if (board < 1 || board > 3)
        return;
    PzHost& host = pz_Host();
    const std::int32_t anim = host.DefName_GetIdName(kPzDefObjet, kAnims[board - 1]);
    // The script variables resetmaya1, resetmaya2, resetmaya3; finmaya1, finmaya2, finmaya3 below.
    char reset[32];
    std::snprintf(reset, sizeof reset, "resetmaya%d", board);
    // The reset request is used up here, before the frames are rebuilt from the text.
    if (host.ReadVar(reset) == 1) {
        host.WriteVar(reset, 0);
        std::memcpy(Text(board), kEmptyBoard, kCells + 1);
    }
    // A text that never held digits reads as an empty board.
    for (int i = 0; i < kCells; ++i)
        if (Text(board)[i] < '0' || Text(board)[i] > '5')
            Text(board)[i] = '0';
    Text(board)[kCells] = '\0';
    if (g_maya.bank == nullptr)
        host.LoadBank("sprboul.spr", &g_maya.bank);
    // The table is emptied first, so that afterwards it holds exactly the frames the text calls
    // for.
    for (int frame = 0; frame < kFrames; ++frame)
        if (host.IsSpwInFrameTab(anim, frame))
            host.SubSpwToFrameTab(anim, frame);
    for (int cell = 0; cell < kCells; ++cell)
        if (const int g = Digit(board, cell))
            host.AddSpwToFrameTab(anim, 5 * cell + g - 1);
    if (pz_mode != 7)
        pz_mode = 7;
    // Status 2, solved, survives both entering and leaving.
    if (pz_maya_status[board - 1] != 2)
        pz_maya_status[board - 1] = 1;
}

void pz_maya_gere_clic(int board, zclic* zone) {
    if (board < 1 || board > 3)
        return;
    PzHost& host = pz_Host();
    if (host.ReadVar("OBJETENMAIN") != 0)
        return;
    const std::int32_t anim = host.DefName_GetIdName(kPzDefObjet, kAnims[board - 1]);
    const std::int32_t z = zone->id;
    bool counts = false;
    if (z == 17) {
        Play(host, &g_maya.soundTake, kSoundTake);
        // Marbles cycle 1, 2, 3, 4, then back to an empty hand; a bar in hand is swapped for one
        // marble.
        g_maya.billes = g_maya.billes == kBar ? 1 : (g_maya.billes + 1) % 5;
        set_curseur_billes();
    } else if (z == 18) {
        Play(host, &g_maya.soundTake, kSoundTake);
        // A second click puts the bar back; marbles in hand are replaced by the bar.
        g_maya.billes = g_maya.billes == kBar ? 0 : kBar;
        set_curseur_billes();
    } else if (z >= 1 && z <= kCells) {
        const int cell = z - 1;
        const int n = g_maya.billes;
        if (n > 0) {
            if (MayPut(board, cell, n)) {
                // The old content goes to the hand, so putting 3 marbles on a cell holding 1
                // leaves 1 in hand. The cursor follows at the next set_curseur_billes call.
                const int k = EmptyCell(host, anim, board, cell);
                host.AddSpwToFrameTab(anim, 5 * cell + n - 1);
                SetDigit(board, cell, n);
                // The pile's sound again; loaded here when the hand was filled from a cell or the
                // sounds were freed on leaving.
                Play(host, &g_maya.soundTake, kSoundTake);
                g_maya.billes = k;
                counts = true;
            } else {
                Play(host, &g_maya.soundRefused, kSoundRefused);
            }
        } else if (MayTake(board, cell)) {
            const int k = EmptyCell(host, anim, board, cell);
            g_maya.billes = k;
            // Clicking an empty cell with an empty hand changes nothing, so it cannot announce the
            // solution again.
            counts = k != 0;
        } else {
            Play(host, &g_maya.soundRefused, kSoundRefused);
        }
    } else if (z == 19 || z == 20) {
        // An empty hand puts nothing back.
        if (g_maya.billes == kBar)
            g_maya.billes = 0;
        else if (g_maya.billes > 0)
            --g_maya.billes;
        set_curseur_billes();
    }
    // Taking a piece away can also complete the board, so both kinds of change are tested against
    // the whole text.
    if (counts && std::strcmp(Text(board), kTargets[board - 1]) == 0) {
        pz_maya_status[board - 1] = 2;
        char fin[32];
        std::snprintf(fin, sizeof fin, "finmaya%d", board);
        host.WriteVar(fin, 1);
        Play(host, &g_maya.soundSolved, kSoundSolved);
    }
}

void pz_maya_sortie(int board) {
    if (board < 1 || board > 3)
        return;
    PzHost& host = pz_Host();
    if (pz_maya_status[board - 1] != 2)
        pz_maya_status[board - 1] = 0;
    // The script variable follows the text as it stands on leaving, so a solved board that was
    // altered clears it even though its status stays 2.
    if (std::strcmp(Text(board), kTargets[board - 1]) != 0) {
        char fin[32];
        std::snprintf(fin, sizeof fin, "finmaya%d", board);
        host.WriteVar(fin, 0);
    }
    // Hand, bank and sounds are shared by the three boards, so they are released only while this
    // board's view is still the current one.
    if (!IsBoardView(host, board))
        return;
    // The cursor lets go of the bank's sprite before the bank is freed.
    host.SetObjetEnMain(0, nullptr);
    if (g_maya.bank != nullptr)
        host.LibereBank(&g_maya.bank);
    g_maya.billes = 0;
    FreeSound(host, &g_maya.soundTake);
    FreeSound(host, &g_maya.soundRefused);
    FreeSound(host, &g_maya.soundSolved);
    pz_mode = 0;
}

// Forgets the hand, the bank and the sound ids without releasing them through the host; board
// texts and statuses are untouched.
void pz_maya_Reset() {
    g_maya = Maya();
}
