// Writes WAV files of PCM: 8 or 16 bits, mono or stereo, with the plain or the extensible fmt chunk,
// extra chunks (odd ones padded), and the broken forms that readers must refuse.
#pragma once

#include "tools/apc/apc_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace apc_tool {

struct WavChunk {
    std::string id; // four characters
    std::vector<std::uint8_t> body;
};

enum class WavBreak {
    None,
    ShortFmt,    // a fmt chunk of 14 bytes
    EmptyData,   // a data chunk of 0 bytes
    DataPastEnd, // the data chunk claims more bytes than the file holds
};

struct WavWriteOptions {
    int bits = 16;               // 8 or 16; 8-bit samples are the high byte of the 16-bit ones, offset by 128
    bool extensible = false;     // the 40-byte fmt chunk with the PCM sub-format
    std::uint16_t formatTag = 1; // written as it stands (another tag makes a file that is not PCM)
    std::vector<WavChunk> beforeFmt;
    std::vector<WavChunk> beforeData;
    std::vector<WavChunk> afterData;
    WavBreak broken = WavBreak::None;
};

// The whole file.
std::vector<std::uint8_t> WriteWav(const PcmSound& sound, const WavWriteOptions& options = {});

} // namespace apc_tool
