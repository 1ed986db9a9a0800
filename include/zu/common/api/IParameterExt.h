#pragma once

#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace v1_5d {

class IParameterExt : public DeclareInterface<0x05837756, 0x2ccb, 0x5e6f, 0xa0, 0xd9, 0x0ce1, 0xcbc32ff8, IInterface> {
protected:
    ~IParameterExt() = default;
};

}  // namespace v1_5d
}  // namespace zu::common::abi
