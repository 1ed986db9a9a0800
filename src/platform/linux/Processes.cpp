#include "platform/Platform.h"

#include <pthread.h>

namespace zu::common::platform {

bool WatchForks(ForkStep prepare, ForkStep inParent, ForkStep inChild) noexcept {
    return pthread_atfork(prepare, inParent, inChild) == 0;
}

}  // namespace zu::common::platform
