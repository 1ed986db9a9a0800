#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// A growing run of bytes, the text of a document being written. Small texts
// live in memory from operator new, as the library's other memory does; from
// kLargeText bytes on the text moves to the C allocator, whose realloc grows
// a block where it lies when it can; from kSystemText bytes on (the size from
// which the C allocator itself would map a block of its own) it moves to a
// block of memory of its own from the system, which grows without a copy;
// from the system's large page size on (2 MiB) the block is made of large
// pages, faulted in a few at a time, so that a long document is neither
// copied nor faulted in again each time it doubles. The block of the last
// long text released (up to kMaxKeptText bytes) is kept for the next one
// where the system lets its pages stay in place, so that documents written
// one after another fault in their memory once. Where the system gives no
// block, the C allocator serves on. Growing raises std::bad_alloc and then
// leaves the text as it was.
class TextBuffer {
public:
    static constexpr std::size_t kLargeText = std::size_t{1} << 12;
    static constexpr std::size_t kSystemText = std::size_t{1} << 17;
    // The longest block of a released text kept for the next one.
    static constexpr std::size_t kMaxKeptText = std::size_t{1} << 28;

    TextBuffer() noexcept = default;
    ~TextBuffer() { Release(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* data() noexcept { return m_data; }
    const char* data() const noexcept { return m_data; }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    std::string_view view() const noexcept { return {m_data, m_size}; }
    char back() const noexcept { return m_data[m_size - 1]; }

    // Room for capacity bytes in all.
    void reserve(std::size_t capacity) {
        if (capacity > m_capacity) Grow(capacity);
    }
    // count more bytes at the end, uninitialised; their address.
    char* Extend(std::size_t count) {
        char* end = Room(count);
        m_size += count;
        return end;
    }
    // Room for count more bytes at the end: their address. What is written
    // there joins the text with SetEnd.
    char* Room(std::size_t count) {
        if (count > m_capacity - m_size) Grow(m_size + count);
        return m_data + m_size;
    }
    // Ends the text at end, within the room last made.
    void SetEnd(const char* end) noexcept { m_size = static_cast<std::size_t>(end - m_data); }
    void append(const char* bytes, std::size_t count) {
        if (count != 0) std::memcpy(Extend(count), bytes, count);
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void push_back(char c) {
        if (m_size == m_capacity) Grow(m_size + 1);
        m_data[m_size++] = c;
    }
    // Shortens the text to size bytes (never lengthens it).
    void resize(std::size_t size) noexcept {
        if (size < m_size) m_size = size;
    }
    void clear() noexcept { m_size = 0; }
    // An empty text that is expected to grow long starts in the block kept
    // from the last long text released, when there is one (and otherwise
    // as it is).
    void StartInKeptBlock() noexcept;
    // Gives the memory back.
    void Release() noexcept;
    void swap(TextBuffer& other) noexcept;

private:
    enum class Memory : unsigned char { New, Heap, System };

    void Grow(std::size_t needed);
    bool GrowInSystemMemory(std::size_t capacity);
    void MoveTo(char* memory, Memory kind, std::size_t capacity) noexcept;
    static void Release(char* data, Memory kind, std::size_t capacity) noexcept;

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    Memory m_memory = Memory::New;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
