#pragma once

/// \file
/// IObjectFactory: makes objects by class name and class id, for the input
/// archive and for hosts; IObjectFactoryDiagnostics: why a factory could not
/// make an object of a class it knows.

#include <cstdint>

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

/// Why the factory's last CreateObject failed to make an object of a class it
/// knows, for the input archive's notes and for hosts that tell their users.
/// Queried from an IObjectFactory; NewObjectFactory's factories answer it.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IObjectFactoryDiagnostics : public DeclareInterface<0x1f2012a4, 0x7c3e, 0x6d1a, 0x8f, 0x52,
                                                          0x4b7d, 0x29c6e1a3, IInterface> {
public:
    /// One line of UTF-8 text: the message of the exception that the class's
    /// constructor raised ("no device to measure with"), or "out of memory";
    /// empty when the last CreateObject succeeded or did not know the class.
    /// Not zero-terminated, valid until the next CreateObject. A null out:
    /// STATUS_INVALID_ARGUMENT, both outs untouched.
    virtual Status GetLastFailure(const char** text, std::uint64_t* length) noexcept = 0;

protected:
    ~IObjectFactoryDiagnostics() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
