#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zu::common::test {

// prefix followed by the decimal digits of number, built by appending: the
// compiler's overlap check misreads a text put before a temporary string.
inline std::string Numbered(std::string_view prefix, std::uint64_t number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

}  // namespace zu::common::test
