// The ogham inscription of view IR 6: three rows of up to five strokes carved with the knife, added from
// the left and taken away from the right, each row in one of four stroke groups. Stroke j of row r in
// group g is frame 20r + g + 4j of "OGHAM_SPRITE"; the animation's first 15 frame-table slots mirror the
// 15 inscription bytes, 255 for no stroke.
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint8_t kEmptySlot = 255;
constexpr std::uint8_t kSolution[kPzOghamSize] = {0,  4,  255, 255, 255, 23,  27, 31,
                                                  35, 39, 255, 255, 255, 255, 255};
constexpr std::int32_t kCheck = 99;
constexpr std::int32_t kFirstGroupZone = 16;

std::int32_t SpriteId(PzHost& host) {
    return host.DefName_GetIdName(kPzDefObjet, "OGHAM_SPRITE");
}

// Byte i of the inscription and slot i of the frame table together.
void Carve(Velkgen::TolSpw_Entry& entry, int i, int frame) {
    pz_ogham_text[i] = static_cast<std::uint8_t>(frame);
    entry.frameTab[i] = static_cast<std::uint8_t>(frame);
}

bool Holds(int i) {
    return pz_ogham_text[i] != kEmptySlot;
}

void StrokePlace(Velkgen::TolSpw_Entry& entry, int r, int j) {
    const int i = 5 * r + j;
    if (j == 0) {
        if (!Holds(i) && !Holds(i + 1))
            Carve(entry, i, 20 * r + 2);
        else if (Holds(i) && !Holds(i + 1))
            Carve(entry, i, kEmptySlot);
    } else if (j < 4) {
        if (!Holds(i) && Holds(i - 1))
            Carve(entry, i, pz_ogham_text[i - 1] + 4);
        else if (Holds(i) && !Holds(i + 1))
            Carve(entry, i, kEmptySlot);
    } else {
        if (!Holds(i) && Holds(i - 1))
            Carve(entry, i, pz_ogham_text[i - 1] + 4);
        else if (Holds(i))
            Carve(entry, i, kEmptySlot);
    }
}

// The row's strokes move on to the next group, the fourth going back to the first.
void NextGroup(PzHost& host, Velkgen::TolSpw_Entry& entry, int r) {
    const int first = pz_ogham_text[5 * r];
    const int f = first != kEmptySlot && host.IsSpwInFrameTab(SpriteId(host), first) ? first : -1;
    const int start = f == 20 * r + 3 ? 20 * r : f + 1;
    for (int j = 0; j < 5; ++j)
        if (Holds(5 * r + j))
            Carve(entry, 5 * r + j, start + 4 * j);
}

} // namespace

void pz_ogham_entree() {
    PzHost& host = pz_Host();
    const std::int32_t id = SpriteId(host);
    for (int frame = 0; frame < static_cast<int>(kPzOghamSize); ++frame)
        if (host.IsSpwInFrameTab(id, frame))
            host.SubSpwToFrameTab(id, frame);
    for (std::uint8_t stroke : pz_ogham_text)
        host.AddSpwToFrameTab(id, stroke);
}

void pz_oghamgereclic(zclic* zone) {
    PzHost& host = pz_Host();
    const std::int32_t id = SpriteId(host);
    int index = -1;
    for (int i = 0; i < host.SpwCount() && index < 0; ++i)
        if (host.SpwEntry(i).id == id)
            index = i;
    if (index < 0) {
        host.Warning("pz_oghamgereclic ID introuvable :%d%s", id, host.SceneShown().c_str());
        return;
    }
    Velkgen::TolSpw_Entry& entry = host.SpwEntry(index);
    const std::int32_t a = zone->id;
    if (a >= 1 && a <= 15) {
        StrokePlace(entry, (a - 1) / 5, (a - 1) % 5);
    } else if (a >= kFirstGroupZone && a <= kFirstGroupZone + 2) {
        NextGroup(host, entry, a - kFirstGroupZone);
    } else if (a == kCheck) {
        if (std::equal(std::begin(kSolution), std::end(kSolution), pz_ogham_text) &&
            host.ReadVar("FINOGHAM") == 0)
            host.WriteVar("FINOGHAM", 1);
    } else {
        return;
    }
    host.RunOneCommand("(newsound=4)");
}

void pz_ogham_sortie() {
    if (pz_IsVue("IR", 6, 6))
        pz_Host().SetCurseur(nullptr, 0);
}
