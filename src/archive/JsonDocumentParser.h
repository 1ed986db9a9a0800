#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "archive/JsonDocument.h"
#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Where and why a parse stopped.
struct ParseFailure {
    bool tooDeep = false;  // a container opened past the depth limit
    // The byte the parser stopped at; the text's size when it ended early.
    std::size_t offset = 0;
    std::string message;  // the parser's own words, without its error code and position
};

// Parses exactly one JSON value from text, which may be followed only by
// whitespace, with the JSON library's reader. Comments are refused, a
// leading UTF-8 byte-order mark is skipped, the last of duplicate keys wins,
// and documents nested deeper than the archives allow are refused before
// they are built. On failure returns false, leaves out as it was and says
// why in failure; raises std::bad_alloc when memory runs out, also leaving
// out as it was.
bool ParseJsonText(std::string_view text, JsonDocument& out, ParseFailure& failure);

// The same for the first JSON value of the text; what follows it is not read.
bool ParseFirstJsonValue(std::string_view text, JsonDocument& out, ParseFailure& failure);

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
