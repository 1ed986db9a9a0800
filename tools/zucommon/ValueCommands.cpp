// get and set: one value of a document, by its member path.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "Document.h"
#include "Library.h"
#include "ValueTable.h"
#include "platform/Platform.h"
#include "reading/ShapeJson.h"
#include "zu/common/api/DocumentFormat.h"

namespace zucommon {
namespace {

using zu::common::abi::IInputArchive;
using zu::common::abi::IOutputArchive;

// Text for a message: at most a line's worth.
std::string Shortened(const std::string& text) {
    constexpr std::size_t kLongest = 60;
    return text.size() <= kLongest ? text : text.substr(0, kLongest) + "...";
}

// A member's JSON as get prints it: a string as its bytes, anything else as
// compact JSON text.
std::string PlainText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Prints text and a line break: every byte, a zero byte of a string too.
void PrintLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Whether text is well-formed UTF-8, as every key and string of a document is.
bool IsUtf8(const std::string& text) {
    return text.empty() ||
           zu::common::platform::ConvertUtf8ToUtf16(text.data(), text.size(), nullptr, 0) != 0;
}

// The serialised values of a valid document that do not read back, each
// with the reason.
std::vector<std::pair<std::string, std::string>> ValuesNotReadBack(Document& document) {
    std::vector<std::pair<std::string, std::string>> failing;
    for (const Member& member : ListMembers(document))
        if (member.decoded && !member.decoded->ok)
            failing.emplace_back(member.path, member.decoded->text);
    return failing;
}

Document LoadValidDocument(const std::string& file) {
    Document document = LoadDocument(file);
    if (!document.valid)
        throw std::runtime_error(file + " is not a valid document: " + document.problem);
    return document;
}

// One step of a member path: a key of an object, or an index of an array.
struct Step {
    std::string key;
    std::size_t index = 0;
    bool isElement = false;
};

// "a/b[2]/c" as the steps a, b, [2], c. Raises UsageError for a path that
// cannot name a member.
std::vector<Step> ParsePath(const std::string& path) {
    std::vector<Step> steps;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t slash = std::min(path.find('/', begin), path.size());
        const std::string part = path.substr(begin, slash - begin);
        const std::size_t bracket = part.find('[');
        if (bracket == 0 || part.empty()) throw UsageError("\"" + path + "\" is not a member path");
        steps.push_back({part.substr(0, bracket)});
        for (std::size_t at = bracket; at != std::string::npos && at < part.size();) {
            const std::size_t close = part.find(']', at);
            const std::string digits =
                close == std::string::npos ? "" : part.substr(at + 1, close - at - 1);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
                (close + 1 < part.size() && part[close + 1] != '['))
                throw UsageError("\"" + path + "\" is not a member path");
            steps.push_back({"", static_cast<std::size_t>(std::stoull(digits)), true});
            at = close + 1;
        }
        begin = slash + 1;
    }
    return steps;
}

// The value the library reads from data as a value of type, or the reason it
// is refused: it does not read, or it reads back as another value.
InterfacePtr<IVariant> ReadAsType(const std::string& type, const Json& data) {
    using namespace zu::common::document;
    const Json document = {{kVersionKey, 1}, {"v", {{kTypeKey, type}, {kDataKey, data}}}};
    const std::string text = document.dump();
    const auto factory = Create<zu::common::abi::IInputArchiveFactory>();
    InterfacePtr<IInputArchive> archive;
    Check(factory->CreateFromText(text.data(), text.size(), 0, archive.Put()), "CreateFromText");
    const InterfacePtr<IVariant> variant = Create<IVariant>();
    if (archive->GetVariant("v", 1, variant.Get()) != zu::common::STATUS_OK)
        throw UsageError(Shortened(PlainText(data)) + " is not a value of type " + type);
    std::vector<Mismatch> mismatches;
    FindValueOperations(TypeOf(*variant.Get()))
        ->findMismatches(*variant.Get(), data, "", mismatches);
    if (!mismatches.empty()) {
        const Mismatch& first = mismatches.front();
        throw UsageError(Shortened(PlainText(data)) + " does not fit " + type + ": " +
                         (first.path.empty() ? "" : "element " + first.path + " ") + first.text +
                         " reads as " + first.reads + " (" + first.reason + ")");
    }
    return variant;
}

// The members the library's output archive writes for the variant.
Json WrittenMembers(IVariant& variant) {
    const auto factory = Create<zu::common::abi::IOutputArchiveFactory>();
    InterfacePtr<IOutputArchive> archive;
    Check(factory->CreateArchive(1, "1", 1, "zucommon set", 12, archive.Put()), "CreateArchive");
    Check(archive->AddVariant("v", 1, &variant), "AddVariant");
    Check(archive->Close(), "Close");
    const InterfacePtr<IVariant> text = Create<IVariant>();
    Check(archive->SaveToVariant(0, 0, text.Get()), "SaveToVariant");
    const char* data = nullptr;
    std::uint64_t length = 0;
    Check(text->GetStringData(&data, &length), "GetStringData");
    std::vector<reading::ShapeNode> shape;
    if (!reading::ReadShape(std::string_view(data, length), shape, true))
        throw std::runtime_error("the library wrote a document that is not JSON");
    return reading::ToJson(shape).at("v");
}

