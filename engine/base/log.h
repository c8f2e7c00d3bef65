// The first game's debug log: "tolvaren2.log" in the working folder.
//
// debug_maininit truncates it to a dated header; every later call appends one line and closes the
// file again, so the log is whole on disk even when the program dies. Lines written before
// debug_maininit are lost. The log is UTF-8 text with "\n" line ends.
#pragma once

#include <cstdarg>
#include <string>

inline constexpr const char* kTolLogFile = "tolvaren2.log";

// Starts the log: an existing log is emptied, then the header "****** Tolvaren2.Log - MM/DD/YY -
// HH:MM:SS ****************" and an empty line are written. Resets the allocation and open-file counts.
void debug_maininit();

// Appends one line: the formatted text and a newline. A log that cannot be opened loses the line.
// Keeps the last system error as it was. An empty line is debug_log("%s", "").
[[gnu::format(printf, 1, 2)]] void debug_log(const char* format, ...);

// Appends the formatted text to the log as one line and writes it, with a newline, to the debug output
// stream. The text is formatted once: a '%' in an argument is written as it stands.
[[gnu::format(printf, 1, 2)]] void debug_print(const char* format, ...);

// When the last system error is not 0: logs "<< label : erreur systeme >> : ..." and, as its own line,
// the system's text for the error. Logs nothing when it is 0.
[[gnu::format(printf, 1, 2)]] void debug_log_Last_System_Error(const char* format, ...);

// The end-of-run report under the label: unfreed allocations, the peak, the heap check, the memory
// status and the files not closed.
void debug_check_all(const char* label);

// Logs "Quit at: MMDD_HHMMSS".
void debug_log_quit_time();

// The log's path; empty before debug_maininit.
const std::string& debug_log_path();

// printf into a string of any length: the formatter of the log and of the reporters.
std::string debug_vformat(const char* format, std::va_list args);
