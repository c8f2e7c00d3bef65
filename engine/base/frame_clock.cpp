/*
 * Turns a periodic scheduler event into game ticks. A tick that finds the window inactive or the
 * game paused does nothing; otherwise it counts itself, raises the flags and calls the installed
 * hooks in a fixed order. Elapsed seconds gather apart from the tick count, so the script's timer
 * follows time and not the rate. Code that polls for ticks compares the count with one shared
 * mark.
 */
#include "engine/base/frame_clock.h"

#include <utility>

std::int32_t TolClock_SpwTickFlag = 0;
std::int32_t TolClock_TickFlag = 0;
std::int32_t TolClock_CursorTickFlag = 0;

namespace {

TolClockHooks g_clockHooks;
Velkgen::TimedEvent g_clockEvent;
float g_tickPeriod = 0;
std::int32_t TolClock_TickCount = 0;
std::int32_t g_seenTick = 0;
float g_secondAccumulator = 0;

// Seconds of play that make the script's timer step; more than this at once is a stall, not play.
constexpr float kSecond = 1.0f;
constexpr float kStall = 10.0f;

} // namespace

TolClockHooks TolClock_SetHooks(const TolClockHooks& hooks) {
    return std::exchange(g_clockHooks, hooks);
}

// A rate of 15 gives a period of about 0.067 seconds. A restart drops the gathered part of a
// second but leaves the tick count and the seen mark as they are.
bool TolClock_Start(float rate) {
    g_tickPeriod = 1.0f / rate;
    g_secondAccumulator = 0;
    g_clockEvent.onPeriod = TolClock_Tick;
    g_clockEvent.period = g_tickPeriod;
    g_clockEvent.StartNow();
    return true;
}

void TolClock_Tick(Velkgen::TimedEvent*) {
    const bool active = g_clockHooks.isWindowActive == nullptr || g_clockHooks.isWindowActive();
    if (!active || (g_clockHooks.isPaused != nullptr && g_clockHooks.isPaused()))
        return;
    ++TolClock_TickCount;
    TolClock_SpwTickFlag = 1;
    TolClock_TickFlag = 1;
    TolClock_CursorTickFlag = 1;
    if (g_clockHooks.musicFadeStep != nullptr)
        g_clockHooks.musicFadeStep();
    if (g_clockHooks.loopType != nullptr && g_clockHooks.loopType() == kTolLoopDialogue) {
        // With no continue hook the dialogue counts as over, so the stop hook runs.
        const bool goesOn = g_clockHooks.dialogueContinue != nullptr && g_clockHooks.dialogueContinue();
        if (!goesOn && g_clockHooks.dialogueStop != nullptr)
            g_clockHooks.dialogueStop();
    }

    // The scheduler records every firing, so a firing skipped above gathers nothing here.
    g_secondAccumulator += Velkgen::GetSchedulerTime() - g_clockEvent.lastFiredTime;
    // Exactly 10 gathered seconds are still worked off; 10.1 are dropped whole, without a script
    // step.
    if (g_secondAccumulator > kStall) {
        g_secondAccumulator = 0;
        return;
    }
    // One step a tick at most: a longer wait is made up over the next ticks.
    if (g_secondAccumulator >= kSecond) {
        // Subtracting keeps the remainder for the next step: 1.04 leaves 0.04.
        g_secondAccumulator -= kSecond;
        if (g_clockHooks.scriptSecondStep != nullptr)
            g_clockHooks.scriptSecondStep();
    }
}

void TolClock_MarkTick() {
    g_seenTick = TolClock_TickCount;
}

bool TolClock_NewTick() {
    if (TolClock_TickCount == g_seenTick)
        return false;
    // Several ticks since the last look give a single true, and it is used up for every other
    // caller too.
    g_seenTick = TolClock_TickCount;
    return true;
}

std::int32_t TolClock_GetTickCount() {
    return TolClock_TickCount;
}

double TolClock_GetTime() {
    return Velkgen::GetSchedulerTime();
}

void TolClock_End() {}

int CompareSystemTime(SYSTEMTIME a, SYSTEMTIME b) {
    // Largest unit first, since the first field that differs decides: December 1999 is earlier
    // than January 2000.
    const std::uint16_t SYSTEMTIME::*fields[] = {
        &SYSTEMTIME::wYear,   &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,         &SYSTEMTIME::wHour,
        &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond, &SYSTEMTIME::wMilliseconds};
    for (auto field : fields) {
        if (a.*field > b.*field)
            return 1;
        if (a.*field < b.*field)
            return -1;
    }
    return 0;
}
