/*
 * Turns JSON text into a flat list of nodes in document order. ReadShape hands a ShapeReader to
 * the SAX parser, whose events append a node per value and keep a stack of open containers;
 * closing a container writes the index just past its content into its node. An object below the
 * root with both marker keys is turned into a Value node when it closes, since its keys are not
 * known earlier.
 */
#include "Shape.h"
#include "zu/common/api/DocumentFormat.h"

#include <nlohmann/json.hpp>

namespace zucommon::python {

namespace {

using Json = nlohmann::json;
using Kind = ShapeNode::Kind;

// Builds the nodes from the parser's events.
class ShapeReader {
public:
    ShapeReader(std::vector<ShapeNode>& nodes, bool keepValues)
        : m_nodes(nodes), m_keepValues(keepValues) {}

    bool null() { return Add(Kind::Null), true; }
    bool boolean(bool value) { return Add(Kind::Bool).flag = value, true; }
    bool number_integer(Json::number_integer_t value) {
        return Add(Kind::Integer).integer = value, true;
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return Add(Kind::Unsigned).unsignedInteger = value, true;
    }
    bool number_float(Json::number_float_t value, const Json::string_t&) {
        return Add(Kind::Float).number = value, true;
    }
    bool string(Json::string_t& value) { return Add(Kind::String).text = std::move(value), true; }
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t) { return Open(Kind::Object), true; }
    bool key(Json::string_t& key) {
        Scope& scope = m_open.back();
        // Compared before the move below empties the key. A flag stays set once its key was seen,
        // so the order of the members does not matter.
        scope.hasType = scope.hasType || key == zu::common::document::kTypeKey;
        scope.hasData = scope.hasData || key == zu::common::document::kDataKey;
        m_key = std::move(key);
        return true;
    }
    bool end_object() {
        const Scope scope = m_open.back();
        m_open.pop_back();
        if (scope.hasType && scope.hasData && !m_open.empty()) {
            // Drops the content nodes, before end is taken from the size. In
            // {"a":{"Type":"x","Data":[1,2]}} the inner object is node 1 and its content nodes 2
            // to 5: the list shrinks to 2 nodes and end becomes 2; with keepValues end becomes 6.
            if (!m_keepValues) m_nodes.resize(scope.index + 1);
            m_nodes[scope.index].kind = Kind::Value;
        }
        m_nodes[scope.index].end = m_nodes.size();
        return true;
    }
    bool start_array(std::size_t) { return Open(Kind::Array), true; }
    bool end_array() {
        m_nodes[m_open.back().index].end = m_nodes.size();
        m_open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

private:
    struct Scope {
        std::size_t index = 0;
        bool isObject = false;
        bool hasType = false;
        bool hasData = false;
    };

    ShapeNode& Add(Kind kind) {
        ShapeNode& node = m_nodes.emplace_back();
        node.kind = kind;
        if (!m_open.empty() && m_open.back().isObject) node.key = std::move(m_key);
        return node;
    }
    void Open(Kind kind) {
        Add(kind);
        // An index, not a reference, as later nodes may reallocate the vector.
        m_open.push_back({m_nodes.size() - 1, kind == Kind::Object, false, false});
    }

    std::vector<ShapeNode>& m_nodes;
    bool m_keepValues;
    std::vector<Scope> m_open;
    std::string m_key;
};

}  // namespace

bool ReadShape(std::string_view text, std::vector<ShapeNode>& nodes, bool keepValues) noexcept {
    try {
        ShapeReader reader(nodes, keepValues);
        // Not strict: like the library reading a file, what follows the
        // first value is not read.
        return Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json,
                               false);
    } catch (...) {
        // Running out of memory ends here. After false, nodes may hold what was read so far, with
        // end still 0 in containers that were not closed.
        return false;
    }
}

}  // namespace zucommon::python
