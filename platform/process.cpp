#include "platform/process.h"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

namespace {
int g_interceptions = 0;
void (*g_lostDisplayWriter)() = nullptr;
bool g_endingOnLostDisplay = false;
int g_endingCode = 0;

// A signal's end. Only lock-free atomics: the handlers read and write them.
std::atomic<int> g_endSignal{0};             // the last signal that asked for the end
std::atomic<bool> g_endSignalWaiting{false}; // not taken by the loop yet
std::atomic<bool> g_endSignalTaken{false};
std::atomic<bool> g_endBounded{false};
std::atomic<bool> g_deadlineArmed{false};
std::atomic<bool> g_deadlineExtended{false};
std::atomic<bool> g_endBegun{false}; // its end hook runs, or it ends with an error's code
std::atomic<bool> g_exiting{false};  // Exit was called: what the program writes is written
std::atomic<int> g_unbrokenWrites{0};
std::atomic<int> g_endWhenWritten{0}; // the signal whose bounded end waits for a write

const char* SignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// Async-signal-safe: a line put together by hand, written in one call.
[[noreturn]] void EndNowOnSignal(int signal) {
    char line[160];
    std::size_t length = 0;
    for (const char* part : {"warning: ", SignalName(signal),
                             ": the game ends at once, in the middle of its work; its settings and saves "
                             "stay as they were\n"})
        for (; *part != '\0' && length < sizeof line; ++part)
            line[length++] = *part;
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
    _exit(kSignalExitCodeBase + signal);
}

// Ends the process now, or as soon as the write under way is whole.
void EndOnSignalWhenWritten(int signal) {
    g_endWhenWritten.store(signal);
    if (g_unbrokenWrites.load() == 0)
        EndNowOnSignal(signal);
}

// The loop takes a signal at its next pass, a fraction of this; the rest of the two seconds is left for a
// read under way (a handled signal waits for the call to end) and for the system to take the process down.
constexpr long kTakeSignalMilliseconds = 700;
// A game on its way out (writing its automatic save) has as long again.
constexpr long kEndingMilliseconds = 700;

void ArmDeadline(long milliseconds) {
    itimerval timer{};
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = (milliseconds % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// The handlers leave errno as the code they interrupted had it.
class KeptErrno {
public:
    KeptErrno() : saved_(errno) {}
    ~KeptErrno() { errno = saved_; }
    KeptErrno(const KeptErrno&) = delete;
    KeptErrno& operator=(const KeptErrno&) = delete;

private:
    int saved_;
};

extern "C" void OnEndSignal(int signal) {
    const KeptErrno kept;
    g_endSignal.store(signal);
    g_endSignalWaiting.store(true);
    // Counted from the first: signals that keep coming do not put it off.
    if (g_endBounded.load() && !g_exiting.load() && !g_deadlineArmed.exchange(true))
        ArmDeadline(kTakeSignalMilliseconds);
}

extern "C" void OnEndDeadline(int) {
    const KeptErrno kept;
    if (g_exiting.load())
        return;
    // The loop took it, or the game's end runs (writing its automatic save): a little longer.
    if ((g_endSignalTaken.load() || g_endBegun.load()) && !g_deadlineExtended.exchange(true)) {
        ArmDeadline(kEndingMilliseconds);
        return;
    }
    EndOnSignalWhenWritten(g_endSignal.load());
}

void Handle(int signal, void (*handler)(int), bool keepIgnored) {
    struct sigaction action {};
    if (keepIgnored && sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
        return;
    action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

void WatchSessionEnd() {
    static const bool installed = [] {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT})
            Handle(signal, OnEndSignal, true);
        return true;
    }();
    (void)installed;
}

bool SessionEnding() {
    return g_endSignalWaiting.load();
}

bool TakeSessionEnd() {
    if (!g_endSignalWaiting.exchange(false))
        return false;
    g_endSignalTaken.store(true);
    return true;
}

void BoundSignalEnd() {
    Handle(SIGALRM, OnEndDeadline, false);
    g_endBounded.store(true);
    WatchSessionEnd();
}

UnbrokenWrite::UnbrokenWrite() {
    g_unbrokenWrites.fetch_add(1);
}

UnbrokenWrite::~UnbrokenWrite() {
    if (g_unbrokenWrites.fetch_sub(1) == 1)
        if (const int signal = g_endWhenWritten.load(); signal != 0)
            EndNowOnSignal(signal);
}

void Exit(int code) {
    if (g_interceptions > 0)
        throw ProcessExit{code};
    // The program wrote what it writes at its end; a display lost while the statics go ends at once,
    // without going back into what they held.
    g_lostDisplayWriter = nullptr;
    g_endingCode = code;
    g_exiting.store(true);
    std::fflush(nullptr);
    std::exit(code);
}

void SetLostDisplayWriter(void (*writer)()) {
    g_lostDisplayWriter = writer;
}

void EndOnLostDisplay() {
    const bool again = g_endingOnLostDisplay;
    g_endingOnLostDisplay = true;
    if (!again && g_lostDisplayWriter != nullptr)
        g_lostDisplayWriter();
    g_endingOnLostDisplay = false;
    if (g_interceptions > 0)
        throw ProcessExit{g_endingCode};
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    _exit(g_endingCode);
}

void EndingWith(int code) {
    g_endingCode = code;
    g_endBegun.store(true);
}

ExitInterception::ExitInterception() {
    ++g_interceptions;
}
ExitInterception::~ExitInterception() {
    --g_interceptions;
}

} // namespace platform
