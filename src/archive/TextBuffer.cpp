#include "archive/TextBuffer.h"
#include "platform/KeptLargeBlock.h"
#include "platform/Platform.h"
#include "zu/common/api/AbiVersion.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

// The block of the last long text released, kept for the next long text in
// the process.
platform::KeptLargeBlock g_keptText{TextBuffer::kMaxKeptText};

}  // namespace

void TextBuffer::Grow(std::size_t needed) {
    if (needed < m_size) throw std::bad_alloc();  // the size overflowed
    std::size_t capacity = m_capacity < 128 ? 256 : 2 * m_capacity;
    if (capacity < needed) capacity = needed;
    if (capacity >= kSystemText && GrowInSystemMemory(capacity)) return;
    if (capacity < kLargeText) {
        MoveTo(static_cast<char*>(::operator new(capacity)), Memory::New, capacity);
    } else if (m_memory == Memory::Heap) {
        void* grown = std::realloc(m_data, capacity);
        if (grown == nullptr) throw std::bad_alloc();
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
    } else {
        char* grown = static_cast<char*>(std::malloc(capacity));
        if (grown == nullptr) throw std::bad_alloc();
        MoveTo(grown, Memory::Heap, capacity);
    }
}

// False when the system gives no block of that size: the C allocator then
// takes the text (and a block the text held goes back).
bool TextBuffer::GrowInSystemMemory(std::size_t capacity) {
    // Whole pages, and from the large page size on whole large pages, so
    // that the system can back all of the block with them.
    constexpr std::size_t kPage = platform::kLargePageSize;
    constexpr std::size_t kSmallPage = 4096;
    if (capacity > std::numeric_limits<std::size_t>::max() - (kPage - 1)) return false;
    const std::size_t unit = capacity < kPage ? kSmallPage : kPage;
    const std::size_t blockSize = (capacity + unit - 1) / unit * unit;
    if (m_memory == Memory::System) {
        void* grown = platform::ResizeLargeBlock(m_data, m_capacity, blockSize);
        if (grown != nullptr) {
            m_data = static_cast<char*>(grown);
            m_capacity = blockSize;
            return true;
        }
    } else {
        // The kept block, grown when it is too short.
        std::size_t keptSize = 0;
        if (void* kept = g_keptText.TakeAtLeast(blockSize, keptSize)) {
            MoveTo(static_cast<char*>(kept), Memory::System, keptSize);
            return true;
        }
    }
    char* block = static_cast<char*>(platform::AllocateLargeBlock(blockSize));
    if (block == nullptr) return false;
    MoveTo(block, Memory::System, blockSize);
    return true;
}

// The text copied into memory of the given kind, its old memory given back.
void TextBuffer::MoveTo(char* memory, Memory kind, std::size_t capacity) noexcept {
    if (m_size != 0) std::memcpy(memory, m_data, m_size);
    Release(m_data, m_memory, m_capacity);
    m_data = memory;
    m_memory = kind;
    m_capacity = capacity;
}

void TextBuffer::Release(char* data, Memory kind, std::size_t capacity) noexcept {
    switch (kind) {
        case Memory::New: ::operator delete(data); break;
        case Memory::Heap: std::free(data); break;
        case Memory::System:
            if (!g_keptText.Keep(data, capacity)) platform::ReleaseLargeBlock(data, capacity);
            break;
    }
}

void TextBuffer::StartInKeptBlock() noexcept {
    if (m_size != 0 || m_memory == Memory::System) return;
    std::size_t keptSize = 0;
    if (void* kept = g_keptText.Take(keptSize))
        MoveTo(static_cast<char*>(kept), Memory::System, keptSize);
}

void TextBuffer::Release() noexcept {
    Release(m_data, m_memory, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_memory = Memory::New;
}

void TextBuffer::swap(TextBuffer& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_memory, other.m_memory);
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
