// The sound library's WAV reader on any bytes: what it accepts must be playable PCM whose data lies
// inside the file.
#include "game2/sound/wav_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WavState state;
    if (!ParseWavHeader(data, size, "fuzz.wav", &state))
        return 0;
    const WavFormat& f = state.format;
    const bool playable = (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
                          (f.channels == 1 || f.channels == 2) && f.samplesPerSec > 0 && state.dataSize > 0 &&
                          state.dataStart >= 20 &&
                          static_cast<std::uint64_t>(state.dataStart) + state.dataSize <= size;
    if (!playable)
        std::abort();
    return 0;
}
