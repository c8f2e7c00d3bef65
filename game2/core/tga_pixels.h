// The TGA pixel reader of the picture loaders: a true-colour picture, uncompressed (type 2) or run-length
// (type 10), read into a new buffer with its rows top-down. The file's rows are taken as bottom-up.
#pragma once

#include <cstdint>
#include <memory>

// Pictures and faces wider or taller than this are refused before anything is allocated.
inline constexpr std::int32_t kPictureSizeLimit = 2048;

// Reads the picture: width, height, the header's bits per pixel (15, 16, 24 or 32) and a buffer of
// width x height pixels of (bits + 7) / 8 bytes, rows packed. Everything is 0 and null first. False, with
// the outputs left so, for a file that does not open, another image type or depth, a picture beyond the
// size limit, or a run-length packet running past the picture's end (reported with file and offset). A
// short file is reported and its missing pixels are zero; bytes past the picture that its header does not
// account for are reported too.
bool LoadTgaPixels(const char* path, std::int32_t& width, std::int32_t& height, std::int32_t& bitsPerPixel,
                   std::unique_ptr<std::uint8_t[]>& pixels);
