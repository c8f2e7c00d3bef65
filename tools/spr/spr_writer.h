// The sprite-bank writer: pictures with alpha, encoded by the sprite library's own encoder into "SPRVELK "
// and "SPRVELK1" bank files, with palette blocks, hot spots and stored positions when asked.
#pragma once

#include "engine/media/spr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::SprTool {

// 8-bit RGBA, rows top to bottom.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    RgbaPicture() = default;
    RgbaPicture(int w, int h)
        : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}
    std::uint8_t* At(int x, int y) {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   4;
    }
    const std::uint8_t* At(int x, int y) const {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   4;
    }
};

// Reads a binary PAM (P7: RGB_ALPHA, RGB, GRAYSCALE_ALPHA or GRAYSCALE, maxval 255) or PPM (P6); pictures
// without alpha are opaque. Throws std::runtime_error naming the file and what is wrong.
RgbaPicture ReadPicture(const std::string& path);

// An 8-bit component to 5 bits, rounded.
std::uint8_t To5(int value);
// The picture as RGB555 colour words, premultiplied by alpha, and its alpha as a mask.
void ToImage16(const RgbaPicture& picture, std::vector<std::uint16_t>& image,
               std::vector<std::uint8_t>& mask);

struct BankSprite {
    RgbaPicture picture;
    int x = 0, y = 0;       // the stored position of the picture's top-left corner
    int hotX = 0, hotY = 0; // the hot spot in the picture (banks with hot spots)
};

struct BankOptions {
    SprLayout layout = SprLayout::RunLengthAlpha;
    bool version1 = false;    // "SPRVELK1" instead of "SPRVELK "
    bool palette512 = false;  // flag 0x04 and a 512-byte palette block
    bool palette1024 = false; // flag 0x08 and a 1024-byte palette block
    bool hotSpots = false;    // flag 0x800
};

// The bank's palette blocks: a 256-step grey ramp in RGB555 (the 1024-byte block holds it in the low
// 16 bits of int32 entries).
std::uint16_t PaletteEntry(int index);

// The whole bank file. A picture that gives no sprite (nothing visible) gets an empty sprite record, so
// that the numbers of the others stay.
std::vector<std::uint8_t> BuildBank(const std::vector<BankSprite>& sprites, const BankOptions& options);
// Writes it; throws std::runtime_error when the file cannot be written.
void WriteBank(const std::string& path, const std::vector<BankSprite>& sprites, const BankOptions& options);

} // namespace Velkgen::SprTool
