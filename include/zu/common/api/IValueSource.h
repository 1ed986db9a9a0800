#pragma once

/// \file
/// IValueSource: an object that stands in for a parameter's value.

#include <cstdint>

#include "zu/common/api/IParameterCollection.h"

namespace zu::common::abi {

/// An object that can stand in for a parameter's value.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IValueSource : public DeclareInterface<0x03cedb44, 0x3ee0, 0x5f9e, 0xbf, 0x35, 0x3cc1,
                                             0x03ca12e9, IParameterCollection> {
public:
    /// The static name of the kind of value source ("ImageBuffer") and its
    /// length. Either out null gives STATUS_INVALID_ARGUMENT.
    virtual Status GetSourceName(const char** text, std::uint64_t* length) noexcept = 0;
    /// The parameter the object is connected to, or null (a parameter counts
    /// no references). A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetConnectedParameter(IParameter** out) noexcept = 0;

protected:
    ~IValueSource() = default;
};

}  // namespace zu::common::abi
