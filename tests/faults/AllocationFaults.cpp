#include "faults/AllocationFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace zu::common::test::faults {
namespace {

std::atomic<std::uint64_t> g_countdown{0};  // 0: not armed
std::atomic<bool> g_faultReached{false};
std::atomic<std::int64_t> g_live{0};

// Whether this allocation is the one that must fail.
bool AllocationFails() noexcept {
    std::uint64_t remaining = g_countdown.load();
    while (remaining != 0) {
        if (g_countdown.compare_exchange_weak(remaining, remaining - 1)) {
            if (remaining != 1) return false;
            g_faultReached.store(true);
            return true;
        }
    }
    return false;
}

void* Allocate(std::size_t size, std::size_t alignment) noexcept {
    if (AllocationFails()) return nullptr;
    if (size == 0) size = 1;
    void* memory = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        memory = std::malloc(size);
    } else if (posix_memalign(&memory, alignment, size) != 0) {
        memory = nullptr;
    }
    if (memory != nullptr) g_live.fetch_add(1);
    return memory;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* memory = Allocate(size, alignment);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void Free(void* memory) noexcept {
    if (memory == nullptr) return;
    g_live.fetch_sub(1);
    std::free(memory);
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

}  // namespace

void ArmAllocationFault(std::uint64_t n) noexcept {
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
        const std::int64_t before = LiveAllocations();
        const bool reached = scenario(n);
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

// The program's global allocation functions. Every form goes through the
// counter, so a fault can be placed on any allocation the library makes.
namespace faults = zu::common::test::faults;

void* operator new(std::size_t size) { return faults::AllocateOrThrow(size, faults::kDefault); }
void* operator new[](std::size_t size) { return faults::AllocateOrThrow(size, faults::kDefault); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return faults::Allocate(size, faults::kDefault);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return faults::Allocate(size, faults::kDefault);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return faults::AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return faults::AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return faults::Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return faults::Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { faults::Free(memory); }
void operator delete[](void* memory) noexcept { faults::Free(memory); }
void operator delete(void* memory, std::size_t) noexcept { faults::Free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { faults::Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { faults::Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { faults::Free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { faults::Free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { faults::Free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { faults::Free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { faults::Free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    faults::Free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    faults::Free(memory);
}
