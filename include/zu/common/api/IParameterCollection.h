#pragma once

#include <cstdint>

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameter;

// An object's parameters, in their order and by name. Parameters handed out
// carry no reference: they live as long as the collection.
class IParameterCollection : public DeclareInterface<0x00cd0ae9, 0x83ca, 0x527a, 0x98, 0x6f, 0xb8a2, 0xf2ee6aec, IInterface> {
public:
    virtual Status GetParameterCount(std::uint64_t* count) noexcept = 0;
    virtual Status CollectionReserved1() noexcept = 0;
    virtual Status CollectionReserved2() noexcept = 0;
    // STATUS_NOT_FOUND, with a null out, for an index not below the count.
    virtual Status GetParameter(std::uint64_t index, IParameter** out) noexcept = 0;
    // The name is compared byte for byte over its length.
    virtual Status FindParameter(const char* name, std::uint64_t nameLength,
                                 IParameter** out) noexcept = 0;
    // Whether any parameter is modified.
    virtual Status HasModifiedParameters(bool* out) noexcept = 0;
    // As HasModifiedParameters, also counting parameters inside value
    // sources that the parameters hold.
    virtual Status HasModifiedParametersDeep(bool* out) noexcept = 0;
    virtual Status CollectionReserved3() noexcept = 0;

protected:
    ~IParameterCollection() = default;
};

}  // namespace zu::common::abi
