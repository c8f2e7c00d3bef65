// Writes TGA files: colour-mapped and true-colour pictures, raw or run-length, stored bottom-up or top-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::Tools {

struct TgaPicture {
    std::uint8_t imageType = 2; // 1, 2, 9 or 10 (3 and 11 store grey values the same way)
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixelDepth = 24; // bits; 15 is stored in 2 bytes
    bool topDown = false;         // the first stored row is the top row
    std::uint8_t alphaBits = 0;   // low bits of the image descriptor
    std::string id;               // the ID field, at most 255 bytes
    // Stored pixel bytes, top row first whatever the storage order, little-endian per pixel.
    std::vector<std::uint8_t> pixels;

    std::uint8_t colorMapType = 0;
    std::uint16_t firstEntryIndex = 0;
    std::uint8_t colorMapEntrySize = 24; // bits
    std::vector<std::uint8_t> colorMap;  // stored entry bytes
};

// Run-length packets may run across row ends.
std::vector<std::uint8_t> EncodeTga(const TgaPicture& picture);

// Throws std::runtime_error when the file cannot be written.
void WriteTgaFile(const std::string& path, const TgaPicture& picture);

// Run-length packets for the given stored pixels (packets of up to 128 pixels).
std::vector<std::uint8_t> EncodeRunLength(const std::vector<std::uint8_t>& pixels, std::uint32_t pixelBytes);

} // namespace Velkgen::Tools
