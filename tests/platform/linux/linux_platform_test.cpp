#include "platform/Platform.h"
#include "support/ScopedEnvironmentVariable.h"
#include "zu/common/api/Debugger.h"

#include <gtest/gtest.h>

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

TEST(PlatformMemory, LargeBlocksStartOnALargePageAndAskForLargePages_LinuxOnly) {
    const std::size_t size = 2 * kLargePageSize;
    void* block = AllocateLargeBlock(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePageSize, 0U);
    const std::string flags = MappingFlags(block);
    ReleaseLargeBlock(block, size);
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    EXPECT_NE((" " + flags + " ").find(" hg "), std::string::npos) << flags;
    // Released whole: the address belongs to no mapping any more, or to
    // another one made since.
    EXPECT_EQ(MappingFlags(block).find(" hg "), std::string::npos);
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
