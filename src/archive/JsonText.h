#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The JSON library's own text, reached through its public interface where it
// has one and through its internals (serialiser, number formatting) only in
// JsonText.cpp, which is checked against the library version it was
// written for. Everything appends to a caller's string and copies nothing
// else it can avoid.

// Appends a double as the JSON library writes one: its shortest round-trip
// form, "null" when the number is not finite.
void AppendJsonDouble(std::string& out, double number);

// Writes strings as the JSON library's serialiser does: quoted, escaped, and
// refused when not valid UTF-8. Keeps the serialiser it makes on first need
// for a string that is not plain ASCII, so one writer serves a whole document.
class JsonStringWriter {
public:
    JsonStringWriter() noexcept;
    ~JsonStringWriter();
    JsonStringWriter(const JsonStringWriter&) = delete;
    JsonStringWriter& operator=(const JsonStringWriter&) = delete;

    // Appends text as a JSON string to out; false, with out as it was, when
    // text is not valid UTF-8. Raises std::bad_alloc when memory runs out,
    // out then as it was.
    bool Append(std::string& out, std::string_view text);

private:
    struct Escaper;
    std::unique_ptr<Escaper> m_escaper;
};

// The reader's words for a parse error, without its error code and position
// (which the archive reports apart): "syntax error while parsing value ...".
std::string PlainParseMessage(const nlohmann::json::exception& error);

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
