/*
 * Drives the tool's validate, inspect and format commands as child processes and checks their exit
 * codes and both output streams. A table of documents, each with the start of its expected
 * verdict, goes through the three commands in turn; the tests after it cover several files at
 * once, unreadable input, and where format writes. Each test works in its own ScratchDir, because
 * format rewrites its input in place unless -o names another target. Without ZU_TOOL_PATH the file
 * compiles to nothing.
 */
#if defined(ZU_TOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ToolProcess.h"

namespace zu::common::test {
namespace {

// One row of the table. The text is a std::string because NestedArrays builds its document at run
// time. The verdict does double duty: the output must begin with it, and whether it starts with
// "valid" also decides the expected exit codes.
struct DocumentCase {
    const char* name;
    std::string text;
    const char* verdict;  // expected in the one-line verdict of validate and inspect
};

// GoogleTest finds this overload by argument-dependent lookup and prints the parameter by its
// name, which keeps a document of 200,000 brackets out of the test listing and failure messages.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

// A valid header with an array nested levels deep.
std::string NestedArrays(std::size_t levels) {
    // The enclosing object counts as a level too. The text before the first bracket is 20
    // characters, so the array at column 21 is level 2, the one at column 275 is level 256, and
    // the one at column 276 is the first beyond a limit of 256, the column that the
    // NestedBeyondAnyLimit row expects.
    return "{\"Version\": 1, \"a\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
}

class ToolDocuments : public ::testing::TestWithParam<DocumentCase> {};

// validate, inspect and format agree on every document: a valid one passes
// and formats, an invalid one fails with its reason and is never rewritten.
TEST_P(ToolDocuments, ValidateInspectAndFormatAgree) {
    const DocumentCase& c = GetParam();
    // Tests for a prefix: rfind with position 0 can match only at the start, so "invalid: ..."
    // does not count as valid although it contains the word.
    const bool valid = std::string(c.verdict).rfind("valid", 0) == 0;
    // Lives on the stack so that the folder is removed even when an ASSERT below leaves the test
    // early.
    ScratchDir dir;
    const auto file = dir.Write("document.json", c.text);

    // validate and inspect must run before format, which would replace the text they are meant to
    // judge.
    const ToolResult validate = RunTool({"validate", file.string()});
    EXPECT_EQ(validate.exitCode, valid ? 0 : 1);
    // Only the start of the line is compared, so a row may stop before the parser's full wording.
    // A row that must pin the end of the line includes the "\n" in its verdict.
    EXPECT_EQ(validate.out.rfind(file.string() + ": " + c.verdict, 0), 0u) << validate.out;
    // One verdict line per file; the notes the read took follow, a line each.
    std::size_t line = validate.out.find('\n');
    ASSERT_NE(line, std::string::npos) << validate.out;
    // Here line is the index of the last newline found; the loop ends when that newline is the
    // final character, so output without notes never enters it.
    while (line + 1 < validate.out.size()) {
        // 11 is the length of ": refused: ", so exactly the path and that label are compared and
        // the reason after them is left open.
        EXPECT_EQ(validate.out.compare(line + 1, file.string().size() + 11,
                                       file.string() + ": refused: "),
                  0)
            << validate.out;
        line = validate.out.find('\n', line + 1);
        // Has to stop the test rather than just record a failure: npos + 1 wraps to 0, and the
        // loop would start again from the first line and never end.
        ASSERT_NE(line, std::string::npos) << validate.out;
    }
    // An invalid document is a result, not a failure to run, so its verdict belongs on stdout and
    // stderr stays empty.
    EXPECT_EQ(validate.err, "");

    const ToolResult inspect = RunTool({"inspect", file.string()});
    EXPECT_EQ(inspect.exitCode, valid ? 0 : 1);
    EXPECT_EQ(inspect.out.rfind("document: " + file.string() + "\n" + c.verdict, 0), 0u)
        << inspect.out;

    const ToolResult format = RunTool({"format", file.string()});
    EXPECT_EQ(format.exitCode, valid ? 0 : 1) << format.err;
    if (valid) {
        // The file now holds what format wrote, so this checks that the rewritten document still
        // validates.
        EXPECT_EQ(RunTool({"validate", file.string()}).exitCode, 0);
    } else {
        // Unlike validate and inspect, format reports an invalid document on stderr.
        EXPECT_NE(format.err.find("not written: invalid"), std::string::npos) << format.err;
        EXPECT_EQ(ReadFile(file), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolDocuments,
    ::testing::Values(
        DocumentCase{"VersionAlone", R"({"Version": 3})", "valid, no serialised values"},
        DocumentCase{"NestedMembersOfEveryKind",
                     R"({"Format": "f", "Version": 1, "Version String": "1.0",
                         "a": {"b": [1, -2, 2.5, "s", null, true, {}, []]}})",
                     "valid, no serialised values"},
        DocumentCase{"ByteOrderMarkAndTextAfterTheDocument", "\xef\xbb\xbf{\"Version\": 2} ignored",
                     "valid, no serialised values"},
        DocumentCase{"NotJson", "{\"Version\": 1,\n  \"a\": tru }",
                     "invalid: not JSON at line 2 column 11: syntax error while parsing value - "
                     "invalid literal; last read: '\"a\": tru '"},
        DocumentCase{"UnterminatedObject", "{\"Version\": 1,\n",
                     "invalid: not JSON at line 2 column 1"},
        DocumentCase{"Empty", "", "invalid: not JSON at line 1 column 1"},
        DocumentCase{"NumberOutOfRange", R"({"Version": 1, "x": 1.5e+9999})",
                     "invalid: not JSON at line 1 column 29: number overflow parsing '1.5e+9999'"},
        DocumentCase{"Array", "[{\"Version\": 1}]",
                     "invalid: the document is a JSON array, not an object"},
        DocumentCase{"NestedBeyondAnyLimit", NestedArrays(100000),
                     "invalid: nested too deeply at line 1 column 276: objects and arrays nest "
                     "deeper than 256 levels\n"},
        DocumentCase{"NoVersion", R"({"Format": "f"})",
                     "invalid: no unsigned \"Version\": the member is missing"},
        DocumentCase{"NegativeVersion", R"({"Version": -1})",
                     "invalid: no unsigned \"Version\": it is -1"},
        DocumentCase{"FractionalVersion", R"({"Version": 1.0})",
                     "invalid: no unsigned \"Version\": it is 1.0"},
        DocumentCase{"TextVersion", R"({"Version": "1"})",
                     "invalid: no unsigned \"Version\": it is \"1\""},
        DocumentCase{"SerialisedValues",
                     R"({"Version": 1, "x": {"Type": "INT32", "Data": 5},
                         "list": [{"Type": "BOOL", "Data": true}, {"Type": "VOID", "Data": null}]})",
                     "valid, 3 values read back"},
        DocumentCase{"UnknownType", R"({"Version": 1, "x": {"Type": "FOO", "Data": 1}})",
                     "invalid: 1 of 1 values do not read back; first x: unknown type \"FOO\""},
        DocumentCase{"TypeNotText", R"({"Version": 1, "x": {"Type": 3, "Data": 1}})",
                     "invalid: 1 of 1 values do not read back; first x: \"Type\" is not a string"},
        DocumentCase{"TypeWithoutValues", R"({"Version": 1, "x": {"Type": "ENUM", "Data": 1}})",
                     "invalid: 1 of 1 values do not read back; first x: type ENUM has no values"},
        DocumentCase{"DataOfAnotherKind",
                     R"({"Version": 1, "a": {"b": {"Type": "VEC3_FLOAT", "Data": [1, 2]}}})",
                     "invalid: 1 of 1 values do not read back; first a/b: \"Data\" is not a value "
                     "of type VEC3_FLOAT (STATUS_ERROR)"},
        DocumentCase{"SecondElementOfAnArray",
                     R"({"Version": 1, "list": [{"Type": "BOOL", "Data": true},
                                                {"Type": "BOOL", "Data": 1}]})",
                     "invalid: 1 of 2 values do not read back; first list[1]: \"Data\" is not a "
                     "value of type BOOL"},
        DocumentCase{"InterfaceOfAnUnknownClass",
                     R"({"Version": 1, "x": {"Type": "INTERFACE", "Data":
                         {"$Class": "nobody", "$UUID": "00000000-0000-4000-8000-000000000001"}}})",
                     "invalid: 1 of 1 values do not read back; first x: no factory creates class "
                     "nobody (id 00000000-0000-4000-8000-000000000001)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The worst outcome decides the exit code: 2 for a file that cannot be read,
