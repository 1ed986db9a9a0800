// What the input archive reads from a document is what the JSON library makes
// of the same text: the kinds of numbers and their values, strings, the last
// of duplicate keys, the members of objects and the elements of arrays,
// however large and in whatever order they come.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ArchiveTestSupport.h"
#include "support/NumberedText.h"

namespace zu::common::test {
namespace {

using abi::IInputArchive;
using Json = nlohmann::json;

// Where a value is in the archive's current scope: under a key or at an index.
struct Place {
    // As an empty key selects the index, a member whose key is empty cannot be reached through a
    // Place, and no document in these tests has one.
    std::string key;  // empty: at index
    std::uint64_t index = 0;

    // Like the methods below, this picks the keyed or the indexed form of one archive call, so
    // that the same checks run for members and for elements.
    Status Scalar(IInputArchive* archive, DataType type, void* out) const {
        return key.empty() ? archive->GetScalarAt(index, type, out)
                           : archive->GetScalar(key.data(), key.size(), type, out);
    }
    Status Pointer(IInputArchive* archive, std::uint64_t* out) const {
        return key.empty() ? archive->GetPointerValueAt(index, out)
                           : archive->GetPointerValue(key.data(), key.size(), out);
    }
    Status String(IInputArchive* archive, const char** data, std::uint64_t* length) const {
        return key.empty() ? archive->GetStringViewAt(index, data, length)
                           : archive->GetStringView(key.data(), key.size(), data, length);
    }
    Status Null(IInputArchive* archive) const {
        return key.empty() ? archive->GetNullAt(index) : archive->GetNull(key.data(), key.size());
    }
    // On success the value becomes the archive's current scope, and the caller must leave it with
    // End.
    Status Begin(IInputArchive* archive) const {
        return key.empty() ? archive->BeginAt(index) : archive->Begin(key.data(), key.size());
    }
};

// Declared ahead because the two functions call each other: a value that is a container is
// compared as a tree, and a tree value by value.
void ExpectSameTree(IInputArchive* archive, const Json& expected);

// The value at place reads as the JSON library holds it.
void ExpectSameValue(IInputArchive* archive, const Place& place, const Json& expected) {
    SCOPED_TRACE(place.key.empty() ? Numbered("[", place.index) + "]" : place.key);
    double number = 0;
    std::int64_t integer = 0;
    std::uint64_t pointer = 0;
    // Neither 0 nor 1.
    unsigned char boolean = 2;
    const char* data = nullptr;
    std::uint64_t length = 0;
    // From here on each kind of read is tried on every value and must succeed exactly when the
    // value is of that kind. This catches a value read as something it is not, as well as one that
    // cannot be read.
    EXPECT_EQ(place.Null(archive) == STATUS_OK, expected.is_null());
    EXPECT_EQ(place.Scalar(archive, TYPE_BOOL, &boolean) == STATUS_OK, expected.is_boolean());
    if (expected.is_boolean()) {
        EXPECT_EQ(boolean != 0, expected.get<bool>());
    }
    // Integers read as doubles too, so this holds for every kind of number.
    EXPECT_EQ(place.Scalar(archive, TYPE_DOUBLE, &number) == STATUS_OK, expected.is_number());
    // Integers of either sign read as addresses; other numbers do not.
    EXPECT_EQ(place.Pointer(archive, &pointer) == STATUS_OK,
              expected.is_number_integer() || expected.is_number_unsigned());
    if (expected.is_number()) {
        const double wanted = expected.get<double>();
        // The values must be equal to the last bit, with no tolerance. Since -0.0 compares equal
        // to 0.0, the sign is checked separately.
        EXPECT_EQ(number, wanted);
        EXPECT_EQ(std::signbit(number), std::signbit(wanted));
    }
    // Unsigned must be asked first, because the JSON library also answers is_number_integer for
    // unsigned numbers.
    if (expected.is_number_unsigned()) {
        EXPECT_EQ(pointer, expected.get<std::uint64_t>());
        // The signed variable serves as 64 bits of storage and is cast back for the comparison:
        // 18446744073709551615 lies in it as -1 and returns unchanged.
        ASSERT_EQ(place.Scalar(archive, TYPE_UINT64, &integer), STATUS_OK);
        EXPECT_EQ(static_cast<std::uint64_t>(integer), expected.get<std::uint64_t>());
    } else if (expected.is_number_integer()) {
        // A negative integer reads as an address by wrapping around, so -1 becomes
        // 18446744073709551615.
        EXPECT_EQ(pointer, static_cast<std::uint64_t>(expected.get<std::int64_t>()));
        ASSERT_EQ(place.Scalar(archive, TYPE_INT64, &integer), STATUS_OK);
        EXPECT_EQ(integer, expected.get<std::int64_t>());
    }
    EXPECT_EQ(place.String(archive, &data, &length) == STATUS_OK, expected.is_string());
    if (expected.is_string()) {
        // Built from pointer and length, so zero bytes inside the string are compared as well.
        EXPECT_EQ(std::string(data, length), expected.get_ref<const std::string&>());
    }
    const bool container = expected.is_object() || expected.is_array();
    // Begin comes last because it moves the archive into the value, after which the place would be
    // looked up in the wrong scope. If the answer is wrong, the ASSERT returns before End can
    // leave a scope that was not entered.
    ASSERT_EQ(place.Begin(archive) == STATUS_OK, container);
    if (container) {
        ExpectSameTree(archive, expected);
        bool isRoot = true;
        // Reached even if an ASSERT inside ExpectSameTree failed, since that returns from the
        // inner function only. The scope is thus restored for the values that follow.
        EXPECT_EQ(archive->End(&isRoot), STATUS_OK);
    }
}

// The archive's current scope holds what expected holds.
void ExpectSameTree(IInputArchive* archive, const Json& expected) {
    std::uint64_t size = 0;
    bool isObject = false;
    ASSERT_EQ(archive->GetSize(&size), STATUS_OK);
    ASSERT_EQ(archive->IsCurrentObject(&isObject), STATUS_OK);
    ASSERT_EQ(isObject, expected.is_object());
    // Duplicate keys count once, as in the JSON library. Together with the loop over the expected
    // members, an equal size rules out additional ones.
    EXPECT_EQ(size, expected.size());
    if (expected.is_object()) {
        for (const auto& [key, value] : expected.items()) ExpectSameValue(archive, {key, 0}, value);
        // Starts true, so a call that succeeds without writing its answer fails the check.
        bool has = true;
        EXPECT_EQ(archive->HasKey("absent key", 10, &has), STATUS_OK);
        EXPECT_FALSE(has);
    } else {
        for (std::uint64_t index = 0; index < size; ++index)
            ExpectSameValue(archive, {"", index}, expected[index]);
        // The index one past the last element is refused, in an empty array index 0.
        EXPECT_EQ(archive->GetNullAt(size), STATUS_ERROR);
    }
}

// Reads one text with both parsers and compares the trees from the root down. The text must be
// valid JSON, as the JSON library throws otherwise, and must hold an unsigned "Version", without
// which the archive is not valid.
void ExpectReadsAsTheJsonLibrary(const std::string& text) {
    // Only the first 400 bytes go into the trace, to keep the failures of long texts readable.
    SCOPED_TRACE(text.size() < 400 ? text : text.substr(0, 400) + "...");
    const Json expected = Json::parse(text);
    auto archive = ArchiveFromText(text);
    ASSERT_TRUE(archive);
    ASSERT_TRUE(IsValid(archive.Get()));
    ExpectSameTree(archive.Get(), expected);
}

TEST(JsonDocumentReading, NumbersKeepTheKindAndValueTheJsonLibraryGivesThem) {
    // Many of these stand at the edges between kinds: 9223372036854775807 is the largest signed
    // 64-bit integer, one more fits only unsigned, and 18446744073709551616 and
    // -9223372036854775809 fit neither and become doubles. 1e-400 is too small for a double and
    // reads as zero. Each number is placed under a key and in an array, so both forms of access
    // see it.
    for (const char* number : {"0",
                               "-0",
                               "1",
                               "-1",
                               "0.0",
                               "-0.0",
                               "1.5",
                               "-2.25",
                               "1e2",
                               "1E-2",
                               "12345678901234567",
                               "9223372036854775807",
                               "9223372036854775808",
                               "-9223372036854775808",
                               "-9223372036854775809",
                               "18446744073709551615",
                               "18446744073709551616",
                               "1.7976931348623157e308",
                               "4.9e-324",
                               "1e-400",
                               "0.1",
                               "123456789012345678901234567890"})
        ExpectReadsAsTheJsonLibrary(std::string(R"({"Version": 1, "n": )") + number +
                                    R"(, "a": [)" + number + "]}");
}

TEST(JsonDocumentReading, OfDuplicateKeysTheLastWinsWhereverItStands) {
    // The repeated keys stand side by side, apart, or three times over, at the root and inside
    // nested objects. The later value may also be of another kind: "z" is first an array and then
    // an object, and nothing of the array may remain.
    for (const char* text : {
             R"({"Version": 1, "a": 1, "a": 2})",
             R"({"a": 1, "Version": 1, "b": true, "a": "last"})",
             R"({"Version": 2, "Version": 1, "z": [1], "z": {"y": null, "y": 3, "x": 0}})",
             R"({"Version": 1, "c": 1, "b": 2, "a": 3, "b": 4, "c": 5, "c": 6})",
             R"({"Version": 1, "o": {"k": {"k": 1}, "k": {"j": 2}}, "e": {}, "f": []})",
         })
        ExpectReadsAsTheJsonLibrary(text);
}

TEST(JsonDocumentReading, StringsArriveUnescaped) {
    ExpectReadsAsTheJsonLibrary(
        R"({"Version": 1, "s": "tab\t quote\" back\\ \u00e9 \ud83d\ude00 \u0000 end",)"
        R"( "\u00e9": ["", "x"], "k\"ey": "\/"})");
}

