// The fault injector itself: each allocation form fails when it is the armed
// one, and only then, so the scenarios can trust what it reports.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "faults/AllocationFaults.h"
#include "support/LibraryObjects.h"

namespace zu::common::test::faults {
namespace {

// Checks the injector with plain allocations and then with Variants. The first two tests arm it
// through RunWithFault and compare the reported flag with what the allocation did. The last one
// runs ForEachAllocationFault twice, once on a scenario that must pass and once on one that leaks
// deliberately, whose failures are intercepted and searched for the leak message.
constexpr char kLongTextForCopies[] =
    "a text long enough that a Variant holding it owns a block of the heap";

// An alignment of 64 is above the usual default for operator new, so allocating this type selects
// the overloads that take std::align_val_t.
struct alignas(64) Overaligned {
    char bytes[64];
};

struct FormCase {
    const char* name;
    bool throws;                     // throwing form; else it returns null
    std::function<bool()> allocate;  // true when memory came back (and was freed)
};

// Catches nothing but std::bad_alloc; any other exception travels on and fails the calling test.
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
             // Deleting a null pointer does nothing, so the same line serves the failed and the
             // successful allocation.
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
            // Throws sits inside the operation because an exception leaving RunWithFault would
            // skip its disarming. Its std::function is built while the fault is armed, so the
            // captures must stay small enough not to need the heap.
            EXPECT_TRUE(
                RunWithFault(1, [&] { threw = Throws([&] { succeeded = c.allocate(); }); }));
            EXPECT_TRUE(threw);
        } else {
            EXPECT_TRUE(RunWithFault(1, [&] { succeeded = c.allocate(); }));
        }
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
    // With n = 2 the first make_unique lowers the countdown from 2 to 1 and succeeds; the second
    // finds 1 and fails, so its assignment never happens.
    EXPECT_TRUE(RunWithFault(2, [&] {
        first = std::make_unique<int>(1);
        threw = Throws([&] { second = std::make_unique<int>(2); });
    }));
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(threw);
    EXPECT_EQ(second, nullptr);
}

// A thread keeps the blocks of Variants it destroyed for its next copies; the
// scenarios count them as free, yet a Variant that an operation leaves alive
// is still seen.
TEST(AllocationFaultInjection, SeesAVariantLeftBehindBesideTheBlocksAThreadKeeps) {
    const InterfacePtr<abi::IVariant> source = NewVariant();
    ASSERT_EQ(source->SetString(kLongTextForCopies, sizeof kLongTextForCopies - 1), STATUS_OK);
    const auto copyAndRelease = [&](std::uint64_t n) {
        InterfacePtr<abi::IVariant> copy;
        // The status is ignored because a faulted copy is expected to fail. The copy is released
        // when the lambda returns, before the live count is taken.
        return RunWithFault(n, [&] { (void)source->MakeCopy(copy.Put()); });
    };
    ForEachAllocationFault("copies given back", copyAndRelease);

    std::vector<abi::IVariant*> leaked;
    ::testing::TestPartResultArray results;
    {
        // Interception keeps the expected failures out of this test's own result, so the sweep
        // does not stop at the first one. The enclosing block ends it before the real checks
        // below.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        ForEachAllocationFault("a copy left behind", [&](std::uint64_t n) {
            const bool reached = copyAndRelease(n);
            abi::IVariant* kept = nullptr;
            EXPECT_EQ(source->MakeCopy(&kept), STATUS_OK);
            // Growing the vector replaces its block with another, so after the warm-up run the
            // rise in the live count comes from the kept copy.
            leaked.push_back(kept);
            return reached;
        });
    }
    bool seen = false;
    // Searches for wording from the expectation in ForEachAllocationFault, so the two texts must
    // change together.
    for (int i = 0; i < results.size(); ++i)
        seen = seen || std::string(results.GetTestPartResult(i).message())
                               .find("heap allocations left behind") != std::string::npos;
    EXPECT_TRUE(seen);
    for (abi::IVariant* variant : leaked)
        if (variant != nullptr) variant->Release();
}

}  // namespace
}  // namespace zu::common::test::faults
