/*
 * Parses the arguments of the wav mode into WavWriteOptions, reads the raw PCM into a PcmSound and
 * writes it as a WAV file. Options come first, then exactly four words: rate, channels, input and
 * output. Wrong arguments return 2 before a file is touched; a file that can't be read or written
 * returns 1.
 */
#include "tools/apc/command/wav_mode.h"

#include "tools/apc/wav_writer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: velk_apc wav [--bits 8|16] [--extensible] [--format TAG] [--chunk ID:TEXT]\n"
                         "                    [--broken short-fmt|empty-data|data-past-end] RATE CHANNELS "
                         "input.pcm output.wav\n");
    return 2;
}

} // namespace

// argv[0] is "wav".
int WavMode(int argc, char** argv) {
    apc_tool::WavWriteOptions options;
    int i = 1;
    // Stops at the first word without a leading "--", so an option placed after RATE is counted as
    // a plain word.
    for (; i < argc && std::string(argv[i]).starts_with("--"); ++i) {
        const std::string option = argv[i];
        // The one option without a value, so it is handled before the next argument is consumed.
        if (option == "--extensible") {
            options.extensible = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        // A --bits with another value matches no branch and ends in the message below.
        if (option == "--bits" && (value == "8" || value == "16")) {
            options.bits = std::stoi(value);
        } else if (option == "--format") {
            // Base 0 takes decimal or prefixed hexadecimal: 17 and 0x11 give the same tag.
            options.formatTag = static_cast<std::uint16_t>(std::strtoul(value.c_str(), nullptr, 0));
        } else if (option == "--chunk" && value.size() >= 5 && value[4] == ':') {
            // "LIST:abc" gives the id LIST and a body of 3 bytes; "LIST:" gives an empty body.
            // Repeated --chunk options keep their order.
            options.beforeData.push_back({value.substr(0, 4), {value.begin() + 5, value.end()}});
        } else if (option == "--broken" && value == "short-fmt") {
            options.broken = apc_tool::WavBreak::ShortFmt;
        } else if (option == "--broken" && value == "empty-data") {
            options.broken = apc_tool::WavBreak::EmptyData;
        } else if (option == "--broken" && value == "data-past-end") {
            options.broken = apc_tool::WavBreak::DataPastEnd;
        } else {
            std::fprintf(
                stderr,
                "velk_apc wav: %s %s is not taken (it takes --bits 8|16, --extensible, --format TAG, "
                "--chunk ID:TEXT, --broken short-fmt|empty-data|data-past-end)\n",
                option.c_str(), value.c_str());
            return 2;
        }
    }
    if (argc - i != 4)
        return Usage();
    // Text that is not a number gives 0, which the range check below refuses.
    const long rate = std::strtol(argv[i], nullptr, 10);
    const long channels = std::strtol(argv[i + 1], nullptr, 10);
    if (rate <= 0 || rate > 1'000'000 || (channels != 1 && channels != 2))
        return Usage();
    apc_tool::PcmSound sound;
    std::string error;
    // The output is created only once the input has been read, as || stops at the first failure.
    if (!apc_tool::ReadRawFile(argv[i + 2], static_cast<std::uint32_t>(rate), static_cast<int>(channels),
                               &sound, &error) ||
        !apc_tool::WriteWholeFile(argv[i + 3], apc_tool::WriteWav(sound, options), &error)) {
        std::fprintf(stderr, "velk_apc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
