// The first game's frame clock: the world moves on in ticks, 15 a second, however fast the scheduler's
// passes run. Each tick raises the per-tick flags, steps the music fade and the dialogue, and once per
// gathered second of play runs the script's timer step. Time while the window is inactive or the game
// paused counts for nothing.
#pragma once

#include "engine/framework/scheduler.h"

#include <cstdint>

// Set to 1 each tick. The view animations take the first, the per-tick dispatcher clears the second at
// the end of each of its runs, the cursor animation takes the third.
extern std::int32_t TolClock_SpwTickFlag;    // TolClock_NewFrameSpw
extern std::int32_t TolClock_TickFlag;       // TolClock_NewFrame
extern std::int32_t TolClock_CursorTickFlag; // TolClock_NewFrameCursor

// What a tick calls in the game. Null members do nothing and read as false or 0, except isWindowActive,
// which reads as true.
struct TolClockHooks {
    bool (*isWindowActive)() = nullptr;   // the game's window is the active one
    bool (*isPaused)() = nullptr;         // the game's pause flag
    int (*loopType)() = nullptr;          // the main-loop type; 2 is a dialogue
    void (*musicFadeStep)() = nullptr;    // the music player's fade step
    bool (*dialogueContinue)() = nullptr; // the dialogue's step; false when it is over
    void (*dialogueStop)() = nullptr;     // ends the dialogue
    void (*scriptSecondStep)() = nullptr; // the script's once-a-second step
};

// Installs the hooks and returns those they replace.
TolClockHooks TolClock_SetHooks(const TolClockHooks& hooks);

inline constexpr int kTolLoopDialogue = 2;

// Starts the clock at the rate in ticks per second (the game asks for 15); true.
bool TolClock_Start(float rate);

// The clock event's period step.
void TolClock_Tick(Velkgen::TimedEvent* event);

// Takes the tick count as seen (a video starting does).
void TolClock_MarkTick();
// True, once, when a tick came since the count was last seen; the count is then seen.
bool TolClock_NewTick();

// Ticks counted since start-up.
std::int32_t TolClock_GetTickCount();

// The scheduler's time, in seconds.
double TolClock_GetTime();

// The clock's step of the game's end: nothing to do.
void TolClock_End();

// A calendar time as the save games keep it.
struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// 1 when a is later than b, -1 when earlier, 0 when the same; the day of the week is not compared.
int CompareSystemTime(SYSTEMTIME a, SYSTEMTIME b);
