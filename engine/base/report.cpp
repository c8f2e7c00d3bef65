/*
 * Formats printf-style messages, writes them to the log and the debug stream, and ends the program
 * on the fatal ones. Both kinds of warning pass through one helper, whose stream line goes into a
 * string while a hold runs. A fatal report logs its text, lets the installed hooks save the game
 * and then calls the quit hook or the default termination. The hold, the hooks, the damaged-file
 * names and the in-progress flag are globals that last between calls.
 */
#include "engine/base/report.h"

#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/framework/application.h"
#include "engine/framework/debug_stream.h"
#include "platform/paths.h"

#include <cstdarg>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace {

TolFatalHooks g_fatalHooks;
bool g_fatalInProgress = false;
// Points at a local string of the innermost running hold, so it has to be put back before that
// hold returns.
std::string* g_heldWarnings = nullptr; // where warnings' lines go while a hold runs
std::set<std::string> g_damagedFiles;  // files whose damage was told

constexpr const char* kStars = "*********************************************************";
static_assert(std::char_traits<char>::length(kStars) == 57);

// Stands in for a null quit hook, and has the hook's signature so that one expression can choose
// between them.
void TerminateApplication(int exitCode) {
    Velkgen::CApplication application;
    application.Terminate(exitCode);
}

// Clears the flag however the report ends, also when ending the program unwinds through it.
class FatalInProgress {
public:
    FatalInProgress() { g_fatalInProgress = true; }
    ~FatalInProgress() { g_fatalInProgress = false; }
    // A copy's destructor would clear the flag while the first guard still stands.
    FatalInProgress(const FatalInProgress&) = delete;
    FatalInProgress& operator=(const FatalInProgress&) = delete;
};

} // namespace

namespace {

[[gnu::format(printf, 2, 0)]] void Warn(const char* label, const char* format, std::va_list args) {
    const std::string text = debug_vformat(format, args);
    // The label reaches the stream line alone; the log words both kinds of warning alike. The text
    // goes through "%s" so that a percent sign in it is not read as a format.
    debug_log("<<< erreur : %s >>>", text.c_str());
    const std::string line = label + text + '\n';
    if (g_heldWarnings != nullptr)
        *g_heldWarnings += line;
    else
        Velkgen::DebugWarnings() << line << std::flush;
}

} // namespace

void TolDebug_Warning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    Warn("erreur: ", format, args);
    va_end(args);
}

void TolDebug_OwnWarning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    Warn("warning: ", format, args);
    va_end(args);
}

bool TolDebug_FirstDamageOf(const std::string& file) {
    // Asking also records: insert tells whether the name was new. Names are compared as spelled,
    // so two spellings of one path count as two files.
    return g_damagedFiles.insert(file).second;
}

void TolDebug_ForgetDamage() {
    g_damagedFiles.clear();
}

std::string TolDebug_HoldWarnings(const std::function<void()>& call) {
    std::string held;
    std::string* const outer = std::exchange(g_heldWarnings, &held);
    try {
        call();
    } catch (...) {
        // Restored before the release, or the lines would be appended to the very string being
        // released. They then go to the outer hold, or to the stream when there is none, and the
        // exception goes on.
        g_heldWarnings = outer;
        TolDebug_ReleaseWarnings(held, false);
        throw;
    }
    g_heldWarnings = outer;
    return held;
}

void TolDebug_ReleaseWarnings(const std::string& held, bool routine) {
    if (held.empty())
        return;
    if (!routine && g_heldWarnings != nullptr) {
        *g_heldWarnings += held; // an outer hold decides
        return;
    }
    (routine ? Velkgen::DebugOut() : Velkgen::DebugWarnings()) << held << std::flush;
}

namespace {

[[gnu::format(printf, 2, 0)]] void ReportFatal(int exitCode, const char* format, std::va_list args) {
    // Tested before the guard is made, because the guard's destructor would clear the flag of the
    // report already running.
    if (g_fatalInProgress)
        return;
    FatalInProgress guard;
    const std::string text = debug_vformat(format, args);
    debug_log("%s", "");
    debug_log("%s", kStars);
    debug_log("%s", kStars);
    debug_log("<<< ERREUR : %s >>>", text.c_str());
    debug_log("%s", kStars);
    debug_log("%s", kStars);
    debug_log("%s", "");
    Velkgen::DebugWarnings() << "ERREUR: " << text << '\n' << std::flush;

    if (g_fatalHooks.isViewCurrent != nullptr && g_fatalHooks.isViewCurrent()) {
        if (g_fatalHooks.setSavePlayer != nullptr)
            g_fatalHooks.setSavePlayer(kTolFatalSavePlayer);
        if (g_fatalHooks.saveGame != nullptr) {
            // The player is told where the game in progress went, or that it could not be kept.
            const std::string file = TolFile_GetPathSave(kTolFatalSavePlayer, kTolFatalSaveSlot);
            const bool saved = g_fatalHooks.saveGame(kTolFatalSaveSlot);
            // The whole path, so that the player can find it from anywhere.
            std::string shown = platform::ResolveDataPath(file).value_or(file);
            std::error_code error;
            // This overload reports failure through the error code; the path then stays as
            // resolved above.
            if (const std::filesystem::path whole = std::filesystem::absolute(shown, error); !error)
                shown = whole.lexically_normal().string();
            Velkgen::DebugWarnings() << (saved ? "The game in progress is saved in "
                                               : "The game in progress could not be saved in ")
                                     << shown << " (player " << kTolFatalSavePlayer << ", slot "
                                     << kTolFatalSaveSlot << ")\n"
                                     << std::flush;
        }
    }
    (g_fatalHooks.quit != nullptr ? g_fatalHooks.quit : TerminateApplication)(exitCode);
}

} // namespace

// Code after a call must still be sound, since control comes back when the quit hook returns or
// another report is running.
void TolDebug_Fatal(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    ReportFatal(kTolFatalExitCode, format, args);
    va_end(args);
}

void TolDebug_FatalWithCode(int exitCode, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    ReportFatal(exitCode, format, args);
    va_end(args);
}

TolFatalHooks TolDebug_SetFatalHooks(const TolFatalHooks& hooks) {
    // The whole set is replaced: a member left null is not inherited from the old hooks. Passing
    // the returned set in again restores it.
    return std::exchange(g_fatalHooks, hooks);
}
