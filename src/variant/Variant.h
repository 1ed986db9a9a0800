#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <type_traits>

#include "foundation/ValueMemberReading.h"
#include "types/ValueStorage.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/ISerializable.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

class PolicyBase;

// The typed value container: one value of one code, held inline (strings and
// arrays own their elements), with every code-dependent operation forwarded
// to the policy of the code. A value and its code change together; a failed
// operation changes neither.
class Variant final
    : public ImplementInterface<Variant, IVariant, ISerializable, IReadsValueMembers> {
public:
    static constexpr std::string_view ClassName = "zu::common::Variant";

    // Provided, not defaulted: `new Variant()` then sets the members it
    // names instead of first clearing the whole object, value storage included.
    Variant() noexcept {}
    // A Variant holding a copy of value under code; raises what copying the
    // value raises.
    Variant(const ValueStorage& value, DataType code) : m_value(value), m_type(code) {}

    // The memory of Variants: a thread keeps the blocks of the Variants it
    // destroys, a few of them, for the copies it makes (Clone, MakeCopy)
    // until it ends. Other new Variants come from the heap.
    struct KeptBlock {};
    static void* operator new(std::size_t size, KeptBlock) noexcept;
    static void operator delete(void* block, KeptBlock) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    // Gives the blocks this thread keeps back to the heap (it goes on keeping
    // the next ones): for a count of the heap's blocks that sees only live objects.
    static void GiveBackKeptBlocks() noexcept;

    // The last release destroys the object. A Variant whose last reference
    // goes while another is being destroyed on the same thread waits until
    // that one is gone, so a chain of Variants holding Variants is destroyed
    // link after link instead of one stack frame deeper per link.
    std::uint32_t Release() noexcept override;

    // ICloneable: a new Variant filled with CloneFrom.
    Status Clone(IInterface** out) noexcept override;

    Status HoldsValue(bool* out) noexcept override;
    Status Clear() noexcept override;
    Status GetType(std::int64_t* out) noexcept override;
    Status GetElementCount(std::uint64_t* out) noexcept override;
    Status GetElementSize(std::uint64_t* out) noexcept override;
    Status GetByteSize(std::uint64_t* out) noexcept override;
    Status MakeCopy(IVariant** out) noexcept override;
    Status CopyFrom(IVariant* source) noexcept override;
    Status CloneFrom(IVariant* source) noexcept override;
    Status MoveFrom(IVariant* source) noexcept override;

#define ZU_VARIANT_ACCESSOR(Role, Kind, Name, Parameters, ...) \
    Status Name Parameters noexcept override;
#include "zu/common/api/VariantAccessors.def"

    // ISerializable: "Type" and the policy's "Data" in the current scope.
    Status Serialize(IOutputArchive* archive) noexcept override;
    Status Deserialize(IInputArchive* archive) noexcept override;
    // A Variant is never transient.
    Status IsTransient(bool* out) noexcept override;
    // IReadsValueMembers: as Deserialize; a value of an interface code is read
    // through the archive's interface.
    Status ReadValueMembers(const void* library, ValueMemberReader& reader,
                            bool* done) noexcept override;

private:
    using PolicyFill = Status (PolicyBase::*)(ValueStorage&, IVariant*, DataType) const noexcept;
    using VariantFill = Status (IVariant::*)(IVariant*) noexcept;

    // Takes the source's value and code through the policy operation fill.
    Status TakeFrom(IVariant* source, PolicyFill fill) noexcept;
    // A new Variant holding this one's value, filled with fill.
    Status MakeFilled(IVariant** out, VariantFill fill) noexcept;
    // Makes fresh the held value under code; fresh then holds nothing.
    Status Exchange(ValueStorage& fresh, DataType code);
    // Takes the value whose "Type" is typeName, which readData (given the
    // code's policy, the code and fresh storage) reads from "Data".
    template <class ReadData>
    Status ReadTyped(std::string_view typeName, ReadData&& readData);
    // Forwards a size query to the policy of the held code.
    Status QuerySize(std::uint64_t* out,
                     Status (PolicyBase::*query)(const ValueStorage&, DataType, std::uint64_t*)
                         const noexcept) noexcept;

    template <class Policy, class Value>
    Status GetValue(DataType code, Value* out) noexcept;
    // Scalars and addresses are passed by value, records by reference.
    template <class Value>
    using ValueArgument = std::conditional_t<std::is_scalar_v<Value>, Value, const Value&>;
    template <class Policy, class Value>
    Status SetValue(DataType code, ValueArgument<Value> value) noexcept;
    // SetValue's path for a value held in another storage than the new one;
    // kept out of line, so that the path of a value replacing one of its
    // own storage saves no registers and sets up no stack frame.
    template <class Policy, class Value>
    [[gnu::noinline]] Status ReplaceValue(DataType code, ValueArgument<Value> value) noexcept;
    Status GetReference(IInterface** out) noexcept;
    Status SetReference(IInterface* value) noexcept;
    template <class Policy, class Record>
    Status SetRecord(DataType code, const Record* value) noexcept;
    template <class Policy, class Element>
    Status GetElements(DataType code, Element* buffer, std::uint64_t* count) noexcept;
    template <class Policy, class Element>
    Status GetElementData(DataType code, const Element** data, std::uint64_t* count) noexcept;
    template <class Policy, class Element>
    Status SetElements(DataType code, const Element* data, std::uint64_t count) noexcept;

    ValueStorage m_value;
    DataType m_type = TYPE_VOID;
    // The next Variant waiting for destruction on this thread, while this one waits.
    Variant* m_nextToDestroy = nullptr;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
