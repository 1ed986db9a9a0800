#include "platform/AlignedRequest.h"
#include "platform/Platform.h"

#include <malloc.h>

namespace zu::common::platform {

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept {
    // Checked here also because the run time reports bad arguments through
    // its invalid-parameter handler, which may end the process.
    if (!IsAlignedRequestPossible(size, alignment)) {
        return nullptr;
    }
    return _aligned_malloc(size, alignment);
}

// The run time's aligned blocks record their own alignment.
void ReleaseAligned(void* memory, std::size_t) noexcept {
    if (memory != nullptr) {
        _aligned_free(memory);
    }
}

}  // namespace zu::common::platform
