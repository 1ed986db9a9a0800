// Calls made while the process exits, from a host's static destructor and
// from an exit handler, after the library's own teardown would have run.

#include <gtest/gtest.h>

#include "support/FileContent.h"
#include "support/ToolProcess.h"

namespace zu::common::test {
namespace {

TEST(ProcessExit, VariantsArchivesAndIdentifiersServeCallsMadeWhileTheProcessExits) {
    const ScratchDir dir;
    const std::filesystem::path document = dir.Path() / "saved at exit.json";
    const ToolResult run = RunProgram(ZU_PROCESS_EXIT_PROBE_PATH, {document.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "main done\n"
              "exit handler made version 6\n"
              "destructor read back 12\n");
    ASSERT_TRUE(std::filesystem::exists(document));
    const std::string saved = ReadFile(document);
    EXPECT_NE(saved.find("\"Type\": \"INT32\""), std::string::npos) << saved;
}

}  // namespace
}  // namespace zu::common::test
