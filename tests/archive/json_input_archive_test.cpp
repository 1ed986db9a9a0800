/*
 * Exercises the JSON input archive through its public interface, with real documents given as text
 * or as files. Tests typically build an archive, check what it accepted and then read from it.
 * Reads by key or index work on the archive's current scope, which starts at the root object and
 * is moved by Begin, BeginAt and End, so the order of calls within a test matters. The conversion
 * checks run from a table in which an entry pairs a JSON value with a read and the exact bytes it
 * must store. The last tests cover objects made by factories or a creator function, and variants
 * that read themselves from a nested scope.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "archive/JsonInputArchive.h"
#include "support/ArchiveTestSupport.h"
#include "support/ObjectFactoryDouble.h"

namespace zu::common::test {
namespace {

using abi::IInputArchive;
using Bytes = std::vector<unsigned char>;

// Gives the in-memory bytes of the values in the machine's own byte order, so they compare
// directly with what a read stores into a raw buffer.
template <class T>
Bytes BytesOf(std::initializer_list<T> values) {
    // The list's elements are contiguous, so their bytes are one range.
    const auto* first = reinterpret_cast<const unsigned char*>(values.begin());
    return Bytes(first, first + values.size() * sizeof(T));
}

std::int32_t VersionOf(IInputArchive* archive) {
    // Starts at a value no test expects, so a GetVersion that returns STATUS_OK without writing
    // its output still fails the comparison.
    std::int32_t version = -7;
    EXPECT_EQ(archive->GetVersion(&version), STATUS_OK);
    return version;
}

// The archive is valid only if the text is one JSON object whose "Version" is a non-negative
// integer that fits 64 unsigned bits. A rejected document still answers GetVersion with STATUS_OK
// and a version of 0.
TEST(JsonInputArchiveHeader, DocumentsAreAcceptedByTheirVersion) {
    struct Case {
        std::string text;
        bool valid;
        std::int32_t version;
    };
    // The version keeps the low 32 bits of the number: 4294967298 is 2^32 + 2 and gives 2, and
    // 2^64 - 1 gives -1, although a written -1 is refused. With duplicate keys the last one
    // counts, for acceptance too. A byte order mark and surrounding whitespace are allowed, but
    // comments, trailing commas and further text are not. The last case passes its length of 15
    // explicitly, because a string built from the bare literal would stop before the NUL byte it
    // is meant to contain.
    const std::vector<Case> cases = {
        {"{\"Version\": 3}", true, 3},
        {"{\"Format\": \"F\", \"Version\": 0, \"Version String\": \"1\"}", true, 0},
        {"{\"Version\": 4294967298}", true, 2},
        {"{\"Version\": 18446744073709551615}", true, -1},
        {"\xef\xbb\xbf{\"Version\": 1}", true, 1},
        {" \n{\"Version\": 1}\r\n\t ", true, 1},
        {"{\"Version\": -1, \"Version\": 2}", true, 2},
        {"{\"Version\": 2, \"Version\": -1}", false, 0},
        {"{}", false, 0},
        {"{\"version\": 1}", false, 0},
        {"{\"Version\": -1}", false, 0},
        {"{\"Version\": -0}", false, 0},
        {"{\"Version\": 1.0}", false, 0},
        {"{\"Version\": 1e2}", false, 0},
        {"{\"Version\": 18446744073709551616}", false, 0},
        {"{\"Version\": \"1\"}", false, 0},
        {"{\"Version\": true}", false, 0},
        {"{\"Version\": null}", false, 0},
        {"[{\"Version\": 1}]", false, 0},
        {"{\"Version\": 1} x", false, 0},
        {"{\"Version\": 1}{}", false, 0},
        {"{\"Version\": 1 /* c */}", false, 0},
        {"// c\n{\"Version\": 1}", false, 0},
        {"{\"Version\": 1,}", false, 0},
        {std::string("{\"Version\": 1}\0", 15), false, 0},
    };
    // The rejected cases go through VersionOf as well, which pins the 0 they report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto archive = ArchiveFromText(c.text);
        EXPECT_EQ(IsValid(archive.Get()), c.valid);
        EXPECT_EQ(VersionOf(archive.Get()), c.version);
    }
}

// The document is well-formed JSON but has no "Version", so none of its members may show through,
// not even "Format" or "a", which are present in the text.
TEST(JsonInputArchiveHeader, AnInvalidDocumentReadsAsAnEmptyTree) {
    auto archive = ArchiveFromText("{\"Format\": \"F\", \"a\": 1}");
    ASSERT_FALSE(IsValid(archive.Get()));
    // Non-zero at first, so the 0 checked below must have been written by GetSize.
    std::uint64_t size = 9;
    EXPECT_EQ(archive->GetSize(&size), STATUS_OK);
    EXPECT_EQ(size, 0u);
    const char* data = nullptr;
    std::uint64_t length = 0;
    EXPECT_EQ(archive->GetStringView("Format", 6, &data, &length), STATUS_ERROR);
    EXPECT_EQ(archive->GetNull("a", 1), STATUS_ERROR);
    // Starts as true to prove that a failing HasKey clears its output instead of leaving it alone.
    bool flag = true;
    EXPECT_EQ(archive->HasKey("a", 1, &flag), STATUS_ERROR);
    EXPECT_FALSE(flag);
    // An invalid archive has no current object, yet asking about it is not an error: the status is
    // STATUS_OK and the answer false.
    EXPECT_EQ(archive->IsCurrentObject(&flag), STATUS_OK);
    EXPECT_FALSE(flag);
}

using JsonInputArchiveFile = TemporaryFolder;

