/*
 * Keeps a queue of timed events, earliest due time first and higher priority first among equals,
 * and fires them pass by pass until the queue is empty. Start works out the due and end times and
 * Queue inserts the event; UpdateEvents then takes events from the front, calls their callbacks
 * and requeues them. Scheduler time stands still during a pass, and this is what ends the pass.
 * The queue holds bare pointers, so an event takes itself out when destroyed.
 */
#include "engine/framework/scheduler.h"

#include "engine/framework/clock.h"
#include "platform/clock.h"

#include <algorithm>

namespace Velkgen {

namespace {

int g_schedulerUsers = 0;
EventScheduler* g_scheduler = nullptr;

// a goes before b in the queue
bool RunsBefore(const TimedEvent& a, const TimedEvent& b) {
    return a.dueTime < b.dueTime || (a.dueTime == b.dueTime && a.priority > b.priority);
}

// Keeping its place is right only when it is still ordered against both neighbours.
bool InPlace(const std::list<TimedEvent*>& queue, std::list<TimedEvent*>::iterator position) {
    const TimedEvent& event = **position;
    if (position != queue.begin() && RunsBefore(event, **std::prev(position)))
        return false;
    // An event level with the one behind it is reinserted, which puts it after equals of the same
    // priority, so they take turns.
    const auto next = std::next(position);
    return next != queue.end() && event.dueTime < (*next)->dueTime;
}

} // namespace

EventSchedulerInit::EventSchedulerInit() {
    if (g_schedulerUsers++ == 0)
        g_scheduler = new EventScheduler;
}

EventSchedulerInit::~EventSchedulerInit() {
    if (--g_schedulerUsers == 0) {
        delete g_scheduler;
        g_scheduler = nullptr;
    }
}

EventScheduler& Scheduler() {
    return *g_scheduler;
}

SchedulerTime GetSchedulerTime() {
    return g_scheduler->now;
}

TimedEvent::~TimedEvent() {
    Stop();
    onEnd.Reset();
    onPeriod.Reset();
    onStart.Reset();
}

void TimedEvent::Start(double delay) {
    dueTime = g_scheduler->now + delay;
    started = false;
    endTime = duration == kUnbounded ? kUnbounded : dueTime + duration;
    Queue();
}

void TimedEvent::Stop() {
    // An event destroyed later than the scheduler finds a null pointer here and touches no list.
    if (!queued || g_scheduler == nullptr)
        return;
    g_scheduler->queue.erase(position_);
    queued = false;
    started = false;
}

void TimedEvent::Queue() {
    auto& queue = g_scheduler->queue;
    if (queued) {
        if (InPlace(queue, position_))
            return;
        queue.erase(position_);
        queued = false;
    }
    auto at = queue.begin();
    while (at != queue.end() &&
           (dueTime > (*at)->dueTime || (dueTime == (*at)->dueTime && priority <= (*at)->priority)))
        ++at;
    position_ = queue.insert(at, this);
    queued = true;
}

void UpdateEvents() {
    EventScheduler& s = *g_scheduler;
    s.now = Win32Clock::Instance().Now() - s.baseTime;
    while (!s.queue.empty()) {
        TimedEvent* e = s.queue.front();
        // Strictly later: an event requeued for the present time waits for the next pass,
        // otherwise a period of 0 would loop here for ever.
        if (!(s.now > e->dueTime))
            return;
        if ((e->groupMask & s.activeGroupMask) == 0) {
            // Paused: it waits at the present time (even past its end), so the pass moves on past it.
            e->dueTime = s.now;
            e->Queue();
            continue;
        }
        if (!e->started) {
            e->started = true;
            e->onStart(e);
            e->lastFiredTime = s.now;
        }
        if (s.now >= e->endTime) {
            // Stopped before onEnd, so that the callback can start the event again. It must not
            // destroy the event, which is still written to afterwards.
            e->Stop();
            e->onEnd(e);
            e->lastFiredTime = s.now;
            continue;
        }
        // onStart may have stopped the event.
        if (e->queued) {
            e->onPeriod(e);
            if (e->queued) {
                // Counted from this pass, so a late pass brings no burst of missed firings. The
                // end time caps it: at 10 with period 4 and end 12, the next turn comes at 12.
                e->dueTime = std::min(s.now + e->period, e->endTime);
                e->Queue();
                e->lastFiredTime = s.now;
            }
        }
    }
}

void RunEventLoop() {
    EventScheduler& s = *g_scheduler;
    if (s.loopStarted)
        return;
    s.loopStarted = true;
    s.baseTime = Win32Clock::Instance().Now();
    while (!s.queue.empty()) {
        UpdateEvents();
        // Nothing more is due in this pass: wait for the first event rather than spin.
        if (!s.queue.empty())
            platform::WaitFor(s.queue.front()->dueTime - s.now);
    }
}

} // namespace Velkgen
