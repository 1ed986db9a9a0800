#include "archive/JsonDocumentParser.h"
#include "zu/common/api/AbiVersion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/DocumentLimits.h"
#include "archive/JsonText.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

using Json = nlohmann::json;

// Builds a document from the reader's events, without recursion, refusing
// to open a container past the depth limit. Every value becomes a node as
// it comes, a container before what it holds; the members of an open
// container wait on one stack (their node numbers, reused for the whole
// document) until it ends, and then go into its index: an object's sorted
// by key with the last of duplicate keys kept, an array's. A container of
// scalars alone needs none when its members follow it one by one in order:
// an array's elements always do, an object's keys and values when the keys
// came in strictly ascending order.
class DocumentBuilder {
public:
    explicit DocumentBuilder(JsonDocument& document) noexcept : m_document(document) {}

    bool null() { return Add(Scalar(JsonKind::Null)); }
    bool boolean(bool value) {
        JsonNode node = Scalar(JsonKind::Boolean);
        node.boolean = value;
        return Add(node);
    }
    bool number_integer(Json::number_integer_t value) {
        JsonNode node = Scalar(JsonKind::Integer);
        node.integer = value;
        return Add(node);
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        JsonNode node = Scalar(JsonKind::Unsigned);
        node.unsignedInteger = value;
        return Add(node);
    }
    bool number_float(Json::number_float_t value, const Json::string_t&) {
        JsonNode node = Scalar(JsonKind::Float);
        node.number = value;
        return Add(node);
    }
    bool string(Json::string_t& value) { return Add(Text(JsonKind::String, value)); }
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t) { return Open(JsonKind::Object); }
    bool key(Json::string_t& name) {
        Container& object = m_open.back();
        if (object.sorted && m_pending.size() > object.firstPending)
            object.sorted = KeyOf(m_pending.back()) < std::string_view(name);
        m_pending.push_back(m_document.AddNode(Text(JsonKind::String, name)));
        return true;
    }
    bool end_object();
    bool start_array(std::size_t) { return Open(JsonKind::Array); }
    bool end_array();

    bool parse_error(std::size_t position, const std::string&, const Json::exception& error) {
        m_failure.offset = position;
        m_failure.message = PlainParseMessage(error);
        return false;
    }

    bool TooDeep() const noexcept { return m_tooDeep; }
    const ParseFailure& Failure() const noexcept { return m_failure; }

private:
    struct Container {
        std::uint64_t id;
        std::size_t firstPending;  // in m_pending: its first member or element
        bool array;
        bool sorted;           // an object's keys came in strictly ascending order
        bool holdsContainers;  // its members or elements include containers
    };

    static JsonNode Scalar(JsonKind kind) noexcept {
        JsonNode node{static_cast<std::uint64_t>(kind), {false}};
        node.integer = 0;
        return node;
    }
    static std::uint64_t Head(JsonKind kind, std::uint64_t size) {
        if (size >= (std::uint64_t{1} << (64 - JsonNode::kSizeShift))) throw std::bad_alloc();
        return static_cast<std::uint64_t>(kind) | (size << JsonNode::kSizeShift);
    }
    JsonNode Text(JsonKind kind, std::string_view text) {
        JsonNode node{Head(kind, text.size()), {false}};
        if (text.size() <= sizeof node.shortText) {
            node.head |= JsonNode::kShortText;
            node.unsignedInteger = 0;
            std::memcpy(node.shortText, text.data(), text.size());
        } else {
            node.text = m_document.AddText(text);
        }
        return node;
    }
    std::string_view KeyOf(std::uint64_t id) const noexcept { return m_document.NodeAt(id).Text(); }

    // Records a value where the reader is: as the root, as the next element
    // of the open array, or under the last key of the open object.
    bool Add(const JsonNode& node) {
        const bool inArray = !m_open.empty() && m_open.back().array;
        const std::uint64_t id = m_document.AddNode(node);
        if (inArray) m_pending.push_back(id);
        return true;
    }

    bool Open(JsonKind kind) {
        if (m_open.size() >= kMaxDocumentDepth) {
            m_tooDeep = true;
            return false;
        }
        m_open.reserve(kMaxDocumentDepth);
        JsonNode node{Head(kind, 0), {false}};
        node.index = nullptr;
        if (!m_open.empty()) m_open.back().holdsContainers = true;
        Add(node);
        m_open.push_back(Container{m_document.NodeCount() - 1, m_pending.size(),
                                   kind == JsonKind::Array, true, false});
        return true;
    }

    // Copies the node numbers of the open container's members (at positions
    // of m_pending that kept answers) into an index; sets size and index.
    template <class Kept>
    void Index(JsonNode& node, std::size_t count, Kept kept) {
        const std::size_t first = m_open.back().firstPending;
        const bool wide = m_document.NodeCount() > std::numeric_limits<std::uint32_t>::max();
        void* index = m_document.AddIndex(count, wide);
        std::size_t filled = 0;
        for (std::size_t position = first; position < m_pending.size(); ++position) {
            if (!kept(position)) continue;
            if (wide)
                static_cast<std::uint64_t*>(index)[filled++] = m_pending[position];
            else
                static_cast<std::uint32_t*>(index)[filled++] =
                    static_cast<std::uint32_t>(m_pending[position]);
        }
        node.head = Head(node.Kind(), count) | (wide ? JsonNode::kWideIndex : 0);
        node.index = index;
    }

    void Close() {
        m_pending.resize(m_open.back().firstPending);
        m_open.pop_back();
    }

    JsonDocument& m_document;
    std::vector<Container> m_open;
    std::vector<std::uint64_t> m_pending;
    bool m_tooDeep = false;
    ParseFailure m_failure;  // as the reader reported it
};

