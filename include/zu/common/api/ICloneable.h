#pragma once

/// \file
/// ICloneable: objects that make independent copies of themselves.

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

/// An object that can make a deep copy of itself.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class ICloneable : public DeclareInterface<0x05f5a638, 0x4245, 0x5b61, 0xb4, 0x79, 0x9efd,
                                           0xef412eb4, IInterface> {
public:
    /// Out receives a deep copy as its primary pointer, with one reference. A
    /// null out gives STATUS_INVALID_ARGUMENT; on any failure out is null.
    virtual Status Clone(IInterface** out) noexcept = 0;

protected:
    ~ICloneable() = default;
};

}  // namespace zu::common::abi
