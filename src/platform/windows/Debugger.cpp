/*
 * Reports whether a debugger is attached; the leading :: reaches the Windows function, not itself.
 */
#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"

namespace zu::common::platform {

bool IsDebuggerPresent() noexcept { return ::IsDebuggerPresent() != FALSE; }

}  // namespace zu::common::platform
