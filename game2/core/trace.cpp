#include "game2/core/trace.h"

#include "game2/core/mb_string.h"

#include <cstdarg>

namespace {

TraceSink traceSink = nullptr;

} // namespace

void SetTraceSink(TraceSink sink) {
    traceSink = sink;
}

void Trace(const char* format, ...) {
    if (traceSink == nullptr)
        return;
    MbString message;
    va_list arguments;
    va_start(arguments, format);
    const bool formatted = message.FormatV(format, arguments);
    va_end(arguments);
    if (formatted)
        traceSink(message.GetText());
}
