#pragma once

#include "zu/common/api/AbiVersion.h"

#include <cstddef>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The deepest nesting of objects and arrays that an archive document may
// have, the root object counting as level 1. The writer refuses to open a
// scope beyond it and the reader refuses documents that exceed it, so that
// neither the JSON library's recursive serialiser nor recursive readers of
// nested values (interface values inside interface values) can exhaust the
// stack, whatever a document or a cyclic object graph holds.
inline constexpr std::size_t kMaxDocumentDepth = 256;

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
