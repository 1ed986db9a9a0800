#pragma once

/// \file
/// IVariant: the typed value container, with typed accessors for each data type.

#include "zu/common/api/DataType.h"
#include "zu/common/api/ICloneable.h"

namespace zu::common::abi {

/// A typed value container: one value of a DataType together with its code.
/// Values are never converted: a getter succeeds only for the held code.
/// Every operation gives STATUS_INVALID_ARGUMENT for a null required pointer
/// (checked first) and leaves value and code as they were on any failure.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IVariant : public DeclareInterface<0x0a3929f3, 0x009e, 0x5689, 0x94, 0x5c, 0x24e7, 0x0fecc5c2,
                                         ICloneable> {
public:
    /// Out receives whether the code is not TYPE_VOID.
    virtual Status HoldsValue(bool* out) noexcept = 0;
    /// Empties the value: the code becomes TYPE_VOID and a held reference is
    /// released.
    virtual Status Clear() noexcept = 0;
    /// Out receives the held code (0 for TYPE_VOID).
    virtual Status GetType(std::int64_t* out) noexcept = 0;
    /// Out receives the number of elements: 0 for TYPE_VOID, 1 for scalars,
    /// the record's count, or the length of a string or array.
    virtual Status GetElementCount(std::uint64_t* out) noexcept = 0;
    /// Out receives the size of one element in bytes (0 for TYPE_VOID).
    virtual Status GetElementSize(std::uint64_t* out) noexcept = 0;
    /// Out receives element count times element size.
    virtual Status GetByteSize(std::uint64_t* out) noexcept = 0;
    /// As Clone, but interface values are shared rather than cloned, so a
    /// held object is never walked and a cycle copies like any other value.
    /// On failure out is null.
    virtual Status MakeCopy(IVariant** out) noexcept = 0;
    /// Take the source's value and code: sharing, cloning or moving a held
    /// interface reference respectively. A null source gives
    /// STATUS_INVALID_ARGUMENT, the object itself changes nothing, a source
    /// code without values gives STATUS_ERROR and a failing source getter its
    /// own status; this object stays unchanged on every failure. Cloning (here
    /// and in Clone) refuses with STATUS_ERROR a graph of held objects that
    /// nests more than 256 clones deep on the calling thread, as every cycle does.
    virtual Status CopyFrom(IVariant* source) noexcept = 0;
    /// \copydoc CopyFrom
    virtual Status CloneFrom(IVariant* source) noexcept = 0;
    /// \copydoc CopyFrom
    /// MoveFrom of an interface value clears the source; any other value stays
    /// in the source.
    virtual Status MoveFrom(IVariant* source) noexcept = 0;

    /// @name Typed accessors
    /// `Get<Name>` and `Set<Name>` for each code with values, in code order, and
    /// for strings and arrays `Get<Name>Data` between them.
    ///@{

#define ZU_VARIANT_ACCESSOR(Role, Kind, Name, Parameters, ...) \
    virtual Status Name Parameters noexcept = 0;
    /// Typed accessor. A getter with a null out (buffer, data) gives
    /// STATUS_INVALID_ARGUMENT and one for another code than the held one
    /// STATUS_INVALID_OPERATION, both leaving the out untouched; GetInterface
    /// hands out one reference. A setter sets value and code together; a null
    /// record gives STATUS_INVALID_ARGUMENT except for the matrices (zeros),
    /// a null string or array address stores an empty value, and STATUS_ERROR
    /// (memory) keeps the old value. `Get<Name>` of a string or array copies ALL
    /// stored elements into the buffer, which the caller sizes with
    /// GetElementCount: count is output only, and a smaller buffer is overrun.
    /// `Get<Name>Data` gives the stored elements without a copy, valid until the
    /// value next changes.
#include "zu/common/api/VariantAccessors.def"
    ///@}

protected:
    ~IVariant() = default;
};

}  // namespace zu::common::abi
