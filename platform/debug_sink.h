// Where debugger output goes. Each line is routine (what the program is doing: the drivers found, a file
// loaded, a script line run) or a warning (an error or a fault a player or a modder must see). With no
// sink set, warnings go to standard error and routine lines nowhere, as a debugger's output is seen
// only under a debugger; the first game's log file keeps its own copy of the lines it logs.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

enum class DebugKind { Routine, Warning };

// Takes every line, with its kind.
using DebugSink = std::function<void(std::string_view text, DebugKind kind)>;

// Passes the text to the sink, as it stands.
void OutputDebugString(std::string_view text, DebugKind kind = DebugKind::Routine);

// The text as it may be shown on a terminal: a byte that is not text (a control character other than tab
// and a line end, or a byte that is no part of a UTF-8 character) is written "\xNN", a NUL "\0", and a
// character that shows nothing (a byte-order mark, a zero-width space) "\uXXXX". Damaged files reach
// the messages through the names and lines they quote.
std::string PrintableText(std::string_view text);

// Replaces the sink (an empty one restores the default) and returns the one it replaced.
DebugSink SetDebugSink(DebugSink sink);

// A sink that takes the text alone, whatever its kind.
template <class F>
requires(std::invocable<F&, std::string_view> && !std::invocable<F&, std::string_view, DebugKind>) DebugSink
    SetDebugSink(F sink) {
    return SetDebugSink(
        DebugSink([sink = std::move(sink)](std::string_view text, DebugKind) mutable { sink(text); }));
}

} // namespace platform
