#pragma once

// The shape of a document's text, read without the interpreter: its objects,
// arrays and plain values in document order. A serialised value (an object
// with "Type" and "Data" below the root) is one node whose content is left
// out: the archive reads it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zucommon::python {

struct ShapeNode {
    enum class Kind : std::uint8_t {
        Null,
        Bool,
        Integer,
        Unsigned,
        Float,
        String,
        Object,
        Array,
        Value
    };
    Kind kind = Kind::Null;
    std::string key;      // the member's name, for a member of an object
    std::string text;     // a string's bytes
    std::size_t end = 0;  // objects and arrays: the index just past their content
    union {
        bool flag;
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double number;
    };
    ShapeNode() : integer(0) {}
};

// Reads the first JSON value of text (a leading byte-order mark skipped, what
// follows it ignored) into nodes. False when the text does not start with
// one, or memory runs out; never raises. keepValues keeps the content of
// serialised values too, after their node and before its end.
bool ReadShape(std::string_view text, std::vector<ShapeNode>& nodes,
               bool keepValues = false) noexcept;

}  // namespace zucommon::python
