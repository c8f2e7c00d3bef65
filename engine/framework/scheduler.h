// The timed-event scheduler that is the main loop of both games.
#pragma once

#include "engine/framework/callback.h"

#include <cstdint>
#include <limits>
#include <list>

namespace Velkgen {

// Seconds since the main loop started, read once per pass.
using SchedulerTime = double;

class TimedEvent;
using EventCallback = Callback<TimedEvent*>;
using EventHolder = CallbackHolder<TimedEvent*>;

inline constexpr double kUnbounded = std::numeric_limits<double>::max();

class TimedEvent {
public:
    TimedEvent() = default;
    ~TimedEvent();
    TimedEvent(const TimedEvent&) = delete;
    TimedEvent& operator=(const TimedEvent&) = delete;

    // Due after the delay, from the current scheduler time; restarts an event already queued.
    void Start(double delay);
    void StartNow() { Start(0.0); }
    void Stop();
    // (Re)inserts the event by its due time.
    void Queue();

    double endTime = kUnbounded;
    double dueTime = 0;
    double lastFiredTime = 0;
    double duration = kUnbounded;
    double period = 0; // 0: once every pass
    EventHolder onStart;
    EventHolder onPeriod;
    EventHolder onEnd;
    bool queued = false;
    bool started = false;
    std::int32_t groupMask = -1;
    std::int32_t priority = 0;

private:
    friend void UpdateEvents();
    std::list<TimedEvent*>::iterator position_;
};

struct EventScheduler {
    double baseTime = 0;
    SchedulerTime now = 0;
    bool loopStarted = false;
    std::int32_t activeGroupMask = -1;
    std::list<TimedEvent*> queue; // ordered; does not own the events
};

// The one scheduler of the process, alive from the first EventSchedulerInit to the last.
EventScheduler& Scheduler();

// One per source file that uses the scheduler (this header gives each one).
struct EventSchedulerInit {
    EventSchedulerInit();
    ~EventSchedulerInit();
};
static EventSchedulerInit eventSchedulerInit;

SchedulerTime GetSchedulerTime();

// One scheduler pass: fires the events that are due, in queue order.
void UpdateEvents();

// The main loop: passes while any event is queued. Runs once per process.
void RunEventLoop();

} // namespace Velkgen
