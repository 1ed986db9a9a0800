#pragma once

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameterCollection : public DeclareInterface<0x00cd0ae9, 0x83ca, 0x527a, 0x98, 0x6f, 0xb8a2, 0xf2ee6aec, IInterface> {
protected:
    ~IParameterCollection() = default;
};

}  // namespace zu::common::abi
