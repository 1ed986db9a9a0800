#pragma once

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameter : public DeclareInterface<0x0ae18080, 0x11e1, 0x5ddb, 0x99, 0xca, 0x0f37, 0xbef108a7, IInterface> {
protected:
    ~IParameter() = default;
};

}  // namespace zu::common::abi
