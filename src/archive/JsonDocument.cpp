#include "archive/JsonDocument.h"
#include "zu/common/api/AbiVersion.h"

#include <algorithm>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

thread_local DocumentArena* t_currentArena = nullptr;

// Blocks start small, so that a small document stays small, and double up
// to a size at which the calls to operator new no longer count.
constexpr std::size_t kFirstBlockSize = 1024;
constexpr std::size_t kLargestBlockSize = std::size_t{1} << 20;

}  // namespace

struct DocumentArena::Block {
    Block* previous;
};

void* DocumentArena::Allocate(std::size_t size, std::size_t alignment) {
    const auto aligned = [&](unsigned char* at) {
        const auto address = reinterpret_cast<std::uintptr_t>(at);
        return at + ((alignment - address % alignment) % alignment);
    };
    if (m_next != nullptr) {
        unsigned char* start = aligned(m_next);
        if (start <= m_end && static_cast<std::size_t>(m_end - start) >= size) {
            m_next = start + size;
            return start;
        }
    }
    const std::size_t header = (sizeof(Block) + alignof(std::max_align_t) - 1) /
                               alignof(std::max_align_t) * alignof(std::max_align_t);
    if (size > static_cast<std::size_t>(-1) / 2 - header - alignment) throw std::bad_alloc();
    if (m_nextBlockSize == 0) m_nextBlockSize = kFirstBlockSize;
    const std::size_t needed = header + size + alignment;
    // A value that would fill much of a block gets a block of its own; the
    // current block keeps serving small values.
    const bool ownBlock = needed > m_nextBlockSize / 4;
    const std::size_t blockSize = ownBlock ? needed : m_nextBlockSize;
    auto* memory = static_cast<unsigned char*>(::operator new(blockSize));
    auto* block = reinterpret_cast<Block*>(memory);
    block->previous = m_blocks;
    m_blocks = block;
    unsigned char* start = aligned(memory + header);
    if (ownBlock) return start;
    if (m_nextBlockSize < kLargestBlockSize) m_nextBlockSize *= 2;
    m_next = start + size;
    m_end = memory + blockSize;
    return start;
}

void DocumentArena::Release() noexcept {
    while (m_blocks != nullptr) {
        Block* previous = m_blocks->previous;
        ::operator delete(static_cast<void*>(m_blocks));
        m_blocks = previous;
    }
    m_next = nullptr;
    m_end = nullptr;
    m_nextBlockSize = 0;
}

void DocumentArena::Swap(DocumentArena& other) noexcept {
    std::swap(m_blocks, other.m_blocks);
    std::swap(m_next, other.m_next);
    std::swap(m_end, other.m_end);
    std::swap(m_nextBlockSize, other.m_nextBlockSize);
}

DocumentArena* CurrentDocumentArena() noexcept { return t_currentArena; }

DocumentArenaScope::DocumentArenaScope(DocumentArena& arena) noexcept : m_previous(t_currentArena) {
    t_currentArena = &arena;
}

DocumentArenaScope::~DocumentArenaScope() { t_currentArena = m_previous; }

void JsonDocument::Swap(JsonDocument& other) noexcept {
    m_arena.Swap(other.m_arena);
    HeldJson mine(std::move(m_root));
    m_root = std::move(other.m_root);
    other.m_root = std::move(mine);
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
