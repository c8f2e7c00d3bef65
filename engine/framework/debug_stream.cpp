#include "engine/framework/debug_stream.h"

#include "platform/debug_sink.h"

namespace Velkgen {

DebugOutputBuf::int_type DebugOutputBuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        Emit();
        return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    if (ch == '\n') {
        line_ += ch;
        Emit();
    } else {
        // A full line goes out first; the character starts the next one.
        if (line_.size() == kLineCapacity)
            Emit();
        line_ += ch;
    }
    return c;
}

void DebugOutputBuf::Emit() {
    platform::OutputDebugString(line_, kind_);
    line_.clear();
}

std::ostream& DebugOut() {
    static DebugOutputStream* stream = new DebugOutputStream; // lives on for static destructors that log
    return *stream;
}

std::ostream& DebugWarnings() {
    static auto* stream = new DebugOutputStream(platform::DebugKind::Warning);
    return *stream;
}

} // namespace Velkgen
