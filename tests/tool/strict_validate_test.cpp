/*
 * Checks validate --strict, which also fails documents whose numbers are readable but come back as
 * different values. Each row of a table becomes a document with a single value, "v", that goes
 * through plain validation, inspect and strict validation in turn; plain validation must pass each
 * time, and its output is what strict validation must repeat when there is nothing to report. Two
 * further tests cover several findings in one document, together with exit codes, and a document
 * the tool wrote itself. Without ZU_TOOL_PATH nothing here is compiled.
 */
#if defined(ZU_TOOL_PATH)

#include <gtest/gtest.h>

#include "support/ToolProcess.h"

namespace zu::common::test {
namespace {

// One value and what strict validation should say about it. An empty report switches the test to
// the expectations for an exact value, so it must be "" and not null: the test reads its first
// character.
struct StrictCase {
    const char* name;
    const char* type;
    // Raw JSON, pasted into the document unquoted. A text value has to bring its own quotes, as
    // StringIsNotChecked does.
    const char* data;
    const char* report;  // the line after "FILE: v", or "" when the value reads back as written
};

// Failure messages then show the case's name instead of the bytes of four pointers.
void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }

class ToolStrictValidate : public ::testing::TestWithParam<StrictCase> {};

// A number that reads back as another value passes plain validation (the
// library reads it by the format's rules) and fails the strict one, which
// names the member, the text, the value read and why.
TEST_P(ToolStrictValidate, ReportsNumbersThatReadBackAsOtherValues) {
    const StrictCase& c = GetParam();
    ScratchDir dir;
    // The row Int32OutOfRange becomes {"Version": 1, "v": {"Type": "INT32", "Data": 4294967296}}.
    const std::string file =
        dir.Write("document.json", std::string(R"({"Version": 1, "v": {"Type": ")") + c.type +
                                       R"(", "Data": )" + c.data + "}}")
            .string();
    // Expected to pass for inexact numbers as well. Its output is kept for the comparison with the
    // strict run below.
    const ToolResult plain = RunTool({"validate", file});
    EXPECT_EQ(plain.exitCode, 0) << plain.out;

    // inspect shows the value with what is not exact about it, and judges as validate does.
    const ToolResult inspect = RunTool({"inspect", file});
    EXPECT_EQ(inspect.exitCode, 0);
    // Compares two truth values, so it fails both when the remark is missing from an inexact value
    // and when it appears on an exact one.
    EXPECT_EQ(inspect.out.find("(not exact: ") != std::string::npos, *c.report != '\0')
        << inspect.out;

    const ToolResult strict = RunTool({"validate", "--strict", file});
    // Findings are part of the result and go to standard output, even with exit code 1.
    EXPECT_EQ(strict.err, "");
    if (*c.report == '\0') {
        EXPECT_EQ(strict.exitCode, 0);
        EXPECT_EQ(strict.out, plain.out);
    } else {
        EXPECT_EQ(strict.exitCode, 1);
        // The whole output is compared, so a second finding would fail the test; each reporting
        // row must hold exactly one inexact number. The report follows "v" directly, which is why
        // it starts with a colon for a single value and with an index such as [1] for an element.
        EXPECT_EQ(strict.out, file + ": not exact: 1 number reads back as another value\n" + file +
                                  ": v" + c.report + "\n");
    }
}

