// Writes the second game's save files from chunk lists: any tags, order and lengths, each block given as
// bytes or built from values, and the damaged forms a reader must stand (another first tag, other
// versions, a file cut anywhere, oversized, negative and past-the-end lengths, no end chunk).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NelomSave {

struct Chunk {
    std::string tag; // four characters; shorter tags are padded with blanks
    std::vector<std::uint8_t> data;
    // The length written in the chunk's head, when it differs from the data's.
    std::optional<std::int32_t> storedLength;
};

// The file's bytes: each chunk's tag, its length (little-endian int32) and its data.
std::vector<std::uint8_t> Assemble(const std::vector<Chunk>& chunks);
// Writes them; false when the file cannot be written whole.
bool WriteFile(const std::string& path, const std::vector<Chunk>& chunks);
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The first chunk: "KUVO" with major.minor as (major << 16) | minor.
Chunk Version(std::int32_t major = 1, std::int32_t minor = 1);
Chunk Empty(const std::string& tag);
Chunk Raw(const std::string& tag, std::vector<std::uint8_t> data);
// int32 values, little-endian (the int variable tables).
Chunk Ints(const std::string& tag, const std::vector<std::int32_t>& values);
// A chunk whose head claims a length its data does not have (negative, past the end, 70,000 bytes).
Chunk Claiming(const std::string& tag, std::int32_t length, std::vector<std::uint8_t> data = {});
Chunk End();

// The game-state block's fields, 169 bytes.
struct GameState {
    bool viewInitPending = false;
    bool viewLoopPending = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> modes{{0, 1}}; // id, started; the last is the top
    std::int32_t currentPuzzle = -1;
    std::array<bool, 4> effects{};
    std::int32_t waitElapsed = 0;
    std::int32_t waitLength = 0;
    bool viewLocked = false;
    std::int32_t delayElapsed = 0;
    std::int32_t delayLength = 0;
    std::int32_t mouseMode = 1;
    std::int32_t autoSaveCounter = 0;
};
Chunk GameStateChunk(const GameState& state);
// The inventory block: count, selected slot, then 32 names each NUL-terminated.
Chunk InventoryChunk(const std::vector<std::string>& names, std::int32_t selected);
// A view effect's block: its size in bytes, the elapsed time, active, and eight float parameters.
Chunk EffectChunk(std::int32_t size, std::uint32_t elapsed, const std::array<float, 8>& parameters);

// The view block (45,021 bytes): the scene file and view it shows, at zoom 1, the rest zero.
Chunk ViewChunk(const std::string& scene, std::int32_t view);
// A save that shows a view: the version, with autoSaves of 0 or more a game-state block (the view alone on
// the mode stack, no puzzle, that many automatic saves made), the view block and the end.
std::vector<std::uint8_t> SaveNaming(const std::string& scene, std::int32_t view,
                                     std::int32_t autoSaves = -1);

// The file cut after its first n bytes.
std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& bytes, std::size_t n);

} // namespace NelomSave
