#pragma once

/// \file
/// IParameterCollection: an object's parameters, by index and by name.

#include <cstdint>

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameter;

/// An object's parameters, in their order and by name. Parameters handed out
/// carry no reference: they live as long as the collection.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IParameterCollection : public DeclareInterface<0x00cd0ae9, 0x83ca, 0x527a, 0x98, 0x6f, 0xb8a2,
                                                     0xf2ee6aec, IInterface> {
public:
    /// The number of parameters. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetParameterCount(std::uint64_t* count) noexcept = 0;
    /// Always STATUS_NOT_IMPLEMENTED; keeps its slot for later versions.
    virtual Status CollectionReserved1() noexcept = 0;
    /// Always STATUS_NOT_IMPLEMENTED; keeps its slot for later versions.
    virtual Status CollectionReserved2() noexcept = 0;
    /// The parameter at index, without a reference. A null out gives
    /// STATUS_INVALID_ARGUMENT; an index not below the count STATUS_NOT_FOUND
    /// with a null out.
    virtual Status GetParameter(std::uint64_t index, IParameter** out) noexcept = 0;
    /// The parameter of that name (compared byte for byte over its length),
    /// without a reference. A null out, a null name or a zero length gives
    /// STATUS_INVALID_ARGUMENT, an unknown name STATUS_NOT_FOUND; out is null then.
    virtual Status FindParameter(const char* name, std::uint64_t nameLength,
                                 IParameter** out) noexcept = 0;
    /// Whether any parameter is modified; a parameter whose call fails counts
    /// as not modified. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status HasModifiedParameters(bool* out) noexcept = 0;
    /// As HasModifiedParameters, also counting parameters inside value
    /// sources that the parameters hold.
    virtual Status HasModifiedParametersDeep(bool* out) noexcept = 0;
    /// Always STATUS_NOT_IMPLEMENTED; keeps its slot for later versions.
    virtual Status CollectionReserved3() noexcept = 0;

protected:
    ~IParameterCollection() = default;
};

}  // namespace zu::common::abi
