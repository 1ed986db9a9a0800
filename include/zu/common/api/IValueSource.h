#pragma once

#include "zu/common/api/IParameterCollection.h"

namespace zu::common::abi {

class IValueSource : public DeclareInterface<0x03cedb44, 0x3ee0, 0x5f9e, 0xbf, 0x35, 0x3cc1, 0x03ca12e9, IParameterCollection> {
protected:
    ~IValueSource() = default;
};

}  // namespace zu::common::abi
