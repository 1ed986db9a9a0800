/*
 * Turns what parameters, object factories and input archives report through their interfaces into
 * plain rows and notes for display. ParameterRows starts from members that are already decoded,
 * while ClassRows makes a new object for each class a factory lists; both hand their objects to
 * AddParameters, which writes a row per parameter and lets AddDeclarations add what that parameter
 * declares. Optional interfaces are queried before use, so an object without one yields less
 * output instead of an error. NoteCount and ReadingNotes form a pair: a count taken before a read,
 * passed as `from`, selects the notes of that read alone.
 */
#include "Descriptions.h"

#include <string_view>

#include "Library.h"
#include "ValueTable.h"
#include "zu/common/api/IImageBuffer.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/IObjectFactoryClasses.h"
#include "zu/common/api/IParameterCollection.h"
#include "zu/common/api/IParameterDescription.h"

namespace zucommon {
namespace {

using zu::common::abi::IInterface;
using zu::common::abi::IParameter;
using zu::common::abi::IParameterCollection;
using zu::common::abi::IParameterDescription;

std::string Quoted(std::string_view text) {
    // Dumping as JSON adds the quotes and escapes line breaks, so the text stays on one line. The
    // replace handler substitutes invalid UTF-8, where the strict default would throw.
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The value a parameter's getter gives, with its type ("FLOAT 0.5") or without.
std::string ValueText(IParameter& parameter,
                      zu::common::Status (IParameter::*get)(IVariant*) noexcept, const char* call,
                      bool typed) {
    const InterfacePtr<IVariant> value = Create<IVariant>();
    Check((parameter.*get)(value.Get()), call);
    if (typed) return DescribeVariant(*value.Get());
    // The untyped form looks the operations up itself, because a variant whose type has none must
    // still give some text.
    const ValueOperations* operations = FindValueOperations(TypeOf(*value.Get()));
    return operations != nullptr ? operations->describe(*value.Get()) : "(no value)";
}

// A declared value, "" when none was declared (the variant holds VOID).
std::string Declared(IVariant& value) {
    return TypeOf(value) == zu::common::TYPE_VOID
               ? ""
               : FindValueOperations(TypeOf(value))->describe(value);
}

// The getter comes in as a member pointer, so GetDescription and GetUnit share one path. The
// characters are copied into the result, which therefore does not depend on how long the
// description keeps its buffer.
std::string Text(IParameterDescription& description,
                 zu::common::Status (IParameterDescription::*get)(const char**,
                                                                  std::uint64_t*) noexcept,
                 const char* call) {
    const char* text = nullptr;
    std::uint64_t length = 0;
    Check((description.*get)(&text, &length), call);
    // A null pointer gives an empty string whatever length was reported; constructing from null
    // with a length would be undefined.
    return std::string(text != nullptr ? text : "", text != nullptr ? length : 0);
}

// Either bound may be missing on its own: 0 and 1 give "0 to 1", 0 alone "at least 0", 1 alone "at
// most 1". With neither, the empty result makes AddDeclarations leave the row out.
std::string RangeText(IParameterDescription& description) {
    const InterfacePtr<IVariant> minimum = Create<IVariant>(), maximum = Create<IVariant>();
    Check(description.GetRange(minimum.Get(), maximum.Get()), "GetRange");
    const std::string low = Declared(*minimum.Get()), high = Declared(*maximum.Get());
    if (!low.empty() && !high.empty()) return low + " to " + high;
    if (!low.empty()) return "at least " + low;
    if (!high.empty()) return "at most " + high;
    return "";
}

std::string AllowedText(IParameterDescription& description) {
    std::uint64_t count = 0;
    Check(description.GetAllowedValueCount(&count), "GetAllowedValueCount");
    std::string text;
    // One variant serves the whole loop, so each value must be turned into text before the next
    // GetAllowedValue call overwrites it.
    const InterfacePtr<IVariant> value = Create<IVariant>();
    for (std::uint64_t i = 0; i < count; ++i) {
        Check(description.GetAllowedValue(i, value.Get()), "GetAllowedValue");
        text += (i == 0 ? "" : ", ") + Declared(*value.Get());
    }
    return text;
}

// Each name is quoted before joining, so a name that itself contains a comma can still be told
// from two names.
std::string FormerNamesText(IParameterDescription& description) {
    std::uint64_t count = 0;
    Check(description.GetFormerNameCount(&count), "GetFormerNameCount");
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        std::uint64_t length = 0;
        Check(description.GetFormerName(i, &name, &length), "GetFormerName");
        text += (i == 0 ? "" : ", ") + Quoted(std::string_view(name, length));
    }
    return text;
}

std::string AcceptsText(IParameterDescription& description) {
    zu::common::UUID id{};
    bool accepts = false;
    Check(description.GetAcceptedInterface(&id, &accepts), "GetAcceptedInterface");
    // The flag decides, not the id: the id means something only when accepts is true.
    if (!accepts) return "";
    // The library's one value source is named; a component's interface by its id alone.
    const bool image = id == zu::common::abi::IImageBuffer::IID;
    // Gives "value sources of IImageBuffer (id)" for the image interface and "value sources of
    // interface id" for others.
    return "value sources of " + std::string(image ? "IImageBuffer (" : "interface ") +
           UuidText(id.bytes) + (image ? ")" : "");
}

// The rows of what one parameter declares, one level below depth.
void AddDeclarations(IParameter& parameter, int depth, std::vector<Row>& rows) {
    void* raw = nullptr;
    // Parameters count no references: the pointer is borrowed.
    if (parameter.QueryInterface(&IParameterDescription::IID, &raw) != zu::common::STATUS_OK ||
        raw == nullptr)
        return;
    // The cast from void* is valid because the pointer was returned for exactly this interface's
    // IID.
    IParameterDescription& description = *static_cast<IParameterDescription*>(raw);
    bool hook = false;
    Check(description.HasValueCheck(&hook), "HasValueCheck");
    std::uint32_t addedIn = 0;
    Check(description.GetAddedInVersion(&addedIn), "GetAddedInVersion");
    const InterfacePtr<IVariant> step = Create<IVariant>();
    Check(description.GetStep(step.Get()), "GetStep");
    const std::string description_ =
        Text(description, &IParameterDescription::GetDescription, "GetDescription");
    const std::string unit = Text(description, &IParameterDescription::GetUnit, "GetUnit");
    // An empty text means "not declared" in every entry, which is why version 0 and a missing hook
    // are mapped to "". The order here is the order of the rows.
    const std::pair<const char*, std::string> declarations[] = {
        {"description", description_.empty() ? "" : Quoted(description_)},
        {"unit", unit.empty() ? "" : Quoted(unit)},
        {"range", RangeText(description)},
        {"step", Declared(*step.Get())},
        {"allowed", AllowedText(description)},
        {"check", hook ? "a validating hook" : ""},
        {"added in", addedIn == 0 ? "" : "version " + std::to_string(addedIn)},
        {"former names", FormerNamesText(description)},
        {"accepts", AcceptsText(description)},
    };
    for (const auto& [label, text] : declarations)
        if (!text.empty()) rows.push_back({depth + 1, label, text});
}

// Only 1 takes the singular: "0 parameters", "1 parameter", "2 parameters".
std::string ParameterCount(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " parameter" : " parameters");
}

// The number of the object's parameters; 0 when it has no collection.
std::uint64_t ParameterCountOf(IInterface& object) {
    const InterfacePtr<IInterface> holder(&object);
    auto* collection = holder.Query<IParameterCollection>();
    std::uint64_t count = 0;
    if (collection != nullptr) Check(collection->GetParameterCount(&count), "GetParameterCount");
    return count;
}

// A row per parameter of the object, each followed by its declarations.
void AddParameters(IInterface& object, std::vector<Row>& rows) {
    const InterfacePtr<IInterface> holder(&object);
    auto* collection = holder.Query<IParameterCollection>();
    if (collection == nullptr) return;
    std::uint64_t count = 0;
    Check(collection->GetParameterCount(&count), "GetParameterCount");
    const char* name = nullptr;
    std::uint64_t length = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        IParameter* parameter = nullptr;
        Check(collection->GetParameter(i, &parameter), "GetParameter");
        Check(parameter->GetName(&name, &length), "GetName");
        // Yields text such as "FLOAT 0.7, default 0.5": the type is written once, with the current
        // value. Braced initialisers run left to right, so the name is copied before the value
        // getters are called.
        rows.push_back(
            {1, std::string(name, length),
             ValueText(*parameter, &IParameter::GetValue, "GetValue", true) + ", default " +
                 ValueText(*parameter, &IParameter::GetDefaultValue, "GetDefaultValue", false)});
        AddDeclarations(*parameter, 1, rows);
    }
}

