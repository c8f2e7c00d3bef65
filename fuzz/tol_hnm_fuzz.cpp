// The video player on any file: open it, step its frames to the end and past it, rewind and step again
// as the dialogue's stream does, read the alpha chunk, close. No window is open, so the player decodes at
// the depth the file names.
#include "engine/base/report.h"
#include "engine/media/tol_hnm.h"
#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

// Fatal reports go on instead of ending the run; the input is read from a folder of the run's own.
struct Setup {
    testing_files::TempFolder folder;
    Setup() {
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        platform::SetDebugSink([](std::string_view) {});
    }
};

unsigned TouchAlpha() {
    unsigned sum = 0;
    const std::uint8_t* alpha = TolHnm_GetAlphaChunk();
    for (std::uint32_t i = 0; alpha != nullptr && i < TolHnm_GetAlphaChunkSize(); ++i)
        sum += alpha[i];
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const testing_files::WorkingFolder inside(setup.folder.Path());
    std::ofstream("input.hnm", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    unsigned sum = 0;
    if (TolHnm_Open("input.hnm")) {
        for (int step = 0; step < 8 && !TolHnm_IsFinished(); ++step) {
            TolHnm_DecodeNextFrame();
            sum += TouchAlpha();
        }
        TolHnm_DecodeNextFrame(); // past the end
        TolHnm_Rewind();
        TolHnm_DecodeNextFrame();
        sum += TouchAlpha();
    }
    TolHnm_Close();
    if (sum == 0xFFFFFFFFu)
        std::abort(); // keeps the reads
    return 0;
}
