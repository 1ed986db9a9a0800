#include "support/AllocationHooks.h"

#include <cstdint>

namespace zu::common::test {
namespace {

thread_local std::uint64_t t_allocations = 0;
thread_local bool t_failing = false;
thread_local std::uint64_t t_allowed = 0;

bool AllocationAllowed() noexcept {
    ++t_allocations;
    if (!t_failing) return true;
    if (t_allowed == 0) return false;
    --t_allowed;
    return true;
}

}  // namespace

AllocationCounter::AllocationCounter() noexcept : m_start(t_allocations) {}
AllocationCounter::~AllocationCounter() = default;
std::uint64_t AllocationCounter::Count() const noexcept { return t_allocations - m_start; }

AllocationFailure::AllocationFailure(std::uint64_t allowed) noexcept {
    t_failing = true;
    t_allowed = allowed;
}
AllocationFailure::~AllocationFailure() { t_failing = false; }

}  // namespace zu::common::test

// Every allocation of the program is counted, and fails on this thread while
// an AllocationFailure lives and has let through the allocations it allows.
struct ProgramAllocationHooks {
    static bool Admit() noexcept { return zu::common::test::AllocationAllowed(); }
    static void Obtained() noexcept {}
    static void Returned() noexcept {}
};

#include "support/ReplacedAllocationFunctions.h"
