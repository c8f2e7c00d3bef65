/*
 * Runs the game's tick clock on a virtual clock, so seconds of play pass without waiting. Each
 * scheduler pass first sets the time and then lets the scheduler fire what is due; the clock asks
 * the hooks about the game's state and calls them back for fades, dialogue and script timer steps.
 * Those hooks read and count in one global Game, which the tests change between runs and then
 * inspect. A separate group checks the ordering of system times.
 */
#include "engine/base/frame_clock.h"
#include "platform/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace frame_clock {

using testing::ElementsAre;

// The game as the clock sees it, and what the clock did to it.
struct Game {
    bool active = true;
    bool paused = false;
    int loopType = 0;
    bool dialogueGoesOn = true;
    int fadeSteps = 0;
    int dialogueSteps = 0;
    int dialogueStops = 0;
    std::vector<std::int32_t> secondStepTicks; // the tick count at each script timer step
};
// Global so that the hooks, which capture nothing, can reach it; SetUp puts it back to its
// defaults for each test.
Game g_game;

TolClockHooks GameHooks() {
    TolClockHooks hooks;
    hooks.isWindowActive = [] { return g_game.active; };
    hooks.isPaused = [] { return g_game.paused; };
    hooks.loopType = [] { return g_game.loopType; };
    hooks.musicFadeStep = [] { ++g_game.fadeSteps; };
    // The return value steers the clock: false makes it call dialogueStop.
    hooks.dialogueContinue = [] {
        ++g_game.dialogueSteps;
        return g_game.dialogueGoesOn;
    };
    hooks.dialogueStop = [] { ++g_game.dialogueStops; };
    // Stores the tick at the moment of the call, so a test can tell on which tick a step came and
    // not just how many there were.
    hooks.scriptSecondStep = [] { g_game.secondStepTicks.push_back(TolClock_GetTickCount()); };
    return hooks;
}

// Scheduler passes on the virtual clock, a millisecond apart unless a test stalls.
class FrameClockTest : public testing::Test {
protected:
    // The order matters: the hooks go in first, one pass runs at the new time, its effects are
    // wiped, and only then does the clock start at 15 ticks a second.
    void SetUp() override {
        previous_ = TolClock_SetHooks(GameHooks());
        // Moves 1000 seconds on from wherever the shared virtual clock stands, so time goes
        // forward from one test to the next.
        now_ = platform::VirtualClock::Nanoseconds() + 1'000'000'000'000;
        Pass();
        g_game = Game(); // whatever that pass did belongs to no test
        TolClock_Start(15.0f);
        // The tick count need not begin at 0, so tests work with the difference from this value.
        startTicks_ = TolClock_GetTickCount();
    }
    // The clock is ended before the earlier hooks return, so its ticks don't reach them.
    void TearDown() override {
        TolClock_End();
        TolClock_SetHooks(previous_);
    }

    void Pass() {
        platform::VirtualClock::SetNanoseconds(now_);
        Velkgen::UpdateEvents();
    }
    // Plays time in passes one millisecond apart: half a second is 500 passes, so a tick is
    // noticed at most about a millisecond late.
    void Run(double seconds) {
        const std::int64_t end = now_ + static_cast<std::int64_t>(seconds * 1e9);
        while (now_ < end) {
            now_ += 1'000'000;
            Pass();
        }
    }
    // The whole span falls between two passes, as when the game hangs; the clock gets a single
    // pass to react.
    void Stall(double seconds) {
        now_ += static_cast<std::int64_t>(seconds * 1e9);
        Pass();
    }
    std::int32_t Ticks() const { return TolClock_GetTickCount() - startTicks_; }
    std::vector<std::int32_t> StepTicks() const {
        std::vector<std::int32_t> out;
        for (std::int32_t t : g_game.secondStepTicks)
            out.push_back(t - startTicks_);
        return out;
    }

    std::int64_t now_ = 0;
    std::int32_t startTicks_ = 0;
    TolClockHooks previous_;
};

// Passes are 1 ms apart, so a tick due after 66.7 ms comes at 67 ms and ten seconds hold about 149
// ticks. That lateness is why the counts below have some room, and why the tenth timer step may
// fall just past the end.
TEST_F(FrameClockTest, FifteenTicksASecondAndATimerStepEachGatheredSecond) {
    Run(10.0);
    // A firing comes in the first pass strictly after its time, so a tick lasts a little over 1/15 s.
    EXPECT_NEAR(Ticks(), 150, 3);
    EXPECT_EQ(g_game.fadeSteps, Ticks());
    const std::vector<std::int32_t> steps = StepTicks();
    ASSERT_GE(steps.size(), 9u);
    ASSERT_LE(steps.size(), 10u);
    // About every fifteenth tick, the fraction kept: the gaps never drift.
    EXPECT_NEAR(steps[0], 15, 1);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i] - steps[i - 1], 15, 1) << i;
    EXPECT_NEAR(steps.back(), 15.0 * steps.size(), 3) << "the fractions add up";
    // A tick raises all three flags and leaves them up until someone clears them.
    EXPECT_EQ(TolClock_TickFlag, 1);
    EXPECT_EQ(TolClock_SpwTickFlag, 1);
    EXPECT_EQ(TolClock_CursorTickFlag, 1);
}

