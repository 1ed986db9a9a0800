/*
 * Pins the binary contract of the archive interfaces in two ways. A table lists the virtual
 * operations of six interfaces in slot order from slot 8 on, as parameters for the InterfaceSlots
 * suite. The test below it calls a sample of these operations by slot number on gmock objects and
 * tells from the returned status which operation was reached. The numbers in the calls follow from
 * the table: a slot is 8 plus the operation's place in its list, counted from zero. Inserting,
 * removing or moving a virtual function therefore shifts the numbers after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "support/MockArchives.h"
#include "support/SlotCall.h"
#include "support/SlotLayout.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// Each interface's own operations, in contract order from slot 8 on
// (IInputArchive's from 9, after the CreateObject it inherits).
INSTANTIATE_TEST_SUITE_P(
    Archives, InterfaceSlots,
    ::testing::Values(SlotLayout{"IObjectFactory", 8, {VirtualSlot(&IObjectFactory::CreateObject)}},
                      SlotLayout{
                          "IInputArchive", 8, {VirtualSlot(&IInputArchive::CreateObject),
                                               VirtualSlot(&IInputArchive::IsValid),
                                               VirtualSlot(&IInputArchive::GetSize),
                                               VirtualSlot(&IInputArchive::IsCurrentObject),
                                               VirtualSlot(&IInputArchive::IsCurrentArray),
                                               VirtualSlot(&IInputArchive::Begin),
                                               VirtualSlot(&IInputArchive::BeginAt),
                                               VirtualSlot(&IInputArchive::End),
                                               VirtualSlot(&IInputArchive::GetVersion),
                                               VirtualSlot(&IInputArchive::GetCreationValue),
                                               VirtualSlot(&IInputArchive::AddObjectFactory),
                                               VirtualSlot(&IInputArchive::HasKey),
                                               VirtualSlot(&IInputArchive::HasValue),
                                               VirtualSlot(&IInputArchive::HasValueAt),
                                               VirtualSlot(&IInputArchive::GetNull),
                                               VirtualSlot(&IInputArchive::GetNullAt),
                                               VirtualSlot(&IInputArchive::GetScalar),
                                               VirtualSlot(&IInputArchive::GetScalarAt),
                                               VirtualSlot(&IInputArchive::GetPointerValue),
                                               VirtualSlot(&IInputArchive::GetPointerValueAt),
                                               VirtualSlot(&IInputArchive::GetStringView),
                                               VirtualSlot(&IInputArchive::GetStringViewAt),
                                               VirtualSlot(&IInputArchive::GetAggregate),
                                               VirtualSlot(&IInputArchive::GetAggregateAt),
                                               VirtualSlot(&IInputArchive::GetArray),
                                               VirtualSlot(&IInputArchive::GetArrayAt),
                                               VirtualSlot(&IInputArchive::GetVariant),
                                               VirtualSlot(&IInputArchive::GetVariantAt)}},
                      SlotLayout{"IOutputArchive",
                                 8,
                                 {VirtualSlot(&IOutputArchive::Close),
                                  VirtualSlot(&IOutputArchive::IsCurrentObject),
                                  VirtualSlot(&IOutputArchive::IsCurrentArray),
                                  VirtualSlot(&IOutputArchive::BeginArrayScope),
                                  VirtualSlot(&IOutputArchive::BeginObjectScope),
                                  VirtualSlot(&IOutputArchive::EndScope),
                                  VirtualSlot(&IOutputArchive::AddNull),
                                  VirtualSlot(&IOutputArchive::AppendNull),
                                  VirtualSlot(&IOutputArchive::AddBool),
                                  VirtualSlot(&IOutputArchive::AppendBool),
                                  VirtualSlot(&IOutputArchive::AddIntegral),
                                  VirtualSlot(&IOutputArchive::AppendIntegral),
                                  VirtualSlot(&IOutputArchive::AddPointer),
                                  VirtualSlot(&IOutputArchive::AppendPointer),
                                  VirtualSlot(&IOutputArchive::AddFloatingPointNumber),
                                  VirtualSlot(&IOutputArchive::AppendFloatingPointNumber),
                                  VirtualSlot(&IOutputArchive::AddString),
                                  VirtualSlot(&IOutputArchive::AppendString),
                                  VirtualSlot(&IOutputArchive::AddArray),
                                  VirtualSlot(&IOutputArchive::AppendArray),
                                  VirtualSlot(&IOutputArchive::AddVariant),
                                  VirtualSlot(&IOutputArchive::AppendVariant),
                                  VirtualSlot(&IOutputArchive::SaveToFile),
                                  VirtualSlot(&IOutputArchive::SaveToVariant)}},
                      SlotLayout{"ISerializable",
                                 8,
                                 {VirtualSlot(&ISerializable::Serialize),
                                  VirtualSlot(&ISerializable::Deserialize),
                                  VirtualSlot(&ISerializable::IsTransient)}},
                      SlotLayout{"IInputArchiveFactory",
                                 8,
                                 {VirtualSlot(&abi::IInputArchiveFactory::CreateFromFile),
                                  VirtualSlot(&abi::IInputArchiveFactory::CreateFromText)}},
                      SlotLayout{"IOutputArchiveFactory",
                                 8,
                                 {VirtualSlot(&abi::IOutputArchiveFactory::CreateArchive)}}));

// A client compiled elsewhere reaches the operations by slot number alone.
TEST(ArchiveAbi, CallsByRawSlotReachTheImplementation) {
    // The smart pointer takes over the object made by new, so the mock dies with it at the end of
    // the test, which is when gmock checks that the expected calls came.
    InterfacePtr<IInputArchive> input;
    // NiceMock keeps gmock quiet about calls without an expectation. The pointer to the mock type
    // is kept beside the smart pointer because EXPECT_CALL needs the mock class, not the
    // interface.
    auto* inputMock = new NiceMock<MockInputArchive>();
    input.Attach(inputMock);
    // Stays null: it serves as an argument to compare, and the mocked operations do not follow it.
    IVariant* variant = nullptr;
    bool flag = false;
    // Within one object the expected calls return different statuses, so a call that landed on
    // another expected operation could not pass by its result. The key pointer is left open with
    // _, while its length 3 must arrive.
    EXPECT_CALL(*inputMock, CreateObject(_, 3, nullptr, nullptr))
        .WillOnce(Return(STATUS_NOT_FOUND));
    // Expects the address of flag itself, which shows that an out pointer passes through the raw
    // call unchanged.
    EXPECT_CALL(*inputMock, End(&flag)).WillOnce(Return(STATUS_NOT_IMPLEMENTED));
    EXPECT_CALL(*inputMock, GetArray(_, 4, TYPE_STRING, nullptr, nullptr))
        .WillOnce(Return(STATUS_ERROR));
    EXPECT_CALL(*inputMock, GetVariantAt(7, variant)).WillOnce(Return(STATUS_INVALID_OPERATION));
    // The calls go through the interface pointer, as a client's would, and not through the mock's
    // own type.
    IInputArchive* in = input.Get();
    // Slot 8 is the first of the table, as IInputArchive opens with the CreateObject it inherits.
    // The length is written as std::uint64_t{3} so that a 64-bit argument is passed rather than an
    // int.
    EXPECT_EQ(
        CallSlot(in, 8, &IInputArchive::CreateObject, "abc", std::uint64_t{3}, nullptr, nullptr),
        STATUS_NOT_FOUND);
    // End is the eighth entry of its list, so its slot is 8 + 7 = 15.
    EXPECT_EQ(CallSlot(in, 15, &IInputArchive::End, &flag), STATUS_NOT_IMPLEMENTED);
    // GetArray has index 24 in the list and so slot 32. The length, the type and both null
    // pointers are matched too, which would show arguments that arrive in the wrong places.
    EXPECT_EQ(CallSlot(in, 32, &IInputArchive::GetArray, "Data", std::uint64_t{4}, TYPE_STRING,
                       nullptr, nullptr),
              STATUS_ERROR);
    // The last input operation: 28 entries from slot 8 on end at slot 35.
    EXPECT_EQ(CallSlot(in, 35, &IInputArchive::GetVariantAt, std::uint64_t{7}, variant),
              STATUS_INVALID_OPERATION);

    InterfacePtr<IOutputArchive> output;
    auto* outputMock = new NiceMock<MockOutputArchive>();
    output.Attach(outputMock);
    EXPECT_CALL(*outputMock, AddBool(_, 4, true)).WillOnce(Return(STATUS_NOT_FOUND));
    // The count 2 comes with a null data pointer; the mock does not read the elements, so none are
    // needed.
    EXPECT_CALL(*outputMock, AddArray(_, 4, TYPE_VEC2_FLOAT, nullptr, 2))
        .WillOnce(Return(STATUS_ERROR));
    EXPECT_CALL(*outputMock, SaveToVariant(1, 2, variant))
        .WillOnce(Return(STATUS_INVALID_OPERATION));
    IOutputArchive* out = output.Get();
    // AddBool follows Close, the two queries, the three scope operations and the two for null,
    // which makes 8 + 8 = 16.
    EXPECT_EQ(CallSlot(out, 16, &IOutputArchive::AddBool, "Data", std::uint64_t{4}, true),
              STATUS_NOT_FOUND);
    EXPECT_EQ(CallSlot(out, 26, &IOutputArchive::AddArray, "Data", std::uint64_t{4},
                       TYPE_VEC2_FLOAT, nullptr, std::uint64_t{2}),
              STATUS_ERROR);
    // The last of 24 output operations, 8 + 23 = 31. The two numbers differ so that swapped
    // arguments would fail to match.
    EXPECT_EQ(CallSlot(out, 31, &IOutputArchive::SaveToVariant, std::uint64_t{1}, std::uint64_t{2},
                       variant),
              STATUS_INVALID_OPERATION);

    InterfacePtr<ISerializable> serializable;
    auto* serializableMock = new NiceMock<MockSerializable>();
    serializable.Attach(serializableMock);
    // Takes the two archives from above as arguments, so both pointers have to come through as the
    // same interface addresses.
    EXPECT_CALL(*serializableMock, Serialize(out)).WillOnce(Return(STATUS_NOT_FOUND));
    EXPECT_CALL(*serializableMock, Deserialize(in)).WillOnce(Return(STATUS_ERROR));
    EXPECT_CALL(*serializableMock, IsTransient(&flag)).WillOnce(Return(STATUS_NOT_IMPLEMENTED));
    ISerializable* raw = serializable.Get();
    // ISerializable has three operations of its own, so these calls cover its whole part of the
    // table, slots 8 to 10.
    EXPECT_EQ(CallSlot(raw, 8, &ISerializable::Serialize, out), STATUS_NOT_FOUND);
    EXPECT_EQ(CallSlot(raw, 9, &ISerializable::Deserialize, in), STATUS_ERROR);
    EXPECT_EQ(CallSlot(raw, 10, &ISerializable::IsTransient, &flag), STATUS_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace zu::common::test
