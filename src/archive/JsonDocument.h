#pragma once

#include "zu/common/api/AbiVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The kinds of JSON value, numbers as the JSON library's reader tells them
// apart: a negative integer is an Integer, a non-negative one Unsigned, a
// number with a fraction or an exponent Float.
enum class JsonKind : std::uint8_t {
    Null,
    Boolean,
    Integer,
    Unsigned,
    Float,
    String,
    Array,
    Object
};

// One value of a document. A string of up to 8 bytes is held in the node
// itself, a longer one points into the document's own bytes; a container
// records its size and, where members or elements cannot be found by
// counting, the node numbers of its members in key order (of an object) or
// of its elements (of an array).
struct JsonNode {
    // The kind in the low byte, flags above it, the size (of a string, in
    // bytes; of a container, its members or elements) in the upper 48 bits.
    std::uint64_t head;
    union {
        bool boolean;
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double number;
        const char* text;
        char shortText[8];  // a string of up to 8 bytes
        // Of a container; null where members or elements follow the
        // container one by one: the elements of an array of scalars, the
        // keys and values of an object of scalars whose keys came in order.
        const void* index;
    };

    static constexpr std::uint64_t kWideIndex = 0x100;  // the index holds 64-bit node numbers
    static constexpr std::uint64_t kShortText = 0x200;  // the string is in shortText
    static constexpr unsigned kSizeShift = 16;

    JsonKind Kind() const noexcept { return static_cast<JsonKind>(head & 0xFF); }
    std::uint64_t Size() const noexcept { return head >> kSizeShift; }
    // Of a string (or a key).
    std::string_view Text() const noexcept {
        return std::string_view((head & kShortText) != 0 ? shortText : text,
                                static_cast<std::size_t>(Size()));
    }
};

class JsonDocument;

// A value of a loaded document, as the archives read it; valid while the
// document lives and holds what it held when the value was taken.
class JsonValue {
public:
    // A null of no document.
    JsonValue() noexcept;

    JsonKind Kind() const noexcept { return m_node->Kind(); }
    bool IsNull() const noexcept { return Kind() == JsonKind::Null; }
    bool IsBoolean() const noexcept { return Kind() == JsonKind::Boolean; }
    bool IsNumber() const noexcept {
        return Kind() == JsonKind::Integer || Kind() == JsonKind::Unsigned ||
               Kind() == JsonKind::Float;
    }
    bool IsString() const noexcept { return Kind() == JsonKind::String; }
    bool IsArray() const noexcept { return Kind() == JsonKind::Array; }
    bool IsObject() const noexcept { return Kind() == JsonKind::Object; }

    bool Boolean() const noexcept { return m_node->boolean; }
    std::int64_t Integer() const noexcept { return m_node->integer; }
    std::uint64_t Unsigned() const noexcept { return m_node->unsignedInteger; }
    double Float() const noexcept { return m_node->number; }
    std::string_view String() const noexcept { return m_node->Text(); }

    // Members of an object, elements of an array; 0 for other values.
    std::uint64_t Size() const noexcept { return IsArray() || IsObject() ? m_node->Size() : 0; }
    // The element at index of an array; index below Size().
    JsonValue Element(std::uint64_t index) const noexcept;
    // The member named key of an object, the last of equal keys; false when
    // there is none. Members are mostly read in the order they were written,
    // so the members next to the one found last are tried first.
    bool Member(std::string_view key, JsonValue& value) const noexcept;
    // The member at position of an object, in key order; position below Size().
    JsonValue MemberAt(std::uint64_t position, std::string_view& key) const noexcept;

    // What the JSON library calls the kind: "object", "array", "string",
    // "number", "boolean", "null".
    const char* TypeName() const noexcept;

private:
    friend class JsonDocument;
    JsonValue(const JsonDocument* document, std::uint64_t id, const JsonNode* node) noexcept
        : m_document(document), m_id(id), m_node(node) {}

    // The node number of the element at position of an indexed array, or of
    // the key of the member at position of an object.
    std::uint64_t Indexed(std::uint64_t position) const noexcept;
    std::uint64_t KeyId(std::uint64_t position) const noexcept {
        return m_node->index == nullptr ? m_id + 1 + 2 * position : Indexed(position);
    }
    // Whether the member at position is named key; if so, its value.
    bool MemberIs(std::uint64_t position, std::string_view key, JsonValue& value) const noexcept;

