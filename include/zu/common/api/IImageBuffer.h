#pragma once

#include "zu/common/api/IImage.h"

namespace zu::common::abi {

class IImageBuffer : public DeclareInterface<0x040eb7c7, 0x6b88, 0x5256, 0xb0, 0x6c, 0xf5ab, 0x3003bf8b, IImage> {
protected:
    ~IImageBuffer() = default;
};

}  // namespace zu::common::abi
