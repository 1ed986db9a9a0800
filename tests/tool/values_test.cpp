#if defined(ZU_TOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/ToolProcess.h"
#include "zu/common/api/DataType.h"

namespace zu::common::test {
namespace {

// The short names of the codes that have values, from the one type list.
std::vector<std::string> NamesOfCodesWithValues() {
    struct Entry {
        DataType code;
        std::string_view kind;
    };
#define ZU_DATA_TYPE(Kind, Code, ...) Entry{static_cast<DataType>(Code), #Kind},
    constexpr Entry entries[] = {
#include "zu/common/api/DataTypes.def"
    };
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        if (entry.kind != "Reserved")
            names.emplace_back(RemoveTypePrefix(DataTypeToString(entry.code)));
    return names;
}

// The demo's document holds a value of every code, which reads back through
// inspect and validate, and is already in the canonical form.
TEST(ToolDemo, DocumentHoldsEveryCodeAndReadsBack) {
    ScratchDir dir;
    const std::string file = (dir.Path() / "demo.json").string();
    const ToolResult demo = RunTool({"demo", file});
    ASSERT_EQ(demo.exitCode, 0) << demo.out << demo.err;
    EXPECT_EQ(demo.err, "");
    EXPECT_NE(demo.out.find("\nevery value came back equal\n"), std::string::npos) << demo.out;

    const ToolResult inspect = RunTool({"inspect", file});
    EXPECT_EQ(inspect.exitCode, 0) << inspect.out;
    // A row "  <key, the short name>   value <type read back> <value>".
    for (const std::string& name : NamesOfCodesWithValues())
        EXPECT_TRUE(
            std::regex_search(inspect.out, std::regex("\n +" + name + " +value " + name + " ")))
            << name;
    EXPECT_NE(inspect.out.find("value INTERFACE zu::common::ImageBuffer\n"), std::string::npos);
    EXPECT_NE(inspect.out.find("string \"zucommon demo\""), std::string::npos);

    EXPECT_EQ(RunTool({"validate", file}).exitCode, 0);
    const ToolResult format = RunTool({"format", file, "-o", "-"});
    EXPECT_EQ(format.exitCode, 0);
    EXPECT_EQ(format.out, ReadText(file));
    // The file the library wrote is left as it is, line ends included.
    const std::string written = ReadFile(file);
    EXPECT_EQ(RunTool({"format", file}).out, file + ": already in canonical form\n");
    EXPECT_EQ(ReadFile(file), written);
}

TEST(ToolDemo, TemporaryDocumentIsRemoved) {
    const ToolResult demo = RunTool({"demo"});
    ASSERT_EQ(demo.exitCode, 0) << demo.out << demo.err;
    // "wrote N values in nested scopes to PATH, a temporary file (N bytes)"
    const std::size_t start = demo.out.find(" to ") + 4;
    const std::size_t end = demo.out.find(", a temporary file");
    ASSERT_LT(start, end) << demo.out;
    const std::filesystem::path written = demo.out.substr(start, end - start);
    EXPECT_EQ(written.filename().string().rfind("zucommon-demo-", 0), 0u) << written;
    EXPECT_FALSE(std::filesystem::exists(written)) << written;
}

TEST(ToolDemo, UnwritableFileAndExtraOperandsAreUsageErrors) {
    ScratchDir dir;
    const struct {
        std::vector<std::string> arguments;
        const char* err;
    } cases[] = {
        {{"demo", (dir.Path() / "missing" / "demo.json").string()}, "cannot write"},
        {{"demo", dir.Path().string()}, "cannot write"},
        {{"demo", "a.json", "b.json"}, "takes at most one FILE"},
    };
    for (const auto& c : cases) {
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments.back();
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
}

TEST(ToolInspect, ShowsDecodedValuesAndWhyOthersDoNotReadBack) {
    ScratchDir dir;
    const auto file = dir.Write("values.json", R"({"Version": 1,
        "good": {"Type": "VEC2_INT32", "Data": [3, -4]},
        "bad": {"Type": "FOO", "Data": 1}})");
    const ToolResult inspect = RunTool({"inspect", file.string()});
    EXPECT_EQ(inspect.exitCode, 1);
    EXPECT_NE(inspect.out.find("  good "), std::string::npos) << inspect.out;
    EXPECT_NE(inspect.out.find(" value VEC2_INT32 [3, -4]\n"), std::string::npos) << inspect.out;
    EXPECT_NE(inspect.out.find(" value does not read back: unknown type \"FOO\"\n"),
              std::string::npos)
        << inspect.out;
}

}  // namespace
}  // namespace zu::common::test

#endif  // ZU_TOOL_PATH
