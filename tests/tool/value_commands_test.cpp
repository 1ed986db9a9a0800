/*
 * Runs the tool's get, set and diff commands on small JSON documents and compares exit code,
 * standard output and standard error with tables of expected results. A case writes its documents
 * into a scratch directory of its own, so a set in one case cannot change what another reads. The
 * get cases pin down how values print, and the set test relies on that: after a write it runs get
 * on the same path to see what reached the file. The exit codes follow the command: in get and
 * set, 2 stands for unusable arguments or an unreadable file and 1 for a document that cannot
 * satisfy the request, while in diff 1 means that the documents differ, so an invalid document
 * gives 2 there.
 */
#if defined(ZU_TOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ToolProcess.h"

namespace zu::common::test {
namespace {

// A document with a value of each shape, plain members beside them, and one
// value that does not read back.
const std::string kDocument = R"({"Version": 2, "Format": "f",
    "s": {"Type": "STRING", "Data": "a b"},
    "z": {"Type": "STRING", "Data": "a\u0000b"},
    "plainZero": "c\u0000d",
    "f": {"Type": "FLOAT", "Data": 0.1},
    "v": {"Type": "VEC3_INT32", "Data": [1, -2, 3]},
    "a": {"Type": "ARRAY_DOUBLE", "Data": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17.5]},
    "list": [{"Type": "BOOL", "Data": true}, 7],
    "plain": {"x": [1, 2]},
    "bad": {"Type": "INT32", "Data": "x"},
    "img": {"Type": "INTERFACE", "Data": {"$Class": "zu::common::ImageBuffer",
            "$UUID": "040eb7c7-6b88-5256-b06c-f5ab3003bf8b", "Parameters": {}}}})";