// The rows of the object's parameters, after a row naming it; none when it
// has no parameters.
void AddObject(const Member& member, IInterface& object, std::vector<Row>& rows) {
    // Counting first keeps the naming row out when no parameter rows would follow it.
    const std::uint64_t count = ParameterCountOf(object);
    if (count == 0) return;
    const char* name = nullptr;
    std::uint64_t length = 0;
    Check(object.GetClassName(&name, &length), "GetClassName");
    rows.push_back({0, member.path, std::string(name, length) + ", " + ParameterCount(count)});
    AddParameters(object, rows);
}

// These words are more than labels: Decode in Document.cpp compares them with "defaulted" and
// "renamed" to pick out refusals. Rewording either would make harmless notes appear as the reason
// a value failed to read.
const char* KindName(zu::common::ReadingNoteKind kind) {
    switch (kind) {
        case zu::common::NOTE_DEFAULTED: return "defaulted";
        case zu::common::NOTE_RENAMED: return "renamed";
        case zu::common::NOTE_REFUSED: return "refused";
        case zu::common::NOTE_TOO_NEW: return "too new";
    }
    // Reached for a kind outside the four above. Decode counts such a note among the refusals,
    // since it skips only the two kinds it names.
    return "note";
}

}  // namespace

std::vector<Row> ParameterRows(const std::vector<Member>& members) {
    std::vector<Row> rows;
    for (const Member& member : members) {
        // This test must come before the variant is touched: a member that was not decoded has
        // none, and one that failed to decode carries an empty pointer.
        if (!member.decoded || !member.decoded->ok) continue;
        IVariant& variant = *member.decoded->variant.Get();
        if (TypeOf(variant) != zu::common::TYPE_INTERFACE) continue;
        InterfacePtr<IInterface> object;
        Check(variant.GetInterface(object.Put()), "GetInterface");
        // An interface value may hold no object; it then gets no rows.
        if (object) AddObject(member, *object.Get(), rows);
    }
    return rows;
}

