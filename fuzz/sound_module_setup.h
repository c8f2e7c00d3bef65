// What the fuzz targets of the first game's sound module share: a folder of their own, the headless
// sound card, the module started, and fatal reports that return instead of ending the run. The module
// finds its files by data names relative to the working folder, so each input is read inside the folder,
// and the working folder is given back before libFuzzer writes anything of its own.
#pragma once

#include "engine/base/report.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "fuzz/scratch_folder.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace sound_fuzz {

struct SoundModule {
    testing_files::TempFolder folder;
    int window = 0;

    SoundModule() {
        const testing_files::WorkingFolder inside(folder.Path());
        setenv("VELKGEN_BACKEND", "headless", 0);
        platform::SelectedBackend();
        platform::VirtualClock::Activate();
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        TolSound_MainInit(&window);
        TolMuzik_Init();
    }
};

inline void WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    fuzz_files::WriteFileOver(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

} // namespace sound_fuzz
