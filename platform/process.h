// Ending the process, in a way tests can intercept.
#pragma once

namespace platform {

// Thrown by Exit while an ExitInterception is in force, instead of ending the process. It is not a
// std::exception, so the framework's own handlers let it pass.
struct ProcessExit {
    int code;
};

// Ends the process with the code, running static destructors and exit handlers (std::exit). A display
// lost from then on writes nothing more (see EndOnLostDisplay).
[[noreturn]] void Exit(int code);

// What the program writes of the player's when its display is lost under it (the session ended): the same
// files as at a quit. Set by the program at start; none by default.
void SetLostDisplayWriter(void (*writer)());
// The display was lost: the window system takes no further call, and neither the program's loop nor its
// destructors may go back into it. The writer runs (once: a loss met again while it writes ends at once),
// the program's streams are flushed, and the process ends without running exit handlers: with 0, or with
// the code the program was already ending with (see EndingWith). Under an ExitInterception it throws
// ProcessExit instead, after the writer.
[[noreturn]] void EndOnLostDisplay();

// The program is ending with the code (its end hook runs, or Exit was called): a display lost from now on
// ends it with that code, not as a quit (an error's box closed by a session's end keeps the error's code).
void EndingWith(int code);

// While one of these lives, Exit throws ProcessExit instead of ending the process.
class ExitInterception {
public:
    ExitInterception();
    ~ExitInterception();
    ExitInterception(const ExitInterception&) = delete;
    ExitInterception& operator=(const ExitInterception&) = delete;
};

} // namespace platform
