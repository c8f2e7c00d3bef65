/*
 * Runs a reader with collecting debug hooks in place and puts the previous ones back whether it
 * returns or throws; texts that are not warnings, or are empty once trimmed, are dropped.
 */
#include "tools/dialogue/game_reports.h"

#include "engine/base/report.h"
#include "platform/debug_sink.h"

namespace Velkgen::Tools {

std::vector<std::string> GameReports(const std::function<void()>& read) {
    std::vector<std::string> reports;
    TolFatalHooks hooks;
    hooks.quit = [](int) {}; // the reader stops where the game would; the builder goes on to name it
    const TolFatalHooks fatal = TolDebug_SetFatalHooks(hooks);
    // The sink holds a reference to the local reports, so it must be replaced before this function
    // is left.
    const platform::DebugSink sink =
        platform::SetDebugSink([&](std::string_view text, platform::DebugKind kind) {
            if (kind != platform::DebugKind::Warning)
                return;
            std::string line(text);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (!line.empty())
                reports.push_back(line);
        });
    try {
        read();
    } catch (...) {
        TolDebug_SetFatalHooks(fatal);
        platform::SetDebugSink(sink);
        throw;
    }
    TolDebug_SetFatalHooks(fatal);
    platform::SetDebugSink(sink);
    return reports;
}

} // namespace Velkgen::Tools
