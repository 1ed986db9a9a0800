/*
 * Checks the mapping between type codes, their names and native C++ types, and the memory layout
 * of the value records. DataTypeToString gives the full name of a code, RemoveTypePrefix cuts it
 * to the short one, and DataTypeFromString takes that short form back to the code.
 * CodeOfShortTypeName is a second lookup that must agree with the first. The native type mapping
 * and the record sizes are checked while compiling, so a mistake there stops the build instead of
 * failing a test.
 */
#include "zu/common/api/DataType.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "types/TypeNames.h"
#include "zu/common/api/IVariant.h"

namespace zu::common {
namespace {

TEST(DataType, NamesOfEveryCodeParseBackAndAreUnique) {
    std::set<std::string> shortNames;
    for (std::int32_t code = 0; code < kDataTypeCount; ++code) {
        const std::string_view name = DataTypeToString(code);
        ASSERT_EQ(name.substr(0, 5), "TYPE_") << code;
        const std::string_view shortName = RemoveTypePrefix(name);
        // The set's insert reports false for a short name already seen, which is how a duplicate
        // shows.
        EXPECT_TRUE(shortNames.insert(std::string(shortName)).second) << shortName;
        const auto parsed = DataTypeFromString(shortName);
        // An ASSERT, since the next check reads the optional and must not do so when it is empty.
        ASSERT_TRUE(parsed.has_value()) << shortName;
        EXPECT_EQ(*parsed, code);
        EXPECT_FALSE(DataTypeFromString(name).has_value()) << "full name " << name;
    }
}

TEST(DataType, NamesAtTheEdges) {
    EXPECT_STREQ(DataTypeToString(0), "TYPE_VOID");
    EXPECT_STREQ(DataTypeToString(10), "TYPE_ENUM");
    EXPECT_STREQ(DataTypeToString(14), "TYPE_VEC3_FLOAT");
    EXPECT_STREQ(DataTypeToString(64), "TYPE_ARRAY_STRING");
    // 65 is the first code past the end. Codes out of range give an empty string, not null, so the
    // result can go straight into a string_view.
    for (std::int32_t code : {65, -1, 1000, INT32_MIN, INT32_MAX}) {
        ASSERT_NE(DataTypeToString(code), nullptr);
        EXPECT_STREQ(DataTypeToString(code), "") << code;
    }
}

TEST(DataType, ParsingAcceptsExactShortNamesOnly) {
    struct Case {
        std::string_view text;
        std::optional<DataType> expected;
    };
    // Matching is on the whole text, case included. The last entry has an explicit length of 5, so
    // the NUL counts as a character and keeps it from matching BOOL.
    const Case cases[] = {
        {"BOOL", TYPE_BOOL},           {"VEC3_FLOAT", TYPE_VEC3_FLOAT},
        {"ENUM", TYPE_ENUM},           {"ARRAY_STRING", TYPE_ARRAY_STRING},
        {"VOID", TYPE_VOID},           {"", std::nullopt},
        {"TYPE_", std::nullopt},       {"TYPE_VEC3_FLOAT", std::nullopt},
        {"vec3_float", std::nullopt},  {" VEC3_FLOAT", std::nullopt},
        {"VEC3_FLOAT ", std::nullopt}, {std::string_view("BOOL\0", 5), std::nullopt},
    };
    // The library's own lookup, which compares lengths first, answers alike.
    using abi::ZU_IMPL_NAMESPACE::CodeOfShortTypeName;
    for (const Case& c : cases) {
        EXPECT_EQ(DataTypeFromString(c.text), c.expected) << c.text;
        EXPECT_EQ(CodeOfShortTypeName(c.text), c.expected) << c.text;
    }
    for (std::int32_t code = 0; code < kDataTypeCount; ++code) {
        const std::string_view name = RemoveTypePrefix(DataTypeToString(code));
        EXPECT_EQ(CodeOfShortTypeName(name), static_cast<DataType>(code)) << name;
        // One byte short of each name, and one byte more, name no code, or
        // another one.
        EXPECT_EQ(CodeOfShortTypeName(name.substr(0, name.size() - 1)),
                  DataTypeFromString(name.substr(0, name.size() - 1)))
            << name;
        const std::string longer = std::string(name) + "S";
        EXPECT_EQ(CodeOfShortTypeName(longer), DataTypeFromString(longer)) << longer;
    }
}

TEST(DataType, RemoveTypePrefixCases) {
    struct Case {
        std::string_view in, out;
    };
    // Five entries each break one place of the prefix: UYPE_, TZPE_, TYQE_, TYPF_ and TYPEX differ
    // from TYPE_ at characters 1 to 5 in turn. Text without the exact prefix comes back as it was;
    // the bare prefix leaves an empty name.
    const Case cases[] = {
        {"TYPE_", ""},
        {"TYPE_BOOL", "BOOL"},
        {"TYPE", "TYPE"},
        {"TYP", "TYP"},
        {"", ""},
        {"XTYPE_BOOL", "XTYPE_BOOL"},
        {"type_BOOL", "type_BOOL"},
        {"TYPEXBOOL", "TYPEXBOOL"},
        {"TYPE-", "TYPE-"},
        {"UYPE_A", "UYPE_A"},
        {"TZPE_A", "TZPE_A"},
        {"TYQE_A", "TYQE_A"},
        {"TYPF_A", "TYPF_A"},
    };
    for (const Case& c : cases) EXPECT_EQ(RemoveTypePrefix(c.in), c.out) << c.in;
}

TEST(DataType, NativeTypesMapToTheirCodes) {
    static_assert(DataTypeFromTypeV<bool> == TYPE_BOOL);
    static_assert(DataTypeFromTypeV<char> == TYPE_CHAR);
    static_assert(DataTypeFromTypeV<unsigned char> == TYPE_BYTE);
    static_assert(DataTypeFromTypeV<std::int32_t> == TYPE_INT32);
    static_assert(DataTypeFromTypeV<std::uint32_t> == TYPE_UINT32);
    static_assert(DataTypeFromTypeV<std::int64_t> == TYPE_INT64);
    static_assert(DataTypeFromTypeV<std::uint64_t> == TYPE_UINT64);
    static_assert(DataTypeFromTypeV<float> == TYPE_FLOAT);
    static_assert(DataTypeFromTypeV<double> == TYPE_DOUBLE);
    static_assert(DataTypeFromTypeV<void*> == TYPE_POINTER);
    // Interface pointers have a code of their own, apart from void*, and IVariant* maps to the
    // same code as IInterface*.
    static_assert(DataTypeFromTypeV<abi::IInterface*> == TYPE_INTERFACE);
    static_assert(DataTypeFromTypeV<abi::IVariant*> == TYPE_INTERFACE);
    static_assert(DataTypeFromTypeV<Vector<float, 2>> == TYPE_VEC2_FLOAT);
    static_assert(DataTypeFromTypeV<Vector<std::uint64_t, 4>> == TYPE_VEC4_UINT64);
    static_assert(DataTypeFromTypeV<Point<std::int32_t, 2>> == TYPE_POINT2_INT32);
    static_assert(DataTypeFromTypeV<Normal<double>> == TYPE_NORMAL_DOUBLE);
    static_assert(DataTypeFromTypeV<Color<float, 4>> == TYPE_COLOR4_FLOAT);
    static_assert(DataTypeFromTypeV<Matrix<double, 4, 4>> == TYPE_MATRIX4_DOUBLE);
    static_assert(DataTypeFromTypeV<std::string> == TYPE_STRING);
    static_assert(DataTypeFromTypeV<std::vector<float>> == TYPE_ARRAY_FLOAT);
    static_assert(DataTypeFromTypeV<std::vector<std::string>> == TYPE_ARRAY_STRING);
    SUCCEED();
}

// Every record of the list: its size is exactly its elements, and its default.
TEST(ValueRecords, LayoutAndDefaultsOfEveryRecord) {
// DataTypes.def expands this into a block of its own for each record type. The C++ type comes last
// as __VA_ARGS__ because the comma in a type such as Vector<float, 3> would otherwise split it
// into two arguments. Matrices default to the identity: the diagonal of a packed square matrix
// lies rows + 1 apart, at elements 0, 4, 8 of nine and 0, 5, 10, 15 of sixteen. The other records
// default to zeros.
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, Count, ...)                            \
    {                                                                                             \
        using Record = __VA_ARGS__;                                                               \
        static_assert(sizeof(Record) == Count * sizeof(Element), #Enumerator);                    \
        static_assert(std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record>); \
        static_assert(Record::size() == Count);                                                   \
        const Record record{};                                                                    \
        const bool isMatrix =                                                                     \
            std::string_view(#Enumerator).find("MATRIX") != std::string_view::npos;               \
        const std::size_t rows = Count == 16 ? 4 : 3;                                             \
        for (std::size_t i = 0; i < Count; ++i) {                                                 \
            const bool one = isMatrix && i % (rows + 1) == 0;                                     \
            EXPECT_EQ(record[i], Element(one ? 1 : 0)) << #Enumerator << " element " << i;        \
        }                                                                                         \
        EXPECT_EQ(static_cast<const void*>(record.data()), static_cast<const void*>(&record));    \
    }
#include "zu/common/api/DataTypes.def"
    // Three chars or bools take 3 bytes, with no padding to 4.
    static_assert(sizeof(Vector<char, 3>) == 3 && sizeof(Vector<bool, 3>) == 3);
    static_assert(sizeof(Vector<float, 3>) == 12 && sizeof(Matrix<float, 3, 3>) == 36);
    static_assert(sizeof(Matrix<double, 4, 4>) == 128);
}

TEST(ValueRecords, BuiltFromElementsInOrder) {
    const Vector<float, 3> v{1.f, 2.f, 3.f};
    EXPECT_EQ(v[0], 1.f);
    EXPECT_EQ(v[2], 3.f);
    EXPECT_EQ(v, (Vector<float, 3>{1.f, 2.f, 3.f}));
    EXPECT_NE(v, (Vector<float, 3>{1.f, 2.f, 4.f}));
    const Matrix<double, 3, 3> m{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(m.data()[8], 9.0);
    Normal<float> n;
    // A write through operator[] must be seen through data(), as both reach the same elements.
    n[1] = 5.f;
    EXPECT_EQ(n.data()[1], 5.f);
}

}  // namespace
}  // namespace zu::common
