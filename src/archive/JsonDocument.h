#pragma once

#include "zu/common/api/AbiVersion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Memory for the values of one parsed document, handed out by bumping a
// pointer through blocks obtained from operator new and returned all at once.
// Nothing is freed piecemeal, so building a document costs no allocator
// bookkeeping per value and freeing it walks no tree and allocates nothing.
class DocumentArena {
public:
    DocumentArena() noexcept = default;
    DocumentArena(const DocumentArena&) = delete;
    DocumentArena& operator=(const DocumentArena&) = delete;
    ~DocumentArena() { Release(); }

    // Raises std::bad_alloc when no block can be had; then nothing changed.
    void* Allocate(std::size_t size, std::size_t alignment);
    // Returns every block; what was allocated from them is gone.
    void Release() noexcept;
    void Swap(DocumentArena& other) noexcept;

private:
    struct Block;
    Block* m_blocks = nullptr;
    unsigned char* m_next = nullptr;
    unsigned char* m_end = nullptr;
    std::size_t m_nextBlockSize = 0;
};

// The arena that document values allocate from on this thread while a
// document is being built; null outside.
DocumentArena* CurrentDocumentArena() noexcept;

// Makes arena the current one for its lifetime.
class DocumentArenaScope {
public:
    explicit DocumentArenaScope(DocumentArena& arena) noexcept;
    ~DocumentArenaScope();
    DocumentArenaScope(const DocumentArenaScope&) = delete;
    DocumentArenaScope& operator=(const DocumentArenaScope&) = delete;

private:
    DocumentArena* m_previous;
};

// The allocator of document values: memory from the current arena, never
// given back one piece at a time. Without a current arena it raises
// std::bad_alloc, so a value made outside a document fails loudly instead of
// leaking.
template <class T>
struct DocumentAllocator {
    using value_type = T;
    using is_always_equal = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;

    DocumentAllocator() noexcept = default;
    template <class U>
    DocumentAllocator(const DocumentAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        DocumentArena* arena = CurrentDocumentArena();
        if (arena == nullptr || count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(arena->Allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T*, std::size_t) noexcept {}

    template <class U>
    bool operator==(const DocumentAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const DocumentAllocator<U>&) const noexcept {
        return false;
    }
};

// The members of a document object: one array of key-value pairs sorted by
// key, looked up by binary search. The builder fills it whole, in order, with
// the last of duplicate keys kept; it is never edited afterwards.
template <class Key, class T, class Less, class Allocator>
class SortedMembers : public std::vector<std::pair<const Key, T>, Allocator> {
public:
    using Base = std::vector<std::pair<const Key, T>, Allocator>;
    using key_type = Key;
    using mapped_type = T;
    using key_compare = std::less<>;
    using typename Base::const_iterator;
    using typename Base::iterator;

    using Base::Base;

    const_iterator find(std::string_view key) const {
        const auto position = std::lower_bound(
            this->begin(), this->end(), key, [](const auto& member, std::string_view wanted) {
                return std::string_view(member.first.data(), member.first.size()) < wanted;
            });
        if (position != this->end() &&
            std::string_view(position->first.data(), position->first.size()) == key)
            return position;
        return this->end();
    }
    std::size_t count(std::string_view key) const { return find(key) != this->end() ? 1 : 0; }
};

// The JSON value type of parsed documents: nlohmann::json's own template
// (its parser, its value kinds and conversions), with members kept in a
// sorted array and every container from the document's arena.
using DocumentJson =
    nlohmann::basic_json<SortedMembers, std::vector,
                         std::basic_string<char, std::char_traits<char>, DocumentAllocator<char>>,
                         bool, std::int64_t, std::uint64_t, double, DocumentAllocator>;

// Storage for a document value whose destructor is never run: everything
// the value holds is in the arena, which is released whole instead. (The
// JSON library's destructor of a container allocates a stack as large as
// the container, which would make freeing a document fail without memory.)
class HeldJson {
public:
    HeldJson() noexcept : m_value() {}
    explicit HeldJson(DocumentJson&& value) noexcept : m_value(std::move(value)) {}
    HeldJson(HeldJson&& other) noexcept : m_value(std::move(other.m_value)) {}
    // Takes other's value; the one held before is abandoned to the arena.
    HeldJson& operator=(HeldJson&& other) noexcept {
        new (&m_value) DocumentJson(std::move(other.m_value));
        return *this;
    }
    ~HeldJson() {}

    DocumentJson& Get() noexcept { return m_value; }
    const DocumentJson& Get() const noexcept { return m_value; }

private:
    union {
        DocumentJson m_value;
    };
};

// A parsed document: its root value and the arena that holds all of it.
class JsonDocument {
public:
    JsonDocument() noexcept = default;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    const DocumentJson& Root() const noexcept { return m_root.Get(); }
    // Forgets the root and frees every value; allocates nothing.
    void Clear() noexcept {
        m_root = HeldJson();
        m_arena.Release();
    }
    // Takes other's values; what this document held is freed.
    void Swap(JsonDocument& other) noexcept;

private:
    friend class JsonDocumentBuilder;

    DocumentArena m_arena;
    HeldJson m_root;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
