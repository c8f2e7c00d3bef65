// One scheduler pass with 100 queued events, each due and requeued by its period.
#include "engine/framework/scheduler.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void SchedulerPass(benchmark::State& state) {
    platform::VirtualClock::Activate();
    platform::VirtualClock::SetNanoseconds(0);
    Velkgen::UpdateEvents();
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Velkgen::TimedEvent>> events;
    static int fired = 0;
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<Velkgen::TimedEvent>();
        e->period = 0.001 * (1 + i % 7);
        e->priority = i % 3;
        e->onPeriod = +[](Velkgen::TimedEvent*) { ++fired; };
        e->Start(0);
        events.push_back(std::move(e));
    }
    for (auto _ : state) {
        // Far enough on that every event is due again.
        platform::VirtualClock::AdvanceNanoseconds(10'000'000);
        Velkgen::UpdateEvents();
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(SchedulerPass)->Arg(100);

} // namespace
