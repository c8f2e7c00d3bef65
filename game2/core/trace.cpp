/*
 * Formats printf-style messages for the one installed sink, and returns before any formatting
 * while there is none. Trace_ToDebugOutput is such a sink and tells warnings from routine lines by
 * how the message begins.
 */
#include "game2/core/trace.h"

#include "game2/core/format.h"
#include "platform/debug_sink.h"
#include "platform/memory.h"

#include <cstdarg>
#include <cstring>

namespace {

TraceSink traceSink = nullptr;

} // namespace

void SetTraceSink(TraceSink sink) {
    traceSink = sink;
}

void Trace(const char* format, ...) {
    if (traceSink == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    char* message = FormatNew(format, arguments);
    va_end(arguments);
    if (message != nullptr)
        traceSink(message);
    // The text is freed once the sink returns, so a sink that keeps it must copy it.
    platform::FreeBlock(message);
}

void Trace_ToDebugOutput(const char* message) {
    // The engine's own warnings, which both games share, begin "warning:".
    const bool warning =
        std::strncmp(message, "Warning:", 8) == 0 || std::strncmp(message, "warning:", 8) == 0;
    platform::OutputDebugString(message,
                                warning ? platform::DebugKind::Warning : platform::DebugKind::Routine);
}
