// Worker threads, events and waits, on the real clock or on the virtual one.
//
// On the virtual clock time moves only when the main thread and every platform thread are blocked in one
// of the waits below (a sleep, an event wait, a join). It then jumps to the earliest due sleep, timeout or
// buffer notification; the headless sound output mixes up to that instant and signals, and the woken
// threads run until they block again. So a run gives the same order of events every time.
//
// No thread may wait while it holds a lock that another platform thread needs to reach its own wait:
// time would stand still.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>

namespace platform {

inline constexpr double kWaitForever = std::numeric_limits<double>::infinity();

// What a wait ends with when its time runs out.
inline constexpr std::size_t kWaitTimedOut = std::numeric_limits<std::size_t>::max();

// An event: a manual-reset one stays signalled until reset; an auto-reset one releases one waiter and
// resets itself.
class Event {
public:
    Event(bool manualReset, bool initiallySignalled);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // The state now, without taking it (an auto-reset event stays signalled).
    bool IsSet() const;

private:
    friend struct EventAccess;
    bool manual_;
    bool signalled_;
};

// Waits until one of the events is signalled and returns its index (the first signalled one), or
// kWaitTimedOut when the timeout passes first. An auto-reset event that ends the wait is reset.
std::size_t WaitForAny(std::span<Event* const> events, double timeoutSeconds = kWaitForever);
// One event; true when it was signalled.
bool WaitForEvent(Event& event, double timeoutSeconds = kWaitForever);

// The time of the clock threads sleep on: the virtual clock's seconds when it is active, else the
// monotonic clock's.
double ThreadClockSeconds();
// Sleeps for the time, or until the time on the thread clock. A sleep of 0 only lets other threads run.
void SleepFor(double seconds);
void SleepUntil(double threadClockSeconds);
// The virtual clock's sleep to the nanosecond, for the clock's own waits.
void SleepUntilVirtualNanoseconds(std::int64_t ns);

class Thread {
public:
    Thread() = default;
    ~Thread(); // joins
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread; false when the thread cannot be made (or a failure was asked for).
    bool Start(std::function<void()> body);
    // Waits for the body to return; at once when it has, or when nothing was started.
    void Join();
    bool Started() const { return state_ != nullptr; }
    bool Finished() const;

    // The next count starts fail.
    static void FailNextStarts(int count);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// For the headless sound output: a source of due times on the virtual clock. Next gives the virtual
// nanosecond at which the source has something to signal (negative: nothing); CatchUp brings the source
// up to the virtual time now, signalling what is due. Both are called without the threads' lock held.
struct VirtualTimeSource {
    std::function<std::int64_t()> next;
    std::function<void()> catchUp;
};
// Registers a source; the returned token unregisters it when destroyed.
std::shared_ptr<void> AddVirtualTimeSource(VirtualTimeSource source);

} // namespace platform
