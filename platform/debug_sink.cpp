#include "platform/debug_sink.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {
DebugSink& Sink() {
    static DebugSink* sink = new DebugSink; // never destroyed: static destructors may still log
    return *sink;
}
} // namespace

void OutputDebugString(std::string_view text, DebugKind kind) {
    DebugSink& sink = Sink();
    if (sink) {
        sink(text, kind);
        return;
    }
    if (kind != DebugKind::Warning)
        return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugSink SetDebugSink(DebugSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

} // namespace platform
