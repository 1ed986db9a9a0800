#pragma once

/// \file
/// IOutputArchiveFactory: makes output archives for new documents.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/IOutputArchive.h"

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// Makes output archives (IOutputArchive, through CreateArchive); holds no state and may be shared
/// between threads. Threads: one factory may be used by several threads at once; each archive it
/// makes is used by one thread at a time. Made by ZuCreateCommonObject1_5d (or CreateCommonObject)
/// with this interface's IID.
class IOutputArchiveFactory : public DeclareInterface<0x01d91f2c, 0x9791, 0x5261, 0x9e, 0xad,
                                                      0x43ca, 0x9d28d134, IInterface> {
public:
    /// A new, open archive with one reference, whose document header carries
    /// the three values. A null or empty version string or format name, or a
    /// null result, gives STATUS_INVALID_ARGUMENT with the result untouched.
    virtual Status CreateArchive(std::uint32_t version, const char* versionString,
                                 std::uint64_t versionStringLength, const char* formatName,
                                 std::uint64_t formatNameLength,
                                 IOutputArchive** result) noexcept = 0;

protected:
    ~IOutputArchiveFactory() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
