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

/// The enumerator's name ("STATUS_OK", "STATUS_NOT_FOUND", ...) for the seven
/// codes, and "unknown status" for any other value; never null.
constexpr const char* StatusToString(Status status) noexcept {
    constexpr const char* names[] = {"STATUS_OK",           "STATUS_ERROR",
                                     "STATUS_NO_INTERFACE", "STATUS_INVALID_ARGUMENT",
                                     "STATUS_INVALID_OPERATION", "STATUS_NOT_IMPLEMENTED",
                                     "STATUS_NOT_FOUND"};
    return status >= STATUS_OK && status <= STATUS_NOT_FOUND ? names[status] : "unknown status";
}

}  // namespace zu::common
