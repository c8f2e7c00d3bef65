#include "game1/puzzles/pz_saved.h"

#include "engine/media/spr_format.h"

#include <cstring>
#include <utility>

namespace {

struct Saved {
    std::int32_t values[kPzBlockCount] = {}; // the blocks of four bytes
    std::uint8_t maya[3][kPzMayaCellsSize] = {};
    std::uint8_t crane[kPzCraneSize] = {};
    std::uint8_t ogham[kPzOghamSize] = {};
};
Saved g_saved;
PzLoadHooks g_hooks;

// The bytes of a block that is not a number, or null.
std::uint8_t* Bytes(PzBlock block) {
    switch (block) {
    case PzBlock::Maya1Cells:
        return g_saved.maya[0];
    case PzBlock::Maya2Cells:
        return g_saved.maya[1];
    case PzBlock::Maya3Cells:
        return g_saved.maya[2];
    case PzBlock::Crane:
        return g_saved.crane;
    case PzBlock::Ogham:
        return g_saved.ogham;
    default:
        return nullptr;
    }
}

} // namespace

void pz_WriteBlock(PzBlock block, std::uint8_t* out) {
    if (const std::uint8_t* bytes = Bytes(block))
        std::memcpy(out, bytes, pz_BlockSize(block));
    else
        Velkgen::SprWriteInt32(out, g_saved.values[static_cast<int>(block)]);
}

void pz_ReadBlock(PzBlock block, const std::uint8_t* in) {
    if (std::uint8_t* bytes = Bytes(block))
        std::memcpy(bytes, in, pz_BlockSize(block));
    else
        g_saved.values[static_cast<int>(block)] = Velkgen::SprReadInt32(in);
}

PzLoadHooks pz_SetLoadHooks(const PzLoadHooks& hooks) {
    return std::exchange(g_hooks, hooks);
}

void pz_quit_all() {
    if (g_hooks.quitAll != nullptr)
        g_hooks.quitAll();
}

void pz_araig_after_load(std::int32_t* vueId, std::int32_t chapter) {
    if (g_hooks.araigAfterLoad != nullptr)
        g_hooks.araigAfterLoad(vueId, chapter);
}

void pz_ResetSaved() {
    g_saved = Saved();
}
