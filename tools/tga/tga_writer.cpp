/*
 * Turns a TgaPicture into the bytes of a TGA file and writes them out. WriteTgaFile hands the
 * picture to EncodeTga, which checks its sizes, then lays down the header, the ID, the colour map
 * and the pixels in that order. Rows are first put in storage order, and only then packed by
 * EncodeRunLength for image types 9 and up. A picture that fails the checks throws before the
 * output file is opened, so an older file of that name survives.
 */
#include "tools/tga/tga_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace Velkgen::Tools {

namespace {

// 15 bits need two bytes, where 15 / 8 would give one. Depths below 8 give 0, which callers must
// handle before dividing.
std::uint32_t BytesOf(std::uint32_t bits) {
    return bits == 15 ? 2 : bits / 8;
}

void PutWord(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

bool SamePixel(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t bytes) {
    return std::memcmp(a, b, bytes) == 0;
}

} // namespace

// Bytes at the end that do not make a whole pixel are dropped; a pixel size of 0 gives no packets
// instead of a division by zero.
std::vector<std::uint8_t> EncodeRunLength(const std::vector<std::uint8_t>& pixels, std::uint32_t pixelBytes) {
    std::vector<std::uint8_t> out;
    if (pixelBytes == 0)
        return out;
    const std::size_t count = pixels.size() / pixelBytes;
    const auto at = [&](std::size_t i) { return pixels.data() + i * pixelBytes; };
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 1;
        // The bound is tested first, so no pixel past the end is compared. A packet stops at 128
        // because its length less one has seven bits.
        while (i + run < count && run < 128 && SamePixel(at(i), at(i + run), pixelBytes))
            ++run;
        if (run >= 2) {
            // The high bit marks a run: five equal pixels give 0x84, then the pixel once.
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), at(i), at(i) + pixelBytes);
            i += run;
            continue;
        }
        // Literal pixels up to the next pair of equal ones.
        std::size_t literal = 1;
        // Pixel i is known to differ from the next one, so only later pairs are looked for. A B B
        // B gives the literal 00 A, then the run 82 B; a last pixel with no neighbour joins the
        // literal.
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && SamePixel(at(i + literal), at(i + literal + 1), pixelBytes)))
            ++literal;
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), at(i), at(i) + literal * pixelBytes);
        i += literal;
    }
    return out;
}

std::vector<std::uint8_t> EncodeTga(const TgaPicture& p) {
    const std::uint32_t entryBytes = BytesOf(p.colorMapEntrySize);
    const std::uint32_t pixelBytes = BytesOf(p.pixelDepth);
    if (p.id.size() > 255)
        throw std::runtime_error("TGA ID field longer than 255 bytes");
    // A 4 x 2 picture at 24 bits must have exactly 24 bytes; the row copies below rely on this.
    if (pixelBytes == 0 || p.pixels.size() != std::size_t{p.width} * p.height * pixelBytes)
        throw std::runtime_error("TGA picture: pixel bytes do not match width x height x depth");
    // An entry size below 8 bits counts as 0 bytes, hence the 1 as divisor. The entry count must
    // fit the header's 16-bit field.
    if (p.colorMap.size() % std::max<std::uint32_t>(entryBytes, 1) != 0 ||
        p.colorMap.size() / std::max<std::uint32_t>(entryBytes, 1) > 65535)
        throw std::runtime_error("TGA picture: colour map is not a whole number of entries");

    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(p.id.size()));
    out.push_back(p.colorMapType);
    out.push_back(p.imageType);
    PutWord(out, p.firstEntryIndex);
    PutWord(out, static_cast<std::uint16_t>(entryBytes ? p.colorMap.size() / entryBytes : 0));
    out.push_back(p.colorMapEntrySize);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, p.width);
    PutWord(out, p.height);
    out.push_back(p.pixelDepth);
    // Bit 5 says that the top row comes first and the low four bits count alpha bits: a top-down
    // picture with 8 alpha bits gives 0x28.
    out.push_back(static_cast<std::uint8_t>((p.topDown ? 0x20 : 0) | (p.alphaBits & 0x0f)));
    out.insert(out.end(), p.id.begin(), p.id.end());
    out.insert(out.end(), p.colorMap.begin(), p.colorMap.end());

    // Rows in storage order.
    const std::size_t rowBytes = std::size_t{p.width} * pixelBytes;
    std::vector<std::uint8_t> stored;
    stored.reserve(p.pixels.size());
    for (std::size_t n = 0; n < p.height; ++n) {
        // Bottom-up storage of three rows takes rows 2, 1, 0.
        const std::size_t row = p.topDown ? n : p.height - 1 - n;
        stored.insert(stored.end(), p.pixels.begin() + row * rowBytes,
                      p.pixels.begin() + (row + 1) * rowBytes);
    }
    if (p.imageType >= 9) {
        const auto packets = EncodeRunLength(stored, pixelBytes);
        out.insert(out.end(), packets.begin(), packets.end());
    } else {
        out.insert(out.end(), stored.begin(), stored.end());
    }
    return out;
}

void WriteTgaFile(const std::string& path, const TgaPicture& picture) {
    const auto bytes = EncodeTga(picture);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed through the write, so one test covers both.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace Velkgen::Tools
