#pragma once

/// \file
/// IInputArchiveFactory: makes input archives from a file or from text.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// Makes input archives (IInputArchive, through CreateFromFile or CreateFromText); holds no state
/// and may be shared between threads. Threads: one factory may be used by several threads at once;
/// each archive it makes is used by one thread at a time. Made by ZuCreateCommonObject1_5d (or
/// CreateCommonObject) with this interface's IID.
class IInputArchiveFactory : public DeclareInterface<0x0ac39686, 0x4f62, 0x5188, 0xa1, 0xdd, 0x8ca7,
                                                     0xbe1e888c, IInterface> {
public:
    /// A new archive of the document in the file (UTF-8 path), with one
    /// reference: also when the file cannot be read or parsed, which IsValid
    /// then tells. A null result gives STATUS_INVALID_ARGUMENT; otherwise the
    /// result is set to null first, and a null or empty path gives
    /// STATUS_INVALID_ARGUMENT, a path that cannot be converted STATUS_ERROR.
    virtual Status CreateFromFile(const char* path, std::uint64_t pathLength,
                                  std::int32_t creationValue, IInputArchive** result) noexcept = 0;
    /// As CreateFromFile, from the document text in memory; only whitespace
    /// may follow the document.
    virtual Status CreateFromText(const char* text, std::uint64_t textLength,
                                  std::int32_t creationValue, IInputArchive** result) noexcept = 0;

protected:
    ~IInputArchiveFactory() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
