#pragma once

#include <string>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The 36-character text of a class id: lowercase hexadecimal in groups of 8,
// 4, 4, 4 and 12, the bytes in order, except for ids of the GUID variant (top
// bits of byte 8 are 110), whose first three groups are written byte-reversed.
std::string FormatClassId(const UUID& id);

// The id of such a text, in either letter case and optionally in braces; the
// nil id when the text does not parse.
UUID ParseClassId(std::string_view text) noexcept;

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
