#pragma once

#include <cstdint>

namespace zu::common::test {

// The test program replaces every form of the global operator new and
// delete, so that tests can count and fail the allocations of one thread.

// Counts the heap allocations that this thread makes through any form of
// the global operator new while the counter lives.
class AllocationCounter {
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::uint64_t Count() const noexcept;

private:
    std::uint64_t m_start;
};

// While it lives, the allocations of this thread after the first `allowed`
// fail: the throwing forms raise std::bad_alloc, the others return null.
class AllocationFailure {
public:
    explicit AllocationFailure(std::uint64_t allowed = 0) noexcept;
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace zu::common::test
