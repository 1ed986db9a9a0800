#include "platform/Platform.h"
#include "support/ScopedEnvironmentVariable.h"
#include "zu/common/api/Debugger.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace zu::common::platform {
namespace {

using test::ScopedEnvironmentVariable;
using Units = std::basic_string<WideUnit>;

// Runs the query in a child process, traced by this one or not, and reports
// what the child saw.
bool DebuggerSeenByChild(bool (*query)() noexcept, bool traced) {
    const pid_t child = fork();
    if (child == 0) {
        if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(2);
        }
        _exit(query() ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the child could not be traced";
    return WEXITSTATUS(status) == 1;
}

// The flags of the mapping that holds address, as /proc/self/smaps lists them
// ("rd wr mr ..."); empty when no mapping holds it.
std::string MappingFlags(const void* address) {
    std::ifstream maps("/proc/self/smaps");
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> start >> dash >> end && dash == '-' &&
            line.find(' ') == line.find_first_not_of("0123456789abcdef-")) {
            inside = start <= target && target < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8);
    }
    return {};
}

// Whether the flags MappingFlags gives hold the request for large pages.
bool AsksForLargePages(const std::string& flags) {
    std::istringstream words(flags);
    for (std::string word; words >> word;)
        if (word == "hg") return true;
    return false;
}

// Whether [address, address + size) lies within one mapping of the process.
bool WithinOneMapping(const void* address, std::size_t size) {
    std::ifstream maps("/proc/self/maps");
    const auto first = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> start >> dash >> end && start <= first && first < end)
            return first + size <= end;
    }
    return false;
}

TEST(PlatformMemory, LargeBlocksStartOnALargePageAndAskForLargePages_LinuxOnly) {
    const std::size_t size = 2 * kLargePageSize;
    void* block = AllocateLargeBlock(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePageSize, 0U);
    const std::string flags = MappingFlags(block);
    ReleaseLargeBlock(block, size);
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    EXPECT_TRUE(AsksForLargePages(flags)) << flags;
    // Released whole: the address belongs to no mapping any more, or to
    // another one made since.
    EXPECT_FALSE(AsksForLargePages(MappingFlags(block)));
}

// Declined when allocated, and when a small block grows past a large page.
TEST(PlatformMemory, LargeBlocksThatDeclineLargePagesAskForNone_LinuxOnly) {
    const std::size_t size = 3 * kLargePageSize;
    auto* block = static_cast<unsigned char*>(AllocateLargeBlock(size, LargePages::Decline));
    ASSERT_NE(block, nullptr);
    const std::string flags = MappingFlags(block);
    block[0] = 1;
    block[size - 1] = 2;
    EXPECT_EQ(block[size / 2], 0);
    ReleaseLargeBlock(block, size);
    EXPECT_FALSE(flags.empty()) << "the block lies in a mapping";
    EXPECT_FALSE(AsksForLargePages(flags)) << flags;

    const std::size_t small = kLargePageSize / 4;
    auto* grown = static_cast<unsigned char*>(AllocateLargeBlock(small, LargePages::Decline));
    ASSERT_NE(grown, nullptr);
    grown[small - 1] = 3;
    auto* regrown =
        static_cast<unsigned char*>(ResizeLargeBlock(grown, small, size, LargePages::Decline));
    ASSERT_NE(regrown, nullptr);
    const std::string grownFlags = MappingFlags(regrown);
    EXPECT_EQ(regrown[small - 1], 3);
    ReleaseLargeBlock(regrown, size);
    EXPECT_FALSE(grownFlags.empty());
    EXPECT_FALSE(AsksForLargePages(grownFlags)) << grownFlags;
}

// Every kStride-th byte of a block holds a pattern, so that each page is
// written.
constexpr std::size_t kStride = 997;

char PatternByte(std::size_t index) { return static_cast<char>('A' + index % 29); }

void FillPattern(char* bytes, std::size_t from, std::size_t to) {
    for (std::size_t index = (from + kStride - 1) / kStride * kStride; index < to; index += kStride)
        bytes[index] = PatternByte(index);
}

::testing::AssertionResult HoldsPattern(const char* bytes, std::size_t size) {
    for (std::size_t index = 0; index < size; index += kStride)
        if (bytes[index] != PatternByte(index))
            return ::testing::AssertionFailure() << "byte " << index << " changed";
    return ::testing::AssertionSuccess();
}

