/*
 * Runs the built tool as a child process and checks its exit codes, output and error text. A table
 * of command lines covers the help, version and usage errors, and separate tests read the output
 * of --help and uuid in detail. Each test goes through RunTool, which is defined only when
 * ZU_TOOL_PATH is, so the same condition encloses everything here. Where later steps depend on a
 * good run, an ASSERT on the exit code stops the test first.
 */
#if defined(ZU_TOOL_PATH)

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "support/ToolProcess.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::test {
namespace {

struct CommandLineCase {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    // Only what follows the program name; RunProgram puts the program in front.
    std::vector<std::string> arguments;
    int exitCode;
    const char* out;  // expected in standard output; "" means it stays empty
    const char* err;  // expected in standard error; "" means it stays empty
};

// Without this, a failure message would show the case as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class ToolCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ToolCommandLine, ExitCodeAndStreams) {
    const CommandLineCase& c = GetParam();
    const ToolResult result = RunTool(c.arguments);
    // The error text is added to the message, because it usually tells why the exit code differs.
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    ExpectStream(result.out, c.out);
    ExpectStream(result.err, c.err);
}

// Each failing row expects code 2, an empty output and a fragment of the error text; each
// successful row expects code 0 and an empty error stream. The fragments are matched anywhere in
// the stream. Identifiers differ from run to run, so UuidCountInTheLongForm looks only for a
// hyphen. In the rows near the end, -5 counts as an operand and not as an option, and so does
// whatever follows a bare --.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolCommandLine,
    ::testing::Values(
        CommandLineCase{"NoCommand", {}, 2, "", "usage: zucommon COMMAND"},
        CommandLineCase{"ToolHelp", {"--help"}, 0, "Exit codes: 0 success", ""},
        CommandLineCase{"HelpForACommand", {"help", "version"}, 0, "usage: zucommon version", ""},
        CommandLineCase{
            "HelpForAnUnknownCommand", {"help", "nope"}, 2, "", "unknown command \"nope\""},
        CommandLineCase{"UnknownCommand", {"frobnicate"}, 2, "", "unknown command \"frobnicate\""},
        CommandLineCase{"Version",
                        {"version"},
                        0,
                        "version string: 1.5.1.165159\nconfiguration:  Release\n",
                        ""},
        CommandLineCase{
            "VersionAsAnOption", {"--version"}, 0, "version string: 1.5.1.165159\n", ""},
        CommandLineCase{"VersionOptionWithAnOperand",
                        {"--version", "x"},
                        2,
                        "",
                        "zucommon version: takes no arguments"},
        CommandLineCase{"VersionWithAnOperand", {"version", "x"}, 2, "", "takes no arguments"},
        CommandLineCase{"UnknownOption", {"version", "--fast"}, 2, "", "unknown option --fast"},
        CommandLineCase{"UuidCountZero",
                        {"uuid", "-n", "0"},
                        2,
                        "",
                        "-n needs a positive whole number, not \"0\""},
        CommandLineCase{"UuidCountNotANumber", {"uuid", "-n", "3x"}, 2, "", "not \"3x\""},
        CommandLineCase{"UuidCountMissing", {"uuid", "-n"}, 2, "", "-n needs a value"},
        CommandLineCase{"UuidCountTwice", {"uuid", "-n", "1", "-n", "2"}, 2, "", "-n given twice"},
        CommandLineCase{"UuidOperand", {"uuid", "5"}, 2, "", "takes no operands"},
        CommandLineCase{"FactoryMissingItsLibrary",
                        {"validate", "x.json", "--factory"},
                        2,
                        "",
                        "--factory needs a value"},
        CommandLineCase{"UuidDeclarationTakesNoValue",
                        {"uuid", "--declaration=yes"},
                        2,
                        "",
                        "--declaration takes no value"},
        CommandLineCase{"UuidCountInTheLongForm", {"uuid", "--count=2"}, 0, "-", ""},
        CommandLineCase{"UuidCountLongFormEmpty", {"uuid", "--count="}, 2, "", "not \"\""},
        CommandLineCase{"UuidCountShortAndLong",
                        {"uuid", "-n", "1", "--count", "2"},
                        2,
                        "",
                        "--count given twice"},
        CommandLineCase{"NegativeNumberIsAnOperand", {"uuid", "-5"}, 2, "", "takes no operands"},
        CommandLineCase{
            "OperandAfterTheEndOfOptions", {"uuid", "--", "-n"}, 2, "", "takes no operands"},
        CommandLineCase{
            "HelpAfterTheEndOfOptions", {"version", "--", "--help"}, 2, "", "takes no arguments"},
        CommandLineCase{"HelpListsTheOptions",
                        {"format", "--help"},
                        0,
                        "  -o, --output OUT       write to OUT",
                        ""},
        CommandLineCase{"UsageErrorShowsTheUsage",
                        {"format", "--bad"},
                        2,
                        "",
                        "unknown option --bad\nusage: zucommon format"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every command the tool lists answers --help with its own usage line.
TEST(ToolHelp, EveryListedCommandDescribesItself) {
    const ToolResult help = RunTool({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    // 10 is the length of the heading with its line feed, so reading starts at the first command.
    std::istringstream lines(help.out.substr(help.out.find("Commands:\n") + 10));
    std::vector<std::string> commands;
    // The list ends at the first line that is not indented by two spaces. The name runs from
    // column 2 to the next space: in "  uuid  text" that space is at 6, so 4 characters are taken.
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(commands.empty()) << help.out;
    for (const std::string& command : commands) {
        const ToolResult result = RunTool({command, "--help"});
        EXPECT_EQ(result.exitCode, 0) << command;
        // rfind with position 0 tries only the start of the text, so the usage line has to come
        // first.
        EXPECT_EQ(result.out.rfind("usage: zucommon " + command, 0), 0u) << result.out;
        EXPECT_EQ(result.err, "") << command;
    }
}

TEST(ToolUuid, PrintsDistinctVersion6IdentifiersInTimeOrder) {
    const ToolResult result = RunTool({"uuid", "-n", "50"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The third group starts with the version digit 6. The fourth starts with 8, 9, a or b, the
    // hex digits whose top two bits are 10, which mark the variant.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-6[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::istringstream lines(result.out);
    std::vector<std::string> ids;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, form)) << line;
        ids.push_back(line);
    }
    // The order check compares 18 characters: groups of 8, 4 and 4 digits with two hyphens. Equal
    // prefixes are accepted there, since identifiers may share a timestamp.
    ASSERT_EQ(ids.size(), 50u);
    // A set drops repeats, so one duplicate among the 50 would leave 49.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    // The timestamp groups come first, so later identifiers never sort lower there.
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_LE(ids[i - 1].substr(0, 18), ids[i].substr(0, 18)) << i;

    // One identifier is 32 digits and 4 hyphens, and the line feed makes 37; this also shows that
    // the count defaults to one.
    EXPECT_EQ(RunTool({"uuid"}).out.size(), 37u);
}

// Each line pasted into DeclareInterface<...> gives a version-6 id: the
// groups are parsed here as the compiler would take them.
TEST(ToolUuid, DeclarationFormGivesTheGroupsOfAnIdDeclaration) {
    const ToolResult result = RunTool({"uuid", "--declaration", "-n", "5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The widths are exact, so a group that lost its leading zeros fails the match.
    const std::regex form(
        "0x([0-9a-f]{8}), 0x([0-9a-f]{4}), 0x([0-9a-f]{4}), 0x([0-9a-f]{2}), "
        "0x([0-9a-f]{2}), 0x([0-9a-f]{4}), 0x([0-9a-f]{8})");
    std::istringstream lines(result.out);
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        std::smatch groups;
        ASSERT_TRUE(std::regex_match(line, groups, form)) << line;
        // Group 0 is the whole line, so the numbers start at 1. The form allows at most 8 hex
        // digits, so no value exceeds 32 bits and the casts below lose nothing.
        const auto group = [&](std::size_t n) { return std::stoul(groups[n].str(), nullptr, 16); };
        const UUID id = UUID::FromGroups(
            static_cast<std::uint32_t>(group(1)), static_cast<std::uint16_t>(group(2)),
            static_cast<std::uint16_t>(group(3)), static_cast<std::uint8_t>(group(4)),
            static_cast<std::uint8_t>(group(5)), static_cast<std::uint16_t>(group(6)),
            static_cast<std::uint32_t>(group(7)));
        // The high half of byte 6 holds the version: 0x6a >> 4 is 6.
        EXPECT_EQ(id.bytes[6] >> 4, 6) << line;
        // The top two bits of byte 8 hold the variant: 0x9c is 1001 1100 in binary, and shifted
        // right by 6 it gives 2.
        EXPECT_EQ(id.bytes[8] >> 6, 2) << line;
        seen.insert(line);
    }
    // Fails for a missing line as well as for a repeated one, as both leave fewer than 5 entries.
    EXPECT_EQ(seen.size(), 5u);
}

}  // namespace
}  // namespace zu::common::test

#endif  // ZU_TOOL_PATH
