/*
 * Reads length-prefixed blocks of an HNM file into the shared UbbBlockBuffer and finds the image
 * and alpha chunks in them. Ubb_ReadBlock comes first; TolHnm_ParseBufferedBlock then walks what
 * it left. The payloads found are pointers into that buffer, so the next block read overwrites
 * them. The header is checked apart from this, against the real size of the file.
 */
#include "engine/media/hnm.h"

#include "engine/base/report.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

namespace Velkgen {

UbbBlockBufferState UbbBlockBuffer;

namespace {

// Puts the value together byte by byte, so p needs no alignment and the processor's byte order
// does not matter.
std::uint32_t LittleU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::string UbbBlockWhere(const char* who, TolFileHandle file, std::int64_t at) {
    std::string where(who);
    // "reader()" becomes "reader(file, block at offset n)".
    if (where.size() >= 2 && where.compare(where.size() - 2, 2, "()") == 0)
        where.resize(where.size() - 2);
    // At most 18 characters of text, 20 for the offset, the bracket and the terminator: 40 of the
    // 48 bytes.
    char offset[48];
    std::snprintf(offset, sizeof offset, ", block at offset %" PRId64 ")", at);
    return where + "(" + TolFile_GetName(file) + offset;
}

bool TolHnm_Header::HasSignature() const {
    return std::memcmp(bytes.data(), "HNM6", 4) == 0;
}

std::uint32_t TolHnm_Header::U32(std::size_t at) const {
    return LittleU32(bytes.data() + at);
}

// Reports the first contradiction found. A file of 1264 bytes has 1200 behind the header, room for
// 100 blocks of 12 bytes, so a count of 101 is denied. The std::min keeps the subtraction from
// wrapping when the file is shorter than a header.
std::string TolHnm_HeaderDenied(const TolHnm_Header& header, std::uint32_t fileSize) {
    char text[96];
    if (header.FileSize() != fileSize)
        std::snprintf(text, sizeof text, "taille %u pour un fichier de %u octets", header.FileSize(),
                      fileSize);
    else if (header.FrameCount() == 0)
        std::snprintf(text, sizeof text, "aucune image");
    else if (header.FrameCount() >
             (fileSize - std::min<std::uint32_t>(fileSize, TolHnm_Header::kSize)) / kUbbSmallestBlock)
        std::snprintf(text, sizeof text, "%u images dans un fichier de %u octets", header.FrameCount(),
                      fileSize);
    else
        return {};
    return text;
}

int Ubb_ReadBlock(TolFileHandle file, const char* who) {
    // The head is read aside, so that the end of the file leaves the previous block whole.
    std::uint8_t head[4];
    const std::int64_t at = TolFile_Tell(file);
    if (TolFile_Read(file, head, 4) != 4)
        return 0;
    // The length is the low 24 bits and counts the 4 bytes of the head; the top byte is dropped.
    const std::uint32_t length = LittleU32(head) & 0xFFFFFF;
    if (length > BUFCOMPSIZE) {
        TolDebug_Fatal("%s:len > (BUFCOMPSIZE-4) :%d", UbbBlockWhere(who, file, at).c_str(),
                       static_cast<int>(length) - 4);
        return 0;
    }
    if (length <= 4) {
        TolDebug_Fatal("%s:len <= 4 :%d", UbbBlockWhere(who, file, at).c_str(), static_cast<int>(length));
        return 0;
    }
    // A short read is accepted: bytes records what arrived, and the parser goes no further than
    // that.
    const auto read = static_cast<int>(TolFile_Read(file, UbbBlockBuffer.data + 4, length - 4));
    if (read <= 0)
        return 0;
    std::memcpy(UbbBlockBuffer.data, head, 4);
    UbbBlockBuffer.bytes = 4 + std::min(static_cast<std::size_t>(read), static_cast<std::size_t>(length - 4));
    return read;
}

int Ubb_load_one_block(TolFileHandle file) {
    return Ubb_ReadBlock(file, "Tol_Hnm:Ubb_load_one_block()");
}

TolHnm_Chunks TolHnm_ParseBlock(const std::uint8_t* block, std::size_t available) {
    TolHnm_Chunks chunks;
    if (block == nullptr || available < 4)
        return chunks;
    const std::size_t length = std::min<std::size_t>(LittleU32(block) & 0xFFFFFF, available);
    const std::size_t end = length & ~std::size_t{3};
    std::size_t p = 4;
    while (p < end && p + 8 <= length) {
        // The loop condition leaves at least 8 bytes from p on, so this read stays inside and
        // length - p below cannot wrap.
        const std::uint32_t size = LittleU32(block + p);
        const auto tag = static_cast<std::uint16_t>(block[p + 4] | block[p + 5] << 8);
        if (size < 8 || size > length - p)
            break; // a damaged chunk ends the walk: it would stand still, go back or leave the block
        const TolHnm_Chunk chunk{block + p + 8, size - 8};
        if (tag == kHnmTagIV || tag == kHnmTagIX)
            chunks.image = chunk;
        else if (tag == kHnmTagAL)
            chunks.alpha = chunk;
        // Rounded down to keep p a multiple of 4: a size of 22 moves p by 8 + 12 = 20. The step is
        // at least 8, so the walk ends.
        p += 8 + 4 * ((size - 8) / 4);
    }
    return chunks;
}

TolHnm_Chunks TolHnm_ParseBufferedBlock() {
    return TolHnm_ParseBlock(UbbBlockBuffer.data, UbbBlockBuffer.bytes);
}

} // namespace Velkgen
