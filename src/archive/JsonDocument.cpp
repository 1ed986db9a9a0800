#include "archive/JsonDocument.h"
#include "zu/common/api/AbiVersion.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <utility>

#include "archive/JsonText.h"
#include "platform/KeptLargeBlock.h"
#include "platform/Platform.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

// Stands in where there is no node, so that a value's node pointer is never null and Kind() works
// on a default JsonValue.
constexpr JsonNode kNullNode{static_cast<std::uint64_t>(JsonKind::Null), {false}};

// Byte blocks start small, so that a small document stays small, and double
// up to a size at which the calls to operator new no longer count.
constexpr std::size_t kFirstBlockSize = 1024;
constexpr std::size_t kLargestBlockSize = std::size_t{1} << 20;
// The pages of a block from the system are made ready this many bytes at a
// time, each step in one call rather than one fault per page.
constexpr std::size_t kReadyStep = std::size_t{1} << 20;

}  // namespace

// --- values -------------------------------------------------------------------

JsonValue::JsonValue() noexcept : m_document(nullptr), m_id(0), m_node(&kNullNode) {}

std::uint64_t JsonValue::Indexed(std::uint64_t position) const noexcept {
    if ((m_node->head & JsonNode::kWideIndex) != 0)
        return static_cast<const std::uint64_t*>(m_node->index)[position];
    return static_cast<const std::uint32_t*>(m_node->index)[position];
}

// In [[1],2] the nodes are 0 for the outer array, 1 for the inner one, 2 and 3 for the numbers.
// The outer index holds 1 and 3, so Element(1) is node 3, which counting from the container would
// miss. In [7,8] at node 0 there is no index, and Element(1) is node 0 + 1 + 1 = 2.
JsonValue JsonValue::Element(std::uint64_t index) const noexcept {
    // The elements of an array of scalars follow it one by one.
    return m_document->ValueAt(m_node->index == nullptr ? m_id + 1 + index : Indexed(index));
}

JsonValue JsonValue::MemberAt(std::uint64_t position, std::string_view& key) const noexcept {
    const std::uint64_t keyId = KeyId(position);
    key = m_document->NodeAt(keyId).Text();
    return m_document->ValueAt(keyId + 1);
}

bool JsonValue::MemberIs(std::uint64_t position, std::string_view key,
                         JsonValue& value) const noexcept {
    const std::uint64_t keyId = KeyId(position);
    if (m_document->NodeAt(keyId).Text() != key) return false;
    m_lastFound = position;
    value = m_document->ValueAt(keyId + 1);
    return true;
}

