#pragma once

/// \file
/// IObjectFactory: makes objects by class name and class id, for the input
/// archive and for hosts.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// Makes objects by class name and class id, as reading a document needs.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IObjectFactory : public DeclareInterface<0x00eacdca, 0x1f2a, 0x5314, 0x9d, 0xa9, 0xe2bb,
                                               0x39b830a7, IInterface> {
public:
    /// Creates an object of the named class; the result carries one reference.
    /// A factory that makes no such object gives STATUS_NO_INTERFACE with a
    /// null result. The input archive asks the factories registered on it,
    /// newest first, then the creation function with the class id alone; a
    /// null result pointer or an empty name gives STATUS_INVALID_ARGUMENT.
    virtual Status CreateObject(const char* className, std::uint64_t classNameLength,
                                const UUID* classId, IInterface** result) noexcept = 0;

protected:
    ~IObjectFactory() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
