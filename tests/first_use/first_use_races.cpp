// Races on the shared objects that the library makes on first use. Each test
// must be the first user in its process, so CTest runs every test of this
// program in a process of its own, and nothing here touches those objects
// before the threads are released together.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/UuidGenerator.h"
#include "support/ThreadsTogether.h"
#include "types/PolicyRegistry.h"
#include "zu/common/api/Uuid.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

constexpr int kThreads = 16;

void RaceOnThreads(const std::function<void(int)>& body) { RunOnThreadsTogether(kThreads, body); }

TEST(FirstUseConcurrency, IdentifierGeneratorCreatedOnceForRacingThreads) {
    // Each thread draws fewer identifiers than one block of clock sequences
    // and keeps its block until every thread has drawn its own (a thread that
    // ended early would hand its part-used block to a later one, which would
    // then draw a second). The generator holds one block itself, so one block
    // fewer racers than the 16384 clock sequences make blocks: one cycle, in
    // which the node cannot be renewed.
    constexpr int kPerThread = 1000;
    constexpr int kRacers = 16384 / abi::ZU_IMPL_NAMESPACE::kUuidLaneBlockSize - 1;
    static_assert(kPerThread <= abi::ZU_IMPL_NAMESPACE::kUuidLaneBlockSize && kRacers >= 8);
    std::vector<std::vector<Uuid>> made(kRacers);
    ThreadGate drawn(kRacers);
    RunOnThreadsTogether(kRacers, [&](int thread) {
        made[thread].resize(kPerThread);
        for (Uuid& uuid : made[thread]) GenerateUuidV6(uuid);
        drawn.ArriveAndWait();
    });
    std::vector<Uuid> all;
    for (const auto& part : made) all.insert(all.end(), part.begin(), part.end());
    const Uuid nil;
    EXPECT_EQ(std::count(all.begin(), all.end(), nil), 0);
    std::sort(all.begin(), all.end(), [](const Uuid& a, const Uuid& b) {
        return std::memcmp(a.data(), b.data(), Uuid::size()) < 0;
    });
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end())
        << "an identifier was handed out twice";
    // One generator: every identifier carries the node it drew at creation.
    const auto sameNode = [&](const Uuid& uuid) {
        return std::memcmp(uuid.data() + 10, all.front().data() + 10, 6) == 0;
    };
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), sameNode));
}

TEST(FirstUseConcurrency, PolicyRegistryBuiltOnceForRacingThreads) {
    using abi::ZU_IMPL_NAMESPACE::GetPolicy;
    using abi::ZU_IMPL_NAMESPACE::PolicyBase;
    std::vector<std::vector<const PolicyBase*>> seen(kThreads);
    std::vector<int> failures(kThreads, 0);
    RaceOnThreads([&](int thread) {
        // Values of every kind go through the registry from the first call on.
        InterfacePtr<abi::IInterface> object;
        object.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IVariant::IID));
        auto* variant = object.Query<abi::IVariant>();
        const double numbers[] = {1, 2, 3};
        std::uint64_t count = 0;
        failures[thread] += variant->SetArrayDouble(numbers, 3) != STATUS_OK;
        failures[thread] += variant->GetElementCount(&count) != STATUS_OK || count != 3;
        failures[thread] += variant->SetString("ab", 2) != STATUS_OK;
        failures[thread] += variant->GetElementCount(&count) != STATUS_OK || count != 2;
        for (int code = TYPE_VOID; code <= TYPE_ARRAY_STRING; ++code) {
            seen[thread].push_back(GetPolicy(code));
        }
    });
    for (int thread = 0; thread < kThreads; ++thread) {
        EXPECT_EQ(failures[thread], 0) << thread;
        EXPECT_EQ(seen[thread], seen[0]) << "thread " << thread << " saw another registry";
    }
    const auto missing = std::count(seen[0].begin(), seen[0].end(), nullptr);
    EXPECT_EQ(missing, 2) << "only TYPE_ENUM and TYPE_ARRAY_STRING have no policy";
}

}  // namespace
}  // namespace zu::common::test
