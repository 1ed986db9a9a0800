#include "Library.h"

#include <stdexcept>

namespace zucommon {

std::string_view StatusName(zu::common::Status status) {
    using namespace zu::common;
    switch (status) {
        case STATUS_OK: return "STATUS_OK";
        case STATUS_ERROR: return "STATUS_ERROR";
        case STATUS_NO_INTERFACE: return "STATUS_NO_INTERFACE";
        case STATUS_INVALID_ARGUMENT: return "STATUS_INVALID_ARGUMENT";
        case STATUS_INVALID_OPERATION: return "STATUS_INVALID_OPERATION";
        case STATUS_NOT_IMPLEMENTED: return "STATUS_NOT_IMPLEMENTED";
        case STATUS_NOT_FOUND: return "STATUS_NOT_FOUND";
    }
    return "unknown status";
}

void Check(zu::common::Status status, std::string_view operation) {
    if (status != zu::common::STATUS_OK)
        throw std::runtime_error(std::string(operation) + " failed with " +
                                 std::string(StatusName(status)));
}

}  // namespace zucommon