// Files are treated more leniently than text: whatever follows the first complete value is
// ignored, while the same kind of trailing text makes ArchiveFromText give an invalid archive.
TEST_F(JsonInputArchiveFile, FilesAreReadUpToTheirFirstValue) {
    const auto path = m_folder / "doc.json";
    WriteFile(path, "\xef\xbb\xbf{\"Version\": 4,\r\n \"Format\": \"F\"\r\n} trailing text");
    auto archive = ArchiveFromFile(path);
    ASSERT_TRUE(IsValid(archive.Get()));
    EXPECT_EQ(VersionOf(archive.Get()), 4);

    // An empty file, an object cut off before its closing brace and a path that names a folder all
    // give an archive that exists but is invalid, so callers have to ask IsValid rather than
    // expect a null pointer.
    WriteFile(path, "");
    EXPECT_FALSE(IsValid(ArchiveFromFile(path).Get()));
    WriteFile(path, "{\"Version\": 4");
    EXPECT_FALSE(IsValid(ArchiveFromFile(path).Get()));
    EXPECT_FALSE(IsValid(ArchiveFromFile(m_folder).Get()));
}

// Ties the reader to the writer: what the output archive saves must be accepted here with the same
// version, format name and array. The third argument of MakeOutputArchive comes back under the key
// "Format".
TEST_F(JsonInputArchiveFile, ASavedDocumentReadsBack) {
    auto output = MakeOutputArchive(12, "2.0", "Round Trip");
    const std::int64_t values[] = {-3, 4};
    ASSERT_EQ(output->AddArray("a", 1, TYPE_ARRAY_INT64, values, 2), STATUS_OK);
    ASSERT_EQ(output->Close(), STATUS_OK);
    const auto path = (m_folder / "doc.json").string();
    ASSERT_EQ(output->SaveToFile(path.data(), path.size()), STATUS_OK);

    auto input = ArchiveFromFile(path);
    ASSERT_TRUE(IsValid(input.Get()));
    EXPECT_EQ(VersionOf(input.Get()), 12);
    const char* data = nullptr;
    std::uint64_t length = 0;
    ASSERT_EQ(input->GetStringView("Format", 6, &data, &length), STATUS_OK);
    EXPECT_EQ(std::string(data, length), "Round Trip");
    std::int64_t read[2] = {};
    // On input the size is the capacity in elements, on output the number of elements stored. Both
    // are 2 here, as the array fits exactly.
    std::uint64_t size = 2;
    ASSERT_EQ(input->GetArray("a", 1, TYPE_ARRAY_INT64, read, &size), STATUS_OK);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(read[0], -3);
    EXPECT_EQ(read[1], 4);
}

// One typed read of the member "m" of a document, and what it must give.
struct ReadCase {
    const char* member;
    // Runs against a fresh archive at its root and may write anywhere in the 128 bytes of buffer.
    std::function<Status(IInputArchive*, void* buffer)> read;
    Status expected;
    // Only the leading bytes that the read must store. The test pads the rest with the fill byte,
    // so an empty list means that the buffer must stay untouched.
    Bytes stored;
};

auto Scalar(DataType type) {
    return [type](IInputArchive* a, void* buffer) { return a->GetScalar("m", 1, type, buffer); };
}
auto ScalarAt(DataType type) {
    return [type](IInputArchive* a, void* buffer) {
        // Enters the array and does not leave it again, which is harmless because an archive
        // serves a single case. EXPECT is used because the ASSERT macros return without a value
        // and cannot stand in a lambda that returns a Status.
        EXPECT_EQ(a->Begin("m", 1), STATUS_OK);
        return a->GetScalarAt(0, type, buffer);
    };
}
auto Aggregate(DataType type) {
    return [type](IInputArchive* a, void* buffer) { return a->GetAggregate("m", 1, type, buffer); };
}
// Fills up to capacity elements; the bytes stored include the final size.
auto Array(DataType type, std::uint64_t capacity) {
    return [type, capacity](IInputArchive* a, void* buffer) {
        std::uint64_t size = capacity;
        const Status status = a->GetArray("m", 1, type, buffer, &size);
        // Puts the final size into the last 8 of the 128 bytes, so one buffer comparison covers
        // elements and count. This happens on success only, since a failed read is expected to
        // leave the whole buffer unchanged. Elements must end before byte 120; the largest
        // capacity used, 10 floats, takes 40 bytes.
        if (status == STATUS_OK) std::memcpy(static_cast<unsigned char*>(buffer) + 120, &size, 8);
        return status;
    };
}
auto Pointer() {
    return [](IInputArchive* a, void* buffer) {
        return a->GetPointerValue("m", 1, static_cast<std::uint64_t*>(buffer));
    };
}

// Builds the buffer that a successful Array read must leave: the elements, fill bytes up to offset
// 120, then the size. The offset and the fill byte have to match those in Array and in the test
// loop.
Bytes WithSize(Bytes bytes, std::uint64_t size) {
    bytes.resize(128, 0xAB);
    std::memcpy(bytes.data() + 120, &size, sizeof(size));
    return bytes;
}

