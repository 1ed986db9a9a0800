#include "AllocationCounter.h"

#include <cstdint>

// Replaces the global allocation functions of the whole process so that the
// benchmarks can tell how often an operation allocates. The count is per
// thread and not atomic, so counting costs about as little as the allocation
// path it instruments, and it costs every side of a comparison the same.

namespace {

thread_local std::uint64_t t_allocations = 0;

}  // namespace

namespace zu::bench {
std::uint64_t AllocationsOnThisThread() noexcept { return t_allocations; }
}  // namespace zu::bench

// Counting is all the benchmarks' hooks do: no allocation fails.
struct ProgramAllocationHooks {
    static bool Admit() noexcept {
        ++t_allocations;
        return true;
    }
    static void Obtained() noexcept {}
    static void Returned() noexcept {}
};

#include "support/ReplacedAllocationFunctions.h"
