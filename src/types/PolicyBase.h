#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/BorrowedInterface.h"
#include "foundation/ValueMemberReading.h"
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
    // As Deserialize, with the members read straight through reader; *done
    // false (the storage untouched) where the value is read through the
    // archive's interface alone, as here.
    virtual Status DeserializeMembers(ValueMemberReader& reader, DataType code,
                                      ValueStorage& storage, bool* done) const noexcept;

protected:
    // Policies are never destroyed through this class: the registry's live
    // as long as the process, and nothing tears them down at exit.
    ~PolicyBase() = default;
};

// The member that holds a serialized value.
using document::kDataKey;

// What the policy classes share.

// The reads of an input archive holder's client methods (GetStringView,
// GetScalar, GetAggregate, GetArray) through a member reader: the same calls
// in the same order, each raising when its status is not STATUS_OK, so that
// a policy reads either way with one body.
class MemberReads {
public:
    explicit MemberReads(ValueMemberReader& reader) noexcept : m_reader(reader) {}

    std::string_view GetStringView(std::string_view key) const {
        std::string_view text;
        Check(m_reader.GetStringView(key, text));
        return text;
    }
    template <class Type>
    Type GetScalar(std::string_view key) const {
        Type value{};
        Check(m_reader.GetScalar(key, DataTypeFromTypeV<Type>, &value));
        return value;
    }
    template <class Type>
    Type GetAggregate(std::string_view key) const {
        Type value{};
        Check(m_reader.GetAggregate(key, DataTypeFromTypeV<Type>, value.data()));
        return value;
    }
    template <class Type>
    Type GetArray(std::string_view key) const {
        std::uint64_t size = 0;
        Check(m_reader.GetArray(key, DataTypeFromTypeV<Type>, nullptr, &size));
        Type container(size, typename Type::value_type{});
        Check(m_reader.GetArray(key, DataTypeFromTypeV<Type>, container.data(), &size));
        if (size < container.size()) container.resize(size);
        return container;
    }

private:
    // What a failed read raises; the policies' guards turn it into STATUS_ERROR.
    struct Failure {
        Status status;
    };
    static void Check(Status status) {
        if (status != STATUS_OK) throw Failure{status};
    }

    ValueMemberReader& m_reader;
};

// The base of a policy that reads "Data" one way, through either kind of
// input: Policy::ReadData(input, storage), with input an archive holder or
// MemberReads.
template <class Policy>
class ReadsDataEitherWay : public PolicyBase {
public:
    Status Deserialize(IInputArchive* archive, DataType,
                       ValueStorage& storage) const noexcept final {
        return Policy::ReadData(BorrowedInterface<IInputArchive>(archive), storage);
    }
    Status DeserializeMembers(ValueMemberReader& reader, DataType, ValueStorage& storage,
                              bool* done) const noexcept final {
        if (WriteOut(done, true) != STATUS_OK) return STATUS_INVALID_ARGUMENT;
        return Policy::ReadData(MemberReads(reader), storage);
    }

protected:
    ~ReadsDataEitherWay() = default;
};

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
