#if defined(ZU_TOOL_PATH)

#include <gtest/gtest.h>

#include <sstream>

#include "support/ToolProcess.h"

namespace zu::common::test {
namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    const char* out;  // expected in standard output; "" means it stays empty
    const char* err;  // expected in standard error; "" means it stays empty
};

class ToolCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ToolCommandLine, ExitCodeAndStreams) {
    const CommandLineCase& c = GetParam();
    const ToolResult result = RunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (*c.out == '\0')
        EXPECT_EQ(result.out, "");
    else
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    if (*c.err == '\0')
        EXPECT_EQ(result.err, "");
    else
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolCommandLine,
    ::testing::Values(
        CommandLineCase{"NoCommand", {}, 2, "", "usage: zucommon COMMAND"},
        CommandLineCase{"ToolHelp", {"--help"}, 0, "Exit codes: 0 success", ""},
        CommandLineCase{"HelpForACommand", {"help", "version"}, 0, "usage: zucommon version", ""},
        CommandLineCase{"HelpForAnUnknownCommand", {"help", "nope"}, 2, "", "unknown command \"nope\""},
        CommandLineCase{"UnknownCommand", {"frobnicate"}, 2, "", "unknown command \"frobnicate\""},
        CommandLineCase{"Version", {"version"}, 0, "version string: 1.5.1.165159\nconfiguration:  Release\n", ""},
        CommandLineCase{"VersionWithAnOperand", {"version", "x"}, 2, "", "takes no arguments"},
        CommandLineCase{"UnknownOption", {"version", "--fast"}, 2, "", "unknown option --fast"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every command the tool lists answers --help with its own usage line.
TEST(ToolHelp, EveryListedCommandDescribesItself) {
    const ToolResult help = RunTool({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    std::istringstream lines(help.out.substr(help.out.find("Commands:\n") + 10));
    std::vector<std::string> commands;
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    ASSERT_FALSE(commands.empty()) << help.out;
    for (const std::string& command : commands) {
        const ToolResult result = RunTool({command, "--help"});
        EXPECT_EQ(result.exitCode, 0) << command;
        EXPECT_EQ(result.out.rfind("usage: zucommon " + command, 0), 0u) << result.out;
        EXPECT_EQ(result.err, "") << command;
    }
}

}  // namespace
}  // namespace zu::common::test

#endif  // ZU_TOOL_PATH
