// Writes HNM files: the 64-byte header and blocks of tagged chunks, and panorama files of six faces.
#pragma once

#include "tools/hnm/picture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::HnmTool {

using Bytes = std::vector<std::uint8_t>;

// The u16 tag of two characters ("IV" -> 0x5649).
std::uint16_t ChunkTag(const char (&characters)[3]);

struct Chunk {
    std::uint16_t tag;
    Bytes payload;
};

// A block: its head (the length, head included) and the chunks. Each payload is padded with zeros to a
// multiple of 4 bytes and its chunk size counts the padding, so that readers step from chunk to chunk.
// Throws std::length_error when the block would be longer than BUFCOMPSIZE.
Bytes MakeBlock(const std::vector<Chunk>& chunks);

struct HeaderFields {
    std::uint8_t depth = 16;
    std::uint16_t width = 640;
    std::uint16_t height = 480;
    std::uint32_t frameCount = 0;    // 0: the number of blocks
    std::uint32_t readAheadSize = 0; // 0: the longest block
};

// The header and the blocks, with the file size and frame count filled in.
Bytes MakeHnmFile(const HeaderFields& fields, const std::vector<Bytes>& blocks);

// The faces of a panorama file, in the order of its blocks.
inline constexpr std::array<const char*, 6> kPanoramaFaceOrder = {"bk", "dn", "ft", "lf", "rt", "up"};

// A panorama file: six 512 x 512 faces (in kPanoramaFaceOrder), each a key frame at the quality.
Bytes MakePanoramaFile(const std::array<RgbPicture, 6>& faces, int quality);

void WriteFile(const std::string& path, const Bytes& bytes);

} // namespace Velkgen::HnmTool
