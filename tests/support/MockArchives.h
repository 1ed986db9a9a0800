/*
 * Lets a test set expectations on each archive and serialization operation and supply its results
 * through gMock actions. No method has behaviour of its own: without an action, a call returns a
 * value-initialized Status and leaves its out-parameters unwritten. The objects are reference
 * counted, and gMock verifies expectations when a mock is destroyed, so a reference that is never
 * released delays that check. The methods are noexcept, so an exception leaving an action ends the
 * program.
 */
#pragma once

// Mocks of the archive interfaces and of ISerializable, counted like the
// library's objects, for tests of the client methods and of the slot order.

#include <gmock/gmock.h>

#include <string_view>

#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/ISerializable.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::test {

using abi::IInputArchive;
using abi::IInterface;
using abi::IObjectFactory;
using abi::IOutputArchive;
using abi::ISerializable;
using abi::IVariant;

// The reading side. Slot positions come from IInputArchive and not from the order of the lines
// here, so a call that lands in the wrong slot shows up as a call to a differently named method.
class MockInputArchive : public ImplementInterface<MockInputArchive, IInputArchive> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::MockInputArchive";

    // An action that hands out an object must take care of its reference itself, since
    // SetArgPointee copies only the raw pointer.
    MOCK_METHOD(Status, CreateObject, (const char*, std::uint64_t, const UUID*, IInterface**),
                (noexcept, override));
    MOCK_METHOD(Status, IsValid, (bool*), (noexcept, override));
    MOCK_METHOD(Status, GetSize, (std::uint64_t*), (noexcept, override));
    MOCK_METHOD(Status, IsCurrentObject, (bool*), (noexcept, override));
    MOCK_METHOD(Status, IsCurrentArray, (bool*), (noexcept, override));
    // A key arrives as pointer and length. A matcher that reads up to a terminating null, such as
    // StrEq, fits only when the test's key has one; the length needs its own matcher.
    MOCK_METHOD(Status, Begin, (const char*, std::uint64_t), (noexcept, override));
    MOCK_METHOD(Status, BeginAt, (std::uint64_t), (noexcept, override));
    MOCK_METHOD(Status, End, (bool*), (noexcept, override));
    MOCK_METHOD(Status, GetVersion, (std::int32_t*), (noexcept, override));
    MOCK_METHOD(Status, GetCreationValue, (std::int32_t*), (noexcept, override));
    MOCK_METHOD(Status, AddObjectFactory, (IObjectFactory*), (noexcept, override));
    MOCK_METHOD(Status, HasKey, (const char*, std::uint64_t, bool*), (noexcept, override));
    MOCK_METHOD(Status, HasValue, (const char*, std::uint64_t, bool*), (noexcept, override));
    MOCK_METHOD(Status, HasValueAt, (std::uint64_t, bool*), (noexcept, override));
    MOCK_METHOD(Status, GetNull, (const char*, std::uint64_t), (noexcept, override));
    MOCK_METHOD(Status, GetNullAt, (std::uint64_t), (noexcept, override));
    // The result goes through an untyped pointer, which SetArgPointee cannot dereference. An
    // action has to cast it to the C++ type that belongs to the DataType argument. It is argument
    // 3 here, counted from 0, but argument 2 in GetScalarAt, which takes one position in place of
    // key and length.
    MOCK_METHOD(Status, GetScalar, (const char*, std::uint64_t, DataType, void*),
                (noexcept, override));
    MOCK_METHOD(Status, GetScalarAt, (std::uint64_t, DataType, void*), (noexcept, override));
    // Reads the pointer as a 64-bit integer, whereas AddPointer of the output archive takes a
    // const void*.
    MOCK_METHOD(Status, GetPointerValue, (const char*, std::uint64_t, std::uint64_t*),
                (noexcept, override));
    MOCK_METHOD(Status, GetPointerValueAt, (std::uint64_t, std::uint64_t*), (noexcept, override));
    // Only a pointer and a length are handed out, so the text an action supplies must live as long
    // as the caller uses it; a string local to the action would dangle.
    MOCK_METHOD(Status, GetStringView, (const char*, std::uint64_t, const char**, std::uint64_t*),
                (noexcept, override));
    MOCK_METHOD(Status, GetStringViewAt, (std::uint64_t, const char**, std::uint64_t*),
                (noexcept, override));
    MOCK_METHOD(Status, GetAggregate, (const char*, std::uint64_t, DataType, void*),
                (noexcept, override));
    MOCK_METHOD(Status, GetAggregateAt, (std::uint64_t, DataType, void*), (noexcept, override));
    MOCK_METHOD(Status, GetArray, (const char*, std::uint64_t, DataType, void*, std::uint64_t*),
                (noexcept, override));
    MOCK_METHOD(Status, GetArrayAt, (std::uint64_t, DataType, void*, std::uint64_t*),
                (noexcept, override));
    // The caller passes in the container, so an action fills that one instead of supplying a new
    // one.
    MOCK_METHOD(Status, GetVariant, (const char*, std::uint64_t, IVariant*), (noexcept, override));
    MOCK_METHOD(Status, GetVariantAt, (std::uint64_t, IVariant*), (noexcept, override));
};

