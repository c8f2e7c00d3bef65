// velk_apc: writes an APC file from a WAV file, or from raw 16-bit PCM with its rate and channel count.
#include "engine/framework/program.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/command/marks_mode.h"
#include "tools/apc/command/wav_mode.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The writer serves both games; their APC files are the same.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: velk_apc input.wav output.apc\n"
                         "       velk_apc --raw RATE CHANNELS input.pcm output.apc\n"
                         "       velk_apc marks input.apc output.spp FRAME... (the marks of a music)\n"
                         "       velk_apc wav ... (a WAV file from raw PCM)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "marks")
        return MarksMode(argc - 2, argv + 2);
    if (argc >= 2 && std::string(argv[1]) == "wav")
        return WavMode(argc - 1, argv + 1);
    apc_tool::PcmSound sound;
    std::string error;
    std::string output;
    bool read = false;
    if (argc == 3) {
        read = apc_tool::ReadWavFile(argv[1], &sound, &error);
        output = argv[2];
    } else if (argc == 6 && std::string(argv[1]) == "--raw") {
        const long rate = std::strtol(argv[2], nullptr, 10);
        const long channels = std::strtol(argv[3], nullptr, 10);
        if (rate <= 0 || rate > 1'000'000 || (channels != 1 && channels != 2))
            return Usage();
        read = apc_tool::ReadRawFile(argv[4], static_cast<std::uint32_t>(rate), static_cast<int>(channels),
                                     &sound, &error);
        output = argv[5];
    } else {
        return Usage();
    }
    std::vector<std::uint8_t> file;
    if (!read || !apc_tool::EncodeApc(sound, &file, &error) ||
        !apc_tool::WriteWholeFile(output, file, &error)) {
        std::fprintf(stderr, "velk_apc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
