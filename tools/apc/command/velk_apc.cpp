// velk_apc: writes an APC file from a WAV file, or from raw 16-bit PCM with its rate and channel count.
#include "engine/framework/program.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/command/marks_mode.h"
#include "tools/apc/command/wav_mode.h"
#include "tools/command_line/command_line.h"

#include <cstdio>
#include <stdexcept>
#include <string>

// The writer serves both games; their APC files are the same.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

// Returns 2, the exit status for wrong arguments, so that callers can return the call itself.
int Usage() {
    std::fprintf(stderr, "usage: velk_apc input.wav output.apc\n"
                         "       velk_apc --raw RATE CHANNELS input.pcm output.apc\n"
                         "       velk_apc marks input.apc output.spp FRAME... (the marks of a music)\n"
                         "       velk_apc wav ... (a WAV file from raw PCM)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The modes are told apart before the options are parsed, as each reads its own arguments.
    // MarksMode gets what follows the word, so its argv[0] is the input file; a WAV file called
    // just "marks" would be taken for the mode.
    if (argc >= 2 && std::string(argv[1]) == "marks")
        return MarksMode(argc - 2, argv + 2);
    // WavMode keeps the mode's name as argv[0] and starts reading at argv[1].
    if (argc >= 2 && std::string(argv[1]) == "wav")
        return WavMode(argc - 1, argv + 1);
    return Velkgen::Tools::RunCommand("velk_apc", [&] {
        Velkgen::Tools::CommandLine line(argc, argv);
        // Set when --raw is given, and then holds its two values, RATE and CHANNELS.
        const auto raw = line.Option("--raw", 2);
        const std::vector<std::string> words = line.Words("--raw RATE CHANNELS, or the modes marks and wav");
        if (words.size() < 2)
            return Usage();
        Velkgen::Tools::AtMost(words, 2, raw ? "input.pcm output.apc" : "input.wav output.apc");
        apc_tool::PcmSound sound;
        std::string error;
        bool read = false;
        if (raw) {
            const long rate = Velkgen::Tools::ArgumentNumber("RATE", (*raw)[0], 1, 1'000'000);
            const long channels = Velkgen::Tools::ArgumentNumber("CHANNELS", (*raw)[1], 1, 2);
            read = apc_tool::ReadRawFile(words[0], static_cast<std::uint32_t>(rate),
                                         static_cast<int>(channels), &sound, &error);
        } else {
            read = apc_tool::ReadWavFile(words[0], &sound, &error);
        }
        std::vector<std::uint8_t> file;
        // The steps stop at the first failure, so error holds the message of the step that failed
        // and no output is created after a failed read or encoding. The message leaves the lambda
        // as an exception, for RunCommand to handle.
        if (!read || !apc_tool::EncodeApc(sound, &file, &error) ||
            !apc_tool::WriteWholeFile(words[1], file, &error))
            throw std::runtime_error(error);
        return 0;
    });
}
