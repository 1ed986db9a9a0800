/*
 * Writes a variant of each listed data type into an archive, reads it back and compares, once
 * through text in memory and once through a file. EveryCode builds a table by defining a macro for
 * each kind of type and then expanding the type list over them; each row pairs a setter with a
 * checker. Setter and checker compute the sample separately, so the sample functions must give the
 * same result on each call. Both tests fill a variant, store it as member "v" and let
 * ExpectReadsBack load it into a second variant for the check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "support/ArchiveTestSupport.h"

namespace zu::common::test {
namespace {

using abi::IVariant;

// Element k of a sample value: extremes of each integer type, fractions that
// binary cannot hold exactly, alternating booleans.
template <class Element>
Element Sample(std::size_t k) {
    // bool comes first because is_unsigned_v also holds for it: in that branch k = 3 would give 1
    // - 3, which wraps to a nonzero number and so true, where the alternation needs false.
    if constexpr (std::is_same_v<Element, bool>) {
        return k % 2 == 0;
    } else if constexpr (std::is_same_v<Element, char>) {
        // The sum is made in int and gives -100, -99, -98; where plain char is unsigned these
        // become 156, 157, 158. Either way the bytes lie outside ASCII.
        return static_cast<char>(-100 + static_cast<int>(k));
    } else if constexpr (std::is_same_v<Element, float>) {
        // The checks compare floating values exactly, so a document that keeps too few digits
        // fails.
        return 0.1f * static_cast<float>(k + 1);
    } else if constexpr (std::is_same_v<Element, double>) {
        return 1.0 / 3.0 + static_cast<double>(k);
    } else if constexpr (std::is_unsigned_v<Element>) {
        // An 8-bit type gives 255, 254, 253. The 64-bit maximum, 18446744073709551615, fits
        // neither a signed 64-bit integer nor, exactly, a double.
        return static_cast<Element>(std::numeric_limits<Element>::max() - k);
    } else {
        // An 8-bit type gives -128, -127, -126. The minimum has no positive counterpart in its
        // type, so a reader that parses the digits first and negates later would overflow.
        return static_cast<Element>(std::numeric_limits<Element>::min() + static_cast<Element>(k));
    }
}

// Both functions return void because gtest's ASSERT macros need that. A failing ASSERT leaves only
// the function it stands in, so the calling test carries on.
struct CodeCase {
    DataType code;
    std::function<void(IVariant*)> set;
    // Checks the value read back.
    std::function<void(IVariant*)> check;
};

template <class Record>
Record SampleRecord() {
    Record record;
    // Indexing yields a reference type, with which none of the is_same tests in Sample would
    // match, so the reference is stripped first.
    for (std::size_t k = 0; k < Record::size(); ++k)
        record.data()[k] = Sample<std::remove_reference_t<decltype(record.data()[0])>>(k);
    return record;
}

template <class Container>
Container SampleContainer() {
    if constexpr (std::is_same_v<Container, std::string>) {
        // Holds a two-byte UTF-8 character, quotes, a newline and a backslash; the last three must
        // be escaped in JSON text.
        return "h\xc3\xa9llo \"q\"\n\\";
    } else {
        return Container{Sample<typename Container::value_type>(0),
                         Sample<typename Container::value_type>(1),
                         Sample<typename Container::value_type>(2)};
    }
}

// The macros append to the local by its name, cases, and paste Name into method names: Int32 gives
// SetInt32 and GetInt32.
std::vector<CodeCase> EveryCode() {
    std::vector<CodeCase> cases;
// There is no value to compare; the type check in ExpectReadsBack is the whole test of this row.
#define ZU_VOID_TYPE(Code, Enumerator, ...) \
    cases.push_back(                        \
        {Enumerator, [](IVariant* v) { ASSERT_EQ(v->Clear(), STATUS_OK); }, [](IVariant*) {}});
// The value starts at zero, which differs from Sample(0) for arithmetic types, so a getter that
// reports success without writing is noticed.
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...)                               \
    cases.push_back({Enumerator,                                                                  \
                     [](IVariant* v) { ASSERT_EQ(v->Set##Name(Sample<Element>(0)), STATUS_OK); }, \
                     [](IVariant* v) {                                                            \
                         Element value{};                                                         \
                         ASSERT_EQ(v->Get##Name(&value), STATUS_OK);                              \
                         EXPECT_EQ(value, Sample<Element>(0));                                    \
                     }});
// An address is not expected to survive a document: 0x1234 goes in and null must come out. The
// checker starts from a non-null pointer, so the getter has to write the null itself.
#define ZU_POINTER_TYPE(Code, Enumerator, Name, ...)                                              \
    cases.push_back({Enumerator,                                                                  \
                     [](IVariant* v) {                                                            \
                         ASSERT_EQ(v->Set##Name(reinterpret_cast<void*>(std::uintptr_t{0x1234})), \
                                   STATUS_OK);                                                    \
                     },                                                                           \
                     [](IVariant* v) {                                                            \
                         void* value = v;                                                         \
                         ASSERT_EQ(v->Get##Name(&value), STATUS_OK);                              \
                         EXPECT_EQ(value, nullptr);                                               \
                     }});
// The setter's own reference to inner ends with the lambda, so the later write relies on the one v
// holds. In the checker, object takes over the getter's reference and releases it even when an
// ASSERT returns early.
#define ZU_INTERFACE_TYPE(Code, Enumerator, Name, ...)                    \
    cases.push_back({Enumerator,                                          \
                     [](IVariant* v) {                                    \
                         auto inner = NewVariant();                       \
                         ASSERT_EQ(inner->SetInt32(5), STATUS_OK);        \
                         ASSERT_EQ(v->Set##Name(inner.Get()), STATUS_OK); \
                     },                                                   \
                     [](IVariant* v) {                                    \
                         abi::IInterface* held = nullptr;                 \
                         ASSERT_EQ(v->Get##Name(&held), STATUS_OK);       \
                         InterfacePtr<abi::IInterface> object;            \
                         object.Attach(held);                             \
                         auto* inner = object.Query<IVariant>();          \
                         ASSERT_NE(inner, nullptr);                       \
                         std::int32_t value = 0;                          \
                         ASSERT_EQ(inner->GetInt32(&value), STATUS_OK);   \
                         EXPECT_EQ(value, 5);                             \
                     }});
// A type with a comma, such as std::array<float, 3>, reaches the macro as two arguments;
// __VA_ARGS__ joins them again.
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, Count, ...)  \
    cases.push_back({Enumerator,                                        \
                     [](IVariant* v) {                                  \
                         using Record = __VA_ARGS__;                    \
                         const auto record = SampleRecord<Record>();    \
                         ASSERT_EQ(v->Set##Name(&record), STATUS_OK);   \
                     },                                                 \
                     [](IVariant* v) {                                  \
                         using Record = __VA_ARGS__;                    \
                         Record record;                                 \
                         ASSERT_EQ(v->Get##Name(&record), STATUS_OK);   \
                         EXPECT_TRUE(record == SampleRecord<Record>()); \
                     }});
// Adds two rows for the code: the sample, and an empty array set from a null pointer. The empty
// check starts count at 99, so the getter must really write 0.
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...)                               \
    cases.push_back({Enumerator,                                                                 \
                     [](IVariant* v) {                                                           \
                         using Container = __VA_ARGS__;                                          \
                         const auto container = SampleContainer<Container>();                    \
                         ASSERT_EQ(v->Set##Name(container.data(), container.size()), STATUS_OK); \
                     },                                                                          \
                     [](IVariant* v) {                                                           \
                         using Container = __VA_ARGS__;                                          \
                         const Element* data = nullptr;                                          \
                         std::uint64_t count = 0;                                                \
                         ASSERT_EQ(v->Get##Name##Data(&data, &count), STATUS_OK);                \
                         EXPECT_EQ(Container(data, data + count), SampleContainer<Container>()); \
                     }});                                                                        \
    cases.push_back({Enumerator,                                                                 \
                     [](IVariant* v) { ASSERT_EQ(v->Set##Name(nullptr, 0), STATUS_OK); },        \
                     [](IVariant* v) {                                                           \
                         std::uint64_t count = 99;                                               \
                         ASSERT_EQ(v->GetElementCount(&count), STATUS_OK);                       \
                         EXPECT_EQ(count, 0u);                                                   \
                     }});
#include "support/LibraryObjects.h"
#include "zu/common/api/DataTypes.def"
    return cases;
}

// Writes the variant as member "v" and gives the document's text.
std::string DocumentWith(IVariant* variant) {
    auto output = MakeOutputArchive();
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The 1 is the
    // length of the name "v".
    EXPECT_EQ(output->AddVariant("v", 1, variant), STATUS_OK);
    return ClosedText(output.Get());
}

void ExpectReadsBack(abi::IInputArchive* input, const CodeCase& c) {
    ASSERT_TRUE(IsValid(input));
    auto read = NewVariant();
    // The target starts as INT32 77, so a read that changes nothing fails: by type for other
    // codes, and by value for INT32, whose sample is -2147483648.
    ASSERT_EQ(read->SetInt32(77), STATUS_OK);
    ASSERT_EQ(input->GetVariant("v", 1, read.Get()), STATUS_OK);
    std::int64_t type = -1;
    ASSERT_EQ(read->GetType(&type), STATUS_OK);
    EXPECT_EQ(type, c.code);
    c.check(read.Get());
}

TEST(VariantRoundTrip, EveryCodeThroughText) {
    for (const CodeCase& c : EveryCode()) {
        // Both rows of an array type carry the same trace, so a failure message alone may not tell
        // the sample from the empty array.
        SCOPED_TRACE(DataTypeToString(c.code));
        auto written = NewVariant();
        ASSERT_TRUE(written);
        c.set(written.Get());
        const std::string text = DocumentWith(written.Get());
        ASSERT_FALSE(text.empty());
        ExpectReadsBack(ArchiveFromText(text).Get(), c);
    }
}

using VariantRoundTripFile = TemporaryFolder;

TEST_F(VariantRoundTripFile, EveryCodeThroughAFile) {
    // The cases share one path, so each save has to replace the document of the case before.
    const std::string path = (m_folder / "variant.json").string();
    for (const CodeCase& c : EveryCode()) {
        SCOPED_TRACE(DataTypeToString(c.code));
        auto written = NewVariant();
        ASSERT_TRUE(written);
        c.set(written.Get());
        auto output = MakeOutputArchive();
        ASSERT_EQ(output->AddVariant("v", 1, written.Get()), STATUS_OK);
        ASSERT_EQ(output->Close(), STATUS_OK);
        ASSERT_EQ(output->SaveToFile(path.data(), path.size()), STATUS_OK);
        // The input archive is a temporary that is destroyed at the end of this statement, before
        // the next case writes to the same path.
        ExpectReadsBack(ArchiveFromFile(path).Get(), c);
    }
}

}  // namespace
}  // namespace zu::common::test
