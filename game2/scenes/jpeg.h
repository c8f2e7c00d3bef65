// JPEG pictures decoded to the game's 16-bit pixels over libjpeg: from a file of the game or from memory.
// A picture that does not decode to three components, and any damaged data, gives false; the pixels then
// hold what was decoded before the fault. A picture libjpeg decodes only with a warning (cut short, corrupt
// data) is drawn as far as it goes, and the decoders that know its name warn naming it once.
#pragma once

#include "game2/core/data_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The pixel forms: RGB565 = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, RGB555 = (r >> 3) << 10 |
// (g >> 3) << 5 | b >> 3.
std::uint16_t Jpeg_Pack565(std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::uint16_t Jpeg_Pack555(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The picture's width and height from its header.
bool Jpeg_ReadMemorySize(const std::uint8_t* data, std::size_t size, std::int32_t& width,
                         std::int32_t& height);
// Decodes into pixels whose rows lie pitch pixels apart; the caller made room for the picture. The name,
// when given, is the one a damaged picture's warning gives.
bool Jpeg_DecodeMemoryInto(const std::uint8_t* data, std::size_t size, bool rgb565, std::uint16_t* pixels,
                           std::int32_t pitch, const char* name = nullptr);

// The file forms read the open file whole from its current position.
bool Jpeg_ReadFileSize(DataFile* file, std::int32_t& width, std::int32_t& height);
bool Jpeg_DecodeFileInto(DataFile* file, bool rgb565, std::uint16_t* pixels, std::int32_t pitch);
// Decodes into a new buffer of width x height pixels, rows packed; a picture beyond the size limit
// (kPictureSizeLimit) is refused before anything is allocated.
bool Jpeg_LoadFile(DataFile* file, std::int32_t& width, std::int32_t& height, bool rgb565,
                   std::unique_ptr<std::uint16_t[]>& pixels);

// The game's picture decoder: the named file into packed rows; false when it does not open or decode.
bool Jpeg_LoadPicture(const char* path, bool rgb565, std::vector<std::uint16_t>& pixels, std::int32_t& width,
                      std::int32_t& height);
