#include "Document.h"
#include "zu/common/api/DocumentFormat.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "CommandLine.h"
#include "Descriptions.h"
#include "ValueTable.h"
#include "platform/Platform.h"
#include "reading/ShapeJson.h"

namespace zucommon {
namespace {

using zu::common::Status;
using zu::common::abi::IInputArchive;

// The file as the library reads a document file: a regular file, whole, up
// to the library's bound on its size.
std::string ReadBytes(const std::string& path) {
    std::string bytes;
    using zu::common::platform::FileReading;
    // Each outcome gets its own message because the user can act on it; running out of memory is
    // no fault of the input and goes on as bad_alloc.
    switch (zu::common::platform::ReadDocumentFile(NativePath(path, "read"), bytes)) {
        case FileReading::Read: return bytes;
        case FileReading::Missing: throw InputError("cannot read " + path + ": no such file");
        case FileReading::Directory:
            throw InputError("cannot read " + path + ": it is a directory");
        case FileReading::NotAFile:
            throw InputError("cannot read " + path + ": not a regular file");
        case FileReading::TooLarge:
            throw InputError("cannot read " + path + ": larger than the 1 GiB documents may hold");
        case FileReading::CannotOpen:
            throw InputError("cannot read " + path + ": cannot be opened");
        case FileReading::CannotRead: throw InputError("cannot read " + path + ": read error");
        case FileReading::OutOfMemory: throw std::bad_alloc();
    }
    // Reached only by a result that none of the cases names.
    throw InputError("cannot read " + path);
}

std::string Abbreviated(const Json& value) {
    // Dumped on one line, with invalid UTF-8 replaced rather than raising an exception, as this
    // text only serves messages.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The result never exceeds 40 bytes: a text of 41 becomes its first 37 and three dots, one of
    // 40 stays whole.
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// The default, an empty reason with textIsJson true, also stands for an accepted document, so
// Examine can use it without a special case.
struct Refusal {
    std::string reason;
    bool textIsJson = true;  // false when the text is not JSON or nests too deeply to be read
};

// Why the library refused the document, as its input archive tells; "not a
// document" from an archive that does not say.
Refusal Diagnose(IInputArchive& archive) {
    using namespace zu::common;
    InterfacePtr<IInputArchive> holder(&archive);
    auto* diagnostics = holder.Query<abi::IInputArchiveDiagnostics>();
    // textIsJson keeps its default of true, so Examine still tries to parse the text and leaves
    // the tree empty if that fails.
    if (diagnostics == nullptr) return {"not a document"};
    DocumentProblem problem = DOCUMENT_ACCEPTED;
    const char* text = nullptr;
    std::uint64_t length = 0, line = 0, column = 0, offset = 0;
    Check(diagnostics->GetProblem(&problem), "GetProblem");
    Check(diagnostics->GetProblemMessage(&text, &length), "GetProblemMessage");
    Check(diagnostics->GetProblemPosition(&line, &column, &offset), "GetProblemPosition");
    const std::string message(text, length);
    const std::string where =
        " at line " + std::to_string(line) + " column " + std::to_string(column);
    // Only the first two cases carry the position and clear textIsJson, which stops Examine from
    // parsing the text. Under the default case the text may still be JSON, so its members can be
    // listed although the document was refused.
    switch (problem) {
        case DOCUMENT_NOT_JSON: return {"not JSON" + where + ": " + message, false};
        case DOCUMENT_TOO_DEEP: return {"nested too deeply" + where + ": " + message, false};
        default: return {message.empty() ? "not a document" : message};
    }
}

// Where a member sits in its parent: a key of an object or an index of an array.
struct Position {
    std::string key;
    std::uint64_t index = 0;
    bool isElement = false;

    Status Enter(IInputArchive& archive) const {
        return isElement ? archive.BeginAt(index) : archive.Begin(key.data(), key.size());
    }
    Status Read(IInputArchive& archive, IVariant* variant) const {
        return isElement ? archive.GetVariantAt(index, variant)
                         : archive.GetVariant(key.data(), key.size(), variant);
    }
};

// The root flag is ignored because Visit counts the scopes it opened and calls this once for each.
void Leave(IInputArchive& archive) {
    bool isRoot = false;
    Check(archive.End(&isRoot), "End");
}

// The id of its 8-4-4-4-12 text form, hexadecimal digits in either case.
std::optional<zu::common::UUID> ParseClassId(const std::string& text) {
    // 32 digits and 4 dashes; with the length fixed here, the loop fills all 16 bytes exactly.
    if (text.size() != 36) return std::nullopt;
    zu::common::UUID id{};
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        // The casts to unsigned char are needed because the character functions are undefined for
        // negative values, which a plain char may hold. Lowering the case first makes "B" and "b"
        // both 11.
        const int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        if (value < 0) return std::nullopt;
        // Two digits share a byte, the first ending up in the high half: for "a7" the byte is 10
        // after the first digit and 10 * 16 + 7 = 167 after the second.
        id.bytes[digits / 2] = static_cast<std::uint8_t>(id.bytes[digits / 2] << 4 | value);
        ++digits;
    }
    return id;
}

// For an interface value whose class nothing registered on the archive nor
// the library creates: which class that is. Empty otherwise.
std::string MissingFactory(const Json& data, IInputArchive& archive) {
    if (!data.is_object()) return "";
    const auto className = data.find(zu::common::document::kClassKey);
    const auto classId = data.find(zu::common::document::kClassIdKey);
    if (className == data.end() || classId == data.end() || !className->is_string() ||
        !classId->is_string())
        return "";
    const std::string name = className->get<std::string>();
    const std::string idText = classId->get<std::string>();
    const std::optional<zu::common::UUID> id = ParseClassId(idText);
    if (!id) return "";
    InterfacePtr<zu::common::abi::IInterface> object;
    if (archive.CreateObject(name.data(), name.size(), &*id, object.Put()) ==
            zu::common::STATUS_OK &&
        object)
        return "";
    return "no factory creates class " + name + " (id " + idText + ")";
}

// Why a serialised value did not read back, told from its JSON.
std::string ReadProblem(const Json& value, Status status, IInputArchive& archive) {
    const Json& type = value[zu::common::document::kTypeKey];
    if (!type.is_string()) return "\"Type\" is not a string";
    const std::string name = type.get<std::string>();
    const auto code = zu::common::DataTypeFromString(name);
    if (!code) return "unknown type " + Abbreviated(type);
    if (FindValueOperations(*code) == nullptr) return "type " + name + " has no values";
    if (*code == zu::common::TYPE_INTERFACE) {
        const std::string missing = MissingFactory(value[zu::common::document::kDataKey], archive);
        if (!missing.empty()) return missing;
    }
    return "\"Data\" is not a value of type " + name + " (" + std::string(StatusName(status)) + ")";
}

// Members below this depth are not listed: only a refused document nests so deep.
constexpr int kListedDepth = 256;

class MemberLister {
public:
    explicit MemberLister(std::vector<Member>& members) : m_members(members) {}

