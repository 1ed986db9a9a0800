#pragma once

/// \file
/// Exception, the error that checks raise inside the library and in client
/// code, and the check macros CHECK_STATUS and THROW_STATUS.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "zu/common/api/Status.h"

namespace zu::common {

/// A runtime error that remembers the status that caused it.
/// Threads: a value; once made it does not change, and reading it from several threads at once is
/// safe.
class ExceptionBase : public std::runtime_error {
public:
    /// Copies the message; a null message is taken as the empty text.
    ExceptionBase(Status status, const char* message)
        : std::runtime_error(message != nullptr ? message : ""), m_status(status) {}

    /// The status that caused the exception.
    Status GetStatus() const noexcept { return m_status; }

private:
    Status m_status;
};

/// A failed check: the status, the source text of the check as message, and
/// where the check stands. what() is the message alone.
/// Threads: a value; once made it does not change, and reading it from several threads at once is
/// safe.
class Exception : public ExceptionBase {
public:
    /// Copies message and file; a null one is taken as the empty text.
    Exception(Status status, const char* message, const char* file, std::uint64_t line)
        : ExceptionBase(status, message), m_file(file != nullptr ? file : ""), m_line(line) {}

    /// The file of the check, e.g. "zu/common/api/IInterface.h" for the
    /// library's headers.
    const std::string& GetFile() const noexcept { return m_file; }
    /// The line of the check in that file.
    std::uint64_t GetLine() const noexcept { return m_line; }

private:
    std::string m_file;
    std::uint64_t m_line;
};

/// Every Exception of the library and its client headers is raised here, but
/// for the ArchiveException of the archive holders' client methods
/// (internal/zu/common/ArchiveClient.h), which names the member as well.
[[noreturn]] inline void ThrowException(Status status, const char* message, const char* file,
                                        std::uint64_t line) {
    throw Exception(status, message, file, line);
}

}  // namespace zu::common

/// Evaluates an interface call once and, when its status is not STATUS_OK,
/// raises Exception with that status, text as message, file and the line.
/// The check macros below stringise the call themselves: passed on to another
/// macro first, the call would arrive with its macros already expanded.
#define ZU_CHECK_STATUS_WITH_TEXT(file, call, text)                                   \
    do {                                                                              \
        const ::zu::common::Status zuCheckedStatus_ = (call);                         \
        if (zuCheckedStatus_ != ::zu::common::STATUS_OK)                              \
            ::zu::common::ThrowException(zuCheckedStatus_, (text), (file), __LINE__); \
    } while (false)

/// As CHECK_STATUS, naming the file: for headers, whose exception file must
/// not depend on how they were included.
#define CHECK_STATUS_AT(file, call) ZU_CHECK_STATUS_WITH_TEXT(file, call, #call)

/// Evaluates an interface call once and, when its status is not STATUS_OK,
/// raises Exception with that status, the call's source text as message, and
/// this file and line.
/// The name keeps no ZU_ prefix, unlike the library's other macros, and
/// neither does THROW_STATUS: host code is written with both names, so they
/// belong to the contract.
#define CHECK_STATUS(call) ZU_CHECK_STATUS_WITH_TEXT(__FILE__, call, #call)

/// Raises the given status with the enumerator's own name as message.
#define THROW_STATUS(code) ::zu::common::ThrowException((code), #code, __FILE__, __LINE__)