// The requested type decides the conversion, and the two failures differ. A type the method does
// not handle gives STATUS_INVALID_ARGUMENT, while a JSON value of the wrong kind or out of range
// gives STATUS_ERROR. A failed read stores nothing, even when earlier elements were good, as with
// [1, null] read as two doubles.
TEST(JsonInputArchiveReads, ValuesConvertByTheRequestedType) {
    // The result of reading -1 as an unsigned 64-bit value, because negative integers wrap instead
    // of failing. In the same way -2 read as a pointer value gives kMax64 - 1.
    constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
    // A number too large for float becomes infinity with its sign and counts as success, while
    // 1e300 read as an integer is an error.
    const float kInf = std::numeric_limits<float>::infinity();
    // Fractions are cut towards zero (-2.9 gives -2) and integers keep their low bits (300 as a
    // char is 300 - 256 = 44), but -9.3e18 lies below the 64-bit minimum and fails. A single bool
    // refuses numbers, whereas bool vectors take them after cutting: 5 gives 1 and 0.5 gives 0.
    // Aggregates ignore surplus elements but fail on too few. Arrays stop at the capacity, so [1,
    // "x"] succeeds with room for 1 and fails with room for 2. String sizes count bytes, not
    // characters.
    const std::vector<ReadCase> cases = {
        {"true", Scalar(TYPE_BOOL), STATUS_OK, {1}},
        {"false", Scalar(TYPE_BOOL), STATUS_OK, {0}},
        {"1", Scalar(TYPE_BOOL), STATUS_ERROR, {}},
        {"2.9", Scalar(TYPE_INT32), STATUS_OK, BytesOf<std::int32_t>({2})},
        {"-2.9", Scalar(TYPE_INT32), STATUS_OK, BytesOf<std::int32_t>({-2})},
        {"4294967297", Scalar(TYPE_INT32), STATUS_OK, BytesOf<std::int32_t>({1})},
        {"-1", Scalar(TYPE_UINT32), STATUS_OK, BytesOf<std::uint32_t>({0xffffffffu})},
        {"300", Scalar(TYPE_CHAR), STATUS_OK, {44}},
        {"-1", Scalar(TYPE_BYTE), STATUS_OK, {255}},
        {"18446744073709551615", Scalar(TYPE_INT64), STATUS_OK, BytesOf<std::int64_t>({-1})},
        {"-1", Scalar(TYPE_UINT64), STATUS_OK, BytesOf<std::uint64_t>({kMax64})},
        {"1.8e19", Scalar(TYPE_UINT64), STATUS_OK, BytesOf<std::uint64_t>({18000000000000000000u})},
        {"-9.3e18", Scalar(TYPE_INT64), STATUS_ERROR, {}},
        {"1e300", Scalar(TYPE_INT32), STATUS_ERROR, {}},
        {"0.1", Scalar(TYPE_FLOAT), STATUS_OK, BytesOf<float>({0.1f})},
        {"1e300", Scalar(TYPE_FLOAT), STATUS_OK, BytesOf<float>({kInf})},
        {"-1e300", Scalar(TYPE_FLOAT), STATUS_OK, BytesOf<float>({-kInf})},
        {"3", Scalar(TYPE_DOUBLE), STATUS_OK, BytesOf<double>({3.0})},
        {"18446744073709551615", Scalar(TYPE_DOUBLE), STATUS_OK,
         BytesOf<double>({18446744073709551616.0})},
        {"true", Scalar(TYPE_INT32), STATUS_ERROR, {}},
        {"\"5\"", Scalar(TYPE_INT32), STATUS_ERROR, {}},
        {"null", Scalar(TYPE_DOUBLE), STATUS_ERROR, {}},
        {"[1]", Scalar(TYPE_INT32), STATUS_ERROR, {}},
        {"1", Scalar(TYPE_VOID), STATUS_INVALID_ARGUMENT, {}},
        {"1", Scalar(TYPE_ENUM), STATUS_INVALID_ARGUMENT, {}},
        {"1", Scalar(TYPE_POINTER), STATUS_INVALID_ARGUMENT, {}},
        {"[1]", Scalar(TYPE_VEC2_FLOAT), STATUS_INVALID_ARGUMENT, {}},
        {"[7, 8]", ScalarAt(TYPE_INT64), STATUS_OK, BytesOf<std::int64_t>({7})},
        {"[true]", ScalarAt(TYPE_BOOL), STATUS_OK, {1}},

        {"[1, 2]", Aggregate(TYPE_VEC3_FLOAT), STATUS_ERROR, {}},
        {"[1, 2, 3, 4]", Aggregate(TYPE_VEC3_FLOAT), STATUS_OK, BytesOf<float>({1, 2, 3})},
        {"[true, false]", Aggregate(TYPE_VEC2_BOOL), STATUS_OK, {1, 0}},
        {"[0, 5]", Aggregate(TYPE_VEC2_BOOL), STATUS_OK, {0, 1}},
        {"[0.5, -0.5]", Aggregate(TYPE_VEC2_BOOL), STATUS_OK, {0, 0}},
        {"[\"x\", true]", Aggregate(TYPE_VEC2_BOOL), STATUS_ERROR, {}},
        {"[65, -1, 256]", Aggregate(TYPE_VEC3_CHAR), STATUS_OK, {65, 255, 0}},
        {"[-1, 4294967296]", Aggregate(TYPE_POINT2_UINT32), STATUS_OK,
         BytesOf<std::uint32_t>({0xffffffffu, 0})},
        {"[-1, 2.5]", Aggregate(TYPE_VEC2_UINT64), STATUS_OK, BytesOf<std::uint64_t>({kMax64, 2})},
        {"[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]", Aggregate(TYPE_MATRIX4_DOUBLE),
         STATUS_OK, BytesOf<double>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {"[1, null]", Aggregate(TYPE_VEC2_DOUBLE), STATUS_ERROR, {}},
        {"[true, 1]", Aggregate(TYPE_VEC2_INT32), STATUS_ERROR, {}},
        {"\"ab\"", Aggregate(TYPE_VEC2_CHAR), STATUS_ERROR, {}},
        {"{\"0\": 1, \"1\": 2}", Aggregate(TYPE_VEC2_INT32), STATUS_ERROR, {}},
        {"[1, 2]", Aggregate(TYPE_STRING), STATUS_INVALID_ARGUMENT, {}},
        {"[1, 2]", Aggregate(TYPE_DOUBLE), STATUS_INVALID_ARGUMENT, {}},

        {"[-1]", Array(TYPE_ARRAY_UINT64, 1), STATUS_OK,
         WithSize(BytesOf<std::uint64_t>({kMax64}), 1)},
        {"[1, 2, 3, 4, 5]", Array(TYPE_ARRAY_INT32, 3), STATUS_OK,
         WithSize(BytesOf<std::int32_t>({1, 2, 3}), 3)},
        {"[1, 2.5]", Array(TYPE_ARRAY_FLOAT, 10), STATUS_OK,
         WithSize(BytesOf<float>({1, 2.5f}), 2)},
        {"[]", Array(TYPE_ARRAY_DOUBLE, 4), STATUS_OK, WithSize({}, 0)},
        {"\"h\xc3\xa9!\"", Array(TYPE_STRING, 10), STATUS_OK, WithSize({'h', 0xc3, 0xa9, '!'}, 4)},
        {"\"abc\"", Array(TYPE_STRING, 2), STATUS_OK, WithSize({'a', 'b'}, 2)},
        {"[1, \"x\"]", Array(TYPE_ARRAY_INT32, 2), STATUS_ERROR, {}},
        {"[1, \"x\"]", Array(TYPE_ARRAY_INT32, 1), STATUS_OK,
         WithSize(BytesOf<std::int32_t>({1}), 1)},
        {"[true]", Array(TYPE_ARRAY_INT32, 1), STATUS_ERROR, {}},
        {"[1]", Array(TYPE_STRING, 1), STATUS_ERROR, {}},
        {"\"1\"", Array(TYPE_ARRAY_INT32, 1), STATUS_ERROR, {}},
        {"[\"a\"]", Array(TYPE_ARRAY_STRING, 1), STATUS_INVALID_ARGUMENT, {}},
        {"[1]", Array(TYPE_VEC2_INT32, 1), STATUS_INVALID_ARGUMENT, {}},

        {"18446744073709551615", Pointer(), STATUS_OK, BytesOf<std::uint64_t>({kMax64})},
        {"-2", Pointer(), STATUS_OK, BytesOf<std::uint64_t>({kMax64 - 1})},
        {"1.0", Pointer(), STATUS_ERROR, {}},
        {"\"1\"", Pointer(), STATUS_ERROR, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.member);
        // The member text is pasted in as raw JSON, so a string value needs its own escaped quotes
        // in the table.
        auto archive = ArchiveFromText(std::string("{\"Version\": 1, \"m\": ") + c.member + "}");
        ASSERT_TRUE(IsValid(archive.Get()));
        // The 128 bytes are exactly what the largest read needs, a 4 by 4 matrix of doubles (16
        // times 8). The fill byte makes stray writes visible.
        Bytes buffer(128, 0xAB);
        EXPECT_EQ(c.read(archive.Get(), buffer.data()), c.expected);
        Bytes expected = c.stored;
        // Past what the read stores, and on failure everywhere, the buffer
        // keeps its content.
        expected.resize(128, 0xAB);
        EXPECT_EQ(buffer, expected);
    }
}

// The first call passes a null buffer and learns the full element count, whatever the size held
// before (99 here). The second passes a buffer with its capacity and gets back the count stored,
// which is 3 rather than the full 5 when the buffer is shorter.
TEST(JsonInputArchiveReads, ArraysAreReadInTwoCalls) {
    auto archive = ArchiveFromText("{\"Version\": 1, \"m\": [10, 20, 30, 40, 50], \"s\": \"abc\"}");
    std::uint64_t size = 99;
    ASSERT_EQ(archive->GetArray("m", 1, TYPE_ARRAY_INT64, nullptr, &size), STATUS_OK);
    EXPECT_EQ(size, 5u);
    std::vector<std::int64_t> values(3);
    size = values.size();
    ASSERT_EQ(archive->GetArray("m", 1, TYPE_ARRAY_INT64, values.data(), &size), STATUS_OK);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(values, (std::vector<std::int64_t>{10, 20, 30}));
    ASSERT_EQ(archive->GetArray("s", 1, TYPE_STRING, nullptr, &size), STATUS_OK);
    EXPECT_EQ(size, 3u);
    ASSERT_EQ(archive->Begin("m", 1), STATUS_OK);
    // Asking for the size checks the kind of value too: element 0 is the number 10, not an array,
    // so the null buffer does not make the call succeed.
    EXPECT_EQ(archive->GetArrayAt(0, TYPE_ARRAY_INT64, nullptr, &size), STATUS_ERROR);
}

// Views are handed out without a new copy for a repeated read. The length has to be used with the
// pointer, and a failed read resets both.
TEST(JsonInputArchiveReads, StringViewsPointIntoTheDocument) {
    auto archive = ArchiveFromText(
        "{\"Version\": 1, \"Format\": \"My Format\", \"l\": [\"x\", 2], \"e\": \"\"}");
    const char* data = nullptr;
    std::uint64_t length = 0;
    ASSERT_EQ(archive->GetStringView("Format", 6, &data, &length), STATUS_OK);
    EXPECT_EQ(std::string(data, length), "My Format");
    const char* again = nullptr;
    ASSERT_EQ(archive->GetStringView("Format", 6, &again, &length), STATUS_OK);
    // Equal addresses, not just equal text, show that both calls refer to the same storage.
    EXPECT_EQ(again, data);
    ASSERT_EQ(archive->GetStringView("e", 1, &data, &length), STATUS_OK);
    EXPECT_EQ(length, 0u);
    // An empty string is told apart from a failure by its pointer: non-null with length 0 here,
    // null with length 0 after a failed read.
    EXPECT_NE(data, nullptr);

    ASSERT_EQ(archive->GetStringView("Version", 7, &data, &length), STATUS_ERROR);
    ASSERT_EQ(archive->Begin("l", 1), STATUS_OK);
    ASSERT_EQ(archive->GetStringViewAt(0, &data, &length), STATUS_OK);
    EXPECT_EQ(std::string(data, length), "x");
    // Stale values from an earlier success would hide a missing reset, so both outputs get
    // recognisable contents before the failing call.
    data = "sentinel";
    length = 5;
    EXPECT_EQ(archive->GetStringViewAt(1, &data, &length), STATUS_ERROR);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    data = "sentinel";
    // Even when the call is refused for its missing length output, the data pointer that was
    // supplied is set to null.
    EXPECT_EQ(archive->GetStringViewAt(0, &data, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(data, nullptr);
}

// Walks one document with a single archive, so later steps depend on the scope left by earlier
// ones. A failed Begin or BeginAt must not move: after three failures at the root, Begin("o")
// still finds its member.
TEST(JsonInputArchiveNavigation, ScopesAreEnteredAndLeft) {
    auto archive = ArchiveFromText(
        "{\"Version\": 1, \"o\": {\"a\": null, \"b\": 2}, \"l\": [null, {\"c\": 1}, [5], 3], "
        "\"n\": 4}");
    std::uint64_t size = 0;
    bool flag = false;
    ASSERT_EQ(archive->GetSize(&size), STATUS_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(archive->Begin("n", 1), STATUS_ERROR);
    EXPECT_EQ(archive->Begin("missing", 7), STATUS_ERROR);
    EXPECT_EQ(archive->BeginAt(0), STATUS_ERROR);

    ASSERT_EQ(archive->Begin("o", 1), STATUS_OK);
    ASSERT_EQ(archive->GetSize(&size), STATUS_OK);
    EXPECT_EQ(size, 2u);
    ASSERT_EQ(archive->HasKey("a", 1, &flag), STATUS_OK);
    EXPECT_TRUE(flag);
    ASSERT_EQ(archive->HasValue("a", 1, &flag), STATUS_OK);
    EXPECT_FALSE(flag);
    ASSERT_EQ(archive->HasValue("b", 1, &flag), STATUS_OK);
    EXPECT_TRUE(flag);
    // A missing key is a normal answer, STATUS_OK with false. GetNull differs: it reports
    // STATUS_ERROR for a missing key as well as for a value that is not null.
    ASSERT_EQ(archive->HasKey("z", 1, &flag), STATUS_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(archive->HasKey("a", 1, nullptr), STATUS_OK);
    EXPECT_EQ(archive->GetNull("a", 1), STATUS_OK);
    EXPECT_EQ(archive->GetNull("b", 1), STATUS_ERROR);
    EXPECT_EQ(archive->GetNull("z", 1), STATUS_ERROR);
    EXPECT_EQ(archive->HasValueAt(0, &flag), STATUS_ERROR);
    // The output is required here, and the refused call must not leave the scope. The checks that
    // follow prove it, as "b" exists only inside "o".
    EXPECT_EQ(archive->End(nullptr), STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(archive->IsCurrentObject(&flag), STATUS_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(archive->HasKey("b", 1, &flag), STATUS_OK);
    EXPECT_TRUE(flag);
    // The flag tells whether the scope now current is the root. Leaving "o" returns there, so it
    // is true.
    ASSERT_EQ(archive->End(&flag), STATUS_OK);
    EXPECT_TRUE(flag);

    ASSERT_EQ(archive->Begin("l", 1), STATUS_OK);
    ASSERT_EQ(archive->IsCurrentArray(&flag), STATUS_OK);
    EXPECT_TRUE(flag);
    ASSERT_EQ(archive->IsCurrentObject(&flag), STATUS_OK);
    EXPECT_FALSE(flag);
    ASSERT_EQ(archive->GetSize(&size), STATUS_OK);
    EXPECT_EQ(size, 4u);
    // Set to true first so that the failing key lookup in an array is seen to clear it.
    flag = true;
    EXPECT_EQ(archive->HasKey("c", 1, &flag), STATUS_ERROR);
    EXPECT_FALSE(flag);
    EXPECT_EQ(archive->GetNull("c", 1), STATUS_ERROR);
    ASSERT_EQ(archive->HasValueAt(0, &flag), STATUS_OK);
    EXPECT_FALSE(flag);
    ASSERT_EQ(archive->HasValueAt(3, &flag), STATUS_OK);
    EXPECT_TRUE(flag);
    flag = true;
    // An index past the end is treated like a missing key: STATUS_OK and false. Index 4 is the
    // first one outside the four elements.
    ASSERT_EQ(archive->HasValueAt(4, &flag), STATUS_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(archive->HasValueAt(4, nullptr), STATUS_OK);
    EXPECT_EQ(archive->GetNullAt(0), STATUS_OK);
    EXPECT_EQ(archive->GetNullAt(3), STATUS_ERROR);
    EXPECT_EQ(archive->GetNullAt(4), STATUS_ERROR);
    EXPECT_EQ(archive->BeginAt(3), STATUS_ERROR);
    EXPECT_EQ(archive->BeginAt(4), STATUS_ERROR);
    ASSERT_EQ(archive->BeginAt(2), STATUS_OK);
    std::int32_t five = 0;
    ASSERT_EQ(archive->GetScalarAt(0, TYPE_INT32, &five), STATUS_OK);
    EXPECT_EQ(five, 5);
    // Leaving [5] leads back to "l", which is not the root, so the flag is false. The next
    // BeginAt(1) relies on being in "l" again.
    ASSERT_EQ(archive->End(&flag), STATUS_OK);
    EXPECT_FALSE(flag);
    ASSERT_EQ(archive->BeginAt(1), STATUS_OK);
    ASSERT_EQ(archive->HasValue("c", 1, &flag), STATUS_OK);
    EXPECT_TRUE(flag);
    ASSERT_EQ(archive->End(&flag), STATUS_OK);
    ASSERT_EQ(archive->End(&flag), STATUS_OK);
    EXPECT_TRUE(flag);
    // End at the root succeeds, stays there and reports true again. A loop that leaves scopes must
    // therefore stop on the flag, not on the status.
    ASSERT_EQ(archive->End(&flag), STATUS_OK);
    EXPECT_TRUE(flag);
}

// Null keys, zero-length keys and null required outputs give STATUS_INVALID_ARGUMENT. The member
// "k" exists and the outputs in the table are usable, so the key is the only thing wrong in those
// calls.
TEST(JsonInputArchiveNavigation, MissingKeysAndOutputsAreArgumentErrors) {
    auto archive = ArchiveFromText("{\"Version\": 1, \"k\": 1}");
    std::uint64_t number = 0;
    std::int32_t small = 0;
    bool flag = false;
    const char* data = nullptr;
    InterfacePtr<VariantDouble> variant;
    variant.Attach(new VariantDouble);
    // Gathers the keyed methods behind one signature so that the same two bad keys run through all
    // of them. The lambdas refer to the locals above, which outlive the table.
    const std::vector<std::pair<const char*, std::function<Status(const char*, std::uint64_t)>>>
        keyed = {
            {"Begin", [&](const char* k, std::uint64_t n) { return archive->Begin(k, n); }},
            {"HasKey",
             [&](const char* k, std::uint64_t n) { return archive->HasKey(k, n, &flag); }},
            {"HasValue",
             [&](const char* k, std::uint64_t n) { return archive->HasValue(k, n, &flag); }},
            {"GetNull", [&](const char* k, std::uint64_t n) { return archive->GetNull(k, n); }},
            {"GetScalar",
             [&](const char* k, std::uint64_t n) {
                 return archive->GetScalar(k, n, TYPE_INT32, &small);
             }},
            {"GetPointerValue",
             [&](const char* k, std::uint64_t n) {
                 return archive->GetPointerValue(k, n, &number);
             }},
            {"GetStringView",
             [&](const char* k, std::uint64_t n) {
                 return archive->GetStringView(k, n, &data, &number);
             }},
            {"GetAggregate",
             [&](const char* k, std::uint64_t n) {
                 return archive->GetAggregate(k, n, TYPE_VEC2_BOOL, &small);
             }},
            {"GetArray",
             [&](const char* k, std::uint64_t n) {
                 // The null buffer is a valid request for the size, so it cannot be what causes
                 // the error.
                 return archive->GetArray(k, n, TYPE_ARRAY_INT32, nullptr, &number);
             }},
            {"GetVariant",
             [&](const char* k, std::uint64_t n) {
                 return archive->GetVariant(k, n, variant.Get());
             }},
        };
    for (const auto& [name, call] : keyed) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(nullptr, 1), STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(call("k", 0), STATUS_INVALID_ARGUMENT);
    }
    EXPECT_EQ(archive->IsValid(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetSize(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->IsCurrentObject(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->IsCurrentArray(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetVersion(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetCreationValue(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->AddObjectFactory(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetScalar("k", 1, TYPE_INT32, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetScalarAt(0, TYPE_INT32, nullptr), STATUS_INVALID_ARGUMENT);
    // Arguments are checked before the scope. The archive stands at an object, where element reads
    // fail with STATUS_ERROR, yet the unsupported type is what gets reported.
    EXPECT_EQ(archive->GetScalarAt(0, TYPE_STRING, &small), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetPointerValue("k", 1, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetPointerValueAt(0, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetAggregate("k", 1, TYPE_VEC2_BOOL, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetAggregateAt(0, TYPE_VEC2_BOOL, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetArray("k", 1, TYPE_STRING, nullptr, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetArrayAt(0, TYPE_STRING, nullptr, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetVariant("k", 1, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->GetVariantAt(0, nullptr), STATUS_INVALID_ARGUMENT);
    // Element reads at an object are out of place, not argument errors.
    EXPECT_EQ(archive->GetScalarAt(0, TYPE_INT32, &small), STATUS_ERROR);
    EXPECT_EQ(archive->GetPointerValueAt(0, &number), STATUS_ERROR);
}

// Attach takes over the reference that a new object starts with, so the factory returned has a
// count of 1. The reference counts checked in the tests build on this.
InterfacePtr<ObjectFactoryDouble> MakeFactory(std::function<Status(abi::IInterface**)> create) {
    InterfacePtr<ObjectFactoryDouble> factory;
    factory.Attach(new ObjectFactoryDouble);
    factory->create = std::move(create);
    return factory;
}

// A factory that hands out a new object of its own.
std::function<Status(abi::IInterface**)> Making(std::vector<abi::IInterface*>& made) {
    // Captures the vector by reference, so it must outlive every call to the factory. The vector
    // owns nothing: the object's one reference goes to the caller through result, and the recorded
    // pointers serve only for comparing addresses.
    return [&made](abi::IInterface** result) {
        auto* object = new VariantDouble;
        made.push_back(object->GetIInterface());
        *result = object->GetIInterface();
        return STATUS_OK;
    };
}

// Factories are asked from the last registered to the first until one succeeds with an object.
// Here the order is emptyHanded, failing, earlier, and only the last of these supplies a usable
// result.
TEST(JsonInputArchiveObjects, FactoriesAreAskedNewestFirstThenTheCreationFunction) {
    auto archive = ArchiveFromText("{\"Version\": 1}");
    const UUID classId = abi::IOutputArchiveFactory::IID;
    std::vector<abi::IInterface*> made;
    auto earlier = MakeFactory(Making(made));
    auto failing = MakeFactory([](abi::IInterface** result) {
        // Fails, with an object it must not pass on.
        *result = (new VariantDouble)->GetIInterface();
        return STATUS_ERROR;
    });
    // Success with a null object counts as having nothing to offer, so the search goes on to the
    // next factory.
    auto emptyHanded = MakeFactory([](abi::IInterface** result) {
        *result = nullptr;
        return STATUS_OK;
    });
    ASSERT_EQ(archive->AddObjectFactory(earlier.Get()), STATUS_OK);
    // The archive holds a reference of its own: 1 from the test and 1 from the registration.
    EXPECT_EQ(earlier->GetRefCount(), 2u);
    ASSERT_EQ(archive->AddObjectFactory(failing.Get()), STATUS_OK);
    ASSERT_EQ(archive->AddObjectFactory(emptyHanded.Get()), STATUS_OK);

    InterfacePtr<abi::IInterface> object;
    ASSERT_EQ(archive->CreateObject("Some::Class", 11, &classId, object.Put()), STATUS_OK);
    ASSERT_EQ(made.size(), 1u);
    // Also shows that the object set by the failing factory was not taken as the result.
    EXPECT_EQ(object.Get(), made[0]);
    for (ObjectFactoryDouble* factory : {earlier.Get(), failing.Get(), emptyHanded.Get()}) {
        EXPECT_EQ(factory->calls, 1);
        EXPECT_EQ(factory->lastName, "Some::Class");
        EXPECT_EQ(factory->lastId, classId);
    }

    // The newest registration wins, and one factory may be registered twice.
    std::vector<abi::IInterface*> madeLater;
    auto later = MakeFactory(Making(madeLater));
    ASSERT_EQ(archive->AddObjectFactory(later.Get()), STATUS_OK);
    ASSERT_EQ(archive->AddObjectFactory(later.Get()), STATUS_OK);
    // Both registrations hold a reference, 1 + 2 = 3, so registering the same factory again is not
    // merged with the first time.
    EXPECT_EQ(later->GetRefCount(), 3u);
    ASSERT_EQ(archive->CreateObject("Some::Class", 11, &classId, object.Put()), STATUS_OK);
    ASSERT_EQ(madeLater.size(), 1u);
    EXPECT_EQ(object.Get(), madeLater[0]);
    // Still 1 from the first creation: once the newest factory succeeds, older ones are not asked.
    EXPECT_EQ(earlier->calls, 1);
    object.Reset();
    // Destroying the archive gives back all its references, which takes later from 3 to 1 and
    // earlier from 2 to 1.
    archive.Reset();
    EXPECT_EQ(later->GetRefCount(), 1u);
    EXPECT_EQ(earlier->GetRefCount(), 1u);
}

// When no registered factory delivers, the class id alone selects what is made, and the name only
// has to be present. An unknown or null id gives STATUS_NO_INTERFACE, while a bad name or missing
// output is an argument error.
TEST(JsonInputArchiveObjects, WithoutAFactoryTheClassIdDecides) {
    auto archive = ArchiveFromText("{\"Version\": 1}");
    auto failing = MakeFactory([](abi::IInterface**) { return STATUS_NO_INTERFACE; });
    ASSERT_EQ(archive->AddObjectFactory(failing.Get()), STATUS_OK);

    const UUID creatable = abi::IInputArchiveFactory::IID;
    InterfacePtr<abi::IInterface> object;
    ASSERT_EQ(archive->CreateObject("any name", 8, &creatable, object.Put()), STATUS_OK);
    ASSERT_TRUE(object);
    bool supported = false;
    ASSERT_EQ(object->SupportsInterface(&creatable, &supported), STATUS_OK);
    EXPECT_TRUE(supported);
    // The caller receives the only reference, so the archive keeps none to what it creates.
    EXPECT_EQ(object->GetRefCount(), 1u);

    const UUID unknown = UUID::FromGroups(0x12345678, 1, 2, 3, 4, 5, 6);
    // A non-null address that is only compared, not dereferenced. Result is set to it before the
    // failing calls to prove that they write null.
    auto* const sentinel = reinterpret_cast<abi::IInterface*>(std::uintptr_t{0x10});
    abi::IInterface* result = sentinel;
    EXPECT_EQ(archive->CreateObject("any name", 8, &unknown, &result), STATUS_NO_INTERFACE);
    EXPECT_EQ(result, nullptr);
    result = sentinel;
    EXPECT_EQ(archive->CreateObject("any name", 8, nullptr, &result), STATUS_NO_INTERFACE);
    EXPECT_EQ(result, nullptr);
    result = sentinel;
    EXPECT_EQ(archive->CreateObject(nullptr, 8, &creatable, &result), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(result, nullptr);
    result = sentinel;
    EXPECT_EQ(archive->CreateObject("x", 0, &creatable, &result), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(archive->CreateObject("x", 1, &creatable, nullptr), STATUS_INVALID_ARGUMENT);
    // Only the three calls with a usable name and output reached the factory, one for the
    // creatable, the unknown and the null id. The argument errors return before a factory is
    // asked.
    EXPECT_EQ(failing->calls, 3);
}

// A creator as the library hands to the archives it makes: it records the
// ids it is asked for and makes a VariantDouble for IVariant's id only.
struct RecordingCreator {
    // Static because the creator is passed as a plain function pointer, which carries no state.
    // The record outlives a test, so a test using it has to clear it first.
    static inline std::vector<UUID> asked;
    static abi::IInterface* Create(const UUID* id) noexcept {
        // A null id is recorded as a default UUID, which keeps one entry for each call.
        asked.push_back(id != nullptr ? *id : UUID{});
        if (id == nullptr || *id != abi::IVariant::IID) return nullptr;
        return (new VariantDouble)->GetIInterface();
    }
};

TEST(JsonInputArchiveObjects, WithoutAFactoryTheCreatorItWasGivenMakesTheObject) {
    RecordingCreator::asked.clear();
    InterfacePtr<IInputArchive> archive;
    // Builds the archive directly in order to pass its creator, and Attach takes over the initial
    // reference.
    archive.Attach((new abi::ZU_IMPL_NAMESPACE::JsonInputArchive(0, &RecordingCreator::Create))
                       ->GetPrimaryInterface());

    InterfacePtr<abi::IInterface> object;
    ASSERT_EQ(archive->CreateObject("any name", 8, &abi::IVariant::IID, object.Put()), STATUS_OK);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetRefCount(), 1u);
    const UUID other = abi::IInputArchiveFactory::IID;
    // This id can be created in the test above, but here the given creator returns null for it.
    // The archive turns that into STATUS_NO_INTERFACE and an empty result, with no other source
    // tried.
    EXPECT_EQ(archive->CreateObject("any name", 8, &other, object.Put()), STATUS_NO_INTERFACE);
    EXPECT_FALSE(object);
    EXPECT_EQ(RecordingCreator::asked, (std::vector<UUID>{abi::IVariant::IID, other}));
}

// Reads the member "x" of the scope it is given; counts its calls.
InterfacePtr<VariantDouble> MakeReader(std::int32_t* x, int* calls) {
    // The variant keeps both raw pointers in its callback, so x and calls must live as long as it
    // may be used.
    InterfacePtr<VariantDouble> variant;
    variant.Attach(new VariantDouble);
    variant->deserialize = [x, calls](IInputArchive* a) {
        // Counted before the read, so a call whose read fails is included. That lets tests tell a
        // variant that failed from one that was not called.
        ++*calls;
        return a->GetScalar("x", 1, TYPE_INT32, x);
    };
    return variant;
}

// Leaves every entered scope (at least one) and tells how many there were.
std::uint64_t LeaveEnteredScopes(IInputArchive* archive) {
    // Stops when End reports the root or fails. Called at the root it would still return 1,
    // because End succeeds there, hence the need for an entered scope. From one level down the
    // first End reaches the root and the result is 1.
    std::uint64_t left = 0;
    bool isRoot = false;
    while (!isRoot && archive->End(&isRoot) == STATUS_OK) ++left;
    return left;
}

// Recognises the root by its "Version" key, which a valid document must have. It works as long as
// nested objects in the test documents do not use that key. In an array HasKey fails, which also
// gives false.
bool AtRoot(IInputArchive* archive) {
    bool hasHeader = false;
    return archive->HasKey("Version", 7, &hasHeader) == STATUS_OK && hasHeader;
}

// GetVariant enters the named object, lets the variant read from it and returns to the caller's
// scope. Without an object under the key, the variant is not called.
TEST(JsonInputArchiveObjects, VariantsReadTheirOwnObject) {
    const std::string text =
        "{\"Version\": 1, \"v\": {\"x\": 5}, \"bad\": {\"y\": 1}, \"n\": 3, "
        "\"l\": [{\"x\": 6}, 2]}";
    std::int32_t x = 0;
    int calls = 0;
    auto reader = MakeReader(&x, &calls);

    auto archive = ArchiveFromText(text);
    ASSERT_EQ(archive->GetVariant("v", 1, reader.Get()), STATUS_OK);
    EXPECT_EQ(x, 5);
    // The object is there but has no "x", so the variant does run, raising calls to 2, and its own
    // failure becomes the result.
    EXPECT_EQ(archive->GetVariant("bad", 3, reader.Get()), STATUS_ERROR);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(archive->GetVariant("n", 1, reader.Get()), STATUS_ERROR);
    EXPECT_EQ(archive->GetVariant("missing", 7, reader.Get()), STATUS_ERROR);
    EXPECT_EQ(calls, 2);

    // The caller's scope is current again, whatever the variant entered.
    reader->deserialize = [](IInputArchive* a) {
        // Entered without a matching End on purpose: GetVariant itself must get back from two
        // levels down.
        EXPECT_EQ(a->Begin("inner", 5), STATUS_OK);
        return STATUS_OK;
    };
    auto nested = ArchiveFromText("{\"Version\": 1, \"v\": {\"inner\": {}}}");
    ASSERT_EQ(nested->GetVariant("v", 1, reader.Get()), STATUS_OK);
    EXPECT_TRUE(AtRoot(nested.Get()));

    InterfacePtr<VariantDouble> plain;
    plain.Attach(new VariantDouble);
    plain->answersSerializable = false;
    // "v" is a readable object, so the refusal comes from the variant, which does not answer as
    // serializable.
    EXPECT_EQ(archive->GetVariant("v", 1, plain.Get()), STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(AtRoot(archive.Get()));
}

// The index form follows the same rules: it needs an array as the current scope and an object at
// the index, and otherwise fails without calling the variant or moving.
TEST(JsonInputArchiveObjects, VariantsAtAnIndexLeaveEverythingWhenNoObjectIsThere) {
    std::int32_t x = 0;
    int calls = 0;
    auto reader = MakeReader(&x, &calls);
    auto archive = ArchiveFromText("{\"Version\": 1, \"l\": [{\"x\": 6}, 2], \"o\": {\"x\": 1}}");
    EXPECT_EQ(archive->GetVariantAt(0, reader.Get()), STATUS_ERROR);
    ASSERT_EQ(archive->Begin("l", 1), STATUS_OK);
    ASSERT_EQ(archive->GetVariantAt(0, reader.Get()), STATUS_OK);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(archive->GetVariantAt(1, reader.Get()), STATUS_ERROR);
    // The list has two elements, so index 2 is just past its end, while index 1 holds a number.
    EXPECT_EQ(archive->GetVariantAt(2, reader.Get()), STATUS_ERROR);
    EXPECT_EQ(calls, 1);
    bool isArray = false;
    ASSERT_EQ(archive->IsCurrentArray(&isArray), STATUS_OK);
    EXPECT_TRUE(isArray);
    // Exactly one scope, "l", is still entered, so neither the successful read nor the failed ones
    // left an extra level behind.
    EXPECT_EQ(LeaveEnteredScopes(archive.Get()), 1u);
}

}  // namespace
}  // namespace zu::common::test
