#pragma once

/// \file
/// GetEnvironmentVar(): reading a variable of the process environment.

#include <string>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Export.h"

namespace zu::common {
inline namespace ZU_INLINE_NAMESPACE {

/// The value of the process environment variable with the UTF-8 name, in
/// UTF-8. Empty when the variable is missing or empty, when the name or the
/// value does not convert, and when the value needs 32767 or more UTF-16 code
/// units. Never raises.
ZU_COMMON_EXPORT std::string GetEnvironmentVar(std::string_view name) noexcept;

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common