// An element's index must not depend on how much the containers before it hold: in "mixed" the
// string "x" is at index 3, although the object at index 1 has several levels of its own.
TEST(JsonDocumentReading, ArraysHoldingContainersAreIndexedAsThoseOfScalars) {
    ExpectReadsAsTheJsonLibrary(
        R"({"Version": 1, "mixed": [1, {"a": [2, [3, {"b": 4}]]}, [], "x", {}, [null, false]],)"
        R"( "scalars": [true, null, -1, 2, 3.5, "s"], "nested": [[[[]]]]})");
}

// Strings and keys about the length that decides where the document keeps
// them (escaped or not, with multi-byte characters at the edge), and objects
// of scalars whose keys come in order, out of order, repeated, or beside a
// container.
TEST(JsonDocumentReading, ShortAndLongStringsAndObjectsOfScalarsInAnyOrder) {
    for (
        const char* text : {
            R"({"Version": 1, "e": "", "1234567": "1234567", "12345678": "12345678",)"
            R"( "123456789": "123456789", "1234567890123456": "x"})",
            R"({"Version": 1, "s": ["", "a", "abcdefgh", "abcdefghi", "\u00e9\u00e9\u00e9\u00e9",)"
            R"( "\u00e9\u00e9\u00e9\u00e9x", "\ud83d\ude00\ud83d\ude00", "\t\t\t\t\t\t\t\t\"",)"
            R"( "a\u0000b\u0000c\u0000d\u0000"]})",
            R"({"Version": 1, "o": {"Data": 1.5, "Type": "DOUBLE"}, "p": {"a": 1, "b": 2, "c": 3}})",
            R"({"Version": 1, "o": {"Type": "DOUBLE", "Data": 1.5}, "p": {"c": 3, "a": 1, "b": 2}})",
            R"({"Version": 1, "o": {"B": null, "a": true, "aa": false, "ab": "long string value"}})",
            R"({"Version": 1, "o": {"a": 1, "b": 2, "b": 3}, "p": {"a": 1, "b": 2, "a": 3}})",
            R"({"Version": 1, "o": {"a": 1, "b": [2, 3], "c": 4}, "p": {"a": 1, "b": {}, "c": 4}})",
            R"({"Version": 1, "o": {"a": 1, "b": 2, "c": {"d": 3, "e": 4}}, "e": {}})",
            R"({"Version": 1, "o": [{"k1": 1, "k2": 2}, {"k2": 2, "k1": 1}, {"k1": [1]}]})",
        })
        ExpectReadsAsTheJsonLibrary(text);
}

