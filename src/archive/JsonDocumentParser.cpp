#include "archive/JsonDocumentParser.h"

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

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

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
        if (m_open.size() >= kMaxDocumentDepth) return false;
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
};

template <class Input>
bool Parse(Input&& input, bool wholeInput, Json& out) {
    Json document;
    DepthLimitedBuilder builder(document);
    const bool parsed = Json::sax_parse(std::forward<Input>(input), &builder,
                                        Json::input_format_t::json, wholeInput, false);
    if (!parsed) return false;
    out = std::move(document);
    return true;
}

}  // namespace

bool ParseJsonText(std::string_view text, Json& out) {
    // The JSON library's reader takes a zero byte for the end of its input,
    // which would accept any bytes after it; JSON text never holds one.
    if (text.find('\0') != std::string_view::npos) return false;
    return Parse(text, true, out);
}

bool ParseJsonStream(std::istream& stream, Json& out) { return Parse(stream, false, out); }

}  // namespace zu::common::abi::impl_1_5d
