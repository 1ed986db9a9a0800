#include "zu/common/api/Debugger.h"

#include "platform/Platform.h"

namespace zu::common::debug {
inline namespace v1_5d {

ZU_COMMON_EXPORT bool IsDebuggerAttached() noexcept { return platform::IsDebuggerPresent(); }

}  // namespace v1_5d
}  // namespace zu::common::debug