std::optional<std::vector<Row>> ClassRows(zu::common::abi::IObjectFactory& factory) {
    const InterfacePtr<zu::common::abi::IObjectFactory> holder(&factory);
    auto* classes = holder.Query<zu::common::abi::IObjectFactoryClasses>();
    // No value means the factory cannot list its classes, which callers can tell from an empty
    // vector, a list of zero classes.
    if (classes == nullptr) return std::nullopt;
    std::uint64_t count = 0;
    Check(classes->GetClassCount(&count), "GetClassCount");
    std::vector<Row> rows;
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        std::uint64_t length = 0;
        zu::common::UUID id{};
        Check(classes->GetClass(i, &name, &length, &id), "GetClass");
        const std::string className(name, length);
        InterfacePtr<IInterface> object;
        // The status is kept rather than passed to Check, so a class that cannot be made gets a
        // row of its own and the loop goes on to the next.
        const zu::common::Status status =
            factory.CreateObject(className.data(), className.size(), &id, object.Put());
        const std::string idText = UuidText(id.bytes);
        // Success without an object counts as a failure too, since the code below dereferences it.
        if (status != zu::common::STATUS_OK || !object) {
            // What the class's constructor raised, when the factory keeps it.
            std::string why;
            const char* text = nullptr;
            std::uint64_t textLength = 0;
            // Asked right after the failed CreateObject, before the next class is tried, because
            // the factory reports only its last failure.
            if (auto* diagnostics = holder.Query<zu::common::abi::IObjectFactoryDiagnostics>();
                diagnostics != nullptr &&
                diagnostics->GetLastFailure(&text, &textLength) == zu::common::STATUS_OK &&
                textLength != 0)
                why = ": " + std::string(text, textLength);
            rows.push_back(
                {0, className,
                 idText + ", cannot be made" + why + " (" + std::string(StatusName(status)) + ")"});
            continue;
        }
        // Unlike AddObject, this writes the row even for "0 parameters", so every listed class
        // appears.
        rows.push_back(
            {0, className, idText + ", " + ParameterCount(ParameterCountOf(*object.Get()))});
        AddParameters(*object.Get(), rows);
    }
    return rows;
}

// An archive without notes counts as 0, which is also a valid `from` for ReadingNotes.
std::uint64_t NoteCount(zu::common::abi::IInputArchive& archive) {
    const InterfacePtr<zu::common::abi::IInputArchive> holder(&archive);
    auto* notes = holder.Query<zu::common::abi::IInputArchiveNotes>();
    std::uint64_t count = 0;
    if (notes != nullptr) Check(notes->GetNoteCount(&count), "GetNoteCount");
    return count;
}

std::vector<Note> ReadingNotes(zu::common::abi::IInputArchive& archive, std::uint64_t from) {
    const InterfacePtr<zu::common::abi::IInputArchive> holder(&archive);
    auto* notes = holder.Query<zu::common::abi::IInputArchiveNotes>();
    std::vector<Note> found;
    if (notes == nullptr) return found;
    std::uint64_t count = 0;
    Check(notes->GetNoteCount(&count), "GetNoteCount");
    // With 5 notes and `from` 3, notes 3 and 4 are returned; a `from` at or past the count returns
    // none.
    for (std::uint64_t i = from; i < count; ++i) {
        zu::common::ReadingNoteKind kind{};
        const char* text = nullptr;
        std::uint64_t length = 0;
        Check(notes->GetNote(i, &kind, &text, &length), "GetNote");
        found.push_back({KindName(kind), std::string(text, length)});
    }
    return found;
}

}  // namespace zucommon
