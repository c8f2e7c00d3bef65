// The blackbird songs of view IR 73: the poet describes one of five songs drawn among ten; the player
// hears them by pointing at five song icons in place of the subject icons, and picks one. Three right
// picks in a row solve the puzzle. Nothing of a turn is saved.
#include "game1/menus/tol_menu_grid.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "platform/file_bounds.h"

#include <cstdio>

namespace {

constexpr int kSongs = 5;
constexpr int kCell = 62;
constexpr int kRightInRow = 3;

struct Merle {
    int state = 0; // 0 idle, 1 the poet clicked, 2 songs offered, 3 a song chosen
    int right = 0; // right answers in a row
    int songs[kSongs] = {};
    int answer = 0;
    int songIds[kSongs] = {-1, -1, -1, -1, -1};
    int idRight = -1; // "merleb.apc"
    int idWrong = -1; // "merlem.apc"
    bool turn = false;
    int hoverId = -1;
    int hoverCell = -1;
};
Merle g_merle;

// A random integer below n from the game's 15-bit generator.
int RandomBelow(PzHost& host, int n) {
    return n * host.Rand() / 32768;
}

// The song cell under the mouse, -1 outside the rows: the cells where the column is drawn.
int CellUnderMouse(PzHost& host, int rows) {
    int x = 0, y = 0, mx = 0, my = 0;
    host.SongColumnOrigin(&x, &y);
    host.MousePosition(&mx, &my);
    const int cell = TolMenu_GridHitTest(x, y, kCell, kCell, 1, rows, true, mx, my);
    return cell >= 0 && cell < rows ? cell : -1;
}

void MouseToCentre(PzHost& host) {
    int width = 0, height = 0;
    host.ScreenSize(&width, &height);
    host.SetMousePosition(width / 2, height / 2);
}

// The puzzle's own sounds: it cannot be played without them, which a sound too large to read is told as.
int LoadSong(PzHost& host, const char* file) {
    const platform::NeededFiles needed;
    return host.SoundLoad(file);
}

int LoadAnswer(PzHost& host, const char* file, const char* name) {
    const int id = LoadSong(host, file);
    if (id < 0)
        host.Fatal("### ERREUR ### ID son non accepté.. : %s", name);
    return id;
}

void Free(PzHost& host, int* id) {
    if (*id >= 0)
        host.SoundFree(*id, kPzVoice);
    *id = -1;
}

void Judge(PzHost& host) {
    if (CellUnderMouse(host, kSongs) == g_merle.answer) {
        host.SoundPlay(g_merle.idRight, kPzVoice);
        ++g_merle.right;
    } else {
        host.SoundPlay(g_merle.idWrong, kPzVoice);
        g_merle.right = 0;
    }
    g_merle.state = 0;
    if (g_merle.right >= kRightInRow)
        host.WriteVar("FINMERLE", 1);
}

void StartTurn(PzHost& host) {
    g_merle.answer = RandomBelow(host, kSongs);
    for (int i = 0; i < kSongs; ++i) {
        Free(host, &g_merle.songIds[i]);
        char file[32];
        std::snprintf(file, sizeof file, "merle%d.apc", g_merle.songs[i]);
        g_merle.songIds[i] = LoadSong(host, file);
        if (g_merle.songIds[i] < 0)
            host.Fatal("### ERREUR ### ID son non accepté.. : ID_son_merle[n]");
    }
    host.RunOneCommand_Format("(dial=%d)", 89 + g_merle.songs[g_merle.answer]);
    g_merle.state = 2;
    g_merle.turn = true;
    MouseToCentre(host);
}

} // namespace

void pz_merle_entree() {
    PzHost& host = pz_Host();
    g_merle.idWrong = LoadAnswer(host, "merlem.apc", "ID_son_merlem");
    g_merle.idRight = LoadAnswer(host, "merleb.apc", "ID_son_merleb");
    g_merle.right = 0;
    g_merle.state = 0;
    g_merle.turn = false;
    for (int& id : g_merle.songIds)
        id = -1;
    for (int i = 0; i < kSongs; ++i) {
        bool again = true;
        while (again) {
            g_merle.songs[i] = 1 + RandomBelow(host, 10);
            again = false;
            for (int k = 0; k < i; ++k)
                again = again || g_merle.songs[k] == g_merle.songs[i];
        }
    }
    host.SetCurseur(host.InterfaceBank(), 40);
    MouseToCentre(host);
}

// One click does one thing: it judges a choice, or offers the songs, or notes the poet clicked.
void pz_merle_clic() {
    PzHost& host = pz_Host();
    g_merle.turn = false;
    if (g_merle.state == 3)
        Judge(host);
    else if (g_merle.state == 1 && CellUnderMouse(host, 3) >= 0)
        StartTurn(host);
    else if (g_merle.state == 0 && host.ReadVar("FINMERLE") == 0 &&
             host.ReadVar("CLICPERSO") == host.DefName_GetIdName(kPzDefPerso, "POETE_ASSIS"))
        g_merle.state = 1;
}

void pz_merle_hover() {
    if (g_merle.state != 2)
        return;
    PzHost& host = pz_Host();
    const int cell = CellUnderMouse(host, kSongs);
    if (cell < 0 || host.VoiceState(kPzVoice) != 0)
        return;
    host.SoundPlay(g_merle.songIds[cell], kPzVoice);
    g_merle.hoverId = g_merle.songIds[cell];
    g_merle.hoverCell = cell;
}

void pz_merle_sortie() {
    if (!pz_IsVue("IR", 73, 73))
        return;
    PzHost& host = pz_Host();
    host.SetCurseur(nullptr, 0);
    Free(host, &g_merle.idRight);
    Free(host, &g_merle.idWrong);
    for (int& id : g_merle.songIds)
        Free(host, &id);
    host.MusicFadeToVolume(100);
    g_merle.turn = false;
}

int pz_merle_state() {
    return g_merle.state;
}

void pz_merle_set_state(int state) {
    g_merle.state = state;
}

bool pz_merle_turn_flag() {
    return g_merle.turn;
}

const int* pz_merle_songs() {
    return g_merle.songs;
}

int pz_merle_answer() {
    return g_merle.answer;
}

int pz_merle_right() {
    return g_merle.right;
}

void pz_merle_Reset() {
    g_merle = Merle();
}
