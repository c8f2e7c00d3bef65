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

// Writes the block as pz_BlockSize bytes; reads it back from as many. A read mends what the puzzles
// could not use (a board digit outside "0"-"5", a board status outside 0-2, a cross place outside 0-254,
// a mode outside 0-7, a ring counter outside -10..10 or a negative ring frame, a rod step other than +1
// and -1, an inscription byte that is no stroke of its own place), with a warning naming the block.
void pz_WriteBlock(PzBlock block, std::uint8_t* out);
void pz_ReadBlock(PzBlock block, const std::uint8_t* in);

// The puzzles' saved state that the puzzles of this library own.
extern std::int32_t pz_mode;                     // the puzzle that owns the per-frame step, 0 none
extern char pz_maya_text[3][kPzMayaCellsSize];   // the boards' 16 digits and a NUL
extern std::int32_t pz_maya_status[3];           // 0 away, 1 entered, 2 solved
extern char pz_crane_text[kPzCraneSize];         // the skull's 7 characters and a NUL
extern std::int32_t pz_croix_place;              // the zone id the cross hangs on, 0 none
extern std::int32_t pz_tortues_compteur;         // the ring's frames still to step, + forwards, - backwards
extern std::int32_t pz_tortues_frame;            // the ring's frame, kept between visits
extern std::uint8_t pz_ogham_text[kPzOghamSize]; // byte 5r + j: stroke j of row r, a frame or 255

// The block's name in reports.
const char* pz_BlockName(PzBlock block);

// Resets and leaves every puzzle; a load calls it before it hands the blocks to their owners.
void pz_quit_all();
// After a load: may replace the saved view id by the spider puzzle's entry view and replays its stages.
void pz_araig_after_load(std::int32_t* vueId, std::int32_t chapter);

// Every saved value back to 0, the inscription and the rod to their start (tests).
void pz_ResetSaved();