// Integers out of range keep their low bits: 300 - 256 = 44 for a byte, 200 - 256 = -56 for a
// char, and 4294967296, which is 2^32, leaves 0 in 32 bits. Fractions are cut towards zero, so
// -2.9 gives -2. A float holds whole numbers exactly up to 2^24 = 16777216 and a double up to
// 2^53, so one more than either rounds back down. Rounding alone is no finding for a decimal
// fraction such as 0.1, nor for 1e30. The reports show numbers as reprinted, 1e300 as 1e+300.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolStrictValidate,
    ::testing::Values(
        StrictCase{"Int32OutOfRange", "INT32", "4294967296",
                   ": 4294967296 reads as 0 (out of range for int32)"},
        StrictCase{"Int32BelowRange", "INT32", "-2147483649",
                   ": -2147483649 reads as 2147483647 (out of range for int32)"},
        StrictCase{"ByteOutOfRange", "BYTE", "300", ": 300 reads as 44 (out of range for uint8)"},
        StrictCase{"CharOutOfRange", "CHAR", "200", ": 200 reads as -56 (out of range for char)"},
        StrictCase{"Uint32Negative", "UINT32", "-1",
                   ": -1 reads as 4294967295 (a negative number read as unsigned)"},
        StrictCase{"Uint64Negative", "UINT64", "-1",
                   ": -1 reads as 18446744073709551615 (a negative number read as unsigned)"},
        StrictCase{"Int64AboveRange", "INT64", "9223372036854775808",
                   ": 9223372036854775808 reads as -9223372036854775808 (out of range for int64)"},
        StrictCase{"FractionAsInteger", "INT32", "2.5",
                   ": 2.5 reads as 2 (a fraction read as an integer)"},
        StrictCase{"NegativeFractionAsInteger", "INT64", "-2.9",
                   ": -2.9 reads as -2 (a fraction read as an integer)"},
        StrictCase{"WholeFloatOutOfRange", "INT32", "4294967296.0",
                   ": 4294967296.0 reads as 0 (out of range for int32)"},
        StrictCase{"NegativeWholeFloatAsUnsigned", "UINT32", "-3.0",
                   ": -3.0 reads as 4294967293 (a negative number read as unsigned)"},
        StrictCase{"BeyondFloatRange", "FLOAT", "1e300",
                   ": 1e+300 reads as inf (beyond float range)"},
        StrictCase{"TooSmallForFloat", "FLOAT", "1e-50",
                   ": 1e-50 reads as 0 (too small for float)"},
        StrictCase{"IntegerNotExactAsFloat", "FLOAT", "16777217",
                   ": 16777217 reads as 16777216 (an integer not exact as float)"},
        StrictCase{"WholeFloatNotExactAsFloat", "FLOAT", "16777217.0",
                   ": 16777217.0 reads as 16777216 (an integer not exact as float)"},
        StrictCase{"ArrayElementWholeFloatNotExactAsFloat", "ARRAY_FLOAT", "[0.5, 16777217.0]",
                   "[1]: 16777217.0 reads as 16777216 (an integer not exact as float)"},
        StrictCase{"IntegerNotExactAsDouble", "DOUBLE", "9007199254740993",
                   ": 9007199254740993 reads as 9007199254740992 (an integer not exact as double)"},
        StrictCase{"RecordElementNegativeAsUnsigned", "VEC3_UINT32", "[1, -1, 2]",
                   "[1]: -1 reads as 4294967295 (a negative number read as unsigned)"},
        StrictCase{
            "RecordWithExtraElements", "VEC2_INT32", "[1, 2, 3]",
            ": 3 elements reads as 2 elements (elements past the record's count are not read)"},
        StrictCase{"RecordBoolFromNumber", "VEC2_BOOL", "[true, 5]",
                   "[1]: 5 reads as true (a number other than 0 and 1 read as a boolean)"},
        StrictCase{"ArrayElementOutOfRange", "ARRAY_INT32", "[0, 1, 2147483648]",
                   "[2]: 2147483648 reads as -2147483648 (out of range for int32)"},
        StrictCase{"ArrayOfInt64AboveRange", "ARRAY_INT64", "[18446744073709551615]",
                   "[0]: 18446744073709551615 reads as -1 (out of range for int64)"},
        // What the library writes, and the ends of each range, read back as written.
        StrictCase{"Int32Ends", "ARRAY_INT32", "[-2147483648, 2147483647]", ""},
        StrictCase{"Uint64Largest", "UINT64", "18446744073709551615", ""},
        StrictCase{"Int64Smallest", "INT64", "-9223372036854775808", ""},
        StrictCase{"CharEnds", "VEC2_CHAR", "[-128, 127]", ""},
        StrictCase{"ByteLargest", "BYTE", "255", ""},
        // Unsigned 64-bit elements are written as the signed number of their bits.
        StrictCase{"Uint64ElementsWrittenSigned", "ARRAY_UINT64", "[-1, 9223372036854775807]", ""},
        StrictCase{"WholeFloatAsInteger", "INT32", "3.0", ""},
        StrictCase{"DecimalFractionRoundsToFloat", "FLOAT", "0.1", ""},
        StrictCase{"WholeFloatExactAsFloat", "FLOAT", "16777216.0", ""},
        StrictCase{"DecimalBeyondIntegersRoundsToFloat", "FLOAT", "1e30", ""},
        StrictCase{"FloatWrittenAtDoublePrecision", "VEC2_FLOAT",
                   "[0.10000000149011612, -3.4028234663852886e+38]", ""},
        StrictCase{"BoolsFromZeroAndOne", "VEC2_BOOL", "[0, 1]", ""},
        StrictCase{"PointerComesBackNullByDesign", "POINTER", "12345", ""},
        StrictCase{"StringIsNotChecked", "STRING", "\"300\"", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every number is reported, in document order, each on its own line.
TEST(ToolStrictValidateReport, ListsEveryNumberAndKeepsTheWorstExitCode) {
    ScratchDir dir;
    // Three numbers are inexact: one in a and two in b, where the 7 between them reads back as
    // written and must not be listed. The interface value c adds no finding.
    const std::string edited = dir.Write("edited.json", R"({"Version": 1,
        "a": {"Type": "BYTE", "Data": 300},
        "b": {"Type": "ARRAY_UINT32", "Data": [-1, 7, -2]},
        "c": {"Type": "INTERFACE", "Data": {"$Class": "zu::common::ImageBuffer",
              "$UUID": "040eb7c7-6b88-5256-b06c-f5ab3003bf8b",
              "Parameters": {}}}})")
                                   .string();
    const ToolResult result = RunTool({"validate", "--strict", edited});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    // The heading gives the total, in the plural form here, and each line repeats the file's name.
    // Element indexes count from 0 and include the exact elements, so -2 is b[2]. The values wrap
    // at 2^32: -1 becomes 4294967295 and -2 becomes 4294967294.
    EXPECT_EQ(result.out,
              edited + ": not exact: 3 numbers read back as other values\n" + edited +
                  ": a: 300 reads as 44 (out of range for uint8)\n" + edited +
                  ": b[0]: -1 reads as 4294967295 (a negative number read as unsigned)\n" + edited +
                  ": b[2]: -2 reads as 4294967294 (a negative number read as unsigned)\n");

    const std::string missing = (dir.Path() / "missing.json").string();
    // The edited file alone gives 1; the unreadable one beside it raises the result to 2.
    EXPECT_EQ(RunTool({"validate", "--strict", edited, missing}).exitCode, 2);
    // The option takes no value, so this spelling is refused as a usage error instead of being
    // read as --strict.
    EXPECT_EQ(RunTool({"validate", "--strict=yes", edited}).exitCode, 2);
}

// What the library writes itself, a value of every type at the ends of its
// range, reads back exactly.
TEST(ToolStrictValidateReport, TheLibrarysOwnDocumentsAreExact) {
    ScratchDir dir;
    const std::string file = (dir.Path() / "demo.json").string();
    // Stops the test on failure, because without the demo document the strict run would fail for
    // an unrelated reason.
    ASSERT_EQ(RunTool({"demo", file}).exitCode, 0);
    const ToolResult result = RunTool({"validate", "--strict", file});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    // Looks for the words of the heading and of the remarks, so a finding is caught even if the
    // exit code were 0.
    EXPECT_EQ(result.out.find("not exact"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace zu::common::test

#endif  // ZU_TOOL_PATH
