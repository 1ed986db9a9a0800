#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"

namespace zu::common::platform {

std::uint32_t ReadEnvironmentVariable(const WideUnit* name, WideUnit* buffer,
                                      std::uint32_t capacity) noexcept {
    if (name == nullptr) {
        return 0;
    }
    // Without a buffer the kernel answers with the room the value needs.
    return GetEnvironmentVariableW(name, buffer, buffer == nullptr ? 0 : capacity);
}

}  // namespace zu::common::platform
