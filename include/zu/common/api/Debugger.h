#pragma once

/// \file
/// IsDebuggerAttached(): whether a debugger is attached to the process.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Export.h"

namespace zu::common::debug {
inline namespace ZU_INLINE_NAMESPACE {

/// True when a debugger is attached to the process (on Linux: any tracer).
ZU_COMMON_EXPORT bool IsDebuggerAttached() noexcept;

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::debug
