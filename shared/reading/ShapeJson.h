#pragma once

// A shape's nodes back as a JSON value, for code that edits or rewrites a
// document's text (the zucommon tool's format and set).

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

#include "reading/Shape.h"

namespace zucommon::reading {

// The JSON value of the node at i and its content, as the JSON library's
// parser makes it from the same text: of members with one key, an object
// keeps the last. The nodes hold the content of serialised values
// (ReadShape's keepValues).
nlohmann::json ToJson(const std::vector<ShapeNode>& nodes, std::size_t i = 0);

}  // namespace zucommon::reading
