// Identifiers of a forked child and of its parent: the child must not carry
// on the parent's series.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "zu/common/api/Uuid.h"

namespace zu::common::test {
namespace {

constexpr int kPerProcess = 200000;

bool Before(const Uuid& a, const Uuid& b) {
    return std::memcmp(a.data(), b.data(), Uuid::size()) < 0;
}

std::vector<Uuid> Generate(int count) {
    std::vector<Uuid> made(count);
    for (Uuid& uuid : made) GenerateUuidV6(uuid);
    return made;
}

// count identifiers from each of threads threads at once, gathered.
std::vector<Uuid> GenerateOnThreads(int threads, int count) {
    std::vector<std::vector<Uuid>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&made, t, count] { made[t] = Generate(count); });
    for (std::thread& worker : workers) worker.join();
    std::vector<Uuid> all;
    for (const auto& part : made) all.insert(all.end(), part.begin(), part.end());
    return all;
}

bool SameNode(const Uuid& a, const Uuid& b) {
    return std::memcmp(a.data() + 10, b.data() + 10, 6) == 0;
}

// Writes all of data to the descriptor; false when it cannot.
bool WriteAll(int descriptor, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The identifiers that two sorted lists share.
std::vector<Uuid> Shared(std::vector<Uuid> a, std::vector<Uuid> b) {
    std::sort(a.begin(), a.end(), Before);
    std::sort(b.begin(), b.end(), Before);
    std::vector<Uuid> shared;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared),
                          Before);
    return shared;
}

// Runs make in a forked child and gives back the count identifiers it sent.
template <class Make>
std::vector<Uuid> FromChild(std::size_t count, Make make, std::vector<Uuid>& inParent) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(pipeEnds[0]);
        const std::vector<Uuid> made = make();
        _exit(WriteAll(pipeEnds[1], made.data(), made.size() * sizeof(Uuid)) ? 0 : 1);
    }
    close(pipeEnds[1]);
    inParent = make();
    std::vector<Uuid> fromChild(count);
    auto* into = reinterpret_cast<unsigned char*>(fromChild.data());
    std::size_t left = fromChild.size() * sizeof(Uuid);
    while (left > 0) {
        const ssize_t got = read(pipeEnds[0], into, left);
        if (got <= 0) break;
        into += got;
        left -= static_cast<std::size_t>(got);
    }
    close(pipeEnds[0]);
    int status = 0;
    const bool exited =
        waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return exited && left == 0 ? fromChild : std::vector<Uuid>{};
}

TEST(UuidFork, ThreadsOfParentAndChildNeverShareAnIdentifier) {
    // Threads of the parent made identifiers (and hold lanes) before the
    // fork; both processes then make them on several threads again.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50000;
    const std::vector<Uuid> beforeFork = GenerateOnThreads(kThreads, 1000);
    std::vector<Uuid> parent;
    const std::vector<Uuid> child = FromChild(
        kThreads * kPerThread + kPerThread,
        [] {
            std::vector<Uuid> made = GenerateOnThreads(kThreads, kPerThread);
            const std::vector<Uuid> onMain = Generate(kPerThread);
            made.insert(made.end(), onMain.begin(), onMain.end());
            return made;
        },
        parent);
    ASSERT_FALSE(child.empty()) << "the child sent all its identifiers";
    EXPECT_TRUE(Shared(parent, child).empty());
    EXPECT_TRUE(Shared(beforeFork, child).empty());
    // Every thread of the child started a series of its own: none carries a
    // node that the parent's threads had before the fork.
    std::vector<Uuid> parentNodes;
    for (const Uuid& before : beforeFork)
        if (std::none_of(parentNodes.begin(), parentNodes.end(),
                         [&](const Uuid& known) { return SameNode(known, before); }))
            parentNodes.push_back(before);
    const auto parentNode = [&](const Uuid& uuid) {
        return std::any_of(parentNodes.begin(), parentNodes.end(),
                           [&](const Uuid& known) { return SameNode(known, uuid); });
    };
    EXPECT_EQ(std::count_if(child.begin(), child.end(), parentNode), 0);
}

TEST(UuidFork, ParentAndChildNeverShareAnIdentifier) {
    // The generator exists before the fork, as in a host that made
    // identifiers before forking workers.
    Uuid beforeFork;
    GenerateUuidV6(beforeFork);
    std::vector<Uuid> parent;
    const std::vector<Uuid> fromChild = FromChild(
        kPerProcess, [] { return Generate(kPerProcess); }, parent);
    ASSERT_FALSE(fromChild.empty()) << "the child sent all its identifiers";

    // The child drew a node of its own before its first identifier; the
    // parent kept its series.
    EXPECT_FALSE(SameNode(fromChild.front(), beforeFork));
    EXPECT_TRUE(SameNode(parent.front(), beforeFork));
    const std::vector<Uuid> shared = Shared(parent, fromChild);
    EXPECT_TRUE(shared.empty()) << shared.size() << " identifiers made by both processes";
}

}  // namespace
}  // namespace zu::common::test
