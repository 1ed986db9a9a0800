#pragma once

/// \file
/// IObjectFactoryClasses: which classes an object factory makes, for hosts
/// that list a component's classes before any document names them.

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// The classes an object factory makes, by index, in the order the factory
/// lists them. Queried from an IObjectFactory; a factory over a fixed list
/// of classes (ObjectFactoryImpl, a component's) answers it. Names are UTF-8,
/// not zero-terminated, valid while the factory lives.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IObjectFactoryClasses : public DeclareInterface<0x1f2084c9, 0x0fe3, 0x68b3, 0x86, 0x93,
                                                      0x475d, 0xcda6e4a1, IInterface> {
public:
    /// How many classes the factory makes. Null out: STATUS_INVALID_ARGUMENT.
    virtual Status GetClassCount(std::uint64_t* count) noexcept = 0;
    /// The name and id of the class at index, as CreateObject takes them. A
    /// null out: STATUS_INVALID_ARGUMENT; an index not below the count:
    /// STATUS_NOT_FOUND.
    virtual Status GetClass(std::uint64_t index, const char** name, std::uint64_t* length,
                            UUID* id) noexcept = 0;

protected:
    ~IObjectFactoryClasses() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
