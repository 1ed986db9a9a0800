#include "platform/Platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
#define ZU_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZU_THREAD_CHECKED 1
#endif
#endif

namespace zu::common::platform {

namespace {

// Size rounded up to whole pages; 0 when that does not fit in a size_t.
std::size_t WholePages(std::size_t size) noexcept {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - (page - 1)) return 0;
    return (size + page - 1) / page * page;
}

}  // namespace

void* AllocateLargeBlock(std::size_t size, LargePages pages) noexcept {
    const std::size_t length = WholePages(size);
    if (length == 0 || length > static_cast<std::size_t>(PTRDIFF_MAX)) return nullptr;
    if (length < kLargePageSize || pages == LargePages::Decline) {
        void* block =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    // A large page must start at a multiple of its size: map one large page
    // more and give back what lies before and after the aligned part.
    if (length > SIZE_MAX - kLargePageSize) return nullptr;
    const std::size_t mapped = length + kLargePageSize;
    void* region =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = (start + kLargePageSize - 1) & ~(kLargePageSize - 1);
    if (aligned != start) munmap(region, aligned - start);
    const std::size_t after = mapped - (aligned - start) - length;
    if (after != 0) munmap(reinterpret_cast<void*>(aligned + length), after);
    void* block = reinterpret_cast<void*>(aligned);
    // Declined where the kernel has no transparent huge pages: ordinary
    // pages then.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void* ResizeLargeBlock(void* block, std::size_t size, std::size_t newSize,
                       LargePages pages) noexcept {
    const std::size_t length = WholePages(size);
    const std::size_t newLength = WholePages(newSize);
    if (block == nullptr || length == 0 || newLength <= length) return nullptr;
    if (newLength > static_cast<std::size_t>(PTRDIFF_MAX)) return nullptr;
#if defined(ZU_THREAD_CHECKED)
    // The thread checker does not follow pages that mremap moves: what one
    // thread wrote at an address it left would look like a race with the
    // thread whose block moves there. Under it a block grows by a copy.
    void* copy = AllocateLargeBlock(newLength, pages);
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, block, length);
    ReleaseLargeBlock(block, length);
    return copy;
#else
    // In place where the addresses after the block are free, otherwise its
    // pages move, their contents untouched, to where the system finds room.
    // Either way the block stays one mapping (so it grows again) that keeps
    // its request for large pages; a moved block need not start on a large
    // page, so its first and last large page may be made of small ones.
    void* grown = mremap(block, length, newLength, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return nullptr;
    // A block made of small pages that grows to the large page size is
    // offered to large pages from then on.
    if (pages == LargePages::Offer && length < kLargePageSize && newLength >= kLargePageSize)
        madvise(grown, newLength, MADV_HUGEPAGE);
    return grown;
#endif
}

bool DiscardLargeBlockContents(void* block, std::size_t size) noexcept {
    const std::size_t length = WholePages(size);
    return block != nullptr && length != 0 && madvise(block, length, MADV_FREE) == 0;
}

void PrepareLargeBlockPages(void* at, std::size_t size) noexcept {
#if defined(MADV_POPULATE_WRITE)
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
    const std::size_t length = WholePages(reinterpret_cast<std::uintptr_t>(at) + size - first);
    if (at != nullptr && size != 0 && length != 0)
        madvise(reinterpret_cast<void*>(first), length, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)size;
#endif
}

void ReleaseLargeBlock(void* block, std::size_t size) noexcept {
    if (block != nullptr) munmap(block, WholePages(size));
}

}  // namespace zu::common::platform
