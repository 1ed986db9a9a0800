#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Platform.h"

namespace zu::common::platform {

// A released block from AllocateLargeBlock kept for the next one its owner
// needs: its pages stay in place, so that a program that fills large blocks
// one after another faults in and zeroes their memory once. The system may
// take the kept pages back when it runs short of memory. One block of up to
// the given size is kept; it goes back to the system when the object is
// destroyed (for a static object, when the library is unloaded or the
// process ends). A child process does not inherit it: it goes back in the
// child right after a fork. Threads may keep and take at once: a block is
// taken by one of them only.
class KeptLargeBlock {
public:
    // Blocks grown while they are taken are offered large pages as `pages`
    // says.
    explicit constexpr KeptLargeBlock(std::size_t maxSize,
                                      LargePages pages = LargePages::Offer) noexcept
        : m_maxSize(maxSize), m_pages(pages) {}
    KeptLargeBlock(const KeptLargeBlock&) = delete;
    KeptLargeBlock& operator=(const KeptLargeBlock&) = delete;
    ~KeptLargeBlock() {
        std::size_t size = 0;
        void* block = Take(size);
        ReleaseLargeBlock(block, size);
    }

    // Keeps the block in place of the one kept before, which goes back;
    // false when it is not kept (too long, or the system cannot keep pages
    // without their contents) and stays the caller's. Only its first
    // `written` bytes were written since it was taken or allocated (the
    // rest was given up when it was kept before, or never touched), and only
    // those are given up now.
    bool Keep(void* block, std::size_t size, std::size_t written = SIZE_MAX) noexcept {
        const std::size_t discarded = written == 0 ? 1 : written < size ? written : size;
        if (size > m_maxSize || size < sizeof size || !DiscardLargeBlockContents(block, discarded))
            return false;
        WatchForksOnce();
        // The block records its own size while it is kept.
        std::memcpy(block, &size, sizeof size);
        std::size_t previousSize = 0;
        char* previous = m_block.exchange(static_cast<char*>(block), std::memory_order_acq_rel);
        if (previous != nullptr) std::memcpy(&previousSize, previous, sizeof previousSize);
        ReleaseLargeBlock(previous, previousSize);
        return true;
    }

    // The kept block and its size, or null.
    void* Take(std::size_t& size) noexcept {
        char* block = m_block.exchange(nullptr, std::memory_order_acq_rel);
        if (block != nullptr) std::memcpy(&size, block, sizeof size);
        return block;
    }

    // The kept block, grown to `size` bytes when it is shorter, and its size;
    // null when none is kept or it cannot grow (it then goes back).
    void* TakeAtLeast(std::size_t size, std::size_t& taken) noexcept {
        std::size_t keptSize = 0;
        void* kept = Take(keptSize);
        if (kept != nullptr && keptSize < size) {
            void* grown = ResizeLargeBlock(kept, keptSize, size, m_pages);
            if (grown == nullptr) ReleaseLargeBlock(kept, keptSize);
            kept = grown;
            keptSize = size;
        }
        if (kept != nullptr) taken = keptSize;
        return kept;
    }

private:
    // Every object that has kept a block, so that a child can give them
    // back.
    static inline std::atomic<KeptLargeBlock*> s_watched{nullptr};

    static void GiveBackInChild() noexcept {
        for (KeptLargeBlock* kept = s_watched.load(); kept != nullptr; kept = kept->m_nextWatched) {
            std::size_t size = 0;
            void* block = kept->Take(size);
            ReleaseLargeBlock(block, size);
        }
    }

    void WatchForksOnce() noexcept {
        if (m_watched.exchange(true, std::memory_order_acq_rel)) return;
        static const bool registered = WatchForks(nullptr, nullptr, &GiveBackInChild);
        (void)registered;
        KeptLargeBlock* head = s_watched.load();
        do {
            m_nextWatched = head;
        } while (!s_watched.compare_exchange_weak(head, this));
    }

    std::atomic<char*> m_block{nullptr};
    const std::size_t m_maxSize;
    const LargePages m_pages;
    std::atomic<bool> m_watched{false};
    KeptLargeBlock* m_nextWatched = nullptr;
};

}  // namespace zu::common::platform
