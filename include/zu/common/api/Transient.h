#pragma once

#include <cstdint>

namespace zu::common::abi {
inline namespace v1_5d {

/// Whether a parameter is left out when its collection is written to or read
/// from an archive. Only the value 1 counts as transient.
enum Transient : std::int32_t {
    NOT_TRANSIENT = 0,
    TRANSIENT = 1,
};

}  // namespace v1_5d
}  // namespace zu::common::abi
