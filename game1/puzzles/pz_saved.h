// The puzzles' state that the save games keep, and the two calls a load makes into the puzzles: every
// block is written as exactly its size in little-endian bytes and read back from them.
#pragma once

#include <cstddef>
#include <cstdint>

// The puzzles' blocks, in the order of the save file.
enum class PzBlock {
    BatonFrame,  // the dowsing rod's sprite frame
    BatonHeight, // the screen height it last drew at
    BatonStep,   // its swing step, +1 or -1
    Maya1State,  // Maya board 1: 0, 1 entered, 2 solved
    Maya1Cells,  // 16 digit characters and a NUL
    Maya2State,
    Maya2Cells,
    Maya3State,
    Maya3Cells,
    Mode,    // the current puzzle mode
    Araig,   // the spider puzzle
    TortueA, // the turtles and engraved ring puzzle, first value
    TortueB, // and second value
    Crane,   // the skull puzzle
    Ogham,   // the ogham puzzle
    Croix,   // the cross puzzle
};
inline constexpr int kPzBlockCount = 16;
inline constexpr std::size_t kPzMayaCellsSize = 17;
inline constexpr std::size_t kPzCraneSize = 8;
inline constexpr std::size_t kPzOghamSize = 15;
inline constexpr std::size_t kPzBlockSizes[kPzBlockCount] = {4,
                                                             4,
                                                             4,
                                                             4,
                                                             kPzMayaCellsSize,
                                                             4,
                                                             kPzMayaCellsSize,
                                                             4,
                                                             kPzMayaCellsSize,
                                                             4,
                                                             4,
                                                             4,
                                                             4,
                                                             kPzCraneSize,
                                                             kPzOghamSize,
                                                             4};

constexpr std::size_t pz_BlockSize(PzBlock block) {
    return kPzBlockSizes[static_cast<int>(block)];
}

// Writes the block as pz_BlockSize bytes; reads it back from as many.
void pz_WriteBlock(PzBlock block, std::uint8_t* out);
void pz_ReadBlock(PzBlock block, const std::uint8_t* in);

// What a load calls in the puzzles. Null members do nothing.
struct PzLoadHooks {
    void (*quitAll)() = nullptr; // every puzzle reset and left
    void (*araigAfterLoad)(std::int32_t* vueId, std::int32_t chapter) = nullptr; // may move the view
};
PzLoadHooks pz_SetLoadHooks(const PzLoadHooks& hooks);

// Resets and leaves every puzzle; a load calls it before it hands the blocks to their owners.
void pz_quit_all();
// After a load: may replace the saved view id by the spider puzzle's entry view and replays its stages.
void pz_araig_after_load(std::int32_t* vueId, std::int32_t chapter);

// Every saved value back to 0 (tests).
void pz_ResetSaved();
