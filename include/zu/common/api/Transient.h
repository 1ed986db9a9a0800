#pragma once

/// \file
/// Transient: whether a parameter is left out of documents.

#include "zu/common/api/AbiVersion.h"

#include <cstdint>

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// Whether a parameter is left out when its collection is written to or read
/// from an archive. Only the value 1 counts as transient.
enum Transient : std::int32_t {
    NOT_TRANSIENT = 0,
    TRANSIENT = 1,
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
