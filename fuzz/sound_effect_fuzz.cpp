// Sound effects: whatever the bytes of the file, the load decodes in place inside its buffer, and a
// sound that loads plays and frees.
#include "fuzz/sound_module_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sound_fuzz::SoundModule setup;
    const testing_files::WorkingFolder inside(setup.folder.Path());
    sound_fuzz::WriteFile("effect.apc", data, size);
    if (TolSound_LoadApc("effect.apc", 0)) {
        TolSound_play(0, 3);
        TolSound_free(0, 3);
    }
    return 0;
}
