#pragma once

/// \file
/// IValueSourceConnection: connects a value source to the one parameter whose
/// value it is.

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameter;

inline namespace ZU_INLINE_NAMESPACE {

/// How a parameter tells a value source that one of its values holds it.
/// A value source is connected to one parameter at a time, under one or more
/// value kinds; the parameter pointer is not counted.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IValueSourceConnection : public DeclareInterface<0x0e8e6563, 0xf478, 0x5eb3, 0x94, 0x10,
                                                       0xa7fd, 0x98d80a7d, IInterface> {
public:
    /// Records that the parameter's value of the kind holds this object. A
    /// null parameter or a kind other than 0, 1, 2 gives
    /// STATUS_INVALID_ARGUMENT; another connected parameter
    /// STATUS_INVALID_OPERATION, nothing changed.
    virtual Status Connect(IParameter* parameter, std::int32_t kind) noexcept = 0;
    /// Clears the kind, and forgets the parameter when its last kind is
    /// cleared. A null parameter or a kind other than 0, 1, 2 gives
    /// STATUS_INVALID_ARGUMENT, nothing connected STATUS_INVALID_OPERATION,
    /// another parameter or a kind not connected STATUS_INVALID_ARGUMENT.
    virtual Status Disconnect(IParameter* parameter, std::int32_t kind) noexcept = 0;
    /// Commits every parameter inside the value source, in order, whatever
    /// their statuses; always STATUS_OK. The argument is not used.
    virtual Status CommitParameters(IParameter* parameter) noexcept = 0;

protected:
    ~IValueSourceConnection() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
