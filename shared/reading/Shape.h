#pragma once

// The shape of a document's text, as the zucommon tool and the Python module
// read it beside the input archive, which does not list a document's
// members: its objects, arrays and plain values in document order, as the
// JSON library's parser gives them for any text it accepts. Of text it
// refuses (bytes that are not UTF-8, a number beyond the range of double)
// the reader may still give a shape: read one only beside an archive that
// found the text JSON. A serialised value (an object
// with "Type" and "Data" below the root) is one node whose content is left
// out unless asked for: the archive reads it.
//
//   using namespace zucommon::reading;
//   std::vector<ShapeNode> nodes;
//   if (ReadShape(text, nodes) && nodes.front().kind == ShapeNode::Kind::Object)
//       for (std::size_t i = 1; i < nodes.front().end; i = Next(nodes, i))
//           Show(nodes[i].key, nodes[i].kind);

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zucommon::reading {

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
    std::size_t end = 0;  // objects, arrays and values: the index just past their content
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

// The index after the node at i and its content.
std::size_t Next(const std::vector<ShapeNode>& nodes, std::size_t i);

// The text up to the end of its first object or array, as the library reads
// a file: what follows is not read, so the rest can go to a reading of text
// that takes only blanks after the document. The whole text when it does not
// start with one (a leading byte-order mark and blanks aside), and where the
// brackets never balance: the parse of it then says what is wrong.
std::string_view FirstValue(std::string_view text);

}  // namespace zucommon::reading
