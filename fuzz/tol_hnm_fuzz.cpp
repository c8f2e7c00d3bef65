// The video player on any file: open it, step its frames to the end and past it, rewind and step again
// as the dialogue's stream does, read the alpha chunk, close. No window is open, so the player decodes at
// the depth the file names.
#include "engine/media/tol_hnm.h"
#include "fuzz/sound_module_setup.h"

#include <cstdint>
#include <cstdlib>

namespace {

unsigned TouchAlpha() {
    unsigned sum = 0;
    const std::uint8_t* alpha = TolHnm_GetAlphaChunk();
    for (std::uint32_t i = 0; alpha != nullptr && i < TolHnm_GetAlphaChunkSize(); ++i)
        sum += alpha[i];
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The sound module is started for the voice that a close may free.
    static sound_fuzz::SoundModule setup;
    const testing_files::WorkingFolder inside(setup.folder.Path());
    sound_fuzz::WriteFile("input.hnm", data, size);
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
