#pragma once

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Makes an object of one of the library's creatable classes, the first that
// answers for id; null when id is null, none answers or construction fails.
// The library's top layer owns the list of creatable classes and hands this
// routine to the parts below it that must make objects by id, so that no
// lower part reaches up to the exported creation function.
using ObjectCreator = IInterface* (*)(const UUID* id) noexcept;

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
