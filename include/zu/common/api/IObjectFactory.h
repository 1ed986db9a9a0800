#pragma once

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace v1_5d {

class IObjectFactory : public DeclareInterface<0x00eacdca, 0x1f2a, 0x5314, 0x9d, 0xa9, 0xe2bb, 0x39b830a7, IInterface> {
public:
    // Creates an object of the named class; the result carries one reference.
    virtual Status CreateObject(const char* className, std::uint64_t classNameLength,
                                const UUID* classId, IInterface** result) noexcept = 0;

protected:
    ~IObjectFactory() = default;
};

}  // namespace v1_5d
}  // namespace zu::common::abi
