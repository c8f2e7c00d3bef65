#include "game1/puzzles/pz_saved.h"

#include "engine/base/report.h"
#include "engine/media/spr_format.h"

#include <cstring>

std::int32_t pz_mode = 0;
char pz_maya_text[3][kPzMayaCellsSize] = {"0000000000000000", "0000000000000000", "0000000000000000"};
std::int32_t pz_maya_status[3] = {};
char pz_crane_text[kPzCraneSize] = "0199999";
std::int32_t pz_croix_place = 0;

namespace {

// The blocks that belong to puzzles not built here, kept as the save file gives them.
struct Kept {
    std::int32_t values[kPzBlockCount] = {};
    std::uint8_t ogham[kPzOghamSize] = {};
};
Kept g_kept;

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
        return g_kept.ogham;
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
    default:
        return &g_kept.values[static_cast<int>(block)];
    }
}

// A board's digits up to its first NUL must be "0"-"5"; the NUL at its end stays.
void MendBoard(PzBlock block, char* text) {
    bool mended = false;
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
    if (*value < 0 || *value > last) {
        TolDebug_Warning("pz_ReadBlock : bloc %s : valeur %d hors de 0-%d mise a 0", pz_BlockName(block),
                         *value, last);
        *value = 0;
    }
}

} // namespace

const char* pz_BlockName(PzBlock block) {
    const int index = static_cast<int>(block);
    return index >= 0 && index < kPzBlockCount ? kBlockNames[index] : "?";
}

void pz_WriteBlock(PzBlock block, std::uint8_t* out) {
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
    default:
        break;
    }
}

void pz_ResetSaved() {
    g_kept = Kept();
    pz_mode = 0;
    std::memset(pz_maya_text, 0, sizeof pz_maya_text);
    std::memset(pz_maya_status, 0, sizeof pz_maya_status);
    std::memset(pz_crane_text, 0, sizeof pz_crane_text);
    pz_croix_place = 0;
}
