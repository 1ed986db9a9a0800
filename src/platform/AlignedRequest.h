#pragma once

#include <cstddef>
#include <cstdint>

namespace zu::common::platform {

// Whether an aligned allocation of `size` bytes at `alignment` can be asked
// of the system at all: the alignment must be a power of two, and no object
// can exceed the largest object size. Refusing the rest up front keeps them
// from allocators that abort, or whose bookkeeping would wrap the size.
constexpr bool IsAlignedRequestPossible(std::size_t size, std::size_t alignment) noexcept {
    constexpr std::size_t kLargestObject = static_cast<std::size_t>(PTRDIFF_MAX);
    return alignment != 0 && (alignment & (alignment - 1)) == 0 &&
           size <= kLargestObject - alignment;
}

}  // namespace zu::common::platform
