/*
 * Builds save files as lists of tagged chunks and flattens them into bytes. The small builders
 * fill a chunk's data from values, the block builders place fields at fixed byte offsets in a
 * zeroed block, and Assemble puts a head of tag and length before each. A length stored in the
 * chunk replaces the real one in the head, which is how a false length gets into a file. Cutting
 * and writing work on the finished bytes.
 */
#include "tools/nelom_save/nelom_save.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace NelomSave {

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Overwrites bytes that exist already: the caller must have sized the vector to at least at + 4.
void Put32At(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> Assemble(const std::vector<Chunk>& chunks) {
    std::vector<std::uint8_t> out;
    for (const Chunk& chunk : chunks) {
        // Cut to four characters, then padded with blanks, so each head is eight bytes whatever
        // the tag's length.
        std::string tag = chunk.tag.substr(0, 4);
        tag.resize(4, ' ');
        out.insert(out.end(), tag.begin(), tag.end());
        // A claimed length changes the head alone. The data is neither padded nor cut to match, so
        // the next chunk follows the real bytes.
        Put32(out, static_cast<std::uint32_t>(
                       chunk.storedLength.value_or(static_cast<std::int32_t>(chunk.data.size()))));
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    }
    return out;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails this late still shows in the result.
    file.close();
    return static_cast<bool>(file);
}

bool WriteFile(const std::string& path, const std::vector<Chunk>& chunks) {
    return WriteBytes(path, Assemble(chunks));
}

Chunk Version(std::int32_t major, std::int32_t minor) {
    std::vector<std::uint8_t> data;
    // The minor number is masked to keep it out of the major half: 1 and -1 give 0x0001FFFF.
    // Version 1.1 is stored as 01 00 01 00.
    Put32(data, (static_cast<std::uint32_t>(major) << 16) | (static_cast<std::uint32_t>(minor) & 0xFFFF));
    return Chunk{"KUVO", data, {}};
}

Chunk Empty(const std::string& tag) {
    return Chunk{tag, {}, {}};
}

Chunk Raw(const std::string& tag, std::vector<std::uint8_t> data) {
    return Chunk{tag, std::move(data), {}};
}

Chunk Ints(const std::string& tag, const std::vector<std::int32_t>& values) {
    Chunk chunk{tag, {}, {}};
    for (std::int32_t value : values)
        Put32(chunk.data, static_cast<std::uint32_t>(value));
    return chunk;
}

Chunk Claiming(const std::string& tag, std::int32_t length, std::vector<std::uint8_t> data) {
    return Chunk{tag, std::move(data), length};
}

Chunk End() {
    return Empty("END ");
}

// The fields are packed without alignment, so each offset follows from the sizes before it; bytes
// that no line sets stay zero.
Chunk GameStateChunk(const GameState& state) {
    std::vector<std::uint8_t> block(169, 0);
    block[0] = state.viewInitPending ? 1 : 0;
    block[1] = state.viewLoopPending ? 1 : 0;
    // Sixteen entries of eight bytes fill offsets 2 to 129, right up to the next field at 130.
    // Modes past the sixteenth are dropped, or they would overwrite it.
    const std::size_t count = state.modes.size() < 16 ? state.modes.size() : 16;
    // The stack's top (depth 0) is the last mode listed; entries are stored bottom first.
    for (std::size_t i = 0; i < count; ++i) {
        Put32At(block, 2 + 8 * i, static_cast<std::uint32_t>(state.modes[i].first));
        Put32At(block, 6 + 8 * i, static_cast<std::uint32_t>(state.modes[i].second));
    }
    // The index of the top entry, not the count: one mode gives 0 and an empty stack gives -1.
    Put32At(block, 130, static_cast<std::uint32_t>(static_cast<std::int32_t>(count) - 1));
    Put32At(block, 134, static_cast<std::uint32_t>(state.currentPuzzle));
    for (std::size_t n = 0; n < 4; ++n)
        block[138 + n] = state.effects[n] ? 1 : 0;
    Put32At(block, 142, static_cast<std::uint32_t>(state.waitElapsed));
    Put32At(block, 146, static_cast<std::uint32_t>(state.waitLength));
    block[150] = state.viewLocked ? 1 : 0;
    Put32At(block, 151, static_cast<std::uint32_t>(state.delayElapsed));
    Put32At(block, 155, static_cast<std::uint32_t>(state.delayLength));
    Put32At(block, 159, static_cast<std::uint32_t>(state.mouseMode));
    // Ends at byte 168, the block's last. Bytes 163 and 164 before it stay zero.
    Put32At(block, 165, static_cast<std::uint32_t>(state.autoSaveCounter));
    return Chunk{"YDRE", block, {}};
}

Chunk InventoryChunk(const std::vector<std::string>& names, std::int32_t selected) {
    Chunk chunk{"GOMU", {}, {}};
    std::size_t used = 0;
    // Counts names, not slots: "KEY", "" and "MAP" give 2, though the last stands in the third
    // slot.
    for (const std::string& name : names)
        used += name.empty() ? 0 : 1;
    chunk.data.push_back(static_cast<std::uint8_t>(used));
    chunk.data.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(selected)));
    // An empty slot is still written as its single NUL, so the position tells the slot. The
    // block's length varies with the names: with none it is 2 + 32 = 34 bytes.
    for (std::size_t slot = 0; slot < 32; ++slot) {
        const std::string name = slot < names.size() ? names[slot] : std::string();
        chunk.data.insert(chunk.data.end(), name.begin(), name.end());
        chunk.data.push_back(0);
    }
    return chunk;
}

Chunk EffectChunk(std::int32_t size, std::uint32_t elapsed, const std::array<float, 8>& parameters) {
    // 37 bytes is what the fields take: 4 for the time, 1 for the active flag and 8 floats of 4. A
    // smaller or negative size is raised to that, and a larger one leaves zeros behind.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size > 37 ? size : 37), 0);
    Put32At(block, 0, elapsed);
    block[4] = 1;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        std::uint32_t bits;
        // Copies the float's bit pattern; a cast would convert the value, giving 1 for 1.0f
        // instead of 0x3F800000.
        std::memcpy(&bits, &parameters[i], 4);
        Put32At(block, 5 + 4 * i, bits);
    }
    return Chunk{"0011", block, {}};
}

Chunk ViewChunk(const std::string& scene, std::int32_t view) {
    std::vector<std::uint8_t> block(45021, 0);
    const double zoom = 1.0;
    std::memcpy(block.data() + 320, &zoom, sizeof zoom);
    // At most 255 bytes are copied, up to offset 839, so a zero remains at 840 to end the name
    // before the view number at 841.
    std::memcpy(block.data() + 585, scene.data(), std::min<std::size_t>(scene.size(), 255));
    Put32At(block, 841, static_cast<std::uint32_t>(view));
    return Chunk{"XI  ", block, {}};
}

std::vector<std::uint8_t> SaveNaming(const std::string& scene, std::int32_t view, std::int32_t autoSaves) {
    std::vector<Chunk> chunks{Version(1, 1)};
    // Any negative count leaves the game-state block out; 0 writes it with a counter of 0.
    if (autoSaves >= 0) {
        GameState state;
        state.modes = {{0, 0}};
        state.currentPuzzle = -1;
        state.mouseMode = 0;
        state.autoSaveCounter = autoSaves;
        chunks.push_back(GameStateChunk(state));
    }
    chunks.push_back(ViewChunk(scene, view));
    chunks.push_back(End());
    return Assemble(chunks);
}

// An n past the end keeps everything.
std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n < bytes.size() ? n : bytes.size())};
}

} // namespace NelomSave