bool JsonValue::Member(std::string_view key, JsonValue& value) const noexcept {
    // The members' keys come in order (by the index or one by one), each
    // key's node followed by its value's.
    // The member after the one found last, that one, and the one before it
    // (a value's "Type" is read before its "Data", which sorts first) are
    // tried before a search.
    const std::uint64_t size = m_node->Size();
    if (m_lastFound + 1 < size && MemberIs(m_lastFound + 1, key, value)) return true;
    if (m_lastFound < size && MemberIs(m_lastFound, key, value)) return true;
    if (m_lastFound != 0 && m_lastFound - 1 < size && MemberIs(m_lastFound - 1, key, value))
        return true;
    std::uint64_t low = 0;
    std::uint64_t high = size;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        const std::uint64_t keyId = KeyId(middle);
        const int order = m_document->NodeAt(keyId).Text().compare(key);
        if (order == 0) {
            m_lastFound = middle;
            value = m_document->ValueAt(keyId + 1);
            return true;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

const char* JsonValue::TypeName() const noexcept {
    switch (Kind()) {
        case JsonKind::Null: return "null";
        case JsonKind::Boolean: return "boolean";
        case JsonKind::Integer:
        case JsonKind::Unsigned:
        case JsonKind::Float: return "number";
        case JsonKind::String: return "string";
        case JsonKind::Array: return "array";
        case JsonKind::Object: return "object";
    }
    return "null";
}

// --- the document -----------------------------------------------------------------

JsonValue JsonDocument::Root() const noexcept {
    // NodeAt(0) would read from an empty list of blocks, so a document without nodes answers with
    // the shared null.
    return m_nodeCount == 0 ? JsonValue(this, 0, &kNullNode) : ValueAt(0);
}

void JsonDocument::Clear() noexcept {
    // The node blocks are among the bytes.
    m_blocks.clear();
    m_nodeCount = 0;
    m_nextNode = nullptr;
    m_nodesEnd = nullptr;
    m_bytes.Release();
}

void JsonDocument::Swap(JsonDocument& other) noexcept {
    m_blocks.swap(other.m_blocks);
    std::swap(m_nodeCount, other.m_nodeCount);
    std::swap(m_nextNode, other.m_nextNode);
    std::swap(m_nodesEnd, other.m_nodesEnd);
    m_bytes.Swap(other.m_bytes);
}

void JsonDocument::AddNodeBlock() {
    // The list of blocks has room first, so that nothing is lost when the
    // block cannot be had.
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(m_blocks.empty() ? 8 : 2 * m_blocks.size());
    auto* block = static_cast<JsonNode*>(
        m_bytes.Allocate(sizeof(JsonNode) << kBlockShift, alignof(JsonNode)));
    m_blocks.push_back(block);
    m_nextNode = block;
    m_nodesEnd = block + (std::size_t{1} << kBlockShift);
}

const char* JsonDocument::AddText(std::string_view text) {
    // The literal outlives every document and takes no pool memory. Copies made below have no
    // terminating zero, so their length must come from the node.
    if (text.empty()) return "";
    auto* copy = static_cast<char*>(m_bytes.Allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

void* JsonDocument::AddIndex(std::uint64_t count, bool wide) {
    const std::size_t width = wide ? sizeof(std::uint64_t) : sizeof(std::uint32_t);
    // Tested before multiplying, since a product that wrapped around would give a block too small
    // for the index.
    if (count > static_cast<std::size_t>(-1) / width) throw std::bad_alloc();
    return m_bytes.Allocate(static_cast<std::size_t>(count) * width, width);
}

namespace {

// The block of the last large document released.
platform::KeptLargeBlock g_keptDocument{JsonDocument::kMaxKeptBytes, platform::LargePages::Decline};

}  // namespace

struct JsonDocument::Bytes::Block {
    Block* previous;
    std::size_t systemSize;  // of a block from the system; 0 for one from operator new
};

unsigned char* JsonDocument::Bytes::SystemBlock(std::size_t needed,
                                                std::size_t& blockSize) noexcept {
    // The first takes the kept block; each later one is as long as all
    // before it, so that a document needs few of them.
    const std::size_t wanted = std::max(needed, m_allocated);
    const bool first = m_blocks == nullptr || m_blocks->systemSize == 0;
    if (first) {
        if (void* kept = g_keptDocument.TakeAtLeast(wanted, blockSize))
            return static_cast<unsigned char*>(kept);
    }
    void* block = platform::AllocateLargeBlock(wanted, platform::LargePages::Decline);
    blockSize = wanted;
    return static_cast<unsigned char*>(block);
}

void JsonDocument::Bytes::MakeReady(unsigned char* through) noexcept {
    const std::size_t room = static_cast<std::size_t>(m_blockEnd - through);
    unsigned char* end = room > kReadyStep ? through + kReadyStep : m_blockEnd;
    platform::PrepareLargeBlockPages(m_end, static_cast<std::size_t>(end - m_end));
    m_end = end;
}

void* JsonDocument::Bytes::Allocate(std::size_t size, std::size_t alignment) {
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
        // The rest of a block from the system, its next pages made ready.
        if (start <= m_blockEnd && static_cast<std::size_t>(m_blockEnd - start) >= size) {
            MakeReady(start + size);
            m_next = start + size;
            return start;
        }
    }
    const std::size_t header = (sizeof(Block) + alignof(std::max_align_t) - 1) /
                               alignof(std::max_align_t) * alignof(std::max_align_t);
    if (size > static_cast<std::size_t>(-1) / 2 - header - alignment) throw std::bad_alloc();
    if (m_nextBlockSize == 0) m_nextBlockSize = kFirstBlockSize;
    const std::size_t needed = header + size + alignment;
    std::size_t systemSize = 0;
    unsigned char* memory = m_allocated >= kSystemBytes ? SystemBlock(needed, systemSize) : nullptr;
    // What would fill much of a block from operator new gets a block of its
    // own; the current block keeps serving small requests.
    const bool ownBlock = memory == nullptr && needed > m_nextBlockSize / 4;
    std::size_t blockSize = systemSize;
    if (memory == nullptr) {
        blockSize = ownBlock ? needed : m_nextBlockSize;
        memory = static_cast<unsigned char*>(::operator new(blockSize));
        if (!ownBlock && m_nextBlockSize < kLargestBlockSize) m_nextBlockSize *= 2;
    }
    auto* block = reinterpret_cast<Block*>(memory);
    block->previous = m_blocks;
    block->systemSize = systemSize;
    m_blocks = block;
    m_allocated += blockSize;
    unsigned char* start = aligned(memory + header);
    if (ownBlock) return start;
    m_next = start + size;
    m_blockEnd = memory + blockSize;
    m_end = m_blockEnd;
    if (systemSize != 0) {
        m_end = memory;
        MakeReady(m_next);
    }
    return start;
}

void JsonDocument::Bytes::Release() noexcept {
    // The longest block from the system is kept, made as long as the
    // document's bytes in all of them, so that the next document of this
    // size needs no other.
    unsigned char* longest = nullptr;
    std::size_t longestSize = 0;
    std::size_t longestWritten = 0;  // its bytes written since it was had
    std::size_t systemBytes = 0;
    while (m_blocks != nullptr) {
        Block* block = m_blocks;
        m_blocks = block->previous;
        const std::size_t size = block->systemSize;
        auto* bytes = reinterpret_cast<unsigned char*>(block);
        if (size == 0) {
            ::operator delete(static_cast<void*>(block));
            continue;
        }
        // Of the current block, what the document used and what it made
        // ready (a kept block may be much longer).
        const bool current = m_blockEnd == bytes + size;
        systemBytes += current ? static_cast<std::size_t>(m_next - bytes) : size;
        if (size <= longestSize) {
            platform::ReleaseLargeBlock(bytes, size);
            continue;
        }
        platform::ReleaseLargeBlock(longest, longestSize);
        longest = bytes;
        longestSize = size;
        longestWritten = current ? static_cast<std::size_t>(m_end - bytes) : size;
    }
    systemBytes = std::min(systemBytes, kMaxKeptBytes);
    if (longest != nullptr && longestSize < systemBytes) {
        if (void* grown = platform::ResizeLargeBlock(longest, longestSize, systemBytes,
                                                     platform::LargePages::Decline)) {
            longest = static_cast<unsigned char*>(grown);
            longestSize = systemBytes;
        }
    }
    if (longest != nullptr && !g_keptDocument.Keep(longest, longestSize, longestWritten))
        platform::ReleaseLargeBlock(longest, longestSize);
    m_next = nullptr;
    m_end = nullptr;
    m_blockEnd = nullptr;
    m_nextBlockSize = 0;
    m_allocated = 0;
}

void JsonDocument::Bytes::Swap(Bytes& other) noexcept {
    std::swap(m_blocks, other.m_blocks);
    std::swap(m_next, other.m_next);
    std::swap(m_end, other.m_end);
    std::swap(m_blockEnd, other.m_blockEnd);
    std::swap(m_nextBlockSize, other.m_nextBlockSize);
    std::swap(m_allocated, other.m_allocated);
}

// --- compact text -----------------------------------------------------------------

namespace {

template <class Number>
void AppendInteger(std::string& out, Number number) {
    // The longest 64-bit integers take 20 characters, sign included, so the conversion always
    // fits.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    out.append(buffer, end);
}

void AppendCompact(std::string& out, const JsonValue& value, std::size_t limit,
                   JsonStringWriter& strings) {
    // The limit counts what out held before the call, and it is tested between values, so the text
    // can end somewhat beyond it.
    if (out.size() > limit) return;
    switch (value.Kind()) {
        case JsonKind::Null: out.append("null"); return;
        case JsonKind::Boolean: out.append(value.Boolean() ? "true" : "false"); return;
        case JsonKind::Integer: AppendInteger(out, value.Integer()); return;
        case JsonKind::Unsigned: AppendInteger(out, value.Unsigned()); return;
        case JsonKind::Float: AppendJsonDouble(out, value.Float()); return;
        // What the reader accepted is valid UTF-8.
        case JsonKind::String: strings.Append(out, value.String()); return;
        case JsonKind::Array:
            out.push_back('[');
            // With an empty out and limit 5, [1,2,3,4] becomes [1,2,3]: the size reaches 6 after
            // the 3, the loop stops, and the bracket is still added. A shortened text can thus
            // look whole; only a size above the limit hints at the cut.
            for (std::uint64_t index = 0; index < value.Size() && out.size() <= limit; ++index) {
                if (index != 0) out.push_back(',');
                AppendCompact(out, value.Element(index), limit, strings);
            }
            out.push_back(']');
            return;
        case JsonKind::Object:
            out.push_back('{');
            for (std::uint64_t position = 0; position < value.Size() && out.size() <= limit;
                 ++position) {
                if (position != 0) out.push_back(',');
                std::string_view key;
                const JsonValue member = value.MemberAt(position, key);
                strings.Append(out, key);
                out.push_back(':');
                AppendCompact(out, member, limit, strings);
            }
            out.push_back('}');
            return;
    }
}

}  // namespace

void AppendCompactText(std::string& out, const JsonValue& value, std::size_t limit) {
    // The nesting of a document is bounded, and so is this recursion.
    JsonStringWriter strings;
    AppendCompact(out, value, limit, strings);
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
