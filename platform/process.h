// Ending the process, in a way tests can intercept.
#pragma once

namespace platform {

// Thrown by Exit while an ExitInterception is in force, instead of ending the process. It is not a
// std::exception, so the framework's own handlers let it pass.
struct ProcessExit {
    int code;
};

// Ends the process with the code, running static destructors and exit handlers (std::exit).
[[noreturn]] void Exit(int code);

// While one of these lives, Exit throws ProcessExit instead of ending the process.
class ExitInterception {
public:
    ExitInterception();
    ~ExitInterception();
    ExitInterception(const ExitInterception&) = delete;
    ExitInterception& operator=(const ExitInterception&) = delete;
};

} // namespace platform
