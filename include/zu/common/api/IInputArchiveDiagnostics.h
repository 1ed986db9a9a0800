#pragma once

/// \file
/// IInputArchiveDiagnostics and DocumentProblem: why an input archive did not
/// accept its document, and where.

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common {

/// Why an input archive did not accept its document.
enum DocumentProblem : std::int32_t {
    DOCUMENT_ACCEPTED = 0,    ///< the document is valid
    DOCUMENT_UNREADABLE = 1,  ///< the file could not be opened or read
    DOCUMENT_NOT_JSON = 2,    ///< the text is not one JSON value (position and message tell where)
    DOCUMENT_TOO_DEEP = 3,    ///< objects and arrays nest deeper than the archives allow
    DOCUMENT_NOT_OBJECT = 4,  ///< the JSON value is not an object
    DOCUMENT_NO_VERSION = 5,  ///< the object has no "Version" that is an unsigned integer
};

}  // namespace zu::common

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// The input archive's account of why its document is not valid, for hosts
/// that tell their users. Queried from an IInputArchive made by the input
/// archive factory; the answers never change during the archive's life.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IInputArchiveDiagnostics : public DeclareInterface<0x1f20059f, 0xe5f5, 0x610d, 0xa4, 0xc9,
                                                         0x41e9, 0xa55e64f9, IInterface> {
public:
    /// Stores the problem, DOCUMENT_ACCEPTED for a valid document.
    /// Null out: STATUS_INVALID_ARGUMENT.
    virtual Status GetProblem(DocumentProblem* out) noexcept = 0;
    /// One line in English saying what is wrong ("syntax error while parsing
    /// value - invalid literal; last read: 'tru '"), empty for a valid
    /// document; not zero-terminated, valid while the archive lives.
    /// A null out: STATUS_INVALID_ARGUMENT, both outs untouched.
    virtual Status GetProblemMessage(const char** text, std::uint64_t* length) noexcept = 0;
    /// Where the text goes wrong, for DOCUMENT_NOT_JSON and DOCUMENT_TOO_DEEP:
    /// the line and column (from 1, in bytes) and the byte offset (from 0) of
    /// the byte where reading stopped, the text's length when it ended early;
    /// all 0 for the other problems. A null out: STATUS_INVALID_ARGUMENT,
    /// all outs untouched.
    virtual Status GetProblemPosition(std::uint64_t* line, std::uint64_t* column,
                                      std::uint64_t* offset) noexcept = 0;
    /// What stood where a document was expected, as compact JSON text cut
    /// after 64 bytes with "...": the value for DOCUMENT_NOT_OBJECT, the
    /// "Version" member for DOCUMENT_NO_VERSION (empty when it is missing);
    /// empty for the other problems. Valid while the archive lives.
    /// A null out: STATUS_INVALID_ARGUMENT, both outs untouched.
    virtual Status GetFoundText(const char** text, std::uint64_t* length) noexcept = 0;

protected:
    ~IInputArchiveDiagnostics() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
