#pragma once

#include "zu/common/api/IValueSource.h"

namespace zu::common::abi {

class IImage : public DeclareInterface<0x0a3ba0eb, 0x0b4f, 0x5bbe, 0x9e, 0xf1, 0x4c50, 0x478178db, IValueSource> {
protected:
    ~IImage() = default;
};

}  // namespace zu::common::abi
