// Identifiers of a forked child and of its parent: the child must not carry
// on the parent's series.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

TEST(UuidFork, ParentAndChildNeverShareAnIdentifier) {
    // The generator exists before the fork, as in a host that made
    // identifiers before forking workers.
    Uuid beforeFork;
    GenerateUuidV6(beforeFork);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Nothing buffered is printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        const std::vector<Uuid> made = Generate(kPerProcess);
        _exit(WriteAll(pipeEnds[1], made.data(), made.size() * sizeof(Uuid)) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::vector<Uuid> parent = Generate(kPerProcess);

    std::vector<Uuid> fromChild(kPerProcess);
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
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(left, 0u) << "the child sent all its identifiers";

    // The child drew a node of its own before its first identifier; the
    // parent kept its series.
    EXPECT_FALSE(SameNode(fromChild.front(), beforeFork));
    EXPECT_TRUE(SameNode(parent.front(), beforeFork));
    std::sort(parent.begin(), parent.end(), Before);
    std::sort(fromChild.begin(), fromChild.end(), Before);
    std::vector<Uuid> shared;
    std::set_intersection(parent.begin(), parent.end(), fromChild.begin(), fromChild.end(),
                          std::back_inserter(shared), Before);
    EXPECT_TRUE(shared.empty()) << shared.size() << " identifiers made by both processes";
}

}  // namespace
}  // namespace zu::common::test
