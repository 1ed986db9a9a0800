#pragma once

// loads(..., strict=True): whether the numbers of a serialised value read
// back as themselves. The library reads numbers by the document format's
// rules (the low bits of an integer out of range, a fraction truncated,
// doubles rounded to float); the checks are the tool's (validate --strict).

#include <cstddef>
#include <string>
#include <vector>

#include "Common.h"
#include "reading/Shape.h"

namespace zucommon::python {

using reading::ShapeNode;

// What the first number of the "Data" of the serialised value at
// nodes[value] reads as when that is not itself ("Data[2] is 300 and reads
// as 44: out of range for char"); empty when every number reads back. The
// archive's current scope is that value, which holds code.
std::string InexactNumber(abi::IInputArchive* archive, DataType code,
                          const std::vector<ShapeNode>& nodes, std::size_t value);

}  // namespace zucommon::python
