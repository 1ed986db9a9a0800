#pragma once

/// \file
/// Status: the result code of every interface operation, and StatusToString().

#include <cstdint>

namespace zu::common {

/// The result of every interface operation. Only STATUS_OK means success.
enum Status : std::int32_t {
    STATUS_OK = 0,                 ///< Success; the out-parameters are written.
    STATUS_ERROR = 1,              ///< A failure inside, or no more specific code applies.
    STATUS_NO_INTERFACE = 2,       ///< The object lacks the interface; no object was made.
    STATUS_INVALID_ARGUMENT = 3,   ///< A required pointer or key is missing, or out of range.
    STATUS_INVALID_OPERATION = 4,  ///< Wrong state, or a value of another type.
    STATUS_NOT_IMPLEMENTED = 5,    ///< A reserved operation.
    STATUS_NOT_FOUND = 6,          ///< An index not below the count, or no entry by that name.
};

/// The enumerator's name ("STATUS_OK", "STATUS_NOT_FOUND", ...) for the seven
/// codes, and "unknown status" for any other value; never null.
constexpr const char* StatusToString(Status status) noexcept {
    constexpr const char* names[] = {"STATUS_OK",
                                     "STATUS_ERROR",
                                     "STATUS_NO_INTERFACE",
                                     "STATUS_INVALID_ARGUMENT",
                                     "STATUS_INVALID_OPERATION",
                                     "STATUS_NOT_IMPLEMENTED",
                                     "STATUS_NOT_FOUND"};
    return status >= STATUS_OK && status <= STATUS_NOT_FOUND ? names[status] : "unknown status";
}

}  // namespace zu::common
