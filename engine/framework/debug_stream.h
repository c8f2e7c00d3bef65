// A standard output stream whose text goes, a whole line at a time, to the debugger output.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace Velkgen {

class DebugOutputBuf : public std::streambuf {
public:
    // Longest line passed on at once; a longer one goes on in the next.
    static constexpr std::size_t kLineCapacity = 1023;

    DebugOutputBuf() { line_.reserve(kLineCapacity + 1); }

protected:
    int_type overflow(int_type c) override;

private:
    void Emit();
    std::string line_;
};

class DebugOutputStream : public std::ostream {
public:
    DebugOutputStream() : std::ostream(&buffer_) {}

private:
    DebugOutputBuf buffer_;
};

// The stream of the process, DebugStream.
std::ostream& DebugOut();

} // namespace Velkgen
