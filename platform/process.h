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
// ends it with that code, not as a quit (an error's box closed by a session's end keeps the error's code),
// and a signal's end gives it a little longer (see BoundSignalEnd).
void EndingWith(int code);

// The signals that ask a program to end: SIGTERM (a session's end, or kill), SIGHUP (the terminal or the
// session gone) and SIGINT (Ctrl+C). Each ends the game as its close button does, from its own loop, which
// takes it at its next look at the window's queue. A signal ignored when the program started (nohup) stays
// ignored.
//
// Watched from now on (once; the window and a box that may come before it set it up).
void WatchSessionEnd();
// Whether such a signal came that the program's loop has not taken yet.
bool SessionEnding();
// The loop takes it: true once for each signal that came.
bool TakeSessionEnd();

// What a program ends with when a signal's end cannot wait for its loop: 128 and the signal's number, as a
// shell gives it for a program the signal ended (143 SIGTERM, 130 SIGINT, 129 SIGHUP).
inline constexpr int kSignalExitCodeBase = 128;

// From now on a signal also bounds how long the program takes to end: when its loop has not taken the
// signal within 0.7 s (a long read, a start-up before the window), or it has not come to Exit within 1.4 s,
// the process ends there with kSignalExitCodeBase + the signal, writing one line on stderr and nothing more
// of the player's (see UnbrokenWrite). The programs set it at start.
void BoundSignalEnd();

// While one lives (a file of the player's written beside its place and renamed over it), a signal's bounded
// end waits for it, so that no file of the player's is left half-written or its temporary file behind.
class UnbrokenWrite {
public:
    UnbrokenWrite();
    ~UnbrokenWrite();
    UnbrokenWrite(const UnbrokenWrite&) = delete;
    UnbrokenWrite& operator=(const UnbrokenWrite&) = delete;
};

// While one of these lives, Exit throws ProcessExit instead of ending the process.
class ExitInterception {
public:
    ExitInterception();
    ~ExitInterception();
    ExitInterception(const ExitInterception&) = delete;
    ExitInterception& operator=(const ExitInterception&) = delete;
};

} // namespace platform
