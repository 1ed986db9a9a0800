/*
 * Passes the public debugger query straight to the platform layer and keeps no result between
 * calls.
 */
#include "zu/common/api/Debugger.h"
#include "zu/common/api/AbiVersion.h"

#include "platform/Platform.h"

namespace zu::common::debug {
inline namespace ZU_INLINE_NAMESPACE {

ZU_COMMON_EXPORT bool IsDebuggerAttached() noexcept { return platform::IsDebuggerPresent(); }

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::debug