    // archive is null where values are not to be decoded.
    void Children(const Json& parent, IInputArchive* archive, int depth, const std::string& path) {
        // Stops the recursion and puts one "[...]" entry in place of everything deeper. With an
        // archive at hand the entry counts as a value that did not read back, so Judge cannot pass
        // a document that was not looked at in full.
        if (depth == kListedDepth) {
            Member cut{depth, "[...]", path, &parent, std::nullopt};
            if (archive != nullptr) cut.decoded = {false, "", "nested too deep to be checked", {}};
            m_members.push_back(std::move(cut));
            return;
        }
        if (parent.is_object()) {
            for (const auto& [key, value] : parent.items()) {
                // Header names are special at the root only; the same key further down is listed
                // like any other.
                if (depth == 0 && IsHeaderMember(key)) continue;
                Visit(value, Position{key}, archive, depth, key,
                      path.empty() ? key : path + "/" + key);
            }
        } else {
            std::uint64_t index = 0;
            for (const Json& value : parent) {
                // Appended piece by piece: g++ 12 warns falsely about "[" + text.
                std::string label = "[";
                label += std::to_string(index);
                label += ']';
                Visit(value, Position{{}, index++, true}, archive, depth, label, path + label);
            }
        }
    }

private:
    void Visit(const Json& value, const Position& position, IInputArchive* archive, int depth,
               const std::string& label, const std::string& path) {
        Member member{depth, label, path, &value, std::nullopt};
        const bool serialised = HoldsSerialisedValue(value);
        if (serialised && archive != nullptr) member.decoded = Decode(value, position, *archive);
        m_members.push_back(std::move(member));

        // An interface value shows the members of its "Data" object.
        const Json& inner = serialised ? value[zu::common::document::kDataKey] : value;
        if (!inner.is_structured() || (serialised && !inner.is_object())) return;
        int entered = 0;
        if (archive != nullptr && position.Enter(*archive) == zu::common::STATUS_OK) {
            ++entered;
            if (serialised &&
                archive->Begin(zu::common::document::kDataKey.data(),
                               zu::common::document::kDataKey.size()) == zu::common::STATUS_OK)
                ++entered;
        }
        const bool aligned = entered == (serialised ? 2 : 1);
        Children(inner, aligned ? archive : nullptr, depth + 1, serialised ? path + "/Data" : path);
        while (entered-- > 0) Leave(*archive);
    }

