#include "tools/hnm/movie_writer.h"

#include <cstring>

namespace Velkgen::HnmTool {

namespace {

void Put32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

} // namespace

Bytes MakeMovieBlock(const std::vector<Chunk>& chunks, bool paddedChunks) {
    Bytes out(4, 0);
    for (const Chunk& c : chunks) {
        const std::size_t padding = (4 - c.payload.size() % 4) % 4;
        const std::size_t at = out.size();
        out.resize(at + 8, 0);
        Put32(out, at, static_cast<std::uint32_t>(8 + c.payload.size() + (paddedChunks ? padding : 0)));
        out[at + 4] = static_cast<std::uint8_t>(c.tag);
        out[at + 5] = static_cast<std::uint8_t>(c.tag >> 8);
        out[at + 7] = static_cast<std::uint8_t>(paddedChunks ? padding : 0);
        out.insert(out.end(), c.payload.begin(), c.payload.end());
        out.insert(out.end(), padding, 0);
    }
    Put32(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
}

Bytes MakeMovie(const MovieFields& fields, const std::vector<std::vector<Chunk>>& blocks) {
    Bytes out(64, 0);
    std::memcpy(out.data(), fields.magic, 4);
    out[6] = fields.audio;
    out[7] = fields.depth;
    out[8] = static_cast<std::uint8_t>(fields.width), out[9] = static_cast<std::uint8_t>(fields.width >> 8);
    out[10] = static_cast<std::uint8_t>(fields.height),
    out[11] = static_cast<std::uint8_t>(fields.height >> 8);
    if (fields.paddedChunks)
        std::memcpy(out.data() + 20, "V B3", 4);
    Put32(out, 28, fields.units);
    std::uint32_t images = 0;
    for (const auto& block : blocks) {
        for (const Chunk& c : block)
            images += (c.tag == ChunkTag("IV") || c.tag == ChunkTag("IX")) ? 1 : 0;
        const Bytes b = MakeMovieBlock(block, fields.paddedChunks);
        out.insert(out.end(), b.begin(), b.end());
    }
    Put32(out, 12, static_cast<std::uint32_t>(out.size()));
    Put32(out, 16, fields.frameCount != 0 ? fields.frameCount : images);
    return out;
}

} // namespace Velkgen::HnmTool