// A document of random shape: keys from a small set, so that duplicates
// come in any order, values of every kind nested a few levels deep.
class RandomDocument {
public:
    // A seed repeats its document within one build. Between builds it may differ, as the standard
    // leaves open both how the distribution draws and in which order the operands of a + are
    // evaluated.
    explicit RandomDocument(unsigned seed) : m_random(seed) {}

    // Puts 0 to 11 random members after the version. None of the random keys is "Version", so the
    // document stays valid. Each call moves the generator on, so a second call gives another text.
    std::string Text() {
        std::string text = R"({"Version": 1)";
        const int members = Pick(12);
        for (int i = 0; i < members; ++i) text += ", " + Key() + ": " + Value(0);
        return text + "}";
    }

private:
    // Gives 0 to count - 1, so count must be at least 1.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    std::string Key() {
        // (An empty key is no key to the archive.)
        static const char* const kKeys[] = {"\"a\"",       "\"b\"",    "\"ab\"",   "\"B\"",
                                            "\"\\u00e9\"", "\"Data\"", "\"Type\"", "\" \""};
        // The 8 must match the number of keys above, as the 10 in Value must match the scalars
        // there.
        return kKeys[Pick(8)];
    }
    // Returns an object for kind 0, an array for kind 1 and a scalar for kind 2.
    std::string Value(int depth) {
        static const char* const kScalars[] = {
            "null",   "true",  "false",  "0", "-7", "3.25", "18446744073709551615",
            "-1e300", "\"t\"", "\"\\n\""};
        // From depth 4 on only scalars are made, which ends the recursion. Containers thus occur
        // at depths 0 to 3, at most four within one another below the root.
        const int kind = depth >= 4 ? 2 : Pick(3);
        if (kind == 2) return kScalars[Pick(10)];
        std::string text = kind == 0 ? "{" : "[";
        // Up to four entries. Zero is possible, so empty objects and arrays occur as well.
        const int count = Pick(5);
        for (int i = 0; i < count; ++i) {
            if (i != 0) text += ", ";
            if (kind == 0) text += Key() + ": ";
            text += Value(depth + 1);
        }
        return text + (kind == 0 ? "}" : "]");
    }

    std::mt19937 m_random;
};

