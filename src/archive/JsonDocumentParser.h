#pragma once

#include <istream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zu::common::abi::impl_1_5d {

// Parses exactly one JSON value from text, which may be followed only by
// whitespace. Comments are refused, a leading UTF-8 byte-order mark is
// skipped, the last of duplicate keys wins, and documents nested deeper than
// the archives allow are refused before they are built. On failure returns
// false and leaves out null.
bool ParseJsonText(std::string_view text, nlohmann::json& out);

// The same for the first JSON value of a stream; what follows it is not read.
bool ParseJsonStream(std::istream& stream, nlohmann::json& out);

}  // namespace zu::common::abi::impl_1_5d
