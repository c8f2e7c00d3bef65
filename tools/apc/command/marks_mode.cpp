// velk_apc marks: writes the mark file of an APC music from the sample frames of its marks.
#include "tools/apc/command/marks_mode.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/spp_writer.h"

#include "engine/media/adpcm.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int MarksMode(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velk_apc marks input.apc output.spp [FRAME...]\n");
        return 2;
    }
    std::vector<std::uint32_t> frames;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long frame = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || frame > 0xFFFFFFFFul) {
            std::fprintf(stderr, "velk_apc marks: not a sample frame: %s\n", argv[i]);
            return 2;
        }
        frames.push_back(static_cast<std::uint32_t>(frame));
    }
    Adpcm_Init(Adpcm_VersionOf());
    std::vector<std::uint8_t> apc, spp;
    std::string error;
    // The reader and writer of files name the file; the marks' errors are of the music read.
    bool ok = apc_tool::ReadWholeFile(argv[0], Velkgen::Tools::input_bounds::kApcSound, &apc, &error);
    if (ok && !apc_tool::WriteMarks(apc, frames, &spp, &error)) {
        error = std::string(argv[0]) + ": " + error;
        ok = false;
    }
    if (!ok || !apc_tool::WriteWholeFile(argv[1], spp, &error)) {
        std::fprintf(stderr, "velk_apc marks: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
