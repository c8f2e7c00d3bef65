// Writes the mark file (".spp") of an APC music: for each mark, the offset of its byte in the ADPCM data
// and the stream decoder's state there, so that the music can jump to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apc_tool {

// The marks at the given sample frames, in the order given. A mark falls on a whole byte: a mono mark on
// an odd frame moves one frame back. The state's pointer field holds the mark's offset. Refused, with a
// message: a file that is not APC, a music of less than 512 KB of PCM (its first fill), and a mark
// within 64 KB of PCM of the end (the PCM decoded at a jump). The APC library must be initialised.
bool WriteMarks(const std::vector<std::uint8_t>& apc, const std::vector<std::uint32_t>& frames,
                std::vector<std::uint8_t>* spp, std::string* error);

} // namespace apc_tool
