// The first game's two reporters: a warning, after which the program goes on, and a fatal error, which
// saves the game when a view is current and ends the program. Both write to the debug log and to the
// debug output stream.
#pragma once

#include <functional>
#include <string>

// The exit code of a program ended by a fatal report.
inline constexpr int kTolFatalExitCode = 1;

// Logs "<<< erreur : text >>>" and writes "erreur: text" to the debug output stream's warnings.
[[gnu::format(printf, 1, 2)]] void TolDebug_Warning(const char* format, ...);
// A warning in the program's own words rather than the game's (a command-line word it does not take, a
// check the game does not make): logged as TolDebug_Warning logs, and written as "warning: text", as the
// second game words its own.
[[gnu::format(printf, 1, 2)]] void TolDebug_OwnWarning(const char* format, ...);

// Runs the call with the debug-output lines of the warnings it reports held back, and returns them (the
// log gets its lines at once). Holds nest.
std::string TolDebug_HoldWarnings(const std::function<void()>& call);

// True the first time in the run that damage in the file is reported: a damaged file is named once, not
// at every use of it. TolDebug_ForgetDamage starts over (a test's own run).
bool TolDebug_FirstDamageOf(const std::string& file);
void TolDebug_ForgetDamage();

// Writes held lines to the debug output: as warnings, or as routine lines when they tell no fault the
// player must hear of: where a numbered series ends (the intros, a character's stands), or no sound card
// (which the platform layer tells once for every program).
void TolDebug_ReleaseWarnings(const std::string& held, bool routine);

// Logs the text framed by rows of asterisks ("<<< ERREUR : text >>>"), writes "ERREUR: text" to the
// debug output stream's warnings, saves the game as player 9 in slot 8 when a view is current (and tells that
// file there, or that it could not be written), and ends the
// program with kTolFatalExitCode. A report raised while one runs (from the save, or while ending)
// returns at once. Returns only when the quit hook returns.
[[gnu::format(printf, 1, 2)]] void TolDebug_Fatal(const char* format, ...);
// The same, ending the program with the exit code given.
[[gnu::format(printf, 2, 3)]] void TolDebug_FatalWithCode(int exitCode, const char* format, ...);

// What the fatal report calls in the game. Null members do nothing, except quit, whose default ends the
// program through CApplication::Terminate (the end hook runs, then the process exits with the code).
struct TolFatalHooks {
    bool (*isViewCurrent)() = nullptr;           // a view is loaded (the scene's current view is set)
    void (*setSavePlayer)(int player) = nullptr; // the player whose save files are written
    bool (*saveGame)(int slot) = nullptr;        // writes the game into that player's slot; false if not
    void (*quit)(int exitCode) = nullptr;        // ends the program
};

// Installs the hooks and returns those they replace.
TolFatalHooks TolDebug_SetFatalHooks(const TolFatalHooks& hooks);

inline constexpr int kTolFatalSavePlayer = 9;
inline constexpr int kTolFatalSaveSlot = 8;
