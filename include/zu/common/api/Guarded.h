#pragma once

#include "zu/common/api/Status.h"

namespace zu::common::abi::impl_1_5d {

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

}  // namespace zu::common::abi::impl_1_5d
