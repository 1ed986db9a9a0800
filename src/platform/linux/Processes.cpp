#include "platform/Platform.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

namespace zu::common::platform {

bool WatchForks(ForkStep prepare, ForkStep inParent, ForkStep inChild) noexcept {
    return pthread_atfork(prepare, inParent, inChild) == 0;
}

namespace {
// Marks the shared object that holds this code as never to be unloaded, so
// that a thread ending after the host closed the library still finds its
// step; code of the program itself is never unloaded. The handle is never
// closed. False when the object cannot be found.
bool KeepThisObjectLoaded() noexcept {
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&KeepThisObjectLoaded), &info,
                reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0 ||
        object == nullptr || object->l_name == nullptr)
        return false;
    if (object->l_name[0] == '\0') return true;
    return dlopen(object->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
}  // namespace

// A key of the first 32 keeps its values in the thread's own record, so that
// setting one allocates nothing.
bool MakeThreadSlot(ThreadEndStep step, ThreadSlot& slot) noexcept {
    if (!KeepThisObjectLoaded()) return false;
    pthread_key_t key{};
    if (pthread_key_create(&key, step) != 0) return false;
    slot.id = static_cast<std::uintptr_t>(key);
    return true;
}

bool SetThreadSlot(ThreadSlot slot, void* value) noexcept {
    return pthread_setspecific(static_cast<pthread_key_t>(slot.id), value) == 0;
}

}  // namespace zu::common::platform
