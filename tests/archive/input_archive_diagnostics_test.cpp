/*
 * Checks what an input archive reports about a document it refuses: the kind of problem, a
 * message, a position and the text found instead. DiagnosisOf reads all of this through
 * IInputArchiveDiagnostics into a Diagnosis, and ExpectDiagnosis compares that with the expected
 * one. A table of texts covers the kinds of refusal, and a fixture with a temporary folder repeats
 * some of them through files and adds unreadable paths. The last tests cover null out parameters
 * and show that the diagnostics share the archive's identity and reference count.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/ArchiveTestSupport.h"

namespace zu::common::test {
namespace {

using abi::IInputArchiveDiagnostics;

// What an archive says about its document, read through the diagnostics.
struct Diagnosis {
    // The defaults describe an accepted document: no problem, no message, no position and no found
    // text.
    DocumentProblem problem = DOCUMENT_ACCEPTED;
    std::string message;  // compared as a prefix: the parser's words may go on
    // Lines and columns count from 1, the offset from 0, all in bytes. Three zeros mean that the
    // problem has no position, as when the JSON parses but is not an object.
    std::uint64_t line = 0, column = 0, offset = 0;
    std::string found;
};

// The holder takes a reference of its own, so the archive lives through the calls. Everything
// returned is a copy, which lets callers pass the pointer of a temporary archive.
Diagnosis DiagnosisOf(abi::IInputArchive* archive) {
    InterfacePtr<abi::IInputArchive> holder(archive);
    auto* diagnostics = holder.Query<IInputArchiveDiagnostics>();
    Diagnosis diagnosis;
    if (diagnostics == nullptr) {
        // Recorded by hand because an ASSERT cannot leave a function that returns a value. The
        // caller then compares the default diagnosis.
        ADD_FAILURE() << "the input archive has no diagnostics";
        return diagnosis;
    }
    const char* text = nullptr;
    std::uint64_t length = 0;
    EXPECT_EQ(diagnostics->GetProblem(&diagnosis.problem), STATUS_OK);
    EXPECT_EQ(diagnostics->GetProblemMessage(&text, &length), STATUS_OK);
    // Copied at once because text and length are used again for the found text below.
    diagnosis.message.assign(text, length);
    EXPECT_EQ(
        diagnostics->GetProblemPosition(&diagnosis.line, &diagnosis.column, &diagnosis.offset),
        STATUS_OK);
    EXPECT_EQ(diagnostics->GetFoundText(&text, &length), STATUS_OK);
    diagnosis.found.assign(text, length);
    return diagnosis;
}

void ExpectDiagnosis(const Diagnosis& actual, const Diagnosis& expected) {
    EXPECT_EQ(actual.problem, expected.problem);
    // Searching backwards from position 0 can match only at the start, so the result is 0 for a
    // prefix and npos otherwise. An empty expected message matches any message.
    EXPECT_EQ(actual.message.rfind(expected.message, 0), 0u) << actual.message;
    EXPECT_EQ(actual.line, expected.line);
    EXPECT_EQ(actual.column, expected.column);
    EXPECT_EQ(actual.offset, expected.offset);
    EXPECT_EQ(actual.found, expected.found);
}

// The name also becomes the last part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct TextCase {
    const char* name;
    // A std::string rather than a C string, so that a case can carry a zero byte.
    std::string text;
    Diagnosis expected;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the whole
// case, whose text runs to more than half a million bytes for LongArray.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

std::string Repeated(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// "0,1,2,...": the numbers below count, as the JSON library writes them.
std::string Counted(std::size_t count) {
    std::string text;
    // No space follows the commas, because LongArray compares this text with the found text, which
    // is written compactly.
    for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + std::to_string(i);
    return text;
}

// Each character takes two bytes, 200 in all. In LongString the opening quote shifts them by one,
// so a cut at 64 bytes would split the 32nd character. The expected text therefore keeps the quote
// and 31 whole characters, 1 + 62 = 63 bytes.
const std::string kUmlauts = Repeated("\xc3\xbc", 100);

class InputArchiveDiagnostics : public ::testing::TestWithParam<TextCase> {};

// The archive is valid exactly when it reports no problem, and says why not.
TEST_P(InputArchiveDiagnostics, TellWhyATextIsRefused) {
    const TextCase& c = GetParam();
    // Refused texts yield an archive too, which is what makes the diagnostics reachable.
    auto archive = ArchiveFromText(c.text);
    ASSERT_TRUE(archive);
    EXPECT_EQ(IsValid(archive.Get()), c.expected.problem == DOCUMENT_ACCEPTED);
    ExpectDiagnosis(DiagnosisOf(archive.Get()), c.expected);
}

// Positions can be worked out from the texts. In NestedTooDeep the object is level 1 and the
// brackets start at offset 20, so the 256th bracket opens level 257 at offset 20 + 255 = 275,
// column 276. A number that overflows is reported at its last byte, an early end one past the last
// byte. Problems with "Version" come after a successful parse and have no position; 1.0 is refused
// although it is whole, and 18446744073709551616 no longer fits 64 bits and shows up as a
// floating-point number.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputArchiveDiagnostics,
    ::testing::Values(
        TextCase{"Accepted", R"({"Version": 3})", {DOCUMENT_ACCEPTED, "", 0, 0, 0, ""}},
        TextCase{"InvalidLiteralOnTheSecondLine",
                 "{\"Version\": 1,\n  \"a\": tru }",
                 {DOCUMENT_NOT_JSON,
                  "syntax error while parsing value - invalid literal; last read: '\"a\": tru '", 2,
                  11, 25, ""}},
        TextCase{"ByteOrderMarkCountsInTheOffset",
                 "\xef\xbb\xbf{\n\"Version\": 1,\n}",
                 {DOCUMENT_NOT_JSON, "syntax error while parsing object key", 3, 1, 19, ""}},
        TextCase{"EndsEarly",
                 " ",
                 {DOCUMENT_NOT_JSON, "syntax error while parsing value - unexpected end of input",
                  1, 2, 1, ""}},
        TextCase{"TextAfterTheDocument",
                 R"({"Version": 1} x)",
                 {DOCUMENT_NOT_JSON, "syntax error while parsing value", 1, 16, 15, ""}},
        TextCase{"NumberBeyondDoubleRange",
                 R"({"Version": 1, "x": 1.5e+9999})",
                 {DOCUMENT_NOT_JSON, "number overflow parsing '1.5e+9999'", 1, 29, 28, ""}},
        TextCase{"ZeroByte",
                 std::string("{\"Version\": 1}\0", 15),
                 {DOCUMENT_NOT_JSON, "the text holds a zero byte", 1, 15, 14, ""}},
        TextCase{
            "NestedTooDeep",
            R"({"Version": 1, "a": )" + std::string(300, '[') + std::string(300, ']') + "}",
            {DOCUMENT_TOO_DEEP, "objects and arrays nest deeper than 256 levels", 1, 276, 275, ""}},
        // Brackets and escaped quotes inside strings do not count as nesting.
        TextCase{
            "NestedTooDeepAfterBracketsInStrings",
            "{\"k\": \"\\\"[{\",\n\"a\": " + std::string(300, '['),
            {DOCUMENT_TOO_DEEP, "objects and arrays nest deeper than 256 levels", 2, 261, 274, ""}},
        TextCase{"Array",
                 R"([{"Version": 1}])",
                 {DOCUMENT_NOT_OBJECT, "the document is a JSON array, not an object", 0, 0, 0,
                  R"([{"Version":1}])"}},
        // Objects inside in key order, of duplicate keys the last.
        TextCase{"ArrayOfObjects",
                 R"([{"b": 1, "a": [true, null, -2.50], "b": "x"}, {}])",
                 {DOCUMENT_NOT_OBJECT, "the document is a JSON array, not an object", 0, 0, 0,
                  R"([{"a":[true,null,-2.5],"b":"x"},{}])"}},
        TextCase{"LongArray",
                 "[" + Counted(100000) + "]",
                 {DOCUMENT_NOT_OBJECT, "the document is a JSON array, not an object", 0, 0, 0,
                  "[" + Counted(100000).substr(0, 63) + "..."}},
        // Cut after 64 bytes, not inside a character.
        TextCase{"LongString",
                 "\"" + kUmlauts + "\"",
                 {DOCUMENT_NOT_OBJECT, "the document is a JSON string, not an object", 0, 0, 0,
                  "\"" + kUmlauts.substr(0, 62) + "..."}},
        TextCase{
            "NoVersion",
            R"({"Format": "f"})",
            {DOCUMENT_NO_VERSION, "no unsigned \"Version\": the member is missing", 0, 0, 0, ""}},
        TextCase{"NegativeVersion",
                 R"({"Version": -1})",
                 {DOCUMENT_NO_VERSION, "no unsigned \"Version\": it is -1", 0, 0, 0, "-1"}},
        TextCase{"FractionalVersion",
                 R"({"Version": 1.0})",
                 {DOCUMENT_NO_VERSION, "no unsigned \"Version\": it is 1.0", 0, 0, 0, "1.0"}},
        TextCase{"TextVersion",
                 R"({"Version": "1"})",
                 {DOCUMENT_NO_VERSION, "no unsigned \"Version\": it is \"1\"", 0, 0, 0, "\"1\""}},
        TextCase{"VersionBeyond64Bits",
                 R"({"Version": 18446744073709551616})",
                 {DOCUMENT_NO_VERSION, "no unsigned \"Version\": it is 1.8446744073709552e+19", 0,
                  0, 0, "1.8446744073709552e+19"}}),
    [](const auto& info) { return std::string(info.param.name); });

using InputArchiveFileDiagnostics = TemporaryFolder;

TEST_F(InputArchiveFileDiagnostics, TellWhyAFileIsRefused) {
    const auto path = m_folder / "doc.json";
    // In a file, text after the document is accepted, whereas the case TextAfterTheDocument above
    // refuses it in a text given directly.
    WriteFile(path, "{\"Version\": 4} trailing text");
    ExpectDiagnosis(DiagnosisOf(ArchiveFromFile(path).Get()), {DOCUMENT_ACCEPTED, "", 0, 0, 0, ""});

    // The file has 13 bytes, so its end is reported at offset 13, column 14.
    WriteFile(path, "{\"Version\": 4");
    ExpectDiagnosis(DiagnosisOf(ArchiveFromFile(path).Get()),
                    {DOCUMENT_NOT_JSON,
                     "syntax error while parsing object - unexpected end of input", 1, 14, 13, ""});
    WriteFile(path, "[]");
    ExpectDiagnosis(DiagnosisOf(ArchiveFromFile(path).Get()),
                    {DOCUMENT_NOT_OBJECT, "the document is a JSON array", 0, 0, 0, "[]"});
    // Positions count every byte of the file, carriage returns too, on
    // every system: the same as those of the text itself.
    const std::string crlf = "{\r\n\"Version\": 4,\r\n\"a\": ]\r\n}\r\n";
    // The first line takes 3 bytes and the second 15, so the third starts at offset 18 and its
    // bracket, the sixth byte, is at 23. Dropping the two carriage returns on the way would give
    // 21.
    const Diagnosis atTheBracket = {
        DOCUMENT_NOT_JSON, "syntax error while parsing value", 3, 6, 23, ""};
    WriteFile(path, crlf);
    ExpectDiagnosis(DiagnosisOf(ArchiveFromFile(path).Get()), atTheBracket);
    ExpectDiagnosis(DiagnosisOf(ArchiveFromText(crlf).Get()), atTheBracket);
    ExpectDiagnosis(DiagnosisOf(ArchiveFromFile(m_folder / "missing.json").Get()),
                    {DOCUMENT_UNREADABLE, "the file does not exist", 0, 0, 0, ""});
    ExpectDiagnosis(DiagnosisOf(ArchiveFromFile(m_folder).Get()),
                    {DOCUMENT_UNREADABLE, "the file is a directory", 0, 0, 0, ""});
}

// A null out is refused and the other outs keep what they held.
TEST(InputArchiveDiagnosticsArguments, NullOutsAreRefusedAndLeaveTheOthers) {
    // This document is refused as an array, so there is a message and a found text to hand out,
    // and its position of zeros differs from the 99s below. A call that wrote an out before
    // refusing would therefore be noticed.
    auto archive = ArchiveFromText("[1]");
    auto* diagnostics = archive.Query<IInputArchiveDiagnostics>();
    ASSERT_NE(diagnostics, nullptr);
    const char* const untouchedText = "untouched";
    const char* text = untouchedText;
    std::uint64_t length = 99, line = 99, column = 99, offset = 99;
    EXPECT_EQ(diagnostics->GetProblem(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(diagnostics->GetProblemMessage(nullptr, &length), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(diagnostics->GetProblemMessage(&text, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(diagnostics->GetFoundText(nullptr, &length), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(diagnostics->GetFoundText(&text, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(diagnostics->GetProblemPosition(nullptr, &column, &offset), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(diagnostics->GetProblemPosition(&line, nullptr, &offset), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(diagnostics->GetProblemPosition(&line, &column, nullptr), STATUS_INVALID_ARGUMENT);
    // Compares the pointers, not the characters, so even a pointer to equal text would fail.
    EXPECT_EQ(text, untouchedText);
    // One number overwritten with another value is enough to move the sum away from 396.
    EXPECT_EQ(length + line + column + offset, 4u * 99u);
}

// The diagnostics are the archive itself: one count, one identity.
TEST(InputArchiveDiagnosticsArguments, AnswerForTheArchiveObject) {
    auto archive = ArchiveFromText(R"({"Version": 1})");
    // Query adds no reference but this constructor does, which together with the archive's own
    // pointer makes the count of 2 below.
    InterfacePtr<IInputArchiveDiagnostics> diagnostics(archive.Query<IInputArchiveDiagnostics>());
    ASSERT_TRUE(diagnostics);
    EXPECT_EQ(archive->GetRefCount(), 2u);
    void* back = nullptr;
    ASSERT_EQ(diagnostics->QueryInterface(&abi::IInputArchive::IID, &back), STATUS_OK);
    // The addresses can be compared as void pointers because both stand for the same interface,
    // IInputArchive. For the same reason the cast back in the next line is valid.
    EXPECT_EQ(back, static_cast<void*>(archive.Get()));
    // QueryInterface hands out a counted reference that no InterfacePtr holds here, so it is given
    // back by hand.
    static_cast<abi::IInputArchive*>(back)->Release();
    UUID classId{};
    ASSERT_EQ(diagnostics->GetClassUuid(&classId), STATUS_OK);
    EXPECT_EQ(classId, abi::IInputArchive::IID);
}

}  // namespace
}  // namespace zu::common::test
