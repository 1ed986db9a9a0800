#pragma once

#include <cstdint>

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameter;

inline namespace v1_5d {

// How a parameter tells a value source that one of its values holds it.
// A value source is connected to one parameter at a time, under one or more
// value kinds; the parameter pointer is not counted.
class IValueSourceConnection : public DeclareInterface<0x0e8e6563, 0xf478, 0x5eb3, 0x94, 0x10, 0xa7fd, 0x98d80a7d, IInterface> {
public:
    // STATUS_INVALID_OPERATION when another parameter is connected.
    virtual Status Connect(IParameter* parameter, std::int32_t kind) noexcept = 0;
    // Forgets the parameter when its last kind is cleared.
    virtual Status Disconnect(IParameter* parameter, std::int32_t kind) noexcept = 0;
    // Commits the parameters inside the value source.
    virtual Status CommitParameters(IParameter* parameter) noexcept = 0;

protected:
    ~IValueSourceConnection() = default;
};

}  // namespace v1_5d
}  // namespace zu::common::abi
