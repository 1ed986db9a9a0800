// A host may close the library while threads that used it still run: their
// end must not call into code that is gone.

#include <gtest/gtest.h>

#include "support/ToolProcess.h"

namespace zu::common::test {
namespace {

TEST(LibraryUnload, AThreadThatCopiedVariantsAndMadeIdentifiersEndsAfterTheHostClosedTheLibrary) {
    const ToolResult run = RunProgram(ZU_UNLOAD_PROBE_PATH, {ZU_LIBRARY_PATH});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "worker ended after the library was closed\n");
}

}  // namespace
}  // namespace zu::common::test
