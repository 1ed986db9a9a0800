// Time-ordered identifiers: our generator, called through the shared
// library's exported function, against libuuid's time-based
// generator, and against a bare read of the real-time clock, the floor of any
// generator that stamps identifiers with the time.

#include <uuid/uuid.h>

#include <ctime>

#include "BenchSupport.h"

namespace zu::bench {
namespace {

void UuidOurs(benchmark::State& state) {
    common::Uuid id;
    for (auto _ : state) {
        common::GenerateUuidV6(id);
        benchmark::DoNotOptimize(id);
    }
    if (id == common::Uuid{}) state.SkipWithError("the generator gave the nil identifier");
}

void UuidClock(benchmark::State& state) {
    timespec now{};
    for (auto _ : state) {
        clock_gettime(CLOCK_REALTIME, &now);
        benchmark::DoNotOptimize(now);
    }
}

void UuidLibuuid(benchmark::State& state) {
    uuid_t id;
    for (auto _ : state) {
        uuid_generate_time(id);
        benchmark::DoNotOptimize(id);
    }
}

// Per-call wall time over all threads, so that contention shows.
#define ZU_UUID_BENCHMARK(function, name) \
    BENCHMARK(function)->Name(name)->Threads(1)->Threads(8)->UseRealTime()

ZU_UUID_BENCHMARK(UuidOurs, "Uuid/ours");
ZU_UUID_BENCHMARK(UuidLibuuid, "Uuid/libuuid");
ZU_UUID_BENCHMARK(UuidClock, "Uuid/clock_gettime");

}  // namespace
}  // namespace zu::bench
