/*
 * Checks the policies that carry values from a variant into its storage. GetPolicy gives one
 * shared object per type code; its CopyFrom, CloneFrom and MoveFrom read a source IVariant and
 * fill a ValueStorage, where several codes share one wider alternative. The code therefore has to
 * travel with the storage: the alternative alone cannot tell a char from an int32. The tests
 * follow that path, then check that a failed fill leaves the storage untouched, that sizes follow
 * the code and that serializing refuses a storage that does not fit the code.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/ForeignVariant.h"
#include "support/LibraryObjects.h"
#include "support/MockArchives.h"
#include "support/ValueCases.h"
#include "types/PolicyRegistry.h"
#include "variant/Variant.h"

namespace zu::common::test {
namespace {

using abi::IVariant;
using abi::ZU_IMPL_NAMESPACE::GetPolicy;
using abi::ZU_IMPL_NAMESPACE::PolicyBase;
using abi::ZU_IMPL_NAMESPACE::ValueStorage;

// The storage alternative that holds each code, as the storage's table lists
// the codes of each alternative.
std::size_t ExpectedAlternative(DataType code) {
    // Both ends belong to the range. A range relies on the codes between its ends sharing one
    // alternative, so a code inserted there is covered by it too.
    struct Range {
        DataType first, last;
        std::size_t alternative;
    };
    static const std::vector<Range> ranges = {
        {TYPE_VOID, TYPE_VOID, 0},
        {TYPE_CHAR, TYPE_CHAR, 1},
        {TYPE_INT32, TYPE_INT32, 1},
        {TYPE_INT64, TYPE_INT64, 1},
        {TYPE_BOOL, TYPE_BOOL, 2},
        {TYPE_UINT32, TYPE_UINT32, 2},
        {TYPE_UINT64, TYPE_UINT64, 2},
        {TYPE_BYTE, TYPE_BYTE, 2},
        {TYPE_FLOAT, TYPE_DOUBLE, 3},
        {TYPE_POINTER, TYPE_POINTER, 4},
        {TYPE_INTERFACE, TYPE_INTERFACE, 5},
        {TYPE_VEC2_CHAR, TYPE_VEC4_CHAR, 6},
        {TYPE_VEC2_INT32, TYPE_VEC4_INT32, 6},
        {TYPE_VEC2_INT64, TYPE_VEC4_INT64, 6},
        {TYPE_POINT2_INT32, TYPE_POINT2_INT32, 6},
        {TYPE_POINT2_INT64, TYPE_POINT2_INT64, 6},
        {TYPE_VEC2_BOOL, TYPE_VEC4_BOOL, 7},
        {TYPE_VEC2_UINT32, TYPE_VEC4_UINT32, 7},
        {TYPE_VEC2_UINT64, TYPE_VEC4_UINT64, 7},
        {TYPE_POINT2_UINT32, TYPE_POINT2_UINT32, 7},
        {TYPE_POINT2_UINT64, TYPE_POINT2_UINT64, 7},
        {TYPE_VEC2_FLOAT, TYPE_VEC4_DOUBLE, 8},
        {TYPE_POINT2_FLOAT, TYPE_POINT4_DOUBLE, 8},
        {TYPE_NORMAL_FLOAT, TYPE_NORMAL_DOUBLE, 8},
        {TYPE_COLOR3_FLOAT, TYPE_COLOR4_DOUBLE, 8},
        {TYPE_MATRIX3_FLOAT, TYPE_MATRIX4_DOUBLE, 9},
        {TYPE_STRING, TYPE_STRING, 10},
        {TYPE_ARRAY_INT32, TYPE_ARRAY_INT32, 11},
        {TYPE_ARRAY_UINT32, TYPE_ARRAY_UINT32, 12},
        {TYPE_ARRAY_INT64, TYPE_ARRAY_INT64, 13},
        {TYPE_ARRAY_UINT64, TYPE_ARRAY_UINT64, 14},
        {TYPE_ARRAY_FLOAT, TYPE_ARRAY_FLOAT, 15},
        {TYPE_ARRAY_DOUBLE, TYPE_ARRAY_DOUBLE, 16},
    };
    for (const Range& range : ranges)
        if (code >= range.first && code <= range.last) return range.alternative;
    // TYPE_ENUM and TYPE_ARRAY_STRING are in no range. 99 is no index of the storage, so the
    // caller's comparison fails as well.
    ADD_FAILURE() << "no alternative for code " << code;
    return 99;
}

TEST(PolicyRegistry, OnePolicyPerCodeWithValues) {
    for (std::int64_t code = 0; code < kDataTypeCount; ++code) {
        SCOPED_TRACE(DataTypeToString(static_cast<std::int32_t>(code)));
        const PolicyBase* policy = GetPolicy(code);
        if (code == TYPE_ENUM || code == TYPE_ARRAY_STRING)
            EXPECT_EQ(policy, nullptr);
        else
            EXPECT_NE(policy, nullptr);
        EXPECT_EQ(GetPolicy(code), policy);
        // Null answers are left out: TYPE_ARRAY_STRING would otherwise be compared with TYPE_ENUM,
        // which is null too.
        for (std::int64_t other = 0; other < code && policy != nullptr; ++other)
            EXPECT_NE(GetPolicy(other), policy);
    }
    // The low 32 bits of 2^40 are zero, so a lookup that narrowed the code would return the policy
    // of code 0 here.
    for (std::int64_t outside : {std::int64_t{-1}, std::int64_t{65}, std::int64_t{1} << 40})
        EXPECT_EQ(GetPolicy(outside), nullptr);
}

TEST(PolicyStorage, EveryCodeIsStoredInItsAlternative) {
    ForEachValueCase([](auto c) {
        using Case = decltype(c);
        SCOPED_TRACE(DataTypeToString(Case::kCode));
        const InterfacePtr<IVariant> source = NewVariant();
        // A null interface is still a value of type TYPE_INTERFACE, so this kind needs no object.
        if constexpr (std::is_same_v<typename Case::KindTag, InterfaceKind>)
            ASSERT_EQ(source->SetInterface(nullptr), STATUS_OK);
        else
            ASSERT_EQ(SetTyped<Case>(source.Get(), EdgeValues<Case>().front()), STATUS_OK);
        ValueStorage storage;
        EXPECT_EQ(storage.index(), 0u);
        ASSERT_EQ(GetPolicy(Case::kCode)->CopyFrom(storage, source.Get(), Case::kCode), STATUS_OK);
        EXPECT_EQ(storage.index(), ExpectedAlternative(Case::kCode));
    });
}

TEST(PolicyStorage, WideningFillsTheFirstSlotsAndZeroesTheRest) {
    const InterfacePtr<IVariant> source = NewVariant();
    ValueStorage storage;

    const Vector<float, 2> vector{1.5f, -2.f};
    ASSERT_EQ(source->SetVec2Float(&vector), STATUS_OK);
    ASSERT_EQ(GetPolicy(TYPE_VEC2_FLOAT)->CopyFrom(storage, source.Get(), TYPE_VEC2_FLOAT),
              STATUS_OK);
    EXPECT_EQ(std::get<8>(storage), (std::array<double, 4>{1.5, -2.0, 0.0, 0.0}));

    Matrix<float, 3, 3> matrix;
    for (std::size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<float>(i + 1);
    ASSERT_EQ(source->SetMatrix3Float(&matrix), STATUS_OK);
    ASSERT_EQ(GetPolicy(TYPE_MATRIX3_FLOAT)->CopyFrom(storage, source.Get(), TYPE_MATRIX3_FLOAT),
              STATUS_OK);
    // The nine floats are packed into slots 0 to 8: element 3 stays in slot 3, where a 4x4 layout
    // would put it in slot 4. This reference is good only until the next CopyFrom puts another
    // alternative in the storage.
    const std::array<double, 16>& stored = std::get<9>(storage);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(stored[i], i < 9 ? double(i + 1) : 0.0) << i;

    ASSERT_EQ(source->SetChar(-1), STATUS_OK);
    ASSERT_EQ(GetPolicy(TYPE_CHAR)->CopyFrom(storage, source.Get(), TYPE_CHAR), STATUS_OK);
    // A char widens with its sign, so -1 stays -1, while the byte below widens without one and
    // stays 255.
    EXPECT_EQ(std::get<1>(storage), -1);
    ASSERT_EQ(source->SetByte(255), STATUS_OK);
    ASSERT_EQ(GetPolicy(TYPE_BYTE)->CopyFrom(storage, source.Get(), TYPE_BYTE), STATUS_OK);
    EXPECT_EQ(std::get<2>(storage), 255u);
    const Vector<char, 3> chars{-128, 127, -1};
    ASSERT_EQ(source->SetVec3Char(&chars), STATUS_OK);
    ASSERT_EQ(GetPolicy(TYPE_VEC3_CHAR)->CopyFrom(storage, source.Get(), TYPE_VEC3_CHAR),
              STATUS_OK);
    EXPECT_EQ(std::get<6>(storage), (std::array<std::int64_t, 4>{-128, 127, -1, 0}));
    ASSERT_EQ(source->SetFloat(0.1f), STATUS_OK);
    ASSERT_EQ(GetPolicy(TYPE_FLOAT)->CopyFrom(storage, source.Get(), TYPE_FLOAT), STATUS_OK);
    // The slot holds the float's own value, about 0.100000001, not the double 0.1.
    EXPECT_EQ(std::get<3>(storage), static_cast<double>(0.1f));

    // An empty source array is stored as an empty array of its alternative.
    ASSERT_EQ(source->SetArrayUInt32(nullptr, 0), STATUS_OK);
    ASSERT_EQ(GetPolicy(TYPE_ARRAY_UINT32)->CopyFrom(storage, source.Get(), TYPE_ARRAY_UINT32),
              STATUS_OK);
    // No elements still makes a typed value: index 12 says which array it is, where index 0 would
    // mean no value.
    EXPECT_EQ(storage.index(), 12u);
    EXPECT_TRUE(std::get<12>(storage).empty());
}

TEST(PolicyStorage, AFailingSourceLeavesTheStorageAsItWas) {
    ForeignVariant source;
    ASSERT_EQ(source.Inner()->SetString("abc", 3), STATUS_OK);
    // The storage starts on alternative 3, which none of the four codes uses. A policy that
    // switched the alternative before reading the source would lose 2.5, and std::get<3> would
    // throw.
    ValueStorage storage(std::in_place_index<3>, 2.5);
    for (DataType code : {TYPE_INT32, TYPE_INTERFACE, TYPE_VEC3_FLOAT, TYPE_ARRAY_INT32}) {
        SCOPED_TRACE(DataTypeToString(code));
        for (auto fill : {&PolicyBase::CopyFrom, &PolicyBase::CloneFrom, &PolicyBase::MoveFrom})
            EXPECT_EQ((GetPolicy(code)->*fill)(storage, &source, code), STATUS_INVALID_OPERATION);
        EXPECT_EQ(std::get<3>(storage), 2.5);
    }
}

// A source that reports its array with a count no array can have.
class BoundlessArraySource : public ForeignVariant {
public:
    Status GetArrayDoubleData(const double** data, std::uint64_t* count) noexcept override {
        if (data == nullptr) return STATUS_INVALID_ARGUMENT;
        *data = &m_element;
        // Just one element really exists, so a policy must refuse the count before it reads. At 8
        // bytes each the total of 2^64 wraps to 0 in 64 bits, and a plain multiplication would
        // take the array for an empty one.
        if (count != nullptr) *count = std::uint64_t{1} << 61;  // 2^64 bytes
        return STATUS_OK;
    }

private:
    double m_element = 1.0;
};

TEST(PolicyStorage, ASourceArrayBeyondTheAddressSpaceIsRefused) {
    BoundlessArraySource source;
    // Gives the inner variant the array type; the impossible count comes from the override above.
    ASSERT_EQ(source.Inner()->SetArrayDouble(nullptr, 0), STATUS_OK);
    ValueStorage storage(std::in_place_index<3>, 2.5);
    for (auto fill : {&PolicyBase::CopyFrom, &PolicyBase::CloneFrom, &PolicyBase::MoveFrom})
        EXPECT_EQ((GetPolicy(TYPE_ARRAY_DOUBLE)->*fill)(storage, &source, TYPE_ARRAY_DOUBLE),
                  STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(std::get<3>(storage), 2.5);

    const InterfacePtr<IVariant> target = NewVariant();
    ASSERT_EQ(target->SetInt32(7), STATUS_OK);
    // The same refusal must come out through a variant's own CopyFrom, with its earlier value
    // kept.
    EXPECT_EQ(target->CopyFrom(&source), STATUS_INVALID_ARGUMENT);
    std::int32_t value = 0;
    EXPECT_EQ(target->GetInt32(&value), STATUS_OK);
    EXPECT_EQ(value, 7);
}

TEST(PolicyStorage, TheVoidPolicyEmptiesWithoutAskingTheSource) {
    ForeignVariant source;
    ASSERT_EQ(source.Inner()->SetString("abc", 3), STATUS_OK);
    // Counting starts after the setup, so the zero below speaks for CopyFrom alone.
    source.m_calls = 0;
    ValueStorage storage(std::in_place_index<10>, std::string(100, 'x'));
    ASSERT_EQ(GetPolicy(TYPE_VOID)->CopyFrom(storage, &source, TYPE_VOID), STATUS_OK);
    EXPECT_EQ(storage.index(), 0u);
    EXPECT_EQ(source.m_calls, 0);
}

TEST(PolicySizes, CountsAndSizesAndWhatAStrayAlternativeGives) {
    struct Case {
        DataType code;
        ValueStorage storage;
        std::uint64_t count, size;
    };
    // Sizes describe the value as its code defines it, not the wider slots: a VEC3_FLOAT is 3
    // elements of 4 bytes, 12 in all, though alternative 8 keeps four doubles. A string's count
    // leaves out the terminator.
    const std::vector<Case> cases = {
        {TYPE_VOID, ValueStorage{}, 0, 0},
        {TYPE_VEC3_FLOAT, ValueStorage(std::in_place_index<8>), 3, 4},
        {TYPE_MATRIX4_DOUBLE, ValueStorage(std::in_place_index<9>), 16, 8},
        {TYPE_STRING, ValueStorage(std::in_place_index<10>, "abc"), 3, 1},
        {TYPE_ARRAY_DOUBLE, ValueStorage(std::in_place_index<16>, 5, 0.0), 5, 8},
        {TYPE_INTERFACE, ValueStorage(std::in_place_index<5>), 1, 8},
        {TYPE_POINTER, ValueStorage(std::in_place_index<4>), 1, 8},
        {TYPE_BYTE, ValueStorage(std::in_place_index<2>), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DataTypeToString(c.code));
        const PolicyBase* policy = GetPolicy(c.code);
        // 99 is none of the expected answers, so an output left unwritten shows.
        std::uint64_t count = 99, size = 99, bytes = 99;
        EXPECT_EQ(policy->GetElementCount(c.storage, c.code, &count), STATUS_OK);
        EXPECT_EQ(policy->GetElementSize(c.storage, c.code, &size), STATUS_OK);
        EXPECT_EQ(policy->GetByteSize(c.storage, c.code, &bytes), STATUS_OK);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(bytes, c.count * c.size);
    }
    // An array policy over a storage of another alternative.
    const ValueStorage stray(std::in_place_index<3>, 1.0);
    std::uint64_t count = 99, bytes = 99;
    EXPECT_EQ(GetPolicy(TYPE_ARRAY_INT32)->GetElementCount(stray, TYPE_ARRAY_INT32, &count),
              STATUS_ERROR);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetPolicy(TYPE_STRING)->GetByteSize(stray, TYPE_STRING, &bytes), STATUS_ERROR);
    EXPECT_EQ(bytes, 0u);
}

// The default value makes mock calls that return Status, and have no action of their own, answer
// STATUS_OK, so that the archive is not the source of the error. That default is global to gmock,
// hence the Clear at the end. The loop stops before TYPE_STRING, the code this storage would fit.
TEST(PolicySerialization, AStorageWithoutTheAlternativeOfItsCodeGivesError) {
    ::testing::DefaultValue<Status>::Set(STATUS_OK);
    InterfacePtr<abi::IOutputArchive> archive;
    archive.Attach(new ::testing::NiceMock<MockOutputArchive>());
    const ValueStorage stray(std::in_place_index<10>, "text");
    for (std::int64_t code = 1; code < TYPE_STRING; ++code) {
        if (GetPolicy(code) == nullptr) continue;
        SCOPED_TRACE(DataTypeToString(static_cast<std::int32_t>(code)));
        EXPECT_EQ(GetPolicy(code)->Serialize(archive.Get(), static_cast<DataType>(code), stray),
                  STATUS_ERROR);
    }
    ::testing::DefaultValue<Status>::Clear();
}

TEST(PolicyConcurrency, ConcurrentFirstLookupsBuildOneTable) {
    constexpr int kThreads = 8;
    // Sized up front so that each thread writes a row of its own and no lock is needed: with 65
    // codes, thread 2 writes code 3 to element 2 * 65 + 3 = 133. The rows are compared after the
    // joins.
    std::vector<const PolicyBase*> seen(kThreads * kDataTypeCount);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            for (std::int64_t code = 0; code < kDataTypeCount; ++code)
                seen[static_cast<std::size_t>(t * kDataTypeCount + code)] = GetPolicy(code);
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 1; t < kThreads; ++t)
        for (std::int64_t code = 0; code < kDataTypeCount; ++code)
            EXPECT_EQ(seen[static_cast<std::size_t>(t * kDataTypeCount + code)],
                      seen[static_cast<std::size_t>(code)]);
}

}  // namespace
}  // namespace zu::common::test
