#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"

namespace zu::common::platform {

// Windows processes do not fork: a new process starts from nothing.
bool WatchForks(ForkStep, ForkStep, ForkStep) noexcept { return true; }

// Fiber-local storage, whose callback runs when a thread ends. The library is
// pinned first, so that the callback is still there for threads that end after
// the host freed it.
bool MakeThreadSlot(ThreadEndStep step, ThreadSlot& slot) noexcept {
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&MakeThreadSlot)),
                           &module) == FALSE)
        return false;
    const DWORD index = FlsAlloc(step);
    if (index == FLS_OUT_OF_INDEXES) return false;
    slot.id = index;
    return true;
}

bool SetThreadSlot(ThreadSlot slot, void* value) noexcept {
    return FlsSetValue(static_cast<DWORD>(slot.id), value) != FALSE;
}

}  // namespace zu::common::platform
