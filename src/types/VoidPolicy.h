#pragma once

#include "types/PolicyBase.h"
#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// TYPE_VOID: no value, no elements. Written and read as a null "Data",
// straight through the archive with its own status.
class VoidPolicy final : public PolicyBase {
public:
    Status CopyFrom(ValueStorage& storage, IVariant* source, DataType code) const noexcept override;
    Status GetElementCount(const ValueStorage& storage, DataType code,
                           std::uint64_t* count) const noexcept override;
    Status GetElementSize(const ValueStorage& storage, DataType code,
                          std::uint64_t* size) const noexcept override;
    Status Serialize(IOutputArchive* archive, DataType code,
                     const ValueStorage& storage) const noexcept override;
    Status Deserialize(IInputArchive* archive, DataType code,
                       ValueStorage& storage) const noexcept override;
    Status DeserializeMembers(ValueMemberReader& reader, DataType code, ValueStorage& storage,
                              bool* done) const noexcept override;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
