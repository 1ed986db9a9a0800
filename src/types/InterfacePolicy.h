#pragma once

#include "types/PolicyBase.h"
#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// TYPE_INTERFACE: one counted reference, possibly null. Copying shares the
// object, cloning clones it when it is cloneable, moving takes it from the
// source and clears the source. Written as the object's class name and class
// id followed by its own members (or its address when it cannot write
// itself); read back through the archive's object factory.
class InterfacePolicy final : public PolicyBase {
public:
    Status CopyFrom(ValueStorage& storage, IVariant* source, DataType code) const noexcept override;
    Status CloneFrom(ValueStorage& storage, IVariant* source,
                     DataType code) const noexcept override;
    Status MoveFrom(ValueStorage& storage, IVariant* source, DataType code) const noexcept override;
    Status GetElementCount(const ValueStorage& storage, DataType code,
                           std::uint64_t* count) const noexcept override;
    Status GetElementSize(const ValueStorage& storage, DataType code,
                          std::uint64_t* size) const noexcept override;
    Status Serialize(IOutputArchive* archive, DataType code,
                     const ValueStorage& storage) const noexcept override;
    Status Deserialize(IInputArchive* archive, DataType code,
                       ValueStorage& storage) const noexcept override;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
