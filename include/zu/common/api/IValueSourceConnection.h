#pragma once

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace v1_5d {

class IValueSourceConnection : public DeclareInterface<0x0e8e6563, 0xf478, 0x5eb3, 0x94, 0x10, 0xa7fd, 0x98d80a7d, IInterface> {
protected:
    ~IValueSourceConnection() = default;
};

}  // namespace v1_5d
}  // namespace zu::common::abi
