#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/WriteOut.h"
#include "types/CodeTraits.h"
#include "types/ValueStorage.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/DocumentFormat.h"
#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The operations on a stored value that depend on its code, one stateless
// object per code. Sources are read only through their IVariant getters, so
// a value can come from any implementation. No operation raises: whatever is
// raised inside becomes STATUS_ERROR. A failed operation leaves the storage
// as it was. The code argument is the code of the value the caller holds.
class PolicyBase {
public:
    // Fills the storage from the source's value of this policy's code.
    virtual Status CopyFrom(ValueStorage& storage, IVariant* source,
                            DataType code) const noexcept = 0;
    // As CopyFrom, cloning what can be cloned.
    virtual Status CloneFrom(ValueStorage& storage, IVariant* source, DataType code) const noexcept;
    // As CopyFrom, taking over what can be taken over.
    virtual Status MoveFrom(ValueStorage& storage, IVariant* source, DataType code) const noexcept;
    // Destroys the content; the storage then holds nothing.
    virtual Status Reset(ValueStorage& storage) const noexcept;
    virtual Status GetElementCount(const ValueStorage& storage, DataType code,
                                   std::uint64_t* count) const noexcept = 0;
    virtual Status GetElementSize(const ValueStorage& storage, DataType code,
                                  std::uint64_t* size) const noexcept = 0;
    // Element count times element size; 0 when either fails.
    virtual Status GetByteSize(const ValueStorage& storage, DataType code,
                               std::uint64_t* size) const noexcept;
    // Writes the value as the member "Data" of the archive's current scope.
    virtual Status Serialize(IOutputArchive* archive, DataType code,
                             const ValueStorage& storage) const noexcept = 0;
    // Reads the member "Data"; the storage takes the value only when the
    // whole read succeeded.
    virtual Status Deserialize(IInputArchive* archive, DataType code,
                               ValueStorage& storage) const noexcept = 0;

protected:
    // Policies are never destroyed through this class: the registry's live
    // as long as the process, and nothing tears them down at exit.
    ~PolicyBase() = default;
};

// The member that holds a serialized value.
using document::kDataKey;

// What the policy classes share.

// Reads a Value through the source's getter for its code into a local that
// starts as the default Value (zero, or the identity matrix) and stores it in
// the policy's widened form; a failing getter leaves the storage alone.
template <class Policy, class Value>
Status CopyThroughGetter(ValueStorage& storage, IVariant* source) noexcept {
    Value value{};
    if (const Status status = (source->*TraitsOf<Value>::Get)(&value); status != STATUS_OK)
        return status;
    Store<typename Policy::Stored>(storage, Policy::ToStored(value));
    return STATUS_OK;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
