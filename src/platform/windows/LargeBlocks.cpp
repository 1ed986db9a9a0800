#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"

namespace zu::common::platform {

// Large pages on Windows need a privilege that a process rarely holds:
// ordinary committed pages, which the system hands out zero-filled.
void* AllocateLargeBlock(std::size_t size, LargePages) noexcept {
    if (size == 0) return nullptr;
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Committed pages neither grow in place nor move: the caller copies.
void* ResizeLargeBlock(void*, std::size_t, std::size_t, LargePages) noexcept { return nullptr; }

// Not offered here: the library keeps no released block on Windows.
bool DiscardLargeBlockContents(void*, std::size_t) noexcept { return false; }

// Committed pages fault in at their first touch.
void PrepareLargeBlockPages(void*, std::size_t) noexcept {}

void ReleaseLargeBlock(void* block, std::size_t) noexcept {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace zu::common::platform