    Member::Decoded Decode(const Json& value, const Position& position, IInputArchive& archive) {
        const InterfacePtr<IVariant> variant = Create<IVariant>();
        const std::uint64_t notesBefore = NoteCount(archive);
        const Status status = position.Read(archive, variant.Get());
        if (status != zu::common::STATUS_OK) {
            // An object that refused its members says which and why in its notes.
            std::string refusals;
            for (const Note& note : ReadingNotes(archive, notesBefore))
                if (note.kind != "defaulted" && note.kind != "renamed")
                    refusals += (refusals.empty() ? "" : "; ") + note.text;
            return {
                false, "", refusals.empty() ? ReadProblem(value, status, archive) : refusals, {}};
        }
        const std::int64_t code = TypeOf(*variant.Get());
        const ValueOperations* operations = FindValueOperations(code);
        if (operations == nullptr) return {false, ShortTypeName(code), "a type without values", {}};
        return {true, ShortTypeName(code), operations->describe(*variant.Get()), variant};
    }

    std::vector<Member>& m_members;
};

}  // namespace

namespace {

// The document the archive made from bytes: its verdict, and the tree of the
// same bytes as the library reads them.
Document Examine(const std::string& path, const std::string& bytes,
                 InterfacePtr<IInputArchive> archive) {
    Document document;
    document.path = path;
    document.archive = std::move(archive);
    Check(document.archive->IsValid(&document.valid), "IsValid");
    // Registered in the order given: the archive asks the last one first.
    for (const auto& componentFactory : ComponentFactories())
        Check(document.archive->AddObjectFactory(componentFactory.Get()), "AddObjectFactory");

    Refusal refusal;
    if (!document.valid) refusal = Diagnose(*document.archive.Get());
    document.problem = refusal.reason;
    if (!refusal.textIsJson) return document;

    // The members, which the archive cannot list, from the same text as the
    // library reads it: one JSON value from the start, a leading byte-order
    // mark skipped, whatever follows the value ignored. Text the library
    // found not JSON, or nested too deeply to read, is left alone.
    std::vector<reading::ShapeNode> shape;
    if (reading::ReadShape(bytes, shape, true))
        document.tree = reading::ToJson(shape);
    else if (document.valid)
        throw std::runtime_error("the library accepted " + path + ", whose text is not JSON");
    return document;
}

}  // namespace

Document LoadDocument(const std::string& path) {
    const auto factory = Create<zu::common::abi::IInputArchiveFactory>();
    // The tool and the library each read the file. A save that replaces it
    // in between would pair the members of one text with the values of
    // another, so the file is read until it is the same after the library
    // read it as before. Saves that keep replacing it may need many tries;
    // waiting a little longer each time lets a run of them pass. A pair that
    // does not match is never examined.
    constexpr int kAttempts = 100;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        std::string bytes = ReadBytes(path);
        InterfacePtr<IInputArchive> archive;
        Check(factory->CreateFromFile(path.data(), path.size(), 0, archive.Put()),
              "CreateFromFile");
        if (ReadBytes(path) == bytes) return Examine(path, bytes, std::move(archive));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 20)));
    }
    throw std::runtime_error(path + " changed each time it was read (" + std::to_string(kAttempts) +
                             " times); try again");
}

Document LoadDocumentText(const std::string& path, const std::string& text) {
    const auto factory = Create<zu::common::abi::IInputArchiveFactory>();
    InterfacePtr<IInputArchive> archive;
    Check(factory->CreateFromText(text.data(), text.size(), 0, archive.Put()), "CreateFromText");
    return Examine(path, text, std::move(archive));
}

bool IsHeaderMember(const std::string& key) { return zu::common::document::IsHeaderMember(key); }

// Both keys are required and further ones do not matter: an object with only "Type" is an ordinary
// object whose members are listed one by one.
bool HoldsSerialisedValue(const Json& value) {
    using namespace zu::common::document;
    return value.is_object() && value.contains(kTypeKey) && value.contains(kDataKey);
}

std::vector<Member> ListMembers(Document& document) {
    // Each entry points into document.tree, so the document must outlive the list. The list is
    // empty when there is no tree or the root is not an object. For a refused document the archive
    // is withheld, and no member has decoded set.
    std::vector<Member> members;
    if (document.tree && document.tree->is_object())
        MemberLister(members).Children(*document.tree,
                                       document.valid ? document.archive.Get() : nullptr, 0, "");
    return members;
}