// The expected output is a std::string and not a C string because two cases expect a zero byte in
// the middle of it, where a C string would end. A failing get is expected to print nothing there,
// so its cases leave it empty.
struct GetCase {
    const char* path;
    int exitCode;
    std::string out;  // the whole standard output
    const char* err;  // expected in standard error; "" means it stays empty
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of GetCase.
// Without it a failure would describe the parameter as raw bytes instead of its path.
void PrintTo(const GetCase& c, std::ostream* os) { *os << c.path; }

// Carries no state: it ties the parameter type to the suite, and TEST_P and
// INSTANTIATE_TEST_SUITE_P must both name it for the cases to run.
class ToolGet : public ::testing::TestWithParam<GetCase> {};

TEST_P(ToolGet, PrintsTheValueAtAPath) {
    const GetCase& c = GetParam();
    ScratchDir dir;
    const std::string file = dir.Write("document.json", kDocument).string();
    const ToolResult result = RunTool({"get", file, c.path});
    // An expectation that does not stop the test, so that a wrong exit code is reported together
    // with the wrong output that came with it.
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // Compares the whole output, final newline included, by length and not up to a zero byte.
    EXPECT_EQ(result.out, c.out);
    ExpectStream(result.err, c.err);
}

// The strings with a zero byte are built with an explicit length: "a\0b\n" has 4 bytes to keep (a,
// zero, b, newline), and without the 4 the constructor would stop after the a. Failing paths come
// in two kinds, both with exit code 1: "bad" exists but its data is no INT32, while "nope" and
// "list[2]" name no member, the list having just the elements 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolGet,
    ::testing::Values(
        GetCase{"s", 0, "a b\n", ""}, GetCase{"f", 0, "0.1\n", ""},
        // Every byte of a string, a zero byte too.
        GetCase{"z", 0, std::string("a\0b\n", 4), ""},
        GetCase{"plainZero", 0, std::string("c\0d\n", 4), ""}, GetCase{"v", 0, "[1, -2, 3]\n", ""},
        // Every element, where inspect shortens long arrays.
        GetCase{"a", 0, "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17.5]\n", ""},
        GetCase{"list[0]", 0, "true\n", ""}, GetCase{"list[1]", 0, "7\n", ""},
        GetCase{"plain", 0, "{\"x\":[1,2]}\n", ""}, GetCase{"plain/x", 0, "[1,2]\n", ""},
        GetCase{"Version", 0, "2\n", ""}, GetCase{"Format", 0, "f\n", ""},
        GetCase{"img", 0, "zu::common::ImageBuffer\n", ""},
        GetCase{"img/Data/Parameters", 0, "{}\n", ""},
        GetCase{"bad", 1, "", "bad does not read back: \"Data\" is not a value of type INT32"},
        GetCase{"nope", 1, "", "has no member nope"},
        GetCase{"list[2]", 1, "", "has no member list[2]"}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in a parameter name and wants the
        // names in a suite to be unique, so other characters become underscores: "list[0]" gives
        // "list_0_" and "plain/x" gives "plain_x". Two paths that differ in punctuation alone,
        // such as "a/b" and "a[b", would collide and could not both be cases.
        std::string name;
        // The cast below matters for bytes above 127: where char is signed they are negative, and
        // passing a negative value other than EOF to isalnum is undefined.
        for (const char c : std::string(info.param.path))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Files that cannot be read are usage errors; documents that are not valid fail.
TEST(ToolGetAndSet, RefuseFilesThatAreNotDocuments) {
    ScratchDir dir;
    // Well-formed JSON that is still no document, because its version is negative. This separates
    // the refusal of an invalid document (1) from that of a file that cannot be read (2).
    const std::string invalid = dir.Write("invalid.json", R"({"Version": -1, "f": 1})").string();
    const std::string missing = (dir.Path() / "missing.json").string();
    // The cases that lack an operand name the invalid file and still expect 2 with a message about
    // operands, so a wrong argument count takes precedence over the state of the document.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* err;
    } cases[] = {
        {{"get", missing, "f"}, 2, "cannot read"},
        {{"get", invalid, "f"}, 1, "is not a valid document: no unsigned \"Version\": it is -1"},
        {{"get", invalid}, 2, "needs FILE and PATH"},
        {{"set", missing, "f", "INT32", "1"}, 2, "cannot read"},
        {{"set", invalid, "f", "INT32", "1"}, 1, "is not a valid document"},
        {{"set", invalid, "f", "INT32"}, 2, "needs FILE, PATH, TYPE and VALUE"},
    };
    for (const auto& c : cases) {
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.front() << " " << c.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    // Two of the cases above are set commands on this file. A refused set must not have rewritten
    // it, not even in another layout.
    EXPECT_EQ(ReadFile(invalid), R"({"Version": -1, "f": 1})");
}

// The meaning of the last field depends on the exit code. With 0 it is the exact text that get
// prints, without the newline; otherwise it is a fragment to be found in standard error.
struct SetCase {
    // Used unchanged as the GoogleTest parameter name, so it must be unique in the table and
    // consist of letters, digits or underscores.
    const char* name;
    std::vector<std::string> arguments;  // after FILE
    int exitCode;
    const char* got;  // what get prints for the path afterwards, or the error expected
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class ToolSet : public ::testing::TestWithParam<SetCase> {};

// A value that fits its type is written and reads back, and the document
// stays exact; a value that does not fit, or a place that holds no value,
// leaves the file byte for byte as it was.
TEST_P(ToolSet, WritesValuesThatFitAndRefusesTheRest) {
    const SetCase& c = GetParam();
#if defined(_WIN32)
    // On Windows the tool takes its arguments as UTF-16 and converts them:
    // bytes that are not UTF-8 cannot be passed to it at all.
    if (std::string_view(c.got).find("not valid UTF-8") != std::string_view::npos)
        GTEST_SKIP() << "an argument that is not UTF-8 cannot reach the tool on Windows";
#endif
    ScratchDir dir;
    // A fresh copy for each case, since a successful set rewrites the file and the refusal branch
    // compares it with the original text.
    const std::string file = dir.Write("document.json", kDocument).string();
    std::vector<std::string> arguments{"set", file};
    // The path and the type come first, so the checks below may take them as elements 0 and 1. The
    // value has no fixed index: one case puts "--" before it so that a string starting with a dash
    // is taken as it is.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ToolResult result = RunTool(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // A refusal ends the test here, because the checks further down read back a value that was
    // never written.
    if (c.exitCode != 0) {
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.got), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(file), kDocument);
        return;
    }
    // Silent on standard error even though the document still holds a value that does not read
    // back: set does not complain about members it was not asked to change.
    EXPECT_EQ(result.err, "");
    // A search from the right that starts at position 0 can match at position 0 alone, so this
    // tests for a prefix. For the first case the prefix is the file name followed by ": f set to
    // FLOAT ". The space after the type keeps a longer type name from passing; what follows it is
    // left open.
    EXPECT_EQ(result.out.rfind(file + ": " + c.arguments[0] + " set to " + c.arguments[1] + " ", 0),
              0u)
        << result.out;
    // A second run of the tool reads the file again, so this shows what was stored and not what
    // set believed it had stored.
    EXPECT_EQ(RunTool({"get", file, c.arguments[0]}).out, std::string(c.got) + "\n");
    // The rest of the document is as it was.
    EXPECT_EQ(RunTool({"get", file, "s"}).out, "a b\n");
    // Holds also for the case that adds plain/y: the new member goes beside x in the same object
    // and leaves x alone.
    EXPECT_EQ(RunTool({"get", file, "plain/x"}).out, "[1,2]\n");
    // Strict validation is expected to fail after a successful set, because the member "bad" is
    // still in the document. A success case that replaced "bad" would break this check and would
    // need one of its own.
    const ToolResult strict = RunTool({"validate", "--strict", file});
    EXPECT_EQ(strict.exitCode, 1) << "only the value that does not read back fails: " << strict.out;
    // Exactly one bad value, so the written one reads back. The total after "of" is left open
    // because some cases add a member and so raise it.
    EXPECT_NE(strict.out.find(": invalid: 1 of "), std::string::npos) << strict.out;
    EXPECT_NE(strict.out.find(" values do not read back; first bad:"), std::string::npos)
        << strict.out;
}

// Narrowing is refused, and the message shows what would have been stored: 300 as a byte is 300 -
// 256 = 44, and -1 as a 32-bit unsigned is 4294967295. The largest UINT64 must come back digit for
// digit, which a detour through double would not give. The 50000 nested brackets must end in an
// ordinary refusal, not in exhausted stack. The bytes c0 af are an overlong form of "/", which
// UTF-8 forbids. Exit code 2 marks arguments wrong in themselves, 1 a well-formed path for which
// this document has no place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolSet,
    ::testing::Values(
        SetCase{"ReplacesAFloat", {"f", "FLOAT", "0.25"}, 0, "0.25"},
        SetCase{"ChangesTheType", {"f", "INT32", "-5"}, 0, "-5"},
        SetCase{"NewMember", {"new", "VEC3_FLOAT", "[1, 2.5, -3]"}, 0, "[1, 2.5, -3]"},
        SetCase{"NewMemberOfANestedObject",
                {"plain/y", "UINT64", "18446744073709551615"},
                0,
                "18446744073709551615"},
        SetCase{"ElementOfAnArray", {"list[0]", "BOOL", "false"}, 0, "false"},
        SetCase{"StringTakenAsItIs", {"t", "STRING", "--", "-5 [not json]"}, 0, "-5 [not json]"},
        SetCase{"ValueOfTheWrongShape",
                {"v", "VEC3_INT32", "[1, 2]"},
                2,
                "[1,2] is not a value of type VEC3_INT32"},
        SetCase{"TooManyElements",
                {"v", "VEC2_INT32", "[1, 2, 3]"},
                2,
                "does not fit VEC2_INT32: 3 elements reads as 2 elements"},
        SetCase{"OutOfRange",
                {"f", "BYTE", "300"},
                2,
                "300 does not fit BYTE: 300 reads as 44 (out of range for uint8)"},
        SetCase{
            "NegativeForUnsigned", {"f", "UINT32", "-1"}, 2, "a negative number read as unsigned"},
        SetCase{"ElementNegativeForUnsigned",
                {"v", "VEC2_UINT32", "[1, -1]"},
                2,
                "element [1] -1 reads as 4294967295"},
        SetCase{"FractionForInteger", {"f", "INT32", "2.5"}, 2, "a fraction read as an integer"},
        SetCase{"BeyondFloatRange", {"f", "FLOAT", "1e300"}, 2, "beyond float range"},
        SetCase{"NumberForBool", {"f", "BOOL", "1"}, 2, "1 is not a value of type BOOL"},
        SetCase{"NotJson", {"f", "INT32", "abc"}, 2, "\"abc\" is not a value of type INT32"},
        SetCase{"NestedArrays",
                {"v", "ARRAY_INT32", std::string(50000, '[') + std::string(50000, ']')},
                2,
                "is not a value of type ARRAY_INT32"},
        SetCase{
            "Object", {"v", "VEC2_INT32", "{\"a\": 1}"}, 2, "is not a value of type VEC2_INT32"},
        SetCase{"UnknownType", {"f", "INT31", "1"}, 2, "unknown type \"INT31\""},
        SetCase{"StringNotUtf8", {"s", "STRING", "a\xff"}, 2, "VALUE is not valid UTF-8"},
        SetCase{"NumberTextNotUtf8", {"f", "INT32", "1\xc3"}, 2, "VALUE is not valid UTF-8"},
        SetCase{"PathNotUtf8", {"n\xc0\xafw", "INT32", "1"}, 2, "PATH is not valid UTF-8"},
        SetCase{"PointerFromText", {"f", "POINTER", "0"}, 2, "cannot be given as text"},
        SetCase{"HeaderMember", {"Version", "UINT32", "3"}, 2, "belongs to the document's header"},
        SetCase{"PlainMember",
                {"plain", "INT32", "1"},
                1,
                "plain holds object, 1 member, not a serialised value"},
        SetCase{"PastTheEndOfAnArray", {"list[5]", "INT32", "1"}, 1, "no member list[5]"},
        SetCase{"MissingParent", {"missing/x", "INT32", "1"}, 1, "no member missing/x"},
        SetCase{"EmptyStep", {"plain//x", "INT32", "1"}, 2, "\"plain//x\" is not a member path"},
        SetCase{"BadIndex", {"list[x]", "INT32", "1"}, 2, "\"list[x]\" is not a member path"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both member texts begin with a comma, since the test puts them straight after the version and
// then closes the object: ", \"k\": 1" becomes {"Version": 1, "k": 1}. Empty expected lines mean
// no output whatever, not even the two file lines.
struct DiffCase {
    const char* name;
    std::string a, b;  // the members after the header {"Version": 1}
    std::vector<std::string> options;
    int exitCode;
    std::string lines;  // after the "---" and "+++" lines
};

void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

// The data is inserted as it stands, so it must already be JSON: Value("INT32", "5") gives
// {"Type": "INT32", "Data": 5}, and a string would have to bring its own quotes. Nothing is
// escaped.
std::string Value(const char* type, const std::string& data) {
    return std::string(R"({"Type": ")") + type + R"(", "Data": )" + data + "}";
}

// An object of a class that no factory makes, with an INT32 parameter
// "Width" and a plain member "Note".
std::string UnknownObject(const char* width, const char* note) {
    // Both arguments are JSON text, not plain strings: a note is passed with its quotes, and a
    // width may be spelled "3" or "3.0", which one case uses to show that two spellings of one
    // INT32 agree.
    return std::string(R"({"$Class": "vendor::Unknown", "$UUID": )"
                       R"("1f2005b3-7e4f-6fff-a51c-c9042e8d3f61", "Note": )") +
           note + R"(, "Parameters": {"Width": )" + Value("INT32", width) + "}}";
}

class ToolDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(ToolDiff, ComparesMembersAndValuesAsTheyReadBack) {
    const DiffCase& c = GetParam();
    ScratchDir dir;
    const std::string a = dir.Write("a.json", R"({"Version": 1)" + c.a + "}").string();
    const std::string b = dir.Write("b.json", R"({"Version": 1)" + c.b + "}").string();
    // Options go before the two files. The table has the tolerance both as two arguments and as
    // one with an equals sign, so both spellings are covered.
    std::vector<std::string> arguments{"diff"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(a);
    arguments.push_back(b);
    const ToolResult result = RunTool(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.err, "");
    // The first file belongs to "---" and the lines with "-", the second to "+++" and "+", so the
    // order in which the paths were pushed above decides the sides.
    EXPECT_EQ(result.out, c.lines.empty() ? "" : "--- " + a + "\n+++ " + b + "\n" + c.lines);
}

// Typed values are compared after reading, so 0.1 and 0.10000000149011612 agree as FLOAT, being
// the same float. Tolerance applies to floating-point elements: 2.0 against 2.1 is 0.1 apart and
// exceeds 0.05, while the integers 1 and 2 differ even with a tolerance of 5. Arrays of 18
// elements show just 16, so a change in the last one would print two identical lines but for the
// added remark. A removed object gives one line, without its members. Interface values are also
// compared member by member, which finds changes that the printed class name cannot show.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolDiff,
    ::testing::Values(
        DiffCase{"Same",
                 ", \"x\": " + Value("INT32", "5"),
                 ", \"x\": " + Value("INT32", "5"),
                 {},
                 0,
                 ""},
        DiffCase{"TwoTextsOfOneFloat",
                 ", \"x\": " + Value("FLOAT", "0.1"),
                 ", \"x\": " + Value("FLOAT", "0.10000000149011612"),
                 {},
                 0,
                 ""},
        DiffCase{"WholeNumberReadAsAnInteger",
                 ", \"x\": " + Value("INT32", "1.0"),
                 ", \"x\": " + Value("INT32", "1"),
                 {},
                 0,
                 ""},
        DiffCase{"FloatsExactByDefault",
                 ", \"x\": " + Value("DOUBLE", "1.0"),
                 ", \"x\": " + Value("DOUBLE", "1.0000001"),
                 {},
                 1,
                 "- x: DOUBLE 1\n+ x: DOUBLE 1.0000001\n"},
        DiffCase{"FloatsWithinTolerance",
                 ", \"x\": " + Value("VEC2_FLOAT", "[1.0, 2.0]"),
                 ", \"x\": " + Value("VEC2_FLOAT", "[1.0000001, 1.9999999]"),
                 {"--tolerance", "1e-6"},
                 0,
                 ""},
        DiffCase{"FloatsBeyondTolerance",
                 ", \"x\": " + Value("ARRAY_DOUBLE", "[1.0, 2.0]"),
                 ", \"x\": " + Value("ARRAY_DOUBLE", "[1.0, 2.1]"),
                 {"--tolerance=0.05"},
                 1,
                 "- x: ARRAY_DOUBLE [1, 2]\n+ x: ARRAY_DOUBLE [1, 2.1]\n"},
        DiffCase{"IntegersNeverTolerant",
                 ", \"x\": " + Value("INT32", "1"),
                 ", \"x\": " + Value("INT32", "2"),
                 {"--tolerance", "5"},
                 1,
                 "- x: INT32 1\n+ x: INT32 2\n"},
        DiffCase{"ArraysOfOtherLengths",
                 ", \"x\": " + Value("ARRAY_INT32", "[1, 2]"),
                 ", \"x\": " + Value("ARRAY_INT32", "[1, 2, 3]"),
                 {},
                 1,
                 "- x: ARRAY_INT32 [1, 2]\n+ x: ARRAY_INT32 [1, 2, 3]\n"},
        DiffCase{"OtherType",
                 ", \"x\": " + Value("INT32", "5"),
                 ", \"x\": " + Value("INT64", "5"),
                 {},
                 1,
                 "- x: INT32 5\n+ x: INT64 5\n"},
        DiffCase{
            "DifferencePastTheElementsShown",
            ", \"x\": " + Value("ARRAY_INT32", "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]"),
            ", \"x\": " + Value("ARRAY_INT32", "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2]"),
            {},
            1,
            "- x: ARRAY_INT32 [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ... 18 elements] "
            "(differs past the elements shown)\n"
            "+ x: ARRAY_INT32 [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ... 18 elements] "
            "(differs past the elements shown)\n"},
        DiffCase{"HeaderMembers",
                 ", \"Format\": \"a\"",
                 ", \"Version String\": \"1.0\"",
                 {},
                 1,
                 "- Format: string \"a\"\n+ Version String: string \"1.0\"\n"},
        DiffCase{"RemovedObjectHidesItsMembers",
                 ", \"g\": {\"x\": " + Value("INT32", "1") + "}, \"k\": 1",
                 ", \"k\": 1",
                 {},
                 1,
                 "- g: object, 1 member\n"},
        DiffCase{"AddedAndChangedPlainMembers",
                 ", \"k\": [1, \"s\"]",
                 ", \"k\": [1, \"t\", null], \"n\": true",
                 {},
                 1,
                 "- k[1]: string \"s\"\n+ k[1]: string \"t\"\n+ k[2]: null\n+ n: boolean true\n"},
        DiffCase{"PlainNumbersCompareByValue", ", \"k\": 1", ", \"k\": 1.0", {}, 0, ""},
        DiffCase{"ValueAgainstPlainMember",
                 ", \"k\": " + Value("INT32", "1"),
                 ", \"k\": {\"a\": 1}",
                 {},
                 1,
                 "- k: INT32 1\n+ k: object, 1 member\n"},
        DiffCase{"MembersOfAnInterfaceValue",
                 ", \"i\": " + Value("INTERFACE", R"({"$Class": "zu::common::ImageBuffer",
                     "$UUID": "040eb7c7-6b88-5256-b06c-f5ab3003bf8b", "Parameters": {}})"),
                 ", \"i\": " + Value("INTERFACE", R"({"$Class": "zu::common::ImageBuffer",
                     "$UUID": "040eb7c7-6b88-5256-b06c-f5ab3003bf8b", "Parameters": {}, "Extra": 1})"),
                 {},
                 1,
                 "+ i/Data/Extra: unsigned 1\n"},
        // Objects of a class that no factory makes are compared member by member.
        DiffCase{"MembersOfObjectsThatDoNotReadBack",
                 ", \"i\": " + Value("INTERFACE", UnknownObject("3", "\"a\"")),
                 ", \"i\": " + Value("INTERFACE", UnknownObject("4", "\"a\"")),
                 {},
                 1,
                 "- i/Data/Parameters/Width: INT32 3\n+ i/Data/Parameters/Width: INT32 4\n"},
        DiffCase{"ObjectsThatDoNotReadBackAgree",
                 ", \"i\": " + Value("INTERFACE", UnknownObject("3", "\"a\"")),
                 ", \"i\": " + Value("INTERFACE", UnknownObject("3.0", "\"a\"")),
                 {},
                 0,
                 ""},
        DiffCase{"PlainMemberOfObjectsThatDoNotReadBack",
                 ", \"i\": " + Value("INTERFACE", UnknownObject("3", "\"a\"")),
                 ", \"i\": " + Value("INTERFACE", UnknownObject("3", "\"b\"")),
                 {},
                 1,
                 "- i/Data/Note: string \"a\"\n+ i/Data/Note: string \"b\"\n"},
        DiffCase{"ValuesThatDoNotReadBackOfOtherTypes",
                 ", \"i\": " + Value("INTERFACE", UnknownObject("3", "\"a\"")),
                 ", \"i\": " + Value("VEC2_FLOAT", UnknownObject("3", "\"a\"")),
                 {},
                 1,
                 "- i: value does not read back: no factory creates class vendor::Unknown (id "
                 "1f2005b3-7e4f-6fff-a51c-c9042e8d3f61): is the factory of its class given?\n"
                 "+ i: value does not read back: \"Data\" is not a value of type VEC2_FLOAT "
                 "(STATUS_ERROR)\n"},
        DiffCase{"ObjectThatReadsBackAgainstOneThatDoesNot",
                 ", \"i\": " + Value("INTERFACE", R"({"$Class": "zu::common::ImageBuffer",
                     "$UUID": "040eb7c7-6b88-5256-b06c-f5ab3003bf8b", "Parameters": {}})"),
                 ", \"i\": " + Value("INTERFACE", R"({"$Class": "zu::common::ImageBuffer",
                     "$UUID": "040eb7c7-6b88-5256-b06c-f5ab3003bf8b", "Parameters": []})"),
                 {},
                 1,
                 "- i: INTERFACE zu::common::ImageBuffer\n"
                 "+ i: value does not read back: \"Data\" is not a value of type INTERFACE "
                 "(STATUS_ERROR)\n"
                 "- i/Data/Parameters: object, empty\n+ i/Data/Parameters: array, empty\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Exit code 2 in each case, also for the invalid document that get and set answer with 1: a script
// must be able to tell "these differ" from "these could not be compared".
TEST(ToolDiffUsage, UnreadableOrInvalidDocumentsAndBadTolerances) {
    ScratchDir dir;
    const std::string valid = dir.Write("valid.json", R"({"Version": 1})").string();
    const std::string invalid = dir.Write("invalid.json", R"({"Version": 1.5})").string();
    const std::string missing = (dir.Path() / "missing.json").string();
    // The tolerance cases compare the valid file with itself, so nothing but the tolerance can
    // make them fail. "-1" must be taken as the option's value and not as another option, and
    // "inf" is refused although common number parsers accept it.
    const struct {
        std::vector<std::string> arguments;
        const char* err;
    } cases[] = {
        {{"diff", valid, invalid}, "is not a valid document: no unsigned \"Version\": it is 1.5"},
        {{"diff", missing, valid}, "cannot read"},
        {{"diff", valid}, "needs two files"},
        {{"diff", "--tolerance", "-1", valid, valid},
         "--tolerance needs a number of 0 or more, not \"-1\""},
        {{"diff", "--tolerance", "abc", valid, valid}, "not \"abc\""},
        {{"diff", "--tolerance", "inf", valid, valid}, "not \"inf\""},
    };
    for (const auto& c : cases) {
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.err;
        // Nothing may be printed before the refusal, not even the two file lines, so a caller
        // never receives the beginning of a comparison that did not take place.
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace zu::common::test

#endif  // ZU_TOOL_PATH