TEST_F(FrameClockTest, StallsAreMadeUpOneStepATickOrDropped) {
    Run(0.5);
    // Half a second is gathered but no full one; the stall below adds to it.
    ASSERT_TRUE(g_game.secondStepTicks.empty());

    // Three seconds lost between two passes: one step on each of the next three ticks.
    Stall(3.0);
    // The stall's own pass makes one tick, and the first step is taken on it. About 3.5 seconds
    // are gathered, so two more steps follow on the next two ticks, which fit in the quarter
    // second run next.
    const std::int32_t stalled = Ticks();
    Run(0.25);
    EXPECT_THAT(StepTicks(), ElementsAre(stalled, stalled + 1, stalled + 2));

    // More than ten seconds: the gathered time starts again at 0, with no burst after it.
    g_game.secondStepTicks.clear();
    Stall(12.0);
    // Counting from 0, 0.9 seconds is too little for a step; the 0.2 after it brings 1.1 and
    // exactly one.
    Run(0.9);
    EXPECT_TRUE(g_game.secondStepTicks.empty());
    Run(0.2);
    EXPECT_EQ(g_game.secondStepTicks.size(), 1u);
}

TEST_F(FrameClockTest, NoTicksWhileInactiveOrPaused) {
    Run(0.5);
    // Marks the present tick as seen, so TolClock_NewTick stays false until another tick comes.
    TolClock_MarkTick();
    EXPECT_FALSE(TolClock_NewTick());
    // Takes the three combinations in which play is stopped; either condition is enough to hold
    // the clock.
    for (auto [active, paused] : {std::pair{false, false}, {true, true}, {false, true}}) {
        SCOPED_TRACE(testing::Message() << "active " << active << ", paused " << paused);
        g_game.active = active;
        g_game.paused = paused;
        const std::int32_t ticks = Ticks();
        const int fades = g_game.fadeSteps;
        // Cleared by hand, since earlier ticks left it at 1; it can only stay 0 if no tick comes.
        TolClock_TickFlag = 0;
        Run(5.0);
        EXPECT_EQ(Ticks(), ticks);
        EXPECT_EQ(g_game.fadeSteps, fades);
        EXPECT_EQ(TolClock_TickFlag, 0);
        EXPECT_FALSE(TolClock_NewTick());
        EXPECT_TRUE(g_game.secondStepTicks.empty()) << "time away is not play";
    }
    g_game.active = true;
    g_game.paused = false;
    Run(0.1);
    // The first call reports the tick and marks it as seen, so the second, with no pass between
    // them, is false.
    EXPECT_TRUE(TolClock_NewTick());
    EXPECT_FALSE(TolClock_NewTick());
    // 0.5, 0.1 and 0.2 seconds of play make 0.8. Had the 15 seconds away been gathered, steps
    // would show up here.
    Run(0.2); // with the half second before, under a second of play
    EXPECT_TRUE(g_game.secondStepTicks.empty()) << "no burst when play resumes";
}

TEST_F(FrameClockTest, TheDialogueStepsOnlyInADialogue) {
    Run(1.0);
    EXPECT_EQ(g_game.dialogueSteps, 0);
    g_game.loopType = kTolLoopDialogue;
    const std::int32_t ticks = Ticks();
    Run(1.0);
    // One dialogue step for each tick, and none before the loop type changed.
    EXPECT_EQ(g_game.dialogueSteps, Ticks() - ticks);
    EXPECT_EQ(g_game.dialogueStops, 0);
    g_game.dialogueGoesOn = false;
    // A stall is one pass and so one tick, which gives exactly one stop; a run would tick again
    // with the loop type still set to dialogue.
    Stall(0.1);
    EXPECT_EQ(g_game.dialogueStops, 1);
}

TEST_F(FrameClockTest, TheTimeIsTheSchedulers) {
    Run(0.01);
    EXPECT_EQ(TolClock_GetTime(), Velkgen::GetSchedulerTime());
    // Scheduler time is the virtual time in seconds less the scheduler's own base time.
    EXPECT_NEAR(TolClock_GetTime(), static_cast<double>(now_) / 1e9 - Velkgen::Scheduler().baseTime, 1e-9);
}

TEST(CompareSystemTime, FieldsInOrderWithoutTheWeekday) {
    const SYSTEMTIME base{2024, 12, 3, 25, 9, 5, 7, 500};
    // Copies the base time and shifts one field. The sum is an int, hence the cast back; the base
    // fields changed by -1 are above 0, so none wraps round.
    auto with = [&](std::uint16_t SYSTEMTIME::*field, int delta) {
        SYSTEMTIME t = base;
        t.*field = static_cast<std::uint16_t>(t.*field + delta);
        return t;
    };
    // Most rows change a single field. The two with full dates set the fields against each other:
    // 30 November at 23:59:59.999 is before 25 December although its day and hour are larger.
    const struct {
        const char* name;
        SYSTEMTIME a;
        SYSTEMTIME b;
        int expected;
    } cases[] = {
        {"equal", base, base, 0},
        {"only the weekday differs", with(&SYSTEMTIME::wDayOfWeek, 1), base, 0},
        {"later year", with(&SYSTEMTIME::wYear, 1), base, 1},
        {"earlier millisecond", with(&SYSTEMTIME::wMilliseconds, -1), base, -1},
        {"later second", with(&SYSTEMTIME::wSecond, 1), base, 1},
        {"earlier minute", with(&SYSTEMTIME::wMinute, -1), base, -1},
        {"later hour", with(&SYSTEMTIME::wHour, 1), base, 1},
        {"earlier day", with(&SYSTEMTIME::wDay, -1), base, -1},
        {"the month counts before the day", SYSTEMTIME{2024, 11, 0, 30, 23, 59, 59, 999}, base, -1},
        {"the year counts before the month", SYSTEMTIME{2025, 1, 0, 1, 0, 0, 0, 0}, base, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareSystemTime(c.a, c.b), c.expected) << c.name;
        // Swapping the arguments must flip the sign, and 0 stays 0.
        EXPECT_EQ(CompareSystemTime(c.b, c.a), -c.expected) << c.name << ", swapped";
    }
}

} // namespace frame_clock
