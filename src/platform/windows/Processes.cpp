#include "platform/Platform.h"

namespace zu::common::platform {

// Windows processes do not fork: a new process starts from nothing.
bool WatchForks(ForkStep, ForkStep, ForkStep) noexcept { return true; }

}  // namespace zu::common::platform
