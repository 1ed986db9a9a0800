#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/JsonDocumentParser.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInputArchiveDiagnostics.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Why an input archive's document was refused, as the archive tells its
// user: the problem, one line of text, where in the text, and what stood
// where the header was expected.
struct DocumentDiagnosis {
    DocumentProblem problem = DOCUMENT_UNREADABLE;
    std::string message;
    std::uint64_t line = 0;  // from 1; 0 when the problem has no position
    std::uint64_t column = 0;
    std::uint64_t offset = 0;
    std::string found;

    // The document was accepted.
    static DocumentDiagnosis Accepted();
    // The text did not parse.
    static DocumentDiagnosis NotParsed(std::string_view text, const ParseFailure& failure);
    // The document parsed but its header refuses it; Accepted() when it is
    // an object with an unsigned "Version".
    static DocumentDiagnosis OfHeader(const JsonValue& document);
    // The file could not be opened or read.
    static DocumentDiagnosis Unreadable(std::string message);
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
