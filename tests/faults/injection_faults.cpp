// The fault injector itself: each allocation form fails when it is the armed
// one, and only then, so the scenarios can trust what it reports.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>

#include "faults/AllocationFaults.h"

namespace zu::common::test::faults {
namespace {

// Puts several forms of new through RunWithFault twice, armed for allocation 1 and then for
// allocation 2, expecting failure in the first run and success in the second. A table supplies one
// lambda per form, which allocates once and frees at once, and a shared loop judges it by whether
// the form throws or returns null. Overaligned exceeds the usual alignment of new, which selects
// the aligned operators. A second test checks that allocations before the armed one succeed.
struct alignas(64) Overaligned {
    char bytes[64];
};

struct FormCase {
    const char* name;
    bool throws;                     // throwing form; else it returns null
    std::function<bool()> allocate;  // true when memory came back (and was freed)
};

bool Throws(const std::function<void()>& allocate) {
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

TEST(AllocationFaultInjection, FailsExactlyTheArmedAllocationOfEachForm) {
    const FormCase cases[] = {
        {"new", true,
         [] {
             delete new int(1);
             return true;
         }},
        {"new[]", true,
         [] {
             delete[] new int[4];
             return true;
         }},
        {"aligned new", true,
         [] {
             delete new Overaligned;
             return true;
         }},
        {"aligned new[]", true,
         [] {
             delete[] new Overaligned[2];
             return true;
         }},
        {"nothrow new", false,
         [] {
             int* p = new (std::nothrow) int(1);
             // Deleting null does nothing, so a failed allocation needs no branch here and comes
             // back as false.
             delete p;
             return p != nullptr;
         }},
        {"nothrow new[]", false,
         [] {
             int* p = new (std::nothrow) int[4];
             delete[] p;
             return p != nullptr;
         }},
        {"nothrow aligned new", false,
         [] {
             auto* p = new (std::nothrow) Overaligned;
             delete p;
             return p != nullptr;
         }},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = LiveAllocations();
        bool succeeded = false;
        if (c.throws) {
            bool threw = false;
            // The std::function for Throws is built while the fault is armed. Its closure must
            // stay small enough to be stored without allocating, or that allocation would be
            // number 1.
            EXPECT_TRUE(
                RunWithFault(1, [&] { threw = Throws([&] { succeeded = c.allocate(); }); }));
            EXPECT_TRUE(threw);
        } else {
            EXPECT_TRUE(RunWithFault(1, [&] { succeeded = c.allocate(); }));
        }
        // In a throwing form the exception skipped the assignment, so the initial false remains.
        EXPECT_FALSE(succeeded);
        // Armed for a later allocation, this one goes through.
        EXPECT_FALSE(RunWithFault(2, [&] { succeeded = c.allocate(); }));
        EXPECT_TRUE(succeeded);
        EXPECT_EQ(LiveAllocations(), before);
    }
}

TEST(AllocationFaultInjection, CountsAllocationsUntilTheArmedOne) {
    std::unique_ptr<int> first, second;
    bool threw = false;
    EXPECT_TRUE(RunWithFault(2, [&] {
        first = std::make_unique<int>(1);
        // The first make_unique was allocation 1, so this one is allocation 2 and throws before
        // second is assigned.
        threw = Throws([&] { second = std::make_unique<int>(2); });
    }));
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(threw);
    EXPECT_EQ(second, nullptr);
}

}  // namespace
}  // namespace zu::common::test::faults
