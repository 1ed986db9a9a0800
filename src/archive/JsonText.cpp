#include "archive/JsonText.h"
#include "zu/common/api/AbiVersion.h"

#include <cmath>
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

void AppendJsonDouble(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out.append("null");
        return;
    }
    char buffer[64];
    const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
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
};

JsonStringWriter::JsonStringWriter() noexcept = default;
JsonStringWriter::~JsonStringWriter() = default;

namespace {

// Whether the serialiser writes these bytes unchanged between quotes.
bool IsPlainAscii(std::string_view text) noexcept {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') return false;
    }
    return true;
}

}  // namespace

bool JsonStringWriter::Append(std::string& out, std::string_view text) {
    if (IsPlainAscii(text)) {
        out.push_back('"');
        out.append(text);
        out.push_back('"');
        return true;
    }
    if (!m_escaper) m_escaper = std::make_unique<Escaper>();
    m_escaper->value.get_ref<std::string&>().assign(text.data(), text.size());
    const std::size_t size = out.size();
    m_escaper->target->Retarget(&out);
    try {
        m_escaper->serializer.dump(m_escaper->value, false, false, 0);
    } catch (const nlohmann::json::type_error&) {
        out.resize(size);
        return false;  // not UTF-8
    } catch (...) {
        out.resize(size);
        throw;
    }
    return true;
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
