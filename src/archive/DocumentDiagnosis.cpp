/*
 * Builds the record that tells why a document was refused, or that it was accepted. Each factory
 * function covers one stage: reading the file, parsing the text, checking the header. A quoted
 * value is shortened first, so a huge document cannot swell the message.
 */
#include "archive/DocumentDiagnosis.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DocumentFormat.h"

#include <algorithm>
#include <utility>

#include "archive/JsonDocument.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

// Compact JSON text of a value, cut after kLongest bytes (at a character
// boundary) with "...", so that a message stays one short line.
std::string Abbreviated(const JsonValue& value) {
    constexpr std::size_t kLongest = 64;
    std::string text;
    // Writing stops soon after the limit is passed, so a cut text is always longer than kLongest
    // and one of exactly 64 bytes is whole.
    AppendCompactText(text, value, kLongest);
    if (text.size() <= kLongest) return text;
    std::size_t cut = kLongest;
    // Not inside a multi-byte UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "...";
}

}  // namespace

DocumentDiagnosis DocumentDiagnosis::Accepted() {
    DocumentDiagnosis diagnosis;
    // Must be set, as a new diagnosis starts out as DOCUMENT_UNREADABLE.
    diagnosis.problem = DOCUMENT_ACCEPTED;
    diagnosis.message.clear();
    return diagnosis;
}

DocumentDiagnosis DocumentDiagnosis::NotParsed(std::string_view text, const ParseFailure& failure) {
    DocumentDiagnosis diagnosis;
    diagnosis.problem = failure.tooDeep ? DOCUMENT_TOO_DEEP : DOCUMENT_NOT_JSON;
    diagnosis.message = failure.message;
    // Clamped because substr throws when the start lies past the end, and so that the reported
    // offset stays within the text.
    const std::size_t offset = std::min(failure.offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n');
    diagnosis.offset = offset;
    diagnosis.line = 1 + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
    diagnosis.column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return diagnosis;
}

DocumentDiagnosis DocumentDiagnosis::OfHeader(const JsonValue& document) {
    DocumentDiagnosis diagnosis;
    // Comes before the lookup, because Member reads the node's entries as key and value pairs.
    if (!document.IsObject()) {
        diagnosis.problem = DOCUMENT_NOT_OBJECT;
        diagnosis.message =
            std::string("the document is a JSON ") + document.TypeName() + ", not an object";
        diagnosis.found = Abbreviated(document);
        return diagnosis;
    }
    JsonValue version = document;
    if (!document.Member(document::kVersionKey, version)) {
        diagnosis.problem = DOCUMENT_NO_VERSION;
        diagnosis.message = "no unsigned \"Version\": the member is missing";
        return diagnosis;
    }
    // The kind must match exactly; a string or a negative number is not converted.
    if (version.Kind() != JsonKind::Unsigned) {
        diagnosis.problem = DOCUMENT_NO_VERSION;
        diagnosis.found = Abbreviated(version);
        diagnosis.message = "no unsigned \"Version\": it is " + diagnosis.found;
        return diagnosis;
    }
    return Accepted();
}

DocumentDiagnosis DocumentDiagnosis::Unreadable(std::string message) {
    DocumentDiagnosis diagnosis;
    diagnosis.message = std::move(message);
    return diagnosis;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
