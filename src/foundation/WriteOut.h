#pragma once

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Status.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Gives value through a caller's out-parameter: STATUS_INVALID_ARGUMENT,
// writing nothing, when out is null; otherwise STATUS_OK.
template <class Out, class Value>
Status WriteOut(Out* out, const Value& value) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    *out = value;
    return STATUS_OK;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
