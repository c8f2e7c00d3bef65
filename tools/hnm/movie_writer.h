// Writes the second game's movies: the 64-byte HNM6 header with its audio byte and "V B3", and blocks
// whose head is their whole length, of 'IV'/'IX' image and 'AL'/'BB' audio chunks.
#pragma once

#include "tools/hnm/hnm_writer.h"

#include <cstdint>
#include <vector>

namespace Velkgen::HnmTool {

struct MovieFields {
    std::uint8_t audio = 0; // header byte 6: bit 7 stereo, bits 5-6 the rate (1 22050, 2 44100, 3 66150 Hz)
    std::uint8_t depth = 16;
    std::uint16_t width = 640;
    std::uint16_t height = 480;
    std::uint32_t frameCount = 0; // 0: the image chunks
    bool paddedChunks = true;     // "V B3": chunks state their padding
    std::uint32_t units = 1;      // the dword at 28, which must not be 0
    char magic[5] = "HNM6";
};

// A block: its head (its length, head included) and the chunks. With stated padding a chunk's size
// counts the zeros that round its payload up to 4 bytes and its byte 7 says how many they are; without,
// its size is the payload's and the zeros follow it uncounted.
Bytes MakeMovieBlock(const std::vector<Chunk>& chunks, bool paddedChunks);

// The header and the blocks; the data size (dword 12) is the whole file, header included.
Bytes MakeMovie(const MovieFields& fields, const std::vector<std::vector<Chunk>>& blocks);

// The audio byte of a sound: bit 7 for stereo, bits 5-6 the rate in units of 22050 Hz (22050, 44100 or
// 66150); 0 for any other rate.
std::uint8_t MovieAudioByte(int channels, std::uint32_t rate);

// The highest frame rate the movie command takes.
inline constexpr int kMovieMaxFrameRate = 60;
// The frame rates from 1 to kMovieMaxFrameRate at which a frame's share of the sound (4-bit codes, rate x
// channels / 2 bytes a second) is a whole number of bytes.
std::vector<int> MovieFrameRates(int channels, std::uint32_t rate);

// One APC file cut into a movie's sound chunks at frames per second: the first holds the 32-byte header
// and the codes of 32 frames (from which the player derives the movie's rate), each later one the codes
// of one frame; the last may be shorter. Throws std::invalid_argument when a frame's codes are not a whole
// number of bytes (rate x channels / 2 / fps), naming the rates that work, or the file has no header.
std::vector<Bytes> CutMovieSound(const Bytes& apc, int channels, std::uint32_t rate, int framesPerSecond);

// A movie of image chunks (the first 'IX', the others 'IV') and sound chunks: block i holds sound chunk i
// ('AL' for the first, 'BB' after) and frame i, as long as either lasts.
Bytes MakeSoundMovie(const MovieFields& fields, const std::vector<Bytes>& frames,
                     const std::vector<Bytes>& sound);

// A whole movie of the pictures (all of one size) at fps frames a second, with the APC file's sound of
// that many channels at that rate: what the movie mode of the hnm command writes. Throws
// std::invalid_argument for a rate the header cannot say, or one CutMovieSound refuses.
Bytes MakePictureMovie(const std::vector<RgbPicture>& pictures, const Bytes& apc, int channels,
                       std::uint32_t rate, int quality, int fps);

} // namespace Velkgen::HnmTool
