#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "support/VirtualSlot.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using namespace abi;

// The operations of one interface in their contract order, which must be the
// consecutive slots from the first one.
struct LayoutCase {
    const char* interfaceName;
    std::ptrdiff_t firstSlot;
    std::vector<std::ptrdiff_t> slots;

    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.interfaceName; }
};

class InterfaceLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(InterfaceLayout, OperationsTakeConsecutiveSlotsInContractOrder) {
    const LayoutCase& c = GetParam();
    for (std::size_t i = 0; i < c.slots.size(); ++i)
        EXPECT_EQ(c.slots[i], c.firstSlot + static_cast<std::ptrdiff_t>(i)) << "operation " << i;
}

INSTANTIATE_TEST_SUITE_P(
    ParameterAndImageInterfaces, InterfaceLayout,
    ::testing::Values(
        LayoutCase{"IParameter", 8,
                   {VirtualSlot(&IParameter::GetName), VirtualSlot(&IParameter::GetDataType),
                    VirtualSlot(&IParameter::GetSourceType), VirtualSlot(&IParameter::GetOwner),
                    VirtualSlot(&IParameter::HasTypedValue), VirtualSlot(&IParameter::HasValueSource),
                    VirtualSlot(&IParameter::GetValue), VirtualSlot(&IParameter::SetValue),
                    VirtualSlot(&IParameter::GetCommittedValue),
                    VirtualSlot(&IParameter::GetDefaultValue),
                    VirtualSlot(&IParameter::HasDefaultValue),
                    VirtualSlot(&IParameter::ResetToDefault), VirtualSlot(&IParameter::GetUserData),
                    VirtualSlot(&IParameter::IsModified), VirtualSlot(&IParameter::IsModifiedDeep),
                    VirtualSlot(&IParameter::GetExtraData), VirtualSlot(&IParameter::GetExtraFlag),
                    VirtualSlot(&IParameter::ParameterReserved1),
                    VirtualSlot(&IParameter::ParameterReserved2),
                    VirtualSlot(&IParameter::ParameterReserved3)}},
        LayoutCase{"IParameterExt", 8,
                   {VirtualSlot(&IParameterExt::Commit), VirtualSlot(&IParameterExt::SetModified),
                    VirtualSlot(&IParameterExt::ForwardChange)}},
        LayoutCase{"IParameterCollection and IValueSource", 8,
                   {VirtualSlot(&IValueSource::GetParameterCount),
                    VirtualSlot(&IValueSource::CollectionReserved1),
                    VirtualSlot(&IValueSource::CollectionReserved2),
                    VirtualSlot(&IValueSource::GetParameter),
                    VirtualSlot(&IValueSource::FindParameter),
                    VirtualSlot(&IValueSource::HasModifiedParameters),
                    VirtualSlot(&IValueSource::HasModifiedParametersDeep),
                    VirtualSlot(&IValueSource::CollectionReserved3),
                    VirtualSlot(&IValueSource::GetSourceName),
                    VirtualSlot(&IValueSource::GetConnectedParameter)}},
        LayoutCase{"IValueSourceConnection", 8,
                   {VirtualSlot(&IValueSourceConnection::Connect),
                    VirtualSlot(&IValueSourceConnection::Disconnect),
                    VirtualSlot(&IValueSourceConnection::CommitParameters)}},
        LayoutCase{"IParameterChangeHandler", 8,
                   {VirtualSlot(&IParameterChangeHandler::OnValueChanged),
                    VirtualSlot(&IParameterChangeHandler::OnValueCommitted)}},
        LayoutCase{"IImage and IImageBuffer", 18,
                   {VirtualSlot(&IImageBuffer::Allocate), VirtualSlot(&IImageBuffer::Deallocate),
                    VirtualSlot(&IImageBuffer::IsAllocated), VirtualSlot(&IImageBuffer::GetWidth),
                    VirtualSlot(&IImageBuffer::GetHeight),
                    VirtualSlot(&IImageBuffer::GetChannelCount),
                    VirtualSlot(&IImageBuffer::GetComponentType),
                    VirtualSlot(&IImageBuffer::GetLayoutValue),
                    VirtualSlot(&IImageBuffer::GetRowStride),
                    VirtualSlot(&IImageBuffer::GetComponentStride),
                    VirtualSlot(&IImageBuffer::GetPixelStride),
                    VirtualSlot(&IImageBuffer::GetDataSize),
                    VirtualSlot(&IImageBuffer::GetConstData), VirtualSlot(&IImageBuffer::GetData),
                    VirtualSlot(&IImageBuffer::GetShareCount),
                    VirtualSlot(&IImageBuffer::ShareData)}},
        LayoutCase{"ISerializable", 8,
                   {VirtualSlot(&ISerializable::Serialize), VirtualSlot(&ISerializable::Deserialize),
                    VirtualSlot(&ISerializable::IsTransient)}}));

TEST(InterfaceLayout, ValueKindsAndTransientFlagsHaveTheirCodes) {
    static_assert(IParameter::CURRENT_VALUE == 0 && IParameter::COMMITTED_VALUE == 1 &&
                  IParameter::DEFAULT_VALUE == 2);
    static_assert(NOT_TRANSIENT == 0 && TRANSIENT == 1);
    static_assert(sizeof(IParameter::ValueKind) == 4 && sizeof(Transient) == 4);
    SUCCEED();
}

}  // namespace
}  // namespace zu::common::test
