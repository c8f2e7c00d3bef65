#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

namespace {
int g_interceptions = 0;
void (*g_lostDisplayWriter)() = nullptr;
bool g_endingOnLostDisplay = false;
int g_endingCode = 0;
} // namespace

void Exit(int code) {
    if (g_interceptions > 0)
        throw ProcessExit{code};
    // The program wrote what it writes at its end; a display lost while the statics go ends at once,
    // without going back into what they held.
    g_lostDisplayWriter = nullptr;
    g_endingCode = code;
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
}

ExitInterception::ExitInterception() {
    ++g_interceptions;
}
ExitInterception::~ExitInterception() {
    --g_interceptions;
}

} // namespace platform
