#include "faults/AllocationFaults.h"

#include <gtest/gtest.h>

#include <atomic>

#include "variant/Variant.h"

namespace zu::common::test::faults {
namespace {

std::atomic<std::uint64_t> g_countdown{0};  // 0: not armed
std::atomic<bool> g_faultReached{false};
std::atomic<std::int64_t> g_live{0};

// Whether this allocation is the one that must fail.
bool AllocationFails() noexcept {
    std::uint64_t remaining = g_countdown.load();
    while (remaining != 0) {
        // A failed exchange reloads the remaining count, so racing threads each take their own
        // number. Armed with 2, the first allocation leaves 1 and passes, and the second leaves 0
        // and fails.
        if (g_countdown.compare_exchange_weak(remaining, remaining - 1)) {
            if (remaining != 1) return false;
            g_faultReached.store(true);
            return true;
        }
    }
    return false;
}

}  // namespace

void ArmAllocationFault(std::uint64_t n) noexcept {
    // Cleared before arming, since another thread may hit the fault as soon as the countdown is
    // set.
    g_faultReached.store(false);
    g_countdown.store(n);
}

bool DisarmAllocationFault() noexcept {
    g_countdown.store(0);
    return g_faultReached.exchange(false);
}

std::int64_t LiveAllocations() noexcept { return g_live.load(); }

bool RunWithFault(std::uint64_t n, const std::function<void()>& operation) {
    ArmAllocationFault(n);
    operation();
    return DisarmAllocationFault();
}

void ForEachAllocationFault(const std::string& name, const FaultScenario& scenario) {
    SCOPED_TRACE(name);
    // n = 0 never fails anything: the warm-up run.
    scenario(0);
    constexpr std::uint64_t kLimit = 100000;
    std::uint64_t n = 1;
    for (; n <= kLimit; ++n) {
        // The blocks a thread keeps for its next Variants are no objects left
        // behind; given back before each count, they count as free, while a
        // Variant left alive still counts. Each run then starts with none
        // kept, so the copies it makes first ask the heap.
        abi::ZU_IMPL_NAMESPACE::Variant::GiveBackKeptBlocks();
        const std::int64_t before = LiveAllocations();
        const bool reached = scenario(n);
        abi::ZU_IMPL_NAMESPACE::Variant::GiveBackKeptBlocks();
        const std::int64_t after = LiveAllocations();
        EXPECT_EQ(after, before) << "heap allocations left behind with allocation " << n
                                 << " failing";
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "first failure with allocation " << n << " failing";
            return;
        }
        if (!reached) break;
    }
    EXPECT_LE(n, kLimit) << "the operation never completed";
    EXPECT_GT(n, 1u) << "the operation allocated nothing, so no fault was injected";
}

}  // namespace zu::common::test::faults

// Every allocation of the program, on any thread, counts towards the armed
// fault, and every block obtained and returned towards the live count.
struct ProgramAllocationHooks {
    static bool Admit() noexcept { return !zu::common::test::faults::AllocationFails(); }
    static void Obtained() noexcept { zu::common::test::faults::g_live.fetch_add(1); }
    static void Returned() noexcept { zu::common::test::faults::g_live.fetch_sub(1); }
};

#include "support/ReplacedAllocationFunctions.h"
