// Writes APC files: 16-bit PCM, mono or stereo, encoded as the APC decoder's IMA ADPCM, and reads the PCM
// to encode from WAV files.
#pragma once

#include "tools/input_bounds.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace apc_tool {

struct PcmSound {
    std::uint32_t rate = 22050;
    int channels = 1;                  // 1 or 2
    std::vector<std::int16_t> samples; // interleaved left, right in stereo
    int bits = 16;                     // of the WAV file it was read from (8 bits are widened)
};

// The whole APC file of the sound. Each channel starts from a predictor of its first sample, and every
// code is the one whose decoded sample comes nearest, with the decoder's own arithmetic. An odd number of
// mono samples leaves the last low nibble 0. False, with a message, for a channel count other than 1 or 2.
bool EncodeApc(const PcmSound& sound, std::vector<std::uint8_t>* file, std::string* error);

// The sub-format GUID of PCM samples in a WAV file of the extensible format (65534).
inline constexpr std::uint8_t kWavPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                      0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads a PCM WAV file (8 or 16 bits, mono or stereo), of the plain format or of the extensible one with
// PCM samples; 8-bit samples become 16-bit. The message of a failure names the file, the chunk and its byte
// offset, and what is taken.
bool ParseWav(const std::uint8_t* data, std::size_t size, const std::string& name, PcmSound* sound,
              std::string* error);
bool ReadWavFile(const std::string& path, PcmSound* sound, std::string* error);

// Raw 16-bit little-endian PCM.
bool ReadRawFile(const std::string& path, std::uint32_t rate, int channels, PcmSound* sound,
                 std::string* error);

// The file's bytes, refused past the bound ("PATH: it holds N bytes, ..."), before a byte is read.
bool ReadWholeFile(const std::string& path, const Velkgen::Tools::InputBound& bound,
                   std::vector<std::uint8_t>* bytes, std::string* error);
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

} // namespace apc_tool

namespace apc_tool {

// The codes of an APC file repacked as a Microsoft IMA ADPCM WAV file (format 0x11), for decoders of that
// format. Each block starts with the APC decoder's state before its first code: the predictor (which the
// WAV decoder gives out as the block's first sample) and the step index. Whole blocks of codesPerBlock
// frames (a multiple of 8) are written; frames past the last whole block are left out, and a predictor
// outside 16 bits (a clipping signal) cannot be represented. Empty for a file that is not APC, or while
// the APC library is not initialised.
std::vector<std::uint8_t> RepackAsImaAdpcmWav(const std::vector<std::uint8_t>& apc, int codesPerBlock);

} // namespace apc_tool
