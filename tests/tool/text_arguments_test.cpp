#if defined(ZU_TOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ToolProcess.h"
#include "zu/common/api/TextConversion.h"

namespace zu::common::test {
namespace {

// The tool takes file names and values as UTF-8 and prints them so: on
// Windows its arguments arrive as UTF-16, which holds names that no code page
// does (a Chinese name beside a Greek one, characters beyond the BMP).
TEST(ToolTextArguments, FileNamesAndValuesBeyondAsciiPassThroughWhole) {
    ScratchDir dir;
    const std::string name = "d\u00e9mo \u03b1\u4e16\U0001F600.json";
    const std::string value = "h\u00e9llo \u4e16\u754c \U0001F600";

    const ToolResult demo = RunTool({"demo", name}, dir.Path());
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    // The file has the name given, not one spelled from its bytes.
#if defined(_WIN32)
    const std::filesystem::path file = dir.Path() / Utf8ToUtf16(name);
#else
    const std::filesystem::path file = dir.Path() / name;
#endif
    EXPECT_TRUE(std::filesystem::is_regular_file(file));

    const ToolResult set = RunTool({"set", name, "Greeting", "STRING", value}, dir.Path());
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out.rfind(name + ": Greeting set to ", 0), 0u) << set.out;

    const ToolResult get = RunTool({"get", name, "Greeting"}, dir.Path());
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, value + "\n");

    const ToolResult validate = RunTool({"validate", name}, dir.Path());
    EXPECT_EQ(validate.exitCode, 0) << validate.err;
    EXPECT_EQ(validate.out.rfind(name + ": valid", 0), 0u) << validate.out;

    // A name that is not there is named whole in the message.
    const std::string missing = "\u00fcbrig.json";
    const ToolResult inspect = RunTool({"inspect", missing}, dir.Path());
    EXPECT_EQ(inspect.exitCode, 2);
    EXPECT_NE(inspect.err.find(missing), std::string::npos) << inspect.err;
}

}  // namespace
}  // namespace zu::common::test

#endif  // ZU_TOOL_PATH
