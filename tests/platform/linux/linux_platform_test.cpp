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

TEST(PlatformDebugger, SeesATracer) {
    for (auto query : {&IsDebuggerPresent, &debug::IsDebuggerAttached}) {
        EXPECT_FALSE(DebuggerSeenByChild(query, false));
        EXPECT_TRUE(DebuggerSeenByChild(query, true));
    }
}

constexpr const char* kVariable = "ZU_PLATFORM_TEST_VARIABLE";
const WideUnit* const kWideVariable = u"ZU_PLATFORM_TEST_VARIABLE";

TEST(PlatformEnvironment, CopiesTheValueOrReportsTheRoomItNeeds) {
    const ScopedEnvironmentVariable variable(kVariable, "caf\xC3\xA9");
    Units buffer(8, u'#');
    ASSERT_EQ(ReadEnvironmentVariable(kWideVariable, buffer.data(), 8), 4U);
    EXPECT_EQ(buffer.substr(0, 5), Units(u"caf\u00E9\0", 5));
    // Four units and the terminating zero need five.
    EXPECT_EQ(ReadEnvironmentVariable(kWideVariable, buffer.data(), 4), 5U);
    EXPECT_EQ(ReadEnvironmentVariable(kWideVariable, buffer.data(), 5), 4U);
    EXPECT_EQ(ReadEnvironmentVariable(kWideVariable, nullptr, 0), 5U);
}

TEST(PlatformEnvironment, AnswersZeroForWhatIsNotAReadableVariable) {
    Units buffer(16, 0);
    {
        const ScopedEnvironmentVariable variable(kVariable, "x=y");
        const WideUnit loneSurrogate[] = {u'Z', 0xD800, 0};
        for (const WideUnit* name : {u"ZU_PLATFORM_TEST_UNSET", u"",
                                     u"ZU_PLATFORM_TEST_VARIABLE=x", loneSurrogate,
                                     static_cast<const WideUnit*>(nullptr)}) {
            EXPECT_EQ(ReadEnvironmentVariable(name, buffer.data(), 16), 0U);
        }
    }
    for (const char* unreadable : {"", "caf\xE9"}) {  // empty, and not UTF-8
        const ScopedEnvironmentVariable variable(kVariable, unreadable);
        EXPECT_EQ(ReadEnvironmentVariable(kWideVariable, buffer.data(), 16), 0U);
    }
}

}  // namespace
}  // namespace zu::common::platform
