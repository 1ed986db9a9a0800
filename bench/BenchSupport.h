#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "AllocationCounter.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::bench {

using common::InterfacePtr;
namespace abi = common::abi;

// Counts the allocations a benchmark loop makes and reports them per
// iteration as the counter "allocs", which the comparison reads.
class AllocationMeter {
public:
    explicit AllocationMeter(benchmark::State& state)
        : m_state(state), m_start(AllocationsOnThisThread()) {}
    ~AllocationMeter() {
        m_state.counters["allocs"] =
            benchmark::Counter(static_cast<double>(AllocationsOnThisThread() - m_start),
                               benchmark::Counter::kAvgIterations);
    }
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

private:
    benchmark::State& m_state;
    std::uint64_t m_start;
};

// A new object of the library, made by its creation function as a host makes
// it, so that every call on it is a virtual call into the shared library.
// Empty when the library has no class for T.
template <class T>
InterfacePtr<T> CreateLibraryObject() {
    return common::CreateCommonObject<T>();
}

// Stops the benchmark with an error, which the comparison reports as a
// failure, when a call of the library did not succeed.
inline bool Failed(benchmark::State& state, common::Status status, const char* what) {
    if (status == common::STATUS_OK) return false;
    state.SkipWithError(
        (std::string(what) + " returned status " + std::to_string(static_cast<int>(status)))
            .c_str());
    return true;
}

template <class T>
bool Missing(benchmark::State& state, const InterfacePtr<T>& object, const char* what) {
    if (object) return false;
    state.SkipWithError((std::string("the library makes no ") + what).c_str());
    return true;
}

// Registers work to run after the last benchmark, before the program ends.
void AtBenchmarksEnd(std::function<void()> cleanup);
void RunCleanups();

}  // namespace zu::bench
