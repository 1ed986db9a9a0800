// Races on the shared objects that the library makes on first use. Each test
// must be the first user in its process, so CTest runs every test of this
// program in a process of its own, and nothing here touches those objects
// before the threads are released together.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "zu/common/api/Uuid.h"

namespace zu::common::test {
namespace {

constexpr int kThreads = 16;

// Runs body(thread index) on kThreads threads released at the same moment.
void RaceOnThreads(const std::function<void(int)>& body) {
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            body(i);
        });
    }
    for (auto& thread : threads) thread.join();
}

TEST(FirstUseConcurrency, IdentifierGeneratorCreatedOnceForRacingThreads) {
    // Fewer identifiers in all than the 16384 clock sequences, so the node
    // cannot be renewed, however many of them tie.
    constexpr int kPerThread = 1000;
    std::vector<std::vector<Uuid>> made(kThreads);
    RaceOnThreads([&](int thread) {
        made[thread].resize(kPerThread);
        for (Uuid& uuid : made[thread]) GenerateUuidV6(uuid);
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

}  // namespace
}  // namespace zu::common::test
