// HNM files: a 64-byte header, then compressed blocks (UBB blocks) of tagged chunks. Videos and panorama
// files share the container; every reader reads its blocks into the one block buffer.
#pragma once

#include "engine/base/file.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Velkgen {

// The 64-byte file header, kept as the bytes it was read as (the codec plug-in is handed them whole).
struct TolHnm_Header {
    static constexpr std::size_t kSize = 64;
    std::array<std::uint8_t, kSize> bytes{};

    bool HasSignature() const; // "HNM6"
    std::uint8_t Depth() const { return bytes[7]; }
    void SetDepth(std::uint8_t depth) { bytes[7] = depth; }
    std::uint16_t Width() const { return U16(8); }
    std::uint16_t Height() const { return U16(10); }
    std::uint32_t FileSize() const { return U32(12); }
    std::uint32_t FrameCount() const { return U32(16); }
    std::uint32_t ReadAheadSize() const { return U32(28); }

private:
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    std::uint32_t U32(std::size_t at) const;
};

// The longest block, head included.
inline constexpr std::uint32_t BUFCOMPSIZE = 0x40000;

// Chunk tags as the u16 at offset 4 of a chunk.
inline constexpr std::uint16_t kHnmTagIV = 0x5649;
inline constexpr std::uint16_t kHnmTagIX = 0x5849;
inline constexpr std::uint16_t kHnmTagAL = 0x4C41;

// The block buffer shared by every reader of HNM files: the last UbbBlock read, head first. Bytes holds
// how much of it that read filled (head included); the rest is left from earlier blocks.
struct UbbBlockBufferState {
    alignas(4) std::uint8_t data[BUFCOMPSIZE];
    std::size_t bytes = 0;
};
extern UbbBlockBufferState UbbBlockBuffer;

// The smallest block that holds a picture: its head and one chunk's header.
inline constexpr std::uint32_t kUbbSmallestBlock = 4 + 8;

// What the header says that the file denies: a file size other than the file's own, no frame at all, or
// more frames than blocks the file can hold; empty when it says none of these.
std::string TolHnm_HeaderDenied(const TolHnm_Header& header, std::uint32_t fileSize);

// Reads the next block of the open file into UbbBlockBuffer: the number of body bytes read, 0 at the
// end of the file (the buffer then keeps the previous block). A length above BUFCOMPSIZE is the fatal
// report "<who>:len > (BUFCOMPSIZE-4) :%d" with the body length, one without a body (4 or less) the
// fatal report "<who>:len <= 4 :%d" with the length; both give 0. who names the reader; the reports
// name the file and the block's offset too ("reader(file, block at offset n)").
int Ubb_ReadBlock(TolFileHandle file, const char* who);

// "who(file, block at offset at)": the reader, the file and where its block starts.
std::string UbbBlockWhere(const char* who, TolFileHandle file, std::int64_t at);

// The video player's block reader ("Tol_Hnm:Ubb_load_one_block()").
int Ubb_load_one_block(TolFileHandle file);

// A chunk payload found in a block, with its size; null when the block has none.
struct TolHnm_Chunk {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

struct TolHnm_Chunks {
    TolHnm_Chunk image; // the last "IV" or "IX" chunk
    TolHnm_Chunk alpha; // the last "AL" chunk
};

// Walks the chunks of a block of available bytes (head included). The walk stops at a chunk whose size
// is below 8 or which claims bytes past the block, so neither it nor any later chunk is used.
TolHnm_Chunks TolHnm_ParseBlock(const std::uint8_t* block, std::size_t available);

// The chunks of the block in UbbBlockBuffer.
TolHnm_Chunks TolHnm_ParseBufferedBlock();

} // namespace Velkgen
