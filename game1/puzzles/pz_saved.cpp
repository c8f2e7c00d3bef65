/*
 * Moves puzzle state between live variables and the byte blocks of a save game. pz_WriteBlock and
 * pz_ReadBlock both ask Bytes for a block's storage first and fall back on Number when it returns
 * null. A read overwrites the live value at once, then mends it in place with a warning if it
 * falls outside what the block accepts. Most of the state is defined here, while the spider's
 * number and the rod's values are reached by reference in their own modules. pz_ResetSaved puts
 * everything back without going through the blocks.
 */
#include "game1/puzzles/pz_saved.h"

#include "engine/base/report.h"
#include "engine/media/spr_format.h"
#include "game1/puzzles/pz_araig.h"
#include "game1/scene/inventaire.h"

#include <cstring>
#include <limits>

std::int32_t pz_mode = 0;
char pz_maya_text[3][kPzMayaCellsSize] = {"0000000000000000", "0000000000000000", "0000000000000000"};
std::int32_t pz_maya_status[3] = {};
char pz_crane_text[kPzCraneSize] = "0199999";
std::int32_t pz_croix_place = 0;
std::int32_t pz_tortues_compteur = 0;
std::int32_t pz_tortues_frame = 0;
// The inscription starts with five strokes of group 2 on each row.
std::uint8_t pz_ogham_text[kPzOghamSize] = {2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58};

namespace {

// The blocks that belong to puzzles not built here, kept as the save file gives them.
struct Kept {
    std::int32_t values[kPzBlockCount] = {};
};
Kept g_kept;
// Repeats the initial value of pz_ogham_text, which changes in play, so the two lists must be kept
// alike. Each entry is 20r + 4j + 2: row 1, place 3 gives 20 + 12 + 2 = 34, at index 8.
constexpr std::uint8_t kOghamStart[kPzOghamSize] = {2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58};
// Checks the lengths only, not the values; pz_ResetSaved copies sizeof pz_ogham_text bytes out of
// kOghamStart.
static_assert(sizeof kOghamStart == sizeof pz_ogham_text);
constexpr std::uint8_t kOghamEmpty = 255;

// Indexed by the PzBlock value, so the names must follow the order of the enum. A name too few
// would still compile and leave a null pointer at the end.
constexpr const char* kBlockNames[kPzBlockCount] = {
    "baton frame", "baton height", "baton step",  "maya1 state", "maya1 cells", "maya2 state",
    "maya2 cells", "maya3 state",  "maya3 cells", "pz_mode",     "araig",       "tortue a",
    "tortue b",    "crane",        "ogham",       "croix"};

// The bytes of a block that is not a number, or null.
std::uint8_t* Bytes(PzBlock block) {
    switch (block) {
    case PzBlock::Maya1Cells:
        return reinterpret_cast<std::uint8_t*>(pz_maya_text[0]);
    case PzBlock::Maya2Cells:
        return reinterpret_cast<std::uint8_t*>(pz_maya_text[1]);
    case PzBlock::Maya3Cells:
        return reinterpret_cast<std::uint8_t*>(pz_maya_text[2]);
    case PzBlock::Crane:
        return reinterpret_cast<std::uint8_t*>(pz_crane_text);
    case PzBlock::Ogham:
        return pz_ogham_text;
    default:
        return nullptr;
    }
}

// The number of a block that is one, or null.
std::int32_t* Number(PzBlock block) {
    switch (block) {
    case PzBlock::Maya1State:
        return &pz_maya_status[0];
    case PzBlock::Maya2State:
        return &pz_maya_status[1];
    case PzBlock::Maya3State:
        return &pz_maya_status[2];
    case PzBlock::Mode:
        return &pz_mode;
    case PzBlock::Croix:
        return &pz_croix_place;
    case PzBlock::TortueA:
        return &pz_tortues_compteur;
    case PzBlock::TortueB:
        return &pz_tortues_frame;
    case PzBlock::Araig:
        return &pz_araig_state().num_puz_araig;
    case PzBlock::BatonFrame:
        return &Inventaire_Baton().frame;
    case PzBlock::BatonHeight:
        return &Inventaire_Baton().y;
    case PzBlock::BatonStep:
        return &Inventaire_Baton().step;
    default:
        return &g_kept.values[static_cast<int>(block)];
    }
}

// A board's digits up to its first NUL must be "0"-"5"; the NUL at its end stays.
void MendBoard(PzBlock block, char* text) {
    bool mended = false;
    // Stops before the last byte, which is reserved for the NUL. Characters behind an earlier NUL
    // are not looked at. For example "0172" becomes "0102".
    for (std::size_t i = 0; i + 1 < kPzMayaCellsSize && text[i] != '\0'; ++i)
        if (text[i] < '0' || text[i] > '5') {
            text[i] = '0';
            mended = true;
        }
    if (text[kPzMayaCellsSize - 1] != '\0') {
        text[kPzMayaCellsSize - 1] = '\0';
        mended = true;
    }
    if (mended)
        TolDebug_Warning("pz_ReadBlock : bloc %s : chiffres hors de 0-5 mis a 0", pz_BlockName(block));
}

void MendNumber(PzBlock block, std::int32_t* value, std::int32_t last) {
    // Both ends are accepted: with last = 7, a 7 stays and an 8 becomes 0.
    if (*value < 0 || *value > last) {
        TolDebug_Warning("pz_ReadBlock : bloc %s : valeur %d hors de 0-%d mise a 0", pz_BlockName(block),
                         *value, last);
        *value = 0;
    }
}

// A counter outside -10..10 would turn the ring for ever and shut out the clicks.
void MendRange(PzBlock block, std::int32_t* value, std::int32_t first, std::int32_t last, std::int32_t to) {
    if (*value < first || *value > last) {
        TolDebug_Warning("pz_ReadBlock : bloc %s : valeur %d hors de %d..%d mise a %d", pz_BlockName(block),
                         *value, first, last, to);
        *value = to;
    }
}

// Byte 5r + j holds 255 or a stroke of row r, place j: 20r + g + 4j with g 0-3. Anything else would leave
// the frame table's first 15 slots unlike the inscription (0xFE even reads there as a free slot).
void MendOgham(PzBlock block, std::uint8_t* text) {
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 5; ++j) {
            std::uint8_t& stroke = text[5 * r + j];
            // The subtraction is done in int, so a stroke below its place's range gives a negative
            // g. For r = 1, j = 2 the base is 28: stroke 30 gives g = 2 and stays, stroke 33 gives
            // 5 and is emptied. The highest valid stroke is 59, so 255 can't be mistaken for one.
            const int g = stroke - (20 * r + 4 * j);
            if (stroke != kOghamEmpty && (g < 0 || g > 3)) {
                TolDebug_Warning("pz_ReadBlock : bloc %s : octet %d = %d vide", pz_BlockName(block),
                                 5 * r + j, stroke);
                // Comes after the warning because stroke is a reference and the report prints the
                // old value.
                stroke = kOghamEmpty;
            }
        }
}

} // namespace

