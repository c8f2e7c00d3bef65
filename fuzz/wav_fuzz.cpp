// The sound library's WAV reader on any bytes: what it accepts must be playable PCM whose data lies
// inside the file. The same bytes then go as a file through what the game does with a sound file: the
// duration scan (as a WAV and as an APC), and the open, reads and seeks of a stream, which must deliver
// the data chunk's bytes and no others.
#include "fuzz/scratch_folder.h"
#include "game2/sound/sound_player.h"
#include "game2/sound/wav_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Opens the file as a stream does, reads the data in pieces of the sizes the input's last bytes give,
// seeks back to the start of the data and reads its first bytes again.
void ReadAsAStream(const std::uint8_t* data, std::size_t size, const WavState& parsed) {
    WavState state;
    std::int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    const bool opened = WavOpen("fuzz.wav", &bytes, &rate, &bits, &channels, &state);
    fuzz_files::Check(opened);
    fuzz_files::Check(bytes == static_cast<std::int32_t>(parsed.dataSize) &&
                      rate == static_cast<std::int32_t>(parsed.format.samplesPerSec) &&
                      bits == parsed.format.bitsPerSample && channels == parsed.format.channels);
    const std::uint8_t* expected = data + parsed.dataStart;
    std::vector<std::uint8_t> piece;
    std::int32_t done = 0;
    for (std::size_t i = 0; done < bytes; ++i) {
        const std::int32_t step = std::min<std::int32_t>(bytes - done, 1 + data[size - 1 - i % size] * 7);
        piece.assign(static_cast<std::size_t>(step), 0);
        fuzz_files::Check(WavRead(piece.data(), step, &state));
        fuzz_files::Check(std::memcmp(piece.data(), expected + done, piece.size()) == 0);
        done += step;
    }
    const auto start = static_cast<std::int32_t>(parsed.dataStart);
    fuzz_files::Check(WavSeek(start, 1, &state) == start);
    fuzz_files::Check(WavSeek(0, 2, &state) == start);
    const std::int32_t again = std::min<std::int32_t>(bytes, 16);
    piece.assign(static_cast<std::size_t>(again), 0);
    fuzz_files::Check(WavRead(piece.data(), again, &state));
    fuzz_files::Check(std::memcmp(piece.data(), expected, piece.size()) == 0);
    fuzz_files::Check(WavSeek(0, 3, &state) == -1);
    WavClose(&state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WavState state;
    const bool accepted = ParseWavHeader(data, size, "fuzz.wav", &state);
    if (accepted) {
        const WavFormat& f = state.format;
        const bool playable = (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
                              (f.channels == 1 || f.channels == 2) && f.samplesPerSec > 0 &&
                              state.dataSize > 0 && state.dataStart >= 20 &&
                              static_cast<std::uint64_t>(state.dataStart) + state.dataSize <= size;
        fuzz_files::Check(playable);
    }

    fuzz_files::InsideScratchFolder inside;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz_files::WriteScratchFile("fuzz.wav", bytes);
    fuzz_files::WriteScratchFile("fuzz.apc", bytes);
    fuzz_files::Check(GetSoundFileDuration("fuzz.wav") >= 0);
    fuzz_files::Check(GetSoundFileDuration("fuzz.apc") >= 0);
    if (accepted)
        ReadAsAStream(data, size, state);
    return 0;
}
