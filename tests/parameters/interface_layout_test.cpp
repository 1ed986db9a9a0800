/*
 * Pins the order of virtual methods in the parameter and image interfaces, and the numeric codes
 * of two enumerations. Callers built separately reach a method by its slot in the table, so
 * inserting, removing or reordering one would make them call the wrong method without a compile
 * error. The layouts are passed as values to a parameterized test that is shared with other
 * interfaces, while the codes are checked by the compiler. A new method therefore has to be placed
 * so that the slots listed here stay as they are.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "support/SlotLayout.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using namespace abi;

// Each entry gives a label, the first slot and the methods in table order. IParameter starts at 8,
// so its twentieth method, ParameterReserved3, belongs in slot 27. The ten collection and value
// source methods take 8 to 17, which is why the image methods, coming after them in the same
// table, start at 18 and end with ShareData at 33. The reserved methods are listed because they
// take up slots: dropping one would move the methods behind it.
INSTANTIATE_TEST_SUITE_P(
    ParameterAndImageInterfaces, InterfaceSlots,
    ::testing::Values(
        SlotLayout{"IParameter",
                   8,
                   {VirtualSlot(&IParameter::GetName),
                    VirtualSlot(&IParameter::GetDataType),
                    VirtualSlot(&IParameter::GetSourceType),
                    VirtualSlot(&IParameter::GetOwner),
                    VirtualSlot(&IParameter::HasTypedValue),
                    VirtualSlot(&IParameter::HasValueSource),
                    VirtualSlot(&IParameter::GetValue),
                    VirtualSlot(&IParameter::SetValue),
                    VirtualSlot(&IParameter::GetCommittedValue),
                    VirtualSlot(&IParameter::GetDefaultValue),
                    VirtualSlot(&IParameter::HasDefaultValue),
                    VirtualSlot(&IParameter::ResetToDefault),
                    VirtualSlot(&IParameter::GetUserData),
                    VirtualSlot(&IParameter::IsModified),
                    VirtualSlot(&IParameter::IsModifiedDeep),
                    VirtualSlot(&IParameter::GetExtraData),
                    VirtualSlot(&IParameter::GetExtraFlag),
                    VirtualSlot(&IParameter::ParameterReserved1),
                    VirtualSlot(&IParameter::ParameterReserved2),
                    VirtualSlot(&IParameter::ParameterReserved3)}},
        SlotLayout{"IParameterExt",
                   8,
                   {VirtualSlot(&IParameterExt::Commit), VirtualSlot(&IParameterExt::SetModified),
                    VirtualSlot(&IParameterExt::ForwardChange)}},
        SlotLayout{
            "IParameterCollection and IValueSource",
            8,
            {VirtualSlot(&IValueSource::GetParameterCount),
             VirtualSlot(&IValueSource::CollectionReserved1),
             VirtualSlot(&IValueSource::CollectionReserved2),
             VirtualSlot(&IValueSource::GetParameter), VirtualSlot(&IValueSource::FindParameter),
             VirtualSlot(&IValueSource::HasModifiedParameters),
             VirtualSlot(&IValueSource::HasModifiedParametersDeep),
             VirtualSlot(&IValueSource::CollectionReserved3),
             VirtualSlot(&IValueSource::GetSourceName),
             VirtualSlot(&IValueSource::GetConnectedParameter)}},
        SlotLayout{"IValueSourceConnection",
                   8,
                   {VirtualSlot(&IValueSourceConnection::Connect),
                    VirtualSlot(&IValueSourceConnection::Disconnect),
                    VirtualSlot(&IValueSourceConnection::CommitParameters)}},
        SlotLayout{"IParameterChangeHandler",
                   8,
                   {VirtualSlot(&IParameterChangeHandler::OnValueChanged),
                    VirtualSlot(&IParameterChangeHandler::OnValueCommitted)}},
        SlotLayout{
            "IImage and IImageBuffer",
            18,
            {VirtualSlot(&IImageBuffer::Allocate), VirtualSlot(&IImageBuffer::Deallocate),
             VirtualSlot(&IImageBuffer::IsAllocated), VirtualSlot(&IImageBuffer::GetWidth),
             VirtualSlot(&IImageBuffer::GetHeight), VirtualSlot(&IImageBuffer::GetChannelCount),
             VirtualSlot(&IImageBuffer::GetComponentType),
             VirtualSlot(&IImageBuffer::GetLayoutValue), VirtualSlot(&IImageBuffer::GetRowStride),
             VirtualSlot(&IImageBuffer::GetComponentStride),
             VirtualSlot(&IImageBuffer::GetPixelStride), VirtualSlot(&IImageBuffer::GetDataSize),
             VirtualSlot(&IImageBuffer::GetConstData), VirtualSlot(&IImageBuffer::GetData),
             VirtualSlot(&IImageBuffer::GetShareCount), VirtualSlot(&IImageBuffer::ShareData)}},
        SlotLayout{
            "ISerializable",
            8,
            {VirtualSlot(&ISerializable::Serialize), VirtualSlot(&ISerializable::Deserialize),
             VirtualSlot(&ISerializable::IsTransient)}}));

TEST(InterfaceLayout, ValueKindsAndTransientFlagsHaveTheirCodes) {
    // These numbers cross the library boundary as plain values, so renumbering an enumerator would
    // change what existing callers ask for.
    static_assert(IParameter::CURRENT_VALUE == 0 && IParameter::COMMITTED_VALUE == 1 &&
                  IParameter::DEFAULT_VALUE == 2);
    static_assert(NOT_TRANSIENT == 0 && TRANSIENT == 1);
    // The size is fixed as well, since a narrower or wider enumeration would change how the value
    // is passed and stored.
    static_assert(sizeof(IParameter::ValueKind) == 4 && sizeof(Transient) == 4);
    // The checks above are done at compile time, so a wrong code stops the build; at run time
    // there is nothing left to test.
    SUCCEED();
}

}  // namespace
}  // namespace zu::common::test
