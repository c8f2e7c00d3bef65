// The save games' payload: 35 blocks of the game modules' state, 69,288 bytes, always in the same order.
// Each block is written by its owner as exactly its size in little-endian bytes and read back by it; a
// payload is checked whole before any block reaches its owner.
#pragma once

#include "engine/base/frame_clock.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kTolSaveGameBlockCount = 35;

// The block sizes, in payload order.
inline constexpr std::array<std::int32_t, kTolSaveGameBlockCount> kTolSaveGameBlockSizes = {
    20, 4, 4, 16, 4, 1200, 4096, 1080, 4, 4, 4, 4, 256, 1,  4, 4, 4,     12288,
    4,  4, 4, 17, 4, 17,   4,    17,   4, 4, 4, 4, 8,   15, 4, 1, 50176,
};

constexpr std::int32_t TolSaveGame_BlockOffset(int block) {
    std::int32_t offset = 0;
    for (int i = 0; i < block; ++i)
        offset += kTolSaveGameBlockSizes[static_cast<std::size_t>(i)];
    return offset;
}

inline constexpr std::int32_t kTolSaveGameSize = TolSaveGame_BlockOffset(kTolSaveGameBlockCount);
// Blocks 0-4: what the load list reads of a save.
inline constexpr int kTolSaveGameHeaderBlocks = 5;
inline constexpr std::int32_t kTolSaveGameHeaderSize = TolSaveGame_BlockOffset(kTolSaveGameHeaderBlocks);

static_assert(kTolSaveGameSize == 69288);
static_assert(kTolSaveGameHeaderSize == 48);
static_assert(TolSaveGame_BlockOffset(14) == 6697);
static_assert(TolSaveGame_BlockOffset(34) == 19112);

// The blocks the checks name.
enum TolSaveGameBlockId {
    kSaveBlockScene = 0,
    kSaveBlockChapter = 1,
    kSaveBlockVue = 2,
    kSaveBlockTime = 3,
    kSaveBlockThumbnail = 4,
    kSaveBlockVariables = 5,
    kSaveBlockFlags = 6,
    kSaveBlockSlots = 7,
    kSaveBlockObjectCount = 8,
    kSaveBlockYaw = 9,
    kSaveBlockPitch = 10,
    kSaveBlockMusic = 11,
    kSaveBlockMusikScript = 12,
    kSaveBlockBaton = 13,
    kSaveBlockSpwStates = 17,
    kSaveBlockSpwCount = 18,
    kSaveBlockCursor = 19,
    kSaveBlockDialRunning = 33,
    kSaveBlockSujets = 34,
};

// The scene name field; a name and its terminator use at most 16 bytes of it.
inline constexpr int kTolSaveSceneFieldSize = 20;

// The save header's own variables: what this module keeps of the game for the save (blocks 0, 2-4, 9-11
// and 19), written by TolSaveGame_PrepareSave and restored with the other blocks.
struct TolSaveHeader {
    char sceneName[kTolSaveSceneFieldSize] = {};
    std::int32_t vueId = 0;
    SYSTEMTIME saveTime;
    std::int32_t thumbnail = 0;
    float yaw = 0.0f;
    float pitch = 0.0f;
    std::int32_t music = 0;
    std::int32_t cursor = 0;
};
extern TolSaveHeader TolSaveGame_Header;

// What the load list reads of a save without loading it (blocks 0-4).
struct TolSaveListHeader {
    char sceneName[kTolSaveSceneFieldSize] = {};
    std::int32_t chapter = 0;
    std::int32_t vueId = 0;
    SYSTEMTIME saveTime;
    std::int32_t thumbnail = 0;
};
extern TolSaveListHeader TolSaveGame_ListHeader;

using TolSavePayload = std::array<std::uint8_t, kTolSaveGameSize>;

// Each block from its owner, in order, into the payload.
void TolSaveGame_WritePayload(std::uint8_t* payload);
// The first size bytes of a payload (a whole one, or its header) checked before use: false, with a
// warning naming the file, the block and its payload offset, for the first value refused.
bool TolSaveGame_CheckPayload(const char* path, const std::uint8_t* payload, std::int32_t size);
// Hands each block of a checked payload to its owner.
void TolSaveGame_ReadPayload(const std::uint8_t* payload);
// Blocks 0-4 of a checked header into the list's header variables.
void TolSaveGame_ReadListHeader(const std::uint8_t* header);
