#include "platform/Platform.h"

#include <pthread.h>

namespace zu::common::platform {

bool WatchForks(ForkStep prepare, ForkStep inParent, ForkStep inChild) noexcept {
    return pthread_atfork(prepare, inParent, inChild) == 0;
}

// A key of the first 32 keeps its values in the thread's own record, so that
// setting one allocates nothing.
bool MakeThreadSlot(ThreadEndStep step, ThreadSlot& slot) noexcept {
    pthread_key_t key{};
    if (pthread_key_create(&key, step) != 0) return false;
    slot.id = static_cast<std::uintptr_t>(key);
    return true;
}

bool SetThreadSlot(ThreadSlot slot, void* value) noexcept {
    return pthread_setspecific(static_cast<pthread_key_t>(slot.id), value) == 0;
}

}  // namespace zu::common::platform
