#pragma once

/// \file
/// Guarded(): the interface boundary of implementation classes, where every
/// exception becomes STATUS_ERROR.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Status.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

/// The interface boundary: returns what body returns, or STATUS_ERROR when it
/// raises anything at all (an Exception's own status included), so that no
/// exception leaves an interface operation.
template <class Body>
Status Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return STATUS_ERROR;
    }
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
