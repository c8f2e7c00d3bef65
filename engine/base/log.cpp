/*
 * Writes the debug log one line at a time through a single helper, which opens the file, appends
 * and closes it again. The helper depends on a path that debug_maininit sets; while that path is
 * empty, lines are dropped without a word. The public functions differ in what they format and in
 * whether the text also goes to the debug stream. The end report gathers its figures from the
 * allocator and the file layer.
 */
#include "engine/base/log.h"

#include "engine/base/file.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/framework/debug_stream.h"
#include "platform/file.h"
#include "platform/system_info.h"

#include <cinttypes>
#include <cstdio>
#include <ostream>

namespace {

std::string g_logPath;

void AppendLine(const std::string& text) {
    if (g_logPath.empty())
        return;
    // Opening and writing the log may themselves change the last system error; the keeper lets a
    // caller log first and still read the error it came for.
    platform::LastSystemErrorKeeper keeper;
    platform::File file = platform::File::Open(g_logPath, platform::FileMode::Append);
    if (!file.IsOpen())
        return;
    std::string line = text;
    line += '\n';
    file.Write(line.data(), line.size());
    file.Close();
}

} // namespace

// Formats twice: the first pass only measures, the second writes. A va_list cannot be walked
// twice, so the measuring pass uses a copy. For "%d" with 42 the length is 2 and the second pass
// is given 3 bytes, the last being the string's own terminator. A formatting error gives an empty
// text, as an empty result does.
std::string debug_vformat(const char* format, std::va_list args) {
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void debug_maininit() {
    g_logPath = TolFile_GetPath(kTolLogFile);
    // A folder, a pipe or a device in its place is the player's: the game writes no log, and leaves it.
    if (platform::TellNotAPlayerFile(g_logPath, "the game goes on without it and leaves it as it is"))
        g_logPath.clear();
    else {
        // Opening for reading first limits the emptying to a log that exists; Write mode would
        // create a missing one.
        platform::File existing = platform::File::Open(g_logPath, platform::FileMode::Read);
        if (existing.IsOpen()) {
            existing.Close();
            platform::File::Open(g_logPath, platform::FileMode::Write).Close();
        }
    }
    const std::string date = platform::FormatLocalDateTime("%m/%d/%y");
    const std::string time = platform::FormatLocalDateTime("%H:%M:%S");
    debug_log("****** Tolvaren2.Log - %s - %s ****************", date.c_str(), time.c_str());
    debug_log("%s", "");
    mem_ResetAllocationCount();
    TolFile_ResetOpenCount();
}

void debug_log(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = debug_vformat(format, args);
    va_end(args);
    AppendLine(text);
}

void debug_print(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = debug_vformat(format, args);
    va_end(args);
    AppendLine(text);
    Velkgen::DebugOut() << text << '\n' << std::flush;
}

void debug_log_Last_System_Error(const char* format, ...) {
    // Read before anything else, so that the formatting and logging below cannot change the code
    // being reported.
    const int code = platform::GetLastSystemError();
    if (code == 0)
        return;
    std::va_list args;
    va_start(args, format);
    const std::string label = debug_vformat(format, args);
    va_end(args);
    debug_log("<< %s : erreur systeme >> : debug_log_Last_System_Error() :", label.c_str());
    // Appended directly and not as a format, so a '%' in the system's text stays as it is.
    AppendLine(platform::SystemErrorText(code));
}

void debug_check_all(const char* label) {
    const TolMemoryCounters counters = mem_GetCounters();
    debug_log("\n----- debug_check_all (%s) ----", label);
    debug_log("Nombre d'allocations non libérées : %d", counters.allocations);
    debug_log("Taille non libérée : %" PRId64, counters.allocated);
    debug_log("Taille maxi des allocs : %" PRId64, counters.peak);
    LogHeapCheck();
    LogMemoryStatus();
    debug_log("%s", "");
    debug_log("Nombre fichiers non fermés : %d", TolFile_GetOpenCount());
    debug_log("%s", "");
}

void debug_log_quit_time() {
    const std::string stamp = platform::FormatLocalDateTime("%m%d_%H%M%S");
    debug_log("Quit at: %s", stamp.c_str());
}

const std::string& debug_log_path() {
    return g_logPath;
}
