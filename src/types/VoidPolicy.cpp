/*
 * Answers for a value that is absent: copying just resets the storage, count and size are zero,
 * and an archive carries a null member. Both ways of reading look for that null first and reset
 * the storage only once it was found, so a failed read leaves it as it was.
 */
#include "types/VoidPolicy.h"
#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

Status VoidPolicy::CopyFrom(ValueStorage& storage, IVariant*, DataType) const noexcept {
    // The source is never consulted, so its state cannot make the copy fail.
    return Reset(storage);
}

Status VoidPolicy::GetElementCount(const ValueStorage&, DataType,
                                   std::uint64_t* count) const noexcept {
    return WriteOut(count, 0);
}

Status VoidPolicy::GetElementSize(const ValueStorage&, DataType,
                                  std::uint64_t* size) const noexcept {
    return WriteOut(size, 0);
}

Status VoidPolicy::Serialize(IOutputArchive* archive, DataType,
                             const ValueStorage&) const noexcept {
    if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
    return archive->AddNull(kDataKey.data(), kDataKey.length());
}

Status VoidPolicy::DeserializeMembers(ValueMemberReader& reader, DataType, ValueStorage& storage,
                                      bool* done) const noexcept {
    // Set before the read, so that a failed one still counts as handled: Variant::ReadValueMembers
    // then returns this status instead of treating the policy as having declined.
    if (WriteOut(done, true) != STATUS_OK) return STATUS_INVALID_ARGUMENT;
    const Status status = reader.GetNull(kDataKey);
    if (status == STATUS_OK) Reset(storage);
    return status;
}

Status VoidPolicy::Deserialize(IInputArchive* archive, DataType,
                               ValueStorage& storage) const noexcept {
    if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
    const Status status = archive->GetNull(kDataKey.data(), kDataKey.length());
    if (status == STATUS_OK) Reset(storage);
    return status;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
