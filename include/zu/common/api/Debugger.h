#pragma once

#include "zu/common/api/Export.h"

namespace zu::common::debug {
inline namespace v1_5d {

/// True when a debugger is attached to the process (on Linux: any tracer).
ZU_COMMON_EXPORT bool IsDebuggerAttached() noexcept;

}  // namespace v1_5d
}  // namespace zu::common::debug
