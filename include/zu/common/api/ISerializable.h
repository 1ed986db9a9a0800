#pragma once

/// \file
/// ISerializable: objects that write themselves into an output archive and read
/// themselves from an input archive.

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {
class IInputArchive;
class IOutputArchive;
}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// An object that writes itself into an output archive and reads itself
/// back from an input archive. A null archive or out gives
/// STATUS_INVALID_ARGUMENT.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class ISerializable : public DeclareInterface<0x007a253d, 0x6d52, 0x55ad, 0xa7, 0x77, 0x20f3,
                                              0x3d54e7d4, IInterface> {
public:
    /// Writes the object's members into the archive's current scope; a
    /// failing archive call gives STATUS_ERROR.
    virtual Status Serialize(IOutputArchive* archive) noexcept = 0;
    /// Reads the object's members from the archive's current scope; a missing
    /// or unreadable member gives STATUS_ERROR and leaves the object's value
    /// as it was.
    virtual Status Deserialize(IInputArchive* archive) noexcept = 0;
    /// Whether the object is left out when its container is written or read
    /// (only parameters made transient are).
    virtual Status IsTransient(bool* out) noexcept = 0;

protected:
    ~ISerializable() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
