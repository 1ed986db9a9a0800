#pragma once

#include <cstdint>
#include <optional>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Whether code is a scalar that ranges and steps apply to: TYPE_CHAR to
// TYPE_BYTE (a bool has no order worth a range).
bool IsNumericScalar(std::int64_t code) noexcept;

// The number a value of a numeric scalar code holds, exactly (64-bit
// integers included); nullopt for any other code or a failing read.
std::optional<long double> NumberOf(IVariant* value) noexcept;

// Whether two values hold the same number, or the same string; false for
// values of other codes.
bool SameValue(IVariant* first, IVariant* second) noexcept;

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
