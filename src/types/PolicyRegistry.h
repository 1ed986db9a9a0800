#pragma once

#include <cstdint>

#include "types/PolicyBase.h"
#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The policy of a code: one object per code with values, built at compile
// time and never destroyed, so it serves calls made while the process exits.
// Null for TYPE_ENUM, TYPE_ARRAY_STRING and any value outside the codes.
const PolicyBase* GetPolicy(std::int64_t code) noexcept;

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