    const JsonDocument* m_document;
    std::uint64_t m_id;
    const JsonNode* m_node;
    // The position of the member found last: where the next lookup starts.
    mutable std::uint64_t m_lastFound = 0;
};

// A loaded JSON document: its values as nodes numbered in document order
// (every container before what it holds), kept in blocks that never move,
// and its strings of more than 8 bytes and indexes in blocks of their own. It owns all of it; no
// value is destroyed one at a time, and freeing it allocates nothing.
class JsonDocument {
public:
    JsonDocument() noexcept = default;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    ~JsonDocument() { Clear(); }

    // The first value; null when the document holds none.
    JsonValue Root() const noexcept;
    // Forgets every value; allocates nothing.
    void Clear() noexcept;
    // Takes other's values; what this document held goes to other.
    void Swap(JsonDocument& other) noexcept;

    // Building. Each raises std::bad_alloc when memory runs out, leaving
    // the document as it was before the call.

    // Appends a node and answers its number.
    std::uint64_t AddNode(const JsonNode& node) {
        if (m_nextNode == m_nodesEnd) AddNodeBlock();
        *m_nextNode++ = node;
        return m_nodeCount++;
    }
    // A copy of text among the document's bytes.
    const char* AddText(std::string_view text);
    // Memory for an index of count node numbers, each 32 or 64 bits wide.
    void* AddIndex(std::uint64_t count, bool wide);
    JsonNode& NodeAt(std::uint64_t id) noexcept {
        return m_blocks[static_cast<std::size_t>(id >> kBlockShift)][id & kBlockMask];
    }
    const JsonNode& NodeAt(std::uint64_t id) const noexcept {
        return m_blocks[static_cast<std::size_t>(id >> kBlockShift)][id & kBlockMask];
    }
    std::uint64_t NodeCount() const noexcept { return m_nodeCount; }

    JsonValue ValueAt(std::uint64_t id) const noexcept { return JsonValue(this, id, &NodeAt(id)); }

private:
    // 1024 nodes (16 KiB) a block: a small document stays small, and a
    // large one needs few blocks.
    static constexpr unsigned kBlockShift = 10;
    static constexpr std::uint64_t kBlockMask = (std::uint64_t{1} << kBlockShift) - 1;

    // Memory handed out by bumping a pointer through blocks that are
    // returned all at once: blocks from operator new that double in size,
    // then, once the document holds kSystemBytes, large blocks straight from
    // the system (ordinary pages). What a large document held in those is
    // kept, as one block, for the next large document in the process (up to
    // kMaxKeptBytes), so that reading large documents one after another
    // faults in and zeroes their memory once.
    class Bytes {
    public:
        Bytes() noexcept = default;
        Bytes(const Bytes&) = delete;
        Bytes& operator=(const Bytes&) = delete;
        ~Bytes() { Release(); }
        void* Allocate(std::size_t size, std::size_t alignment);
        void Release() noexcept;
        void Swap(Bytes& other) noexcept;

    private:
        struct Block;
        // A block of blockSize bytes for a request of `needed` bytes; null
        // when the system has none.
        unsigned char* SystemBlock(std::size_t needed, std::size_t& blockSize) noexcept;
        // Makes the pages of the current block from the system ready up to
        // past `through`, and m_end their end.
        void MakeReady(unsigned char* through) noexcept;

        Block* m_blocks = nullptr;
        unsigned char* m_next = nullptr;
        // The end of what the current block hands out; in a block from the
        // system, where its pages made ready end, before m_blockEnd.
        unsigned char* m_end = nullptr;
        unsigned char* m_blockEnd = nullptr;
        std::size_t m_nextBlockSize = 0;
        std::size_t m_allocated = 0;  // the bytes of every block
    };

public:
    static constexpr std::size_t kSystemBytes = std::size_t{1} << 19;
    // The longest block of a released document kept for the next one.
    static constexpr std::size_t kMaxKeptBytes = std::size_t{1} << 28;

private:
    // Makes room for the next 1024 nodes.
    void AddNodeBlock();

    std::vector<JsonNode*> m_blocks;
    std::uint64_t m_nodeCount = 0;
    JsonNode* m_nextNode = nullptr;  // where the next node goes, in the last block
    JsonNode* m_nodesEnd = nullptr;  // the end of the last block
    Bytes m_bytes;
};

// Appends the compact JSON text of value, as the JSON library writes it
// (members in key order), stopping once out holds more than limit bytes.
void AppendCompactText(std::string& out, const JsonValue& value, std::size_t limit);

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
