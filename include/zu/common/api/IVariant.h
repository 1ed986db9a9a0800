#pragma once

#include "zu/common/api/DataType.h"
#include "zu/common/api/ICloneable.h"

namespace zu::common::abi {

class IVariant : public DeclareInterface<0x0a3929f3, 0x009e, 0x5689, 0x94, 0x5c, 0x24e7, 0x0fecc5c2, ICloneable> {
public:
    virtual Status HoldsValue(bool* out) noexcept = 0;
    virtual Status Clear() noexcept = 0;
    virtual Status GetType(std::int64_t* out) noexcept = 0;
    virtual Status GetElementCount(std::uint64_t* out) noexcept = 0;
    virtual Status GetElementSize(std::uint64_t* out) noexcept = 0;
    virtual Status GetByteSize(std::uint64_t* out) noexcept = 0;
    // As Clone, but interface values are shared rather than cloned, so a
    // held object is never walked and a cycle copies like any other value.
    virtual Status MakeCopy(IVariant** out) noexcept = 0;
    // Take the source's value and code: sharing, cloning or moving a held
    // interface reference respectively. Cloning (here and in Clone) refuses
    // with STATUS_ERROR, this object unchanged, a graph of held objects that
    // nests more than 256 clones deep on the calling thread, as every cycle does.
    virtual Status CopyFrom(IVariant* source) noexcept = 0;
    virtual Status CloneFrom(IVariant* source) noexcept = 0;
    virtual Status MoveFrom(IVariant* source) noexcept = 0;

    // Typed accessors, in code order. A getter succeeds only for the held
    // code; a setter sets value and code together. Strings and arrays travel
    // as the address of their first element and an element count.
#define ZU_VARIANT_ACCESSOR(Role, Kind, Name, Parameters, ...) \
    virtual Status Name Parameters noexcept = 0;
#include "zu/common/api/VariantAccessors.def"

protected:
    ~IVariant() = default;
};

}  // namespace zu::common::abi
