#pragma once

/// \file
/// IParameterValueCheck: a validating hook asked before a parameter takes a value.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameter;
class IVariant;

inline namespace ZU_INLINE_NAMESPACE {

/// A validating hook that a parameter's maker declares with the parameter
/// (IParameterDeclaration::SetValueCheck): asked before the parameter takes a
/// value, so that a value it refuses never becomes current.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IParameterValueCheck : public DeclareInterface<0x1f200cf9, 0x0332, 0x6691, 0xa1, 0xbb, 0x71ba,
                                                     0xb009f3d2, IInterface> {
public:
    /// STATUS_OK lets parameter take value; any other status refuses it
    /// (SetValue then answers STATUS_INVALID_ARGUMENT, reading from an
    /// archive STATUS_ERROR) and the parameter stays as it was. value is
    /// borrowed for the call; it has already passed the parameter's type and
    /// its declared range and allowed values.
    virtual Status CheckValue(IParameter* parameter, IVariant* value) noexcept = 0;

protected:
    ~IParameterValueCheck() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
