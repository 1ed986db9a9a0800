/*
 * Pins the order of IVariant's virtual functions, which is its binary interface: a caller built
 * separately finds a function by its position in the table, so moving or inserting one breaks that
 * caller. The first 19 operations are listed one by one, while the slots of the typed accessors
 * follow from the type code. The last two tests call a real Variant through raw slot numbers, once
 * by its IVariant pointer and once by its ISerializable pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SlotCall.h"
#include "support/SlotLayout.h"
#include "support/ValueCases.h"
#include "support/VirtualSlot.h"
#include "variant/Variant.h"

namespace zu::common::test {
namespace {

using abi::IVariant;

// The accessors of code c: pairs from slot 19 on (code 10 has none), then
// triples for the string and the arrays.
std::size_t FirstAccessorSlot(DataType code) {
    // The constant drops from 17 to 15 because code 10 has no pair and its two slots are not left
    // open. TYPE_VEC3_FLOAT, code 14, gives 15 + 28 = 43 for its getter, with the setter at 44.
    if (code <= TYPE_BYTE) return 17 + 2 * static_cast<std::size_t>(code);
    if (code <= TYPE_MATRIX4_DOUBLE) return 15 + 2 * static_cast<std::size_t>(code);
    return 129 + 3 * static_cast<std::size_t>(code - TYPE_STRING);
}

template <class Method>
std::size_t Slot(Method method) {
    return static_cast<std::size_t>(VirtualSlot(method));
}

// The operations before the typed accessors, from the interface root's
// reference counting on.
INSTANTIATE_TEST_SUITE_P(
    Variant, InterfaceSlots,
    ::testing::Values(SlotLayout{
        "IVariant",
        0,
        {VirtualSlot(&IVariant::AddRef), VirtualSlot(&IVariant::Release),
         VirtualSlot(&IVariant::GetRefCount), VirtualSlot(&IVariant::QueryInterface),
         VirtualSlot(&IVariant::SupportsInterface), VirtualSlot(&IVariant::Reserved),
         VirtualSlot(&IVariant::GetClassName), VirtualSlot(&IVariant::GetClassUuid),
         VirtualSlot(&IVariant::Clone), VirtualSlot(&IVariant::HoldsValue),
         VirtualSlot(&IVariant::Clear), VirtualSlot(&IVariant::GetType),
         VirtualSlot(&IVariant::GetElementCount), VirtualSlot(&IVariant::GetElementSize),
         VirtualSlot(&IVariant::GetByteSize), VirtualSlot(&IVariant::MakeCopy),
         VirtualSlot(&IVariant::CopyFrom), VirtualSlot(&IVariant::CloneFrom),
         VirtualSlot(&IVariant::MoveFrom)}}));

// Every typed accessor, at the slot its code gives.
TEST(VariantAbi, EveryOperationHasItsSlot) {
    ForEachValueCase([](auto c) {
        using Case = decltype(c);
        SCOPED_TRACE(DataTypeToString(Case::kCode));
        const std::size_t first = FirstAccessorSlot(Case::kCode);
        EXPECT_EQ(Slot(Case::Get), first);
        // These have a getter for the data pointer between the copying getter and the setter,
        // which puts the setter one slot later.
        if constexpr (std::is_same_v<typename Case::KindTag, ArrayKind>) {
            EXPECT_EQ(Slot(Case::GetData), first + 1);
            EXPECT_EQ(Slot(Case::Set), first + 2);
        } else {
            EXPECT_EQ(Slot(Case::Set), first + 1);
        }
    });
    // A fixed number, apart from the formula, so that the two cannot drift together: 147 opens the
    // triple and 149 is its setter.
    EXPECT_EQ(Slot(&IVariant::SetArrayDouble), 149u);
}

// A client compiled elsewhere knows the slots alone.
TEST(VariantAbi, CallsByRawSlotReachTheVariant) {
    InterfacePtr<IVariant> variant;
    // A new Variant starts with one reference, which Attach takes over without adding another; the
    // count of 1 at the end relies on it.
    variant.Attach(new abi::ZU_IMPL_NAMESPACE::Variant());
    IVariant* raw = variant.Get();

    const Vector<float, 3> vector{1.5f, -2.f, 3.25f};
    ASSERT_EQ(CallSlot(raw, 44, &IVariant::SetVec3Float, &vector), STATUS_OK);
    Vector<float, 3> readBack;
    EXPECT_EQ(CallSlot(raw, 43, &IVariant::GetVec3Float, &readBack), STATUS_OK);
    EXPECT_EQ(readBack, vector);
    std::int64_t type = -1;
    EXPECT_EQ(CallSlot(raw, 11, &IVariant::GetType, &type), STATUS_OK);
    EXPECT_EQ(type, TYPE_VEC3_FLOAT);
    std::uint64_t bytes = 0;
    EXPECT_EQ(CallSlot(raw, 14, &IVariant::GetByteSize, &bytes), STATUS_OK);
    EXPECT_EQ(bytes, 12u);

    ASSERT_EQ(CallSlot(raw, 131, &IVariant::SetString, "abc", std::uint64_t{3}), STATUS_OK);
    // There is no room for a terminator, so the string below is built from the count.
    char text[3] = {};
    std::uint64_t count = 0;
    EXPECT_EQ(CallSlot(raw, 129, &IVariant::GetString, text, &count), STATUS_OK);
    EXPECT_EQ(std::string(text, count), "abc");

    const double elements[] = {0.5, -1.0};
    ASSERT_EQ(CallSlot(raw, 149, &IVariant::SetArrayDouble, elements, std::uint64_t{2}), STATUS_OK);
    const double* data = nullptr;
    // The pointer is not a copy made for the caller, so the elements are read before SetBool
    // replaces the array.
    EXPECT_EQ(CallSlot(raw, 148, &IVariant::GetArrayDoubleData, &data, &count), STATUS_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(data[1], -1.0);

    ASSERT_EQ(CallSlot(raw, 20, &IVariant::SetBool, true), STATUS_OK);
    bool flag = false;
    EXPECT_EQ(CallSlot(raw, 19, &IVariant::GetBool, &flag), STATUS_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(CallSlot(raw, 10, &IVariant::Clear), STATUS_OK);
    EXPECT_EQ(CallSlot(raw, 9, &IVariant::HoldsValue, &flag), STATUS_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(CallSlot(raw, 2, &IVariant::GetRefCount), 1u);
}

TEST(VariantAbi, TheSerializablePointerHasItsOwnTable) {
    InterfacePtr<IVariant> variant;
    variant.Attach(new abi::ZU_IMPL_NAMESPACE::Variant());
    // Query adds no reference: the AddRef below is what brings the count to 2.
    abi::ISerializable* serializable = variant.Query<abi::ISerializable>();
    ASSERT_NE(serializable, nullptr);
    EXPECT_NE(static_cast<void*>(serializable), static_cast<void*>(variant.Get()));
    bool transient = true;
    // A number means another function in this table: slot 10 is IsTransient here but Clear in
    // IVariant's, and slot 8 is Serialize, not Clone. The flag starts as true so that the false
    // must have been written.
    EXPECT_EQ(CallSlot(serializable, 10, &abi::ISerializable::IsTransient, &transient), STATUS_OK);
    EXPECT_FALSE(transient);
    EXPECT_EQ(CallSlot(serializable, 8, &abi::ISerializable::Serialize, nullptr),
              STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(CallSlot(serializable, 9, &abi::ISerializable::Deserialize, nullptr),
              STATUS_INVALID_ARGUMENT);
    // Slots 0 to 7 act on the one object.
    EXPECT_EQ(CallSlot(serializable, 0, &abi::ISerializable::AddRef), 2u);
    EXPECT_EQ(variant->GetRefCount(), 2u);
    // Gives back the AddRef above, leaving the smart pointer's reference as the last one.
    EXPECT_EQ(CallSlot(serializable, 1, &abi::ISerializable::Release), 1u);
}

}  // namespace
}  // namespace zu::common::test
