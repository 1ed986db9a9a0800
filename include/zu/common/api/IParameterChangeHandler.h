#pragma once

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace v1_5d {

class IParameterChangeHandler : public DeclareInterface<0x011c84c5, 0xdcef, 0x5339, 0x9e, 0x53, 0xeaad, 0x8cb50f84, IInterface> {
protected:
    ~IParameterChangeHandler() = default;
};

}  // namespace v1_5d
}  // namespace zu::common::abi
