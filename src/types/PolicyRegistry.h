#pragma once

#include <cstdint>

#include "types/PolicyBase.h"

namespace zu::common::abi::impl_1_5d {

// The policy of a code: one object per code with values, built on the first
// call and kept until the library is unloaded. Null for TYPE_ENUM,
// TYPE_ARRAY_STRING and any value outside the codes. The first call
// allocates and raises when that fails; a later call tries again.
const PolicyBase* GetPolicy(std::int64_t code);

}  // namespace zu::common::abi::impl_1_5d
