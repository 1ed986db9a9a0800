#include "archive/JsonText.h"
#include "zu/common/api/AbiVersion.h"

#include <cmath>
#include <cstring>
#include <utility>

// The internals used below (the serialiser and its output adapters, the
// number formatting) and the form of the reader's error text are those of this
// version; another one must be checked against them before it is admitted.
static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR == 11 &&
                  NLOHMANN_JSON_VERSION_PATCH >= 2,
              "JsonText.cpp is written for nlohmann::json 3.11.2 or a later 3.11 release");

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

// The serialiser's output into whichever string the caller gives.
class StringTarget final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    void Retarget(std::string* out) noexcept { m_out = out; }
    void write_character(char c) override { m_out->push_back(c); }
    void write_characters(const char* s, std::size_t length) override { m_out->append(s, length); }

private:
    std::string* m_out = nullptr;
};

}  // namespace

char* WriteJsonDouble(char* out, double number) noexcept {
    if (!std::isfinite(number)) {
        static constexpr char kNull[] = {'n', 'u', 'l', 'l'};
        std::memcpy(out, kNull, sizeof kNull);
        return out + sizeof kNull;
    }
    // The serialiser's own bound for its number buffer is 64; its longest
    // double is 24 bytes ("-1.7976931348623157e+308"), within the room given.
    return nlohmann::detail::to_chars(out, out + kMaxJsonDoubleLength, number);
}

struct JsonStringWriter::Escaper {
    template <class Json>
    using Serializer = nlohmann::detail::serializer<Json>;

    Escaper()
        : target(std::make_shared<StringTarget>()),
          serializer(target, ' ', nlohmann::json::error_handler_t::strict),
          value(std::string()) {}

    std::shared_ptr<StringTarget> target;
    Serializer<nlohmann::json> serializer;
    nlohmann::json value;  // the string being written
    std::string text;      // its text
};

JsonStringWriter::JsonStringWriter() noexcept = default;
JsonStringWriter::~JsonStringWriter() = default;

bool IsPlainJsonText(std::string_view text) noexcept {
    for (const char c : text)
        if (!IsPlainJsonByte(static_cast<unsigned char>(c))) return false;
    return true;
}

const std::string* JsonStringWriter::Escape(std::string_view text) {
    if (!m_escaper) m_escaper = std::make_unique<Escaper>();
    m_escaper->value.get_ref<std::string&>().assign(text.data(), text.size());
    std::string& out = m_escaper->text;
    out.clear();
    m_escaper->target->Retarget(&out);
    try {
        m_escaper->serializer.dump(m_escaper->value, false, false, 0);
    } catch (const nlohmann::json::type_error&) {
        return nullptr;  // not UTF-8
    }
    return &out;
}

std::string PlainParseMessage(const nlohmann::json::exception& error) {
    // "[json.exception.parse_error.101] parse error at line 2, column 11:
    // syntax error ...": the reader's words follow the code and position.
    // (A number too large for a double is "[json.exception.out_of_range.406]
    // number overflow parsing ...".) The words exist only in this text.
    std::string message = error.what();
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

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
