#pragma once

#include "zu/common/api/Status.h"

namespace zu::common::abi::impl_1_5d {

// The interface boundary: whatever the body raises becomes STATUS_ERROR,
// whichever status an Exception carried.
template <class Body>
Status Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return STATUS_ERROR;
    }
}

}  // namespace zu::common::abi::impl_1_5d
