#pragma once

// A document file as the library loads it, with the JSON tree beside it for
// what the archive interfaces cannot tell: which members exist.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Library.h"
#include "ValueTable.h"

namespace zucommon {

using Json = nlohmann::json;

struct Document {
    std::string path;
    InterfacePtr<zu::common::abi::IInputArchive> archive;  // as the library loaded it
    bool valid = false;                                    // the archive's verdict
    std::string problem;       // why not valid, one line, as the archive's diagnostics say
    std::optional<Json> tree;  // null when the text is not JSON or nests too deeply
};

// Loads path through the input archive factory. Raises InputError when the
// file cannot be read at all.
Document LoadDocument(const std::string& path);

// The document of text, as if it were the file at path, read through the
// input archive factory's text load (only blanks may follow the document).
Document LoadDocumentText(const std::string& path, const std::string& text);

// The members that make the header of every document.
bool IsHeaderMember(const std::string& key);

// One member of the tree, in document order: depth 0 for members of the root.
struct Member {
    int depth = 0;
    std::string label;  // the key, or "[index]" for an array element
    std::string path;   // "Values/Scalar/BOOL", "Sequence[2]"
    const Json* value = nullptr;
    // Set for an object holding a serialised value ("Type" and "Data") in a
    // valid document: what GetVariant read, or why it read nothing.
    struct Decoded {
        bool ok = false;
        std::string type;                // the code the variant holds after reading
        std::string text;                // the value, or the reason it did not read back
        InterfacePtr<IVariant> variant;  // what was read, when ok
    };
    std::optional<Decoded> decoded;
};

// Every member below the root except the header, each serialised value
// decoded through the archive. For an interface value, the members of its
// "Data" object follow it one level deeper.
std::vector<Member> ListMembers(Document& document);

// Whether a JSON value is an object holding a serialised value.
bool HoldsSerialisedValue(const Json& value);

// The JSON kind and, for leaves, the value: "object, 3 members", "string \"x\"".
std::string DescribeJson(const Json& value);

}  // namespace zucommon

namespace zucommon {

// The verdict on a document: valid, with every serialised value read back.
struct Verdict {
    bool ok = false;
    std::string summary;  // "valid, 12 values read back", "invalid: ..."
};

Verdict Judge(const Document& document, const std::vector<Member>& members);

// Every number of the decoded values that reads back as another value, in
// document order.
std::vector<Mismatch> FindMismatches(const std::vector<Member>& members);

// The member at path ("Values/Scalar/FLOAT", "list[2]"), or null.
const Member* FindMember(const std::vector<Member>& members, const std::string& path);

// The file functions' form of a UTF-8 path (UTF-16 on Windows), as the
// library converts the paths it is given. Raises InputError, naming what
// `action` ("read") could not do, when the path cannot be converted.
std::filesystem::path NativePath(const std::string& path, const char* action);

// The UTF-8 text of a path from the file functions.
std::string Utf8Path(const std::filesystem::path& path);

// Writes text to path as the library saves a document (each line feed in the
// platform's convention): atomically where the file allows it, keeping its
// owner, group and mode, through links to the file they name. Raises
// InputError when the file cannot be written; the old text then stays.
void WriteFile(const std::string& path, const std::string& text);

// The text that WriteFile wrote to path (line feeds as they were given), or
// nothing when path is not a regular file that can be read.
std::optional<std::string> ReadWrittenText(const std::string& path);

// The text the library's output archive writes for a document: members
// sorted by key, four blanks per level, UTF-8 unescaped, one final line break.
std::string CanonicalText(const Json& tree);

}  // namespace zucommon