// The writing side. The Add methods take a key and its length first; their Append counterparts
// leave these two out, which moves the remaining arguments down by two.
class MockOutputArchive : public ImplementInterface<MockOutputArchive, IOutputArchive> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::MockOutputArchive";

    MOCK_METHOD(Status, Close, (), (noexcept, override));
    MOCK_METHOD(Status, IsCurrentObject, (bool*), (noexcept, override));
    MOCK_METHOD(Status, IsCurrentArray, (bool*), (noexcept, override));
    MOCK_METHOD(Status, BeginArrayScope, (const char*, std::uint64_t), (noexcept, override));
    MOCK_METHOD(Status, BeginObjectScope, (const char*, std::uint64_t), (noexcept, override));
    MOCK_METHOD(Status, EndScope, (), (noexcept, override));
    MOCK_METHOD(Status, AddNull, (const char*, std::uint64_t), (noexcept, override));
    MOCK_METHOD(Status, AppendNull, (), (noexcept, override));
    MOCK_METHOD(Status, AddBool, (const char*, std::uint64_t, bool), (noexcept, override));
    MOCK_METHOD(Status, AppendBool, (bool), (noexcept, override));
    // The value arrives widened to 64 bits, so 7 looks the same whatever its source type was;
    // match the DataType as well to tell the types apart. An unsigned 64-bit maximum converted to
    // this parameter arrives as -1.
    MOCK_METHOD(Status, AddIntegral, (const char*, std::uint64_t, DataType, std::int64_t),
                (noexcept, override));
    MOCK_METHOD(Status, AppendIntegral, (DataType, std::int64_t), (noexcept, override));
    MOCK_METHOD(Status, AddPointer, (const char*, std::uint64_t, const void*),
                (noexcept, override));
    MOCK_METHOD(Status, AppendPointer, (const void*), (noexcept, override));
    // A float widened to double keeps its rounding: 0.1f arrives as about 0.100000001, so an exact
    // match must expect the widened float and not the literal 0.1.
    MOCK_METHOD(Status, AddFloatingPointNumber, (const char*, std::uint64_t, DataType, double),
                (noexcept, override));
    MOCK_METHOD(Status, AppendFloatingPointNumber, (DataType, double), (noexcept, override));
    // Has two lengths: argument 1 belongs to the key and argument 3 to the text.
    MOCK_METHOD(Status, AddString, (const char*, std::uint64_t, const char*, std::uint64_t),
                (noexcept, override));
    MOCK_METHOD(Status, AppendString, (const char*, std::uint64_t), (noexcept, override));
    // SaveArg on the data argument keeps only the address. To inspect elements after the call, an
    // action must copy them while the call runs.
    MOCK_METHOD(Status, AddArray,
                (const char*, std::uint64_t, DataType, const void*, std::uint64_t),
                (noexcept, override));
    MOCK_METHOD(Status, AppendArray, (DataType, const void*, std::uint64_t), (noexcept, override));
    MOCK_METHOD(Status, AddVariant, (const char*, std::uint64_t, IVariant*), (noexcept, override));
    MOCK_METHOD(Status, AppendVariant, (IVariant*), (noexcept, override));
    MOCK_METHOD(Status, SaveToFile, (const char*, std::uint64_t), (noexcept, override));
    MOCK_METHOD(Status, SaveToVariant, (std::uint64_t, std::uint64_t, IVariant*),
                (noexcept, override));
};

// Stands in for an object that archives save and load, and can be given either mock archive
// directly.
class MockSerializable : public ImplementInterface<MockSerializable, ISerializable> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::MockSerializable";

    MOCK_METHOD(Status, Serialize, (IOutputArchive*), (noexcept, override));
    MOCK_METHOD(Status, Deserialize, (IInputArchive*), (noexcept, override));
    // Without an action the flag stays as the caller initialized it, so a test that depends on the
    // answer has to set it.
    MOCK_METHOD(Status, IsTransient, (bool*), (noexcept, override));
};

}  // namespace zu::common::test
