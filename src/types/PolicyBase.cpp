#include "types/PolicyBase.h"
#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

Status PolicyBase::CloneFrom(ValueStorage& storage, IVariant* source,
                             DataType code) const noexcept {
    return CopyFrom(storage, source, code);
}

Status PolicyBase::MoveFrom(ValueStorage& storage, IVariant* source, DataType code) const noexcept {
    return CopyFrom(storage, source, code);
}

Status PolicyBase::DeserializeMembers(ValueMemberReader&, DataType, ValueStorage&,
                                      bool* done) const noexcept {
    if (done == nullptr) return STATUS_INVALID_ARGUMENT;
    *done = false;
    return STATUS_OK;
}

Status PolicyBase::Reset(ValueStorage& storage) const noexcept {
    // Emplacing runs the destructor of the alternative held before, which is what releases a
    // reference or frees elements.
    storage.emplace<std::monostate>();
    return STATUS_OK;
}

Status PolicyBase::GetByteSize(const ValueStorage& storage, DataType code,
                               std::uint64_t* size) const noexcept {
    if (size == nullptr) return STATUS_INVALID_ARGUMENT;
    *size = 0;
    // The product needs both answers, so a failure of either query returns with the caller's size
    // still at 0; a double scalar yields 1 * 8 = 8.
    std::uint64_t count = 0;
    std::uint64_t elementSize = 0;
    if (const Status status = GetElementCount(storage, code, &count); status != STATUS_OK)
        return status;
    if (const Status status = GetElementSize(storage, code, &elementSize); status != STATUS_OK)
        return status;
    *size = count * elementSize;
    return STATUS_OK;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
