#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"

namespace zu::common::platform {

// Windows processes do not fork: a new process starts from nothing.
bool WatchForks(ForkStep, ForkStep, ForkStep) noexcept { return true; }

// Fiber-local storage, whose callback runs when a thread ends.
bool MakeThreadSlot(ThreadEndStep step, ThreadSlot& slot) noexcept {
    const DWORD index = FlsAlloc(step);
    if (index == FLS_OUT_OF_INDEXES) return false;
    slot.id = index;
    return true;
}

bool SetThreadSlot(ThreadSlot slot, void* value) noexcept {
    return FlsSetValue(static_cast<DWORD>(slot.id), value) != FALSE;
}

}  // namespace zu::common::platform