// A block grows where it lies when the addresses after it are free and moves
// when they are taken; either way it keeps its bytes, starts on a large page
// and asks for large pages over all of its length.
TEST(PlatformMemory, LargeBlocksGrowInPlaceOrMoveKeepingTheirBytes_LinuxOnly) {
    const bool largePages =
        static_cast<bool>(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"));
    for (const bool nextTaken : {false, true}) {
        SCOPED_TRACE(nextTaken ? "the next addresses taken" : "the next addresses free");
        // A block of three large pages whose last two are given back, so
        // that the addresses after its first are free.
        char* block = static_cast<char*>(AllocateLargeBlock(3 * kLargePageSize));
        ASSERT_NE(block, nullptr);
        ReleaseLargeBlock(block + kLargePageSize, 2 * kLargePageSize);
        FillPattern(block, 0, kLargePageSize);
        void* guard = MAP_FAILED;
        if (nextTaken) {
            guard = mmap(block + kLargePageSize, 4096, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            ASSERT_EQ(guard, static_cast<void*>(block + kLargePageSize));
        }
        const std::size_t size = 3 * kLargePageSize;
        char* grown = static_cast<char*>(ResizeLargeBlock(block, kLargePageSize, size));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown == block, !nextTaken);
        EXPECT_TRUE(HoldsPattern(grown, kLargePageSize));
        FillPattern(grown, kLargePageSize, size);
        EXPECT_TRUE(HoldsPattern(grown, size));
        if (largePages)
            for (const char* at : {grown, grown + size - 1}) {
                const std::string flags = MappingFlags(at);
                EXPECT_TRUE(AsksForLargePages(flags)) << flags;
            }
        // A grown block is one mapping, so that it grows again in place or
        // moving (many kernels refuse to move pages of several mappings).
        EXPECT_TRUE(WithinOneMapping(grown, size));
        // A growth that cannot be made, or is none, leaves the block as it was.
        EXPECT_EQ(ResizeLargeBlock(grown, size, SIZE_MAX / 2), nullptr);
        EXPECT_EQ(ResizeLargeBlock(grown, size, size), nullptr);
        EXPECT_TRUE(HoldsPattern(grown, size));
        const std::size_t again = 2 * size;
        char* regrown = static_cast<char*>(ResizeLargeBlock(grown, size, again));
        ASSERT_NE(regrown, nullptr);
        EXPECT_TRUE(HoldsPattern(regrown, size));
        EXPECT_TRUE(WithinOneMapping(regrown, again));
        ReleaseLargeBlock(regrown, again);
        if (guard != MAP_FAILED) munmap(guard, 4096);
    }
}

// A block of small pages asks for no large pages until it grows to their
// size, and then does over all of its length.
TEST(PlatformMemory, ASmallBlockGrownToALargePageAsksForLargePages_LinuxOnly) {
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    const std::size_t small = 64 * 4096;
    char* block = static_cast<char*>(AllocateLargeBlock(small));
    ASSERT_NE(block, nullptr);
    FillPattern(block, 0, small);
    EXPECT_FALSE(AsksForLargePages(MappingFlags(block)));
    const std::size_t size = 2 * kLargePageSize;
    char* grown = static_cast<char*>(ResizeLargeBlock(block, small, size));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(HoldsPattern(grown, small));
    for (const char* at : {grown, grown + size - 1}) {
        const std::string flags = MappingFlags(at);
        EXPECT_TRUE(AsksForLargePages(flags)) << flags;
    }
    ReleaseLargeBlock(grown, size);
}

TEST(PlatformDebugger, SeesATracer_LinuxOnly) {
    for (auto query : {&IsDebuggerPresent, &debug::IsDebuggerAttached}) {
        EXPECT_FALSE(DebuggerSeenByChild(query, false));
        EXPECT_TRUE(DebuggerSeenByChild(query, true));
    }
}

constexpr const char* kVariable = "ZU_PLATFORM_TEST_VARIABLE";

// Only the C library's environment holds bytes; Windows keeps UTF-16 values.
TEST(PlatformEnvironment, AnswersZeroForAValueThatIsNotUtf8_LinuxOnly) {
    Units buffer(16, 0);
    const ScopedEnvironmentVariable variable(kVariable, "caf\xE9");
    EXPECT_EQ(ReadEnvironmentVariable(u"ZU_PLATFORM_TEST_VARIABLE", buffer.data(), 16), 0U);
}

}  // namespace
}  // namespace zu::common::platform