TEST(JsonDocumentReading, RandomDocumentsReadAsTheJsonLibraryReadsThem) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        // Names the seed in a failure, so that the document can be made again on its own.
        SCOPED_TRACE(Numbered("seed ", seed));
        ExpectReadsAsTheJsonLibrary(RandomDocument(seed).Text());
    }
}

// Large objects in reverse order with every key twice, and large arrays of
// scalars and of containers: each member and element is found.
TEST(JsonDocumentReading, LargeContainersFindEveryMember) {
    constexpr std::uint64_t kCount = 50000;
    std::string text = R"({"Version": 1, "object": {)";
    // The first copy of every key has the value 0 and runs from k49999 down to k0. The second
    // copy, written by the next loop in rising order, has the key's own number, so finding a first
    // copy shows as a wrong value for every key but k0.
    for (std::uint64_t i = kCount; i-- > 0;) text += Numbered("\"k", i) + "\": 0, ";
    for (std::uint64_t i = 0; i < kCount; ++i)
        text += Numbered(i == 0 ? "\"k" : ", \"k", i) + Numbered("\": ", i);
    text += R"(}, "scalars": [)";
    for (std::uint64_t i = 0; i < kCount; ++i) text += Numbered(i == 0 ? "" : ",", i);
    text += R"(], "objects": [)";
    for (std::uint64_t i = 0; i < kCount; ++i)
        text += Numbered(i == 0 ? "{\"i\":" : ",{\"i\":", i) + "}";
    text += "]}";
    auto archive = ArchiveFromText(text);
    ASSERT_TRUE(IsValid(archive.Get()));
    std::uint64_t size = 0;
    std::uint64_t value = 0;
    bool isRoot = false;

    ASSERT_EQ(archive->Begin("object", 6), STATUS_OK);
    ASSERT_EQ(archive->GetSize(&size), STATUS_OK);
    // 100000 members were written, but each key counts once.
    EXPECT_EQ(size, kCount);
    // In the order of the document, against it, and by strides.
    for (const auto& [first, step] :
         {std::pair<std::uint64_t, std::uint64_t>{0, 1}, {kCount - 1, kCount - 1}, {7, 7919}}) {
        std::uint64_t i = first;
        // The modulus turns the steps into a walk around all members. A step of kCount - 1 goes
        // back by one, from 49999 to 49998, and 7919 shares no factor with 50000, so each walk
        // meets every member exactly once.
        for (std::uint64_t n = 0; n < kCount; ++n, i = (i + step) % kCount) {
            const std::string key = Numbered("k", i);
            ASSERT_EQ(archive->GetPointerValue(key.data(), key.size(), &value), STATUS_OK) << key;
            ASSERT_EQ(value, i) << key;
        }
    }
    // Against the order of the keys, member before member: each lookup
    // starts next to the one before.
    std::vector<std::string> keys;
    for (std::uint64_t i = 0; i < kCount; ++i) keys.push_back(Numbered("k", i));
    // Sorted as strings, not by number: k10 comes before k2.
    std::sort(keys.begin(), keys.end());
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        ASSERT_EQ(archive->GetPointerValue(key->data(), key->size(), &value), STATUS_OK) << *key;
        // The sorted list no longer tells the number of a key, so the key is rebuilt from the
        // value that was read.
        ASSERT_EQ(Numbered("k", value), *key);
    }
    // The scope has to return to the root first, because "scalars" is a member of the root and not
    // of "object".
    ASSERT_EQ(archive->End(&isRoot), STATUS_OK);

    ASSERT_EQ(archive->Begin("scalars", 7), STATUS_OK);
    ASSERT_EQ(archive->GetSize(&size), STATUS_OK);
    EXPECT_EQ(size, kCount);
    for (std::uint64_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(archive->GetPointerValueAt(i, &value), STATUS_OK);
        ASSERT_EQ(value, i);
    }
    ASSERT_EQ(archive->End(&isRoot), STATUS_OK);

    ASSERT_EQ(archive->Begin("objects", 7), STATUS_OK);
    for (std::uint64_t i = 0; i < kCount; ++i) {
        // Every element is entered and left again. Without the End inside the loop, the next
        // BeginAt would look for its index within the element just read.
        ASSERT_EQ(archive->BeginAt(i), STATUS_OK);
        ASSERT_EQ(archive->GetPointerValue("i", 1, &value), STATUS_OK);
        ASSERT_EQ(value, i);
        ASSERT_EQ(archive->End(&isRoot), STATUS_OK);
    }
    ASSERT_EQ(archive->End(&isRoot), STATUS_OK);
    // Each End overwrites the flag, so this is the answer of the last one, which left "objects"
    // for the root.
    EXPECT_TRUE(isRoot);
}

}  // namespace
}  // namespace zu::common::test