bool DocumentBuilder::end_object() {
    Container& object = m_open.back();
    JsonNode& node = m_document.NodeAt(object.id);
    const auto first = m_pending.begin() + static_cast<std::ptrdiff_t>(object.firstPending);
    if (!object.sorted) {
        // By key and then by place, so that of equal keys the later goes
        // last. (std::sort, unlike std::stable_sort, needs no memory.)
        std::sort(first, m_pending.end(), [&](std::uint64_t a, std::uint64_t b) {
            const int order = KeyOf(a).compare(KeyOf(b));
            return order < 0 || (order == 0 && a < b);
        });
    }
    // Of equal keys only the last is kept; sorted keys are all distinct.
    const auto kept = [&](std::size_t position) {
        return object.sorted || position + 1 == m_pending.size() ||
               KeyOf(m_pending[position + 1]) != KeyOf(m_pending[position]);
    };
    std::size_t count = 0;
    for (std::size_t position = object.firstPending; position < m_pending.size(); ++position)
        if (kept(position)) ++count;
    if (object.sorted && !object.holdsContainers)
        node.head = Head(JsonKind::Object, count);
    else if (count != 0)
        Index(node, count, kept);
    Close();
    return true;
}

bool DocumentBuilder::end_array() {
    Container& array = m_open.back();
    JsonNode& node = m_document.NodeAt(array.id);
    const std::size_t count = m_pending.size() - array.firstPending;
    if (array.holdsContainers)
        Index(node, count, [](std::size_t) { return true; });
    else
        node.head = Head(JsonKind::Array, count);
    Close();
    return true;
}

// The offset of the bracket that opens level depth in text, whose start is
// known to be valid JSON up to there; the text's size when none does.
std::size_t OffsetOfDepth(std::string_view text, std::size_t depth) {
    std::size_t level = 0;
    bool inString = false;
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        const char c = text[offset];
        if (inString) {
            if (c == '\\')
                ++offset;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++level == depth) return offset;
        } else if (c == ']' || c == '}') {
            --level;
        }
    }
    return text.size();
}

bool Parse(std::string_view text, bool wholeInput, JsonDocument& out, ParseFailure& failure) {
    JsonDocument document;
    DocumentBuilder builder(document);
    if (Json::sax_parse(text.data(), text.data() + text.size(), &builder,
                        Json::input_format_t::json, wholeInput, false)) {
        out.Swap(document);
        return true;
    }
    failure = ParseFailure{};
    if (builder.TooDeep()) {
        failure.tooDeep = true;
        failure.offset = OffsetOfDepth(text, kMaxDocumentDepth + 1);
        failure.message =
            "objects and arrays nest deeper than " + std::to_string(kMaxDocumentDepth) + " levels";
    } else {
        // The reader counts the bytes it read, the end of the input included:
        // the last of them is where it stopped.
        const std::size_t read = builder.Failure().offset;
        failure.offset = read == 0 ? 0 : std::min(read - 1, text.size());
        failure.message = builder.Failure().message;
    }
    return false;
}

}  // namespace

bool ParseJsonText(std::string_view text, JsonDocument& out, ParseFailure& failure) {
    // The JSON library's reader takes a zero byte for the end of its input,
    // which would accept any bytes after it; JSON text never holds one.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        failure = ParseFailure{false, zero, "the text holds a zero byte"};
        return false;
    }
    return Parse(text, true, out, failure);
}

bool ParseFirstJsonValue(std::string_view text, JsonDocument& out, ParseFailure& failure) {
    return Parse(text, false, out, failure);
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