// The slot at the end of steps in tree: an existing member or element, or a
// new member of an existing object.
Json& Slot(Json& tree, const std::vector<Step>& steps, const std::string& path) {
    Json* current = &tree;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const bool last = i + 1 == steps.size();
        if (step.isElement) {
            if (!current->is_array() || step.index >= current->size())
                throw std::runtime_error("no member " + path);
            current = &(*current)[step.index];
        } else {
            if (!current->is_object() || (!last && !current->contains(step.key)))
                throw std::runtime_error("no member " + path);
            current = &(*current)[step.key];
        }
    }
    return *current;
}

}  // namespace

int RunGet(Arguments& arguments) {
    LoadComponentFactories(arguments.Values("--factory"));
    const std::vector<std::string> operands = arguments.Operands();
    if (operands.size() != 2) throw UsageError("needs FILE and PATH");
    const std::string& file = operands[0];
    const std::string& path = operands[1];
    Document document = LoadValidDocument(file);
    if (IsHeaderMember(path)) {
        PrintLine(PlainText((*document.tree)[path]));
        return EXIT_OK;
    }
    const std::vector<Member> members = ListMembers(document);
    const Member* member = FindMember(members, path);
    if (member == nullptr) throw std::runtime_error(file + " has no member " + path);
    if (!member->decoded) {
        PrintLine(PlainText(*member->value));
        return EXIT_OK;
    }
    if (!member->decoded->ok)
        throw std::runtime_error(path + " does not read back: " + member->decoded->text);
    IVariant& variant = *member->decoded->variant.Get();
    PrintLine(FindValueOperations(TypeOf(variant))->wholeText(variant));
    return EXIT_OK;
}

int RunSet(Arguments& arguments) {
    LoadComponentFactories(arguments.Values("--factory"));
    const std::vector<std::string> operands = arguments.Operands();
    if (operands.size() != 4) throw UsageError("needs FILE, PATH, TYPE and VALUE");
    const std::string& file = operands[0];
    const std::string& path = operands[1];
    const std::string& type = operands[2];
    const std::string& valueText = operands[3];

    // Keys and strings of a document are UTF-8, which the library writes
    // and reads alone.
    if (!IsUtf8(path)) throw UsageError("PATH is not valid UTF-8");
    if (!IsUtf8(valueText)) throw UsageError("VALUE is not valid UTF-8");
    const auto code = zu::common::DataTypeFromString(type);
    if (!code) throw UsageError("unknown type \"" + type + "\"");
    if (*code == zu::common::TYPE_POINTER || *code == zu::common::TYPE_INTERFACE ||
        FindValueOperations(*code) == nullptr)
        throw UsageError("a value of type " + type + " cannot be given as text");
    const std::vector<Step> steps = ParsePath(path);
    if (steps.size() == 1 && IsHeaderMember(steps.front().key))
        throw UsageError(path + " belongs to the document's header, which holds no values");

    // The value as the library reads it from its text and writes it again.
    Json data = Json::parse(valueText, nullptr, false);
    if (*code == zu::common::TYPE_STRING) data = valueText;
    // No value that can be given as text nests: a number, a boolean, a
    // string, or an array of numbers or booleans.
    const bool nests =
        data.is_object() ||
        (data.is_array() && std::any_of(data.begin(), data.end(), [](const Json& element) {
             return element.is_structured();
         }));
    if (data.is_discarded() || nests)
        throw UsageError("\"" + Shortened(valueText) + "\" is not a value of type " + type);
    const InterfacePtr<IVariant> variant = ReadAsType(type, data);
    const Json written = WrittenMembers(*variant.Get());

    Document document = LoadValidDocument(file);
    const auto failedBefore = ValuesNotReadBack(document);
    Json& slot = Slot(*document.tree, steps, path);
    if (!slot.is_null() && !HoldsSerialisedValue(slot))
        throw std::runtime_error(path + " holds " + DescribeJson(slot) +
                                 ", not a serialised value; it is left as it is");
    slot = written;
    const std::string text = CanonicalText(*document.tree);

    // The new document must read as the library reads documents, with the
    // factories given, before it replaces the old one: valid, and every value
    // that read back before still does (a component may read a parameter
    // only as its own type).
    Document edited = LoadDocumentText(file, text);
    if (!edited.valid)
        throw std::runtime_error("the changed document would not be valid; " + file +
                                 " is left as it is");
    for (const auto& [failing, reason] : ValuesNotReadBack(edited)) {
        if (std::find_if(failedBefore.begin(), failedBefore.end(), [&](const auto& before) {
                return before.first == failing;
            }) != failedBefore.end())
            continue;
        throw UsageError("with this value " + failing + " would not read back (" + reason + "); " +
                         file + " is left as it is");
    }
    WriteFile(file, text);
    std::printf("%s: %s set to %s\n", file.c_str(), path.c_str(),
                DescribeVariant(*variant.Get()).c_str());
    return EXIT_OK;
}

}  // namespace zucommon