const char* pz_BlockName(PzBlock block) {
    const int index = static_cast<int>(block);
    return index >= 0 && index < kPzBlockCount ? kBlockNames[index] : "?";
}

void pz_WriteBlock(PzBlock block, std::uint8_t* out) {
    // The caller's buffer must have room for pz_BlockSize(block) bytes, as no length is passed.
    if (const std::uint8_t* bytes = Bytes(block))
        std::memcpy(out, bytes, pz_BlockSize(block));
    else
        Velkgen::SprWriteInt32(out, *Number(block));
}

void pz_ReadBlock(PzBlock block, const std::uint8_t* in) {
    if (std::uint8_t* bytes = Bytes(block)) {
        std::memcpy(bytes, in, pz_BlockSize(block));
    } else {
        *Number(block) = Velkgen::SprReadInt32(in);
    }
    switch (block) {
    case PzBlock::Maya1Cells:
    case PzBlock::Maya2Cells:
    case PzBlock::Maya3Cells:
        MendBoard(block, reinterpret_cast<char*>(Bytes(block)));
        break;
    case PzBlock::Maya1State:
    case PzBlock::Maya2State:
    case PzBlock::Maya3State:
        MendNumber(block, Number(block), 2);
        break;
    case PzBlock::Mode:
        MendNumber(block, Number(block), 7);
        break;
    case PzBlock::Croix:
        MendNumber(block, Number(block), 254);
        break;
    case PzBlock::TortueA:
        MendRange(block, Number(block), -10, 10, 0);
        break;
    case PzBlock::TortueB:
        // With the largest int32 as upper limit, just negative frames are replaced.
        MendRange(block, Number(block), 0, std::numeric_limits<std::int32_t>::max(), 0);
        break;
    case PzBlock::BatonStep:
        // A plain range from -1 to 1 would let 0 through. Any step but +1 and -1 therefore goes to
        // MendRange with the range 1..1, which warns and sets 1.
        if (*Number(block) != 1 && *Number(block) != -1)
            MendRange(block, Number(block), 1, 1, 1);
        break;
    case PzBlock::Ogham:
        MendOgham(block, pz_ogham_text);
        break;
    default:
        break;
    }
}

void pz_ResetSaved() {
    g_kept = Kept();
    pz_mode = 0;
    // Fills the boards with NUL bytes, not with the '0' digits they start the program with.
    std::memset(pz_maya_text, 0, sizeof pz_maya_text);
    std::memset(pz_maya_status, 0, sizeof pz_maya_status);
    std::memset(pz_crane_text, 0, sizeof pz_crane_text);
    pz_croix_place = 0;
    pz_tortues_compteur = 0;
    pz_tortues_frame = 0;
    pz_araig_state().num_puz_araig = 0;
    std::memcpy(pz_ogham_text, kOghamStart, sizeof pz_ogham_text);
    TolBaton& baton = Inventaire_Baton();
    baton.frame = 0;
    // The step restarts at 1 because 0 is not among the steps pz_ReadBlock accepts.
    baton.step = 1;
    baton.x = baton.y = 0;
}
