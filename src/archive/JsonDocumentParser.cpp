#include "archive/JsonDocumentParser.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "archive/DocumentLimits.h"

namespace zu::common::abi::impl_1_5d {

namespace {

using Json = nlohmann::json;

// Builds the document from the parser's events without recursion, refusing
// to open a container past the depth limit.
class DepthLimitedBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit DepthLimitedBuilder(Json& root) : m_root(root) {}

    bool null() override { return Add(nullptr); }
    bool boolean(bool value) override { return Add(value); }
    bool number_integer(number_integer_t value) override { return Add(value); }
    bool number_unsigned(number_unsigned_t value) override { return Add(value); }
    bool number_float(number_float_t value, const string_t&) override { return Add(value); }
    bool string(string_t& value) override { return Add(std::move(value)); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return Open(Json::value_t::object); }
    bool key(string_t& name) override {
        m_member = &m_open.back()->get_ref<Json::object_t&>()[std::move(name)];
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Json::value_t::array); }
    bool end_array() override { return Close(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        m_failure.offset = position;
        m_failure.message = error.what();
        return false;
    }

    bool TooDeep() const { return m_tooDeep; }
    const ParseFailure& Failure() const { return m_failure; }

private:
    // Stores a value where the parser is: as the root, as the next element
    // of the open array, or under the last key of the open object (an
    // earlier member with that key is replaced).
    template <class Value>
    Json* Store(Value&& value) {
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            return &m_root;
        }
        Json& container = *m_open.back();
        if (container.is_array()) {
            auto& elements = container.get_ref<Json::array_t&>();
            elements.emplace_back(std::forward<Value>(value));
            return &elements.back();
        }
        *m_member = Json(std::forward<Value>(value));
        return m_member;
    }

    template <class Value>
    bool Add(Value&& value) {
        Store(std::forward<Value>(value));
        return true;
    }

    bool Open(Json::value_t type) {
        if (m_open.size() >= kMaxDocumentDepth) {
            m_tooDeep = true;
            return false;
        }
        m_open.push_back(Store(type));
        return true;
    }

    bool Close() {
        m_open.pop_back();
        return true;
    }

    Json& m_root;
    std::vector<Json*> m_open;
    Json* m_member = nullptr;
    bool m_tooDeep = false;
    ParseFailure m_failure;  // as the parser reported it
};

// "[json.exception.parse_error.101] parse error at line 2, column 11: syntax
// error ..." without the code and the position, which the archive reports
// apart: "syntax error ...".
std::string PlainMessage(std::string message) {
    if (message.rfind("[json.exception.", 0) == 0) {
        const std::size_t end = message.find("] ");
        if (end != std::string::npos) message.erase(0, end + 2);
    }
    if (message.rfind("parse error", 0) == 0) {
        const std::size_t end = message.find(": ");
        if (end != std::string::npos) message.erase(0, end + 2);
    }
    return message;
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

bool Parse(std::string_view text, bool wholeInput, Json& out, ParseFailure& failure) {
    Json document;
    DepthLimitedBuilder builder(document);
    const bool parsed =
        Json::sax_parse(text, &builder, Json::input_format_t::json, wholeInput, false);
    if (parsed) {
        out = std::move(document);
        return true;
    }
    failure = ParseFailure{};
    if (builder.TooDeep()) {
        failure.tooDeep = true;
        failure.offset = OffsetOfDepth(text, kMaxDocumentDepth + 1);
        failure.message = "objects and arrays nest deeper than " +
                          std::to_string(kMaxDocumentDepth) + " levels";
    } else {
        // The parser counts the bytes it read, the end of the input included:
        // the last of them is where it stopped.
        const std::size_t read = builder.Failure().offset;
        failure.offset = read == 0 ? 0 : std::min(read - 1, text.size());
        failure.message = PlainMessage(builder.Failure().message);
    }
    return false;
}

}  // namespace

bool ParseJsonText(std::string_view text, Json& out, ParseFailure& failure) {
    // The JSON library's reader takes a zero byte for the end of its input,
    // which would accept any bytes after it; JSON text never holds one.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        failure = ParseFailure{false, zero, "the text holds a zero byte"};
        return false;
    }
    return Parse(text, true, out, failure);
}

bool ParseFirstJsonValue(std::string_view text, Json& out, ParseFailure& failure) {
    return Parse(text, false, out, failure);
}

}  // namespace zu::common::abi::impl_1_5d
