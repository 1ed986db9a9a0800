#pragma once

// The errors of documents as Python has them: zucommon.DocumentError, a
// ValueError, for text that is not a document the library accepts (with
// json.JSONDecodeError's msg, pos, lineno and colno, and the file's name),
// and zucommon.SaveError, an OSError, for a file that could not be written
// (with errno, strerror and filename). Both are zucommon.Error too, with its
// status, code and call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Common.h"

namespace zucommon::python {

// Where a text goes wrong: a byte offset from 0 into it.
struct TextPosition {
    std::uint64_t offset = 0;
};

// Raises DocumentError: msg and, when known, where in text it went wrong
// (given in bytes, told in characters as Python counts them); filename is
// None for text that came from no file.
[[noreturn]] void RaiseDocumentError(Status status, std::string_view call, const std::string& msg,
                                     std::string_view text, std::optional<TextPosition> position,
                                     py::handle filename);

// Raises SaveError for the file at path: error is the system's error number
// of the failure, or 0 when the library refused without one (then the cause
// is told from the file).
[[noreturn]] void RaiseSaveError(Status status, std::string_view call, int error,
                                 py::handle filename, const std::string& path);

void DefineDocumentErrors(py::module_& module);

}  // namespace zucommon::python
