#pragma once

#include <cstdint>

#include "zu/common/api/IParameter.h"

namespace zu::common::abi::impl_1_5d {

// Whether a 32-bit code names one of a parameter's three values.
constexpr bool IsValueKind(std::int32_t kind) noexcept {
    return kind >= IParameter::CURRENT_VALUE && kind <= IParameter::DEFAULT_VALUE;
}

}  // namespace zu::common::abi::impl_1_5d
