#include "platform/Platform.h"
#include "support/ScopedEnvironmentVariable.h"
#include "zu/common/api/Debugger.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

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
