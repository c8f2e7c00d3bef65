// A standard output stream whose text goes, a whole line at a time, to the debugger output. DebugOut's
// lines are routine; DebugWarnings' are warnings and errors, which the terminal shows.
#pragma once

#include "platform/debug_sink.h"

#include <ostream>
#include <streambuf>
#include <string>

namespace Velkgen {

class DebugOutputBuf : public std::streambuf {
public:
    // Longest line passed on at once; a longer one goes on in the next.
    static constexpr std::size_t kLineCapacity = 1023;

    explicit DebugOutputBuf(platform::DebugKind kind = platform::DebugKind::Routine) : kind_(kind) {
        line_.reserve(kLineCapacity + 1);
    }

protected:
    int_type overflow(int_type c) override;

private:
    void Emit();
    std::string line_;
    platform::DebugKind kind_;
};

class DebugOutputStream : public std::ostream {
public:
    explicit DebugOutputStream(platform::DebugKind kind = platform::DebugKind::Routine)
        : std::ostream(&buffer_), buffer_(kind) {}

private:
    DebugOutputBuf buffer_;
};

// The stream of the process, DebugStream: routine lines.
std::ostream& DebugOut();

// The same output for warnings and errors.
std::ostream& DebugWarnings();

} // namespace Velkgen