std::string DescribeJson(const Json& value) {
    // Handles the empty and singular forms: 0 gives "object, empty", 1 gives "array, 1 element", 3
    // gives "object, 3 members".
    const auto counted = [](std::size_t count, const char* kind, const char* unit) {
        return std::string(kind) +
               (count == 0 ? ", empty"
                           : ", " + std::to_string(count) + " " + unit + (count == 1 ? "" : "s"));
    };
    switch (value.type()) {
        case Json::value_t::object: return counted(value.size(), "object", "member");
        case Json::value_t::array: return counted(value.size(), "array", "element");
        case Json::value_t::string: return "string " + Abbreviated(value);
        case Json::value_t::boolean: return "boolean " + value.dump();
        case Json::value_t::number_integer: return "integer " + value.dump();
        case Json::value_t::number_unsigned: return "unsigned " + value.dump();
        case Json::value_t::number_float: return "number " + value.dump();
        default: return "null";
    }
}

}  // namespace zucommon

namespace zucommon {

Verdict Judge(const Document& document, const std::vector<Member>& members) {
    if (!document.valid) return {false, "invalid: " + document.problem};
    std::size_t values = 0, failed = 0;
    const Member* first = nullptr;
    for (const Member& member : members) {
        // Plain objects, arrays and leaves are not counted; only members that a decode was
        // attempted for are, along with the entry for a cut-off depth.
        if (!member.decoded) continue;
        ++values;
        if (member.decoded->ok) continue;
        // The old count is 0 only at the first failure, so first keeps the earliest one in
        // document order. It is set whenever failed is above 0, which the last return relies on.
        if (failed++ == 0) first = &member;
    }
    if (values == 0) return {true, "valid, no serialised values"};
    if (failed == 0)
        return {true, "valid, " + std::to_string(values) + (values == 1 ? " value" : " values") +
                          " read back"};
    return {false, "invalid: " + std::to_string(failed) + " of " + std::to_string(values) +
                       " values do not read back; first " + first->path + ": " +
                       first->decoded->text};
}

}  // namespace zucommon

namespace zucommon {

std::vector<Mismatch> FindMismatches(const std::vector<Member>& members) {
    std::vector<Mismatch> mismatches;
    for (const Member& member : members) {
        if (!member.decoded || !member.decoded->ok) continue;
        IVariant& variant = *member.decoded->variant.Get();
        FindValueOperations(TypeOf(variant))
            ->findMismatches(variant, (*member.value)[zu::common::document::kDataKey], member.path,
                             mismatches);
    }
    return mismatches;
}

// Gives the first match in document order. The pointer leads into the vector and lasts only as
// long as that stays unchanged.
const Member* FindMember(const std::vector<Member>& members, const std::string& path) {
    for (const Member& member : members)
        if (member.path == path) return &member;
    return nullptr;
}

}  // namespace zucommon

namespace zucommon {

std::string CanonicalText(const Json& tree) {
    // Strict, unlike the shortened texts for messages: invalid UTF-8 raises an exception instead
    // of being silently replaced in text meant to be the document itself.
    return tree.dump(4, ' ', false, Json::error_handler_t::strict) + "\n";
}

std::optional<std::string> ReadWrittenText(const std::string& path) {
    std::filesystem::path nativePath;
    std::string bytes;
    // Converts the path directly rather than through NativePath, so that a bad name gives an empty
    // result like an unreadable file, not an InputError.
    if (!zu::common::platform::MakeNativePath(path, nativePath) ||
        zu::common::platform::ReadDocumentFile(nativePath, bytes) !=
            zu::common::platform::FileReading::Read)
        return std::nullopt;
#if defined(_WIN32)
    // Saved with the platform's line ends; a document holds no other
    // carriage return, which JSON strings escape.
    std::string text;
    // Drops a carriage return only when a line feed follows, so "a\r\nb" becomes "a\nb" while one
    // standing alone or at the very end is kept.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    return text;
#else
    return bytes;
#endif
}

// The action completes the message: "read" gives "cannot read x: not a file name".
std::filesystem::path NativePath(const std::string& path, const char* action) {
    std::filesystem::path nativePath;
    if (!zu::common::platform::MakeNativePath(path, nativePath))
        throw InputError(std::string("cannot ") + action + " " + path + ": not a file name");
    return nativePath;
}

std::string Utf8Path(const std::filesystem::path& path) {
    // In C++20 u8string yields char8_t, which does not convert to std::string by itself, so the
    // bytes are copied one by one.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void WriteFile(const std::string& path, const std::string& text) {
    // A path that cannot be converted throws inside NativePath, before the file is touched.
    if (!zu::common::platform::ReplaceFileWithText(NativePath(path, "write"), text))
        throw InputError("cannot write " + path);
}

}  // namespace zucommon
