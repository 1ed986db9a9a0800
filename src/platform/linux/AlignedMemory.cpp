#include "platform/Platform.h"

#include <new>

namespace zu::common::platform {
namespace {

bool IsPowerOfTwo(std::size_t value) noexcept { return value != 0 && (value & (value - 1)) == 0; }

// No allocation can exceed the largest object size; refusing such requests
// up front keeps them from reaching allocators that abort instead of failing.
constexpr std::size_t kLargestObject = static_cast<std::size_t>(PTRDIFF_MAX);

}  // namespace

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept {
    if (!IsPowerOfTwo(alignment) || size > kLargestObject - alignment) {
        return nullptr;
    }
    return ::operator new(size, std::align_val_t{alignment}, std::nothrow);
}

void ReleaseAligned(void* memory, std::size_t alignment) noexcept {
    if (memory != nullptr) {
        ::operator delete(memory, std::align_val_t{alignment});
    }
}

}  // namespace zu::common::platform
