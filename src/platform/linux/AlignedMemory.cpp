/*
 * Allocates and releases aligned blocks through the aligned operator new and delete; an impossible
 * or failed request gives null, and a block goes back with its original alignment.
 */
#include "platform/AlignedRequest.h"
#include "platform/Platform.h"

#include <new>

namespace zu::common::platform {

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept {
    if (!IsAlignedRequestPossible(size, alignment)) {
        return nullptr;
    }
    return ::operator new (size, std::align_val_t{alignment}, std::nothrow);
}

void ReleaseAligned(void* memory, std::size_t alignment) noexcept {
    if (memory != nullptr) {
        ::operator delete (memory, std::align_val_t{alignment});
    }
}

}  // namespace zu::common::platform
