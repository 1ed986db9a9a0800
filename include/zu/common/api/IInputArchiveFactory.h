#pragma once

#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace v1_5d {

class IInputArchiveFactory : public DeclareInterface<0x0ac39686, 0x4f62, 0x5188, 0xa1, 0xdd, 0x8ca7, 0xbe1e888c, IInterface> {
public:
    // The result is an archive even when the document cannot be read or
    // parsed; IsValid tells.
    virtual Status CreateFromFile(const char* path, std::uint64_t pathLength,
                                  std::int32_t creationValue, IInputArchive** result) noexcept = 0;
    virtual Status CreateFromText(const char* text, std::uint64_t textLength,
                                  std::int32_t creationValue, IInputArchive** result) noexcept = 0;

protected:
    ~IInputArchiveFactory() = default;
};

}  // namespace v1_5d
}  // namespace zu::common::abi
