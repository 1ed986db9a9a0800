#pragma once

#include <cstdint>

namespace zu::common {

// The result of every interface operation. Only STATUS_OK means success.
enum Status : std::int32_t {
    STATUS_OK = 0,
    STATUS_ERROR = 1,
    STATUS_NO_INTERFACE = 2,
    STATUS_INVALID_ARGUMENT = 3,
    STATUS_INVALID_OPERATION = 4,
    STATUS_NOT_IMPLEMENTED = 5,
    STATUS_NOT_FOUND = 6,
};

}  // namespace zu::common
