#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
int g_interceptions = 0;
}

void Exit(int code) {
    if (g_interceptions > 0)
        throw ProcessExit{code};
    std::fflush(nullptr);
    std::exit(code);
}

ExitInterception::ExitInterception() { ++g_interceptions; }
ExitInterception::~ExitInterception() { --g_interceptions; }

} // namespace platform
