/*
 * Assembles HNM files in memory and writes byte buffers to disk. Payloads become tagged chunks in
 * MakeBlock, blocks are joined behind a header in MakeHnmFile, and MakePanoramaFile runs both
 * steps over six encoded faces. Numbers are stored low byte first whatever the host's byte order,
 * and lengths are filled in once the data they measure is in place.
 */
#include "tools/hnm/hnm_writer.h"

#include "engine/media/hnm.h"
#include "tools/hnm/hnm6_encoder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace Velkgen::HnmTool {

namespace {

void PutU16(Bytes& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

std::uint16_t ChunkTag(const char (&characters)[3]) {
    // The first character lands in the low byte, so PutU16 writes the two characters to the file
    // in reading order.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(characters[0]) |
                                      static_cast<std::uint8_t>(characters[1]) << 8);
}

Bytes MakeBlock(const std::vector<Chunk>& chunks) {
    Bytes block(4);
    for (const Chunk& chunk : chunks) {
        // Rounds up to a multiple of 4: a payload of 5 bytes takes 8, its chunk states 16, and a
        // block of that chunk alone is 20 bytes long.
        const std::size_t padded = (chunk.payload.size() + 3) & ~std::size_t{3};
        const std::size_t at = block.size();
        // The resize fills with zeros, which supplies the padding and leaves bytes 6 and 7 of the
        // chunk head at 0. It may also move the buffer, hence the offset instead of a pointer.
        block.resize(at + 8 + padded);
        PutU32(block, at, static_cast<std::uint32_t>(8 + padded));
        PutU16(block, at + 4, chunk.tag);
        std::copy(chunk.payload.begin(), chunk.payload.end(),
                  block.begin() + static_cast<std::ptrdiff_t>(at + 8));
    }
    if (block.size() > BUFCOMPSIZE)
        throw std::length_error("HNM block of " + std::to_string(block.size()) + " bytes is longer than " +
                                std::to_string(BUFCOMPSIZE));
    PutU32(block, 0, static_cast<std::uint32_t>(block.size()));
    return block;
}

Bytes MakeHnmFile(const HeaderFields& fields, const std::vector<Bytes>& blocks) {
    Bytes file(TolHnm_Header::kSize);
    std::memcpy(file.data(), "HNM6", 4);
    file[7] = fields.depth;
    PutU16(file, 8, fields.width);
    PutU16(file, 10, fields.height);
    std::size_t longest = 0;
    for (const Bytes& block : blocks) {
        file.insert(file.end(), block.begin(), block.end());
        longest = std::max(longest, block.size());
    }
    // The size is taken after the blocks are appended, so it covers the header too.
    PutU32(file, 12, static_cast<std::uint32_t>(file.size()));
    PutU32(file, 16, fields.frameCount != 0 ? fields.frameCount : static_cast<std::uint32_t>(blocks.size()));
    PutU32(file, 28, fields.readAheadSize != 0 ? fields.readAheadSize : static_cast<std::uint32_t>(longest));
    return file;
}

Bytes MakePanoramaFile(const std::array<RgbPicture, 6>& faces, int quality) {
    std::vector<Bytes> blocks;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (faces[i].width != 512 || faces[i].height != 512)
            throw std::invalid_argument(std::string("panorama face ") + kPanoramaFaceOrder[i] + " is " +
                                        std::to_string(faces[i].width) + " x " +
                                        std::to_string(faces[i].height) + ", not 512 x 512");
        // A key frame for each face lets a face be decoded without the ones before it.
        blocks.push_back(MakeBlock({{ChunkTag("IV"), EncodeKeyFrame(faces[i], quality)}}));
    }
    HeaderFields fields;
    fields.width = 512;
    fields.height = 512;
    return MakeHnmFile(fields, blocks);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state as well, so this one test covers opening
    // and writing.
    if (!out)
        throw std::runtime_error(path + ": cannot write");
}

} // namespace Velkgen::HnmTool