// else 1 for an invalid one.
TEST(ToolValidate, ExitCodeOfSeveralFiles) {
    ScratchDir dir;
    const std::string valid = dir.Write("valid.json", R"({"Version": 1})").string();
    const std::string invalid = dir.Write("invalid.json", R"({"Version": -1})").string();
    const std::string missing = (dir.Path() / "missing.json").string();
    // The expected code is the highest among the files: invalid, valid and missing give 1, 0 and
    // 2, hence 2. A directory counts as a file that cannot be read.
    const struct {
        std::vector<std::string> files;
        int exitCode;
    } cases[] = {
        {{valid, valid}, 0},
        {{valid, invalid}, 1},
        {{invalid, valid, missing}, 2},
        {{dir.Path().string()}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"validate"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const ToolResult result = RunTool(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    }
    // The missing file stands in the middle to show that it does not end the run: the invalid file
    // after it still gets its verdict, and stdout keeps the order of the arguments.
    const ToolResult mixed = RunTool({"validate", valid, missing, invalid});
    EXPECT_EQ(mixed.out, valid + ": valid, no serialised values\n" + invalid +
                             ": invalid: no unsigned \"Version\": it is -1\n");
    EXPECT_EQ(mixed.err, "zucommon validate: cannot read " + missing + ": no such file\n");
}

TEST(ToolInput, UnreadableFilesAreUsageErrors) {
    ScratchDir dir;
    const std::string missing = (dir.Path() / "missing.json").string();
    // The first element spells out its type because the list's element type is deduced from it;
    // bare braces give nothing to deduce from. The last three rows have the wrong number of files:
    // none for validate and inspect, two for format.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"inspect", missing},
                                                      {"format", missing},
                                                      {"inspect", dir.Path().string()},
                                                      {"validate"},
                                                      {"inspect"},
                                                      {"format", "a", "b"}}) {
        const ToolResult result = RunTool(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.front();
        EXPECT_EQ(result.out, "");
        // The message must name the command that was asked for, which is the first argument.
        EXPECT_EQ(result.err.rfind("zucommon " + arguments.front() + ": ", 0), 0u) << result.err;
    }
}

// The canonical form of the settings documents below.
const std::string kCanonicalSettings =
    "{\n"
    "    \"Format\": \"\xc3\xbc\",\n"
    "    \"Version\": 7,\n"
    "    \"z\": [\n"
    "        1,\n"
    "        {\n"
    "            \"a\": null,\n"
    "            \"b\": true\n"
    "        }\n"
    "    ]\n"
    "}\n";

TEST(ToolFormat, WritesSortedMembersWithFourBlankIndent) {
    ScratchDir dir;
    // Members are out of order at both levels, so sorting has to reach the object inside the
    // array, while the array keeps its own order.
    const auto file = dir.Write(
        "settings.json", R"({"z": [1, {"b": true, "a": null}], "Version": 7, "Format": "ü"})");
    const std::string& canonical = kCanonicalSettings;

    // With "-" as the target the document itself goes to stdout, with no status line around it.
    const ToolResult toStdout = RunTool({"format", file.string(), "-o", "-"});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, canonical);

    const auto copy = dir.Path() / "copy.json";
    const ToolResult toFile = RunTool({"format", file.string(), "-o", copy.string()});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, copy.string() + ": written in canonical form\n");
    EXPECT_EQ(ReadText(copy), canonical);
    // Writing to another target must leave the source alone; this has to be checked before the
    // next call formats the file in place.
    EXPECT_NE(ReadText(file), canonical);

    EXPECT_EQ(RunTool({"format", file.string()}).exitCode, 0);
    EXPECT_EQ(ReadText(file), canonical);
    const ToolResult again = RunTool({"format", file.string()});
    EXPECT_EQ(again.out, file.string() + ": already in canonical form\n");

    // The parent folder "no" does not exist, so the target cannot be created. That gives 2, as
    // unreadable input does, and not the 1 of an invalid document.
    const ToolResult unwritable =
        RunTool({"format", file.string(), "-o", (dir.Path() / "no" / "such.json").string()});
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

#if !defined(_WIN32)
// Symbolic links need a privilege on Windows, and its C++ run time makes none.
TEST(ToolFormat, RewritesWhatALinkPointsTo_LinuxOnly) {
    ScratchDir dir;
    const auto copy = dir.Write(
        "copy.json", R"({"Version": 7, "Format": "\u00fc", "z": [1, {"a": null, "b": true}]})");
    // Rewriting through a link replaces what the link points to.
    const auto link = dir.Path() / "link.json";
    std::filesystem::create_symlink(copy, link);
    EXPECT_EQ(RunTool({"format", link.string()}).exitCode, 0);
    // is_symlink looks at the link itself without following it. Replacing the link's own path with
    // a new file would fail here, and leaving the target untouched would fail on the next line.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(copy), kCanonicalSettings);
}
#endif

}  // namespace
}  // namespace zu::common::test

#endif  // ZU_TOOL_PATH
