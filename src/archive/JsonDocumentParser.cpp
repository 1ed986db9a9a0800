#include "archive/JsonDocumentParser.h"
#include "zu/common/api/AbiVersion.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "archive/DocumentLimits.h"
#include "archive/JsonText.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

using Json = DocumentJson;

// Builds a document from the parser's events without recursion, refusing to
// open a container past the depth limit. The values of an open container
// wait on a stack (plain heap memory, reused for the whole document) until
// the container ends; then they are moved into an array of exactly their
// number in the arena, the members of an object sorted by key with the last
// of duplicate keys kept. No value is ever destroyed: a dropped duplicate
// stays in the arena until the document goes.
class JsonDocumentBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit JsonDocumentBuilder(JsonDocument& document) : m_document(document) {}

    // Parses text into out with values from a new arena; out is left as it
    // was on failure, and builder tells why.
    static bool Build(std::string_view text, bool wholeInput, JsonDocument& out,
                      JsonDocumentBuilder& builder) {
        JsonDocument& document = builder.m_document;
        {
            DocumentArenaScope scope(document.m_arena);
            if (!ReadJsonEvents(text, wholeInput, builder)) return false;
        }
        out.Swap(document);
        return true;
    }

    bool null() override { return Add(Json(nullptr)); }
    bool boolean(bool value) override { return Add(Json(value)); }
    bool number_integer(number_integer_t value) override { return Add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return Add(Json(value)); }
    bool string(string_t& value) override { return Add(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return Open(false); }
    bool key(string_t& name) override {
        m_members.push_back(PendingMember{std::move(name), HeldJson()});
        return true;
    }
    bool end_object() override;
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override;

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::json::exception& error) override {
        m_failure.offset = position;
        m_failure.message = PlainParseMessage(error);
        return false;
    }

    bool TooDeep() const { return m_tooDeep; }
    const ParseFailure& Failure() const { return m_failure; }

private:
    struct PendingMember {
        Json::string_t key;
        HeldJson value;
    };
    struct OpenContainer {
        bool isArray;
        std::size_t first;  // its first waiting member or element
    };

    // Stores a complete value where the parser is: as the root, as the next
    // element of the open array, or under the last key of the open object.
    bool Add(Json&& value) {
        if (m_open.empty())
            m_document.m_root = HeldJson(std::move(value));
        else if (m_open.back().isArray)
            m_elements.emplace_back(std::move(value));
        else
            m_members.back().value = HeldJson(std::move(value));
        return true;
    }

    bool Open(bool isArray) {
        if (m_open.size() >= kMaxDocumentDepth) {
            m_tooDeep = true;
            return false;
        }
        m_open.push_back(OpenContainer{isArray, isArray ? m_elements.size() : m_members.size()});
        return true;
    }

    JsonDocument& m_document;
    std::vector<OpenContainer> m_open;
    // In blocks, not one array: no doubling leaves a peak of spare room.
    std::deque<PendingMember> m_members;
    std::vector<HeldJson> m_elements;
    bool m_tooDeep = false;
    ParseFailure m_failure;  // as the parser reported it
};

bool JsonDocumentBuilder::end_object() {
    const std::size_t first = m_open.back().first;
    const std::size_t count = m_members.size() - first;
    const auto keyAt = [&](std::size_t index) -> const Json::string_t& {
        return m_members[first + index].key;
    };
    // Members mostly come sorted already (documents are written so); when
    // they do not, an order of their indices, by key and then by place, so
    // that of equal keys the later goes last.
    bool sorted = true;
    for (std::size_t index = 1; sorted && index < count; ++index)
        sorted = keyAt(index - 1) < keyAt(index);
    std::vector<std::size_t> order;
    if (!sorted) {
        order.resize(count);
        for (std::size_t index = 0; index < count; ++index) order[index] = index;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int byKey = keyAt(a).compare(keyAt(b));
            return byKey < 0 || (byKey == 0 && a < b);
        });
    }
    const auto at = [&](std::size_t position) { return sorted ? position : order[position]; };
    // Of equal keys only the last is kept.
    const auto kept = [&](std::size_t position) {
        return position + 1 == count || keyAt(at(position + 1)) != keyAt(at(position));
    };
    std::size_t distinct = 0;
    for (std::size_t position = 0; position < count; ++position)
        if (kept(position)) ++distinct;

    Json object(Json::value_t::object);
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(distinct);
    for (std::size_t position = 0; position < count; ++position) {
        if (!kept(position)) continue;
        PendingMember& member = m_members[first + at(position)];
        members.emplace_back(std::move(member.key), std::move(member.value.Get()));
    }
    m_members.resize(first);
    m_open.pop_back();
    return Add(std::move(object));
}

bool JsonDocumentBuilder::end_array() {
    const auto first = m_elements.begin() + static_cast<std::ptrdiff_t>(m_open.back().first);
    Json array(Json::value_t::array);
    auto& elements = array.get_ref<Json::array_t&>();
    elements.reserve(static_cast<std::size_t>(m_elements.end() - first));
    for (auto element = first; element != m_elements.end(); ++element)
        elements.emplace_back(std::move(element->Get()));
    m_elements.erase(first, m_elements.end());
    m_open.pop_back();
    return Add(std::move(array));
}

namespace {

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
    JsonDocumentBuilder builder(document);
    const bool parsed = JsonDocumentBuilder::Build(text, wholeInput, out, builder);
    if (parsed) return true;
    failure = ParseFailure{};
    if (builder.TooDeep()) {
        failure.tooDeep = true;
        failure.offset = OffsetOfDepth(text, kMaxDocumentDepth + 1);
        failure.message =
            "objects and arrays nest deeper than " + std::to_string(kMaxDocumentDepth) + " levels";
    } else {
        // The parser counts the bytes it read, the end of the input included:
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
