/*
 * Rebuilds a JSON value from the flat node list of a shape. Leaf turns one node into a scalar or
 * an empty container, and ToJson walks the nodes in order, filling the innermost container still
 * open.
 */
#include "reading/ShapeJson.h"

#include <string>
#include <utility>

namespace zucommon::reading {

namespace {

using Json = nlohmann::json;
using Kind = ShapeNode::Kind;

Json Leaf(const ShapeNode& node) {
    switch (node.kind) {
        case Kind::Bool: return node.flag;
        case Kind::Integer: return node.integer;
        case Kind::Unsigned: return node.unsignedInteger;
        case Kind::Float: return node.number;
        case Kind::String: return node.text;
        case Kind::Object:
        case Kind::Value: return Json::object();
        case Kind::Array: return Json::array();
        default: return nullptr;
    }
}

}  // namespace

Json ToJson(const std::vector<ShapeNode>& nodes, std::size_t i) {
    Json root = Leaf(nodes[i]);
    // The containers being filled, each with the index just past its content;
    // a loop, not a recursion, however deep the text nests.
    std::vector<std::pair<Json*, std::size_t>> open;
    // A scalar root opens nothing, so the loop is skipped.
    if (root.is_structured()) open.emplace_back(&root, nodes[i].end);
    for (std::size_t at = i + 1; !open.empty();) {
        // `at` stays put on a pop, since several containers can end at one index: in [[1]] both
        // end at 3.
        if (at == open.back().second) {
            open.pop_back();
            continue;
        }
        const ShapeNode& node = nodes[at];
        Json& parent = *open.back().first;
        Json* child = nullptr;
        if (parent.is_object()) {
            child = &(parent[node.key] = Leaf(node));
        } else {
            parent.push_back(Leaf(node));
            child = &parent.back();
        }
        // The pointer stays valid: a parent array grows, and may move its elements, only after
        // this child is popped.
        if (child->is_structured()) open.emplace_back(child, node.end);
        ++at;
    }
    return root;
}

}  // namespace zucommon::reading
