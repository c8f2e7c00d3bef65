// Fuzz targets that run the game's code: its debug output goes nowhere, and a fatal report, which would
// end the program quietly, aborts so that the fuzzer sees it.
#pragma once

#include "engine/base/report.h"
#include "platform/debug_sink.h"

#include <cstdlib>
#include <string_view>

namespace fuzz_files {

struct QuietReports {
    QuietReports() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) { std::abort(); };
        TolDebug_SetFatalHooks(hooks);
    }
};

} // namespace fuzz_files
