/*
 * Turns the notes an input archive has gathered into Python values and into one-line error texts.
 * NotesOf holds the archive's notes interface and walks it from an index, so a caller can take
 * Count before a read and ask afterwards for what that read added. WhyNoObject explains the other
 * case, an object that left no note. DefineReadingNotes has to run before NotesOf::From, which
 * calls the two Python classes it stores.
 */
#include "ReadingNotes.h"

#include <optional>
#include <string_view>
#include <utility>

#include "zu/common/api/DocumentFormat.h"

namespace zucommon::python {

namespace {

struct NoteTypes {
    py::object kind;  // zucommon.NoteKind
    py::object note;  // zucommon.ReadingNote
};
NoteTypes& Notes() {
    // A static py::object would drop its reference at process exit, when the interpreter may
    // already be gone. A pointer that is not deleted leaves no destructor to run.
    static NoteTypes* types = new NoteTypes();  // kept for the interpreter's life
    return *types;
}

struct NoteText {
    zu::common::ReadingNoteKind kind{};
    std::string_view text;
};

NoteText GetNote(abi::IInputArchiveNotes& notes, std::uint64_t index) {
    NoteText note;
    const char* text = nullptr;
    std::uint64_t length = 0;
    Check(notes.GetNote(index, &note.kind, &text, &length), "IInputArchiveNotes::GetNote");
    // A null text becomes an empty view, whatever length came with it. The view does not own its
    // bytes, so From and Refusals use the text before they ask for the next note.
    note.text = std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0);
    return note;
}

}  // namespace

NotesOf::NotesOf(abi::IInputArchive* archive) : m_notes(Query<abi::IInputArchiveNotes>(archive)) {}

std::uint64_t NotesOf::Count() const {
    std::uint64_t count = 0;
    // Without a notes interface the count stays 0, which also keeps the loops in From and Refusals
    // from dereferencing an empty m_notes.
    if (m_notes) Check(m_notes->GetNoteCount(&count), "IInputArchiveNotes::GetNoteCount");
    return count;
}

py::list NotesOf::From(std::uint64_t from) const {
    py::list found;
    const std::uint64_t count = Count();
    for (std::uint64_t i = from; i < count; ++i) {
        const NoteText note = GetNote(*m_notes.Get(), i);
        // A kind the module does not know stays a plain int.
        py::object kind = py::int_(static_cast<int>(note.kind));
        try {
            kind = Notes().kind(kind);
        } catch (py::error_already_set&) {
        }
        found.append(Notes().note(kind, Text(note.text.data(), note.text.size())));
    }
    return found;
}

std::string NotesOf::Refusals(std::uint64_t from) const {
    std::string refusals;
    const std::uint64_t count = Count();
    for (std::uint64_t i = from; i < count; ++i) {
        const NoteText note = GetNote(*m_notes.Get(), i);
        // Only the two harmless kinds are named here, so a kind this module does not know counts
        // as a refusal.
        if (note.kind == zu::common::NOTE_DEFAULTED || note.kind == zu::common::NOTE_RENAMED)
            continue;
        if (!refusals.empty()) refusals += "; ";
        refusals += note.text;
    }
    return refusals;
}

std::string WhyNoObject(abi::IInputArchive* archive) {
    namespace document = zu::common::document;
    // A successful Begin is paired with the End at the bottom, so nothing may return in between.
    if (archive->Begin(document::kDataKey.data(), document::kDataKey.size()) !=
        zu::common::STATUS_OK)
        return {};
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        const char* data = nullptr;
        std::uint64_t length = 0;
        if (archive->GetStringView(key.data(), key.size(), &data, &length) != zu::common::STATUS_OK)
            return std::nullopt;
        return std::string(data, length);
    };
    std::string reason;
    const std::optional<std::string> className = text(document::kClassKey);
    const std::optional<std::string> classId = text(document::kClassIdKey);
    if (className && classId) {
        std::optional<zu::common::UUID> id;
        try {
            // The conversion raises on text that is not a UUID. The error is dropped and id stays
            // empty, which selects the first message below.
            id = UuidArgument(Types().uuidClass(py::str(*classId)));
        } catch (py::error_already_set&) {
        }
        // Creating the object is a probe: if it succeeds, the class can be made and the fault lay
        // in reading its members. The probe object is released at the end of this block.
        InterfacePtr<abi::IInterface> object;
        if (!id)
            reason = "names the class " + *className + " with an id that is not one (\"" +
                     *classId + "\")";
        else if (archive->CreateObject(className->data(), className->size(), &*id, object.Put()) !=
                     zu::common::STATUS_OK ||
                 !object)
            reason = "names the class " + *className + " (id " + *classId +
                     "), which neither the library nor a factory given makes";
        else
            reason = "names an object of class " + *className +
                     " that did not read itself from its members";
    }
    bool isRoot = false;
    archive->End(&isRoot);
    return reason;
}

void DefineReadingNotes(py::module_& module) {
    py::list kinds;
    for (const auto& [name, kind] : {std::pair{"DEFAULTED", zu::common::NOTE_DEFAULTED},
                                     std::pair{"RENAMED", zu::common::NOTE_RENAMED},
                                     std::pair{"REFUSED", zu::common::NOTE_REFUSED},
                                     std::pair{"TOO_NEW", zu::common::NOTE_TOO_NEW}})
        kinds.append(py::make_tuple(name, static_cast<int>(kind)));
    // The module argument sets __module__, by which pickle finds the class again.
    Notes().kind = py::module_::import("enum").attr("IntEnum")("NoteKind", kinds,
                                                               py::arg("module") = "zucommon");
    Notes().note = py::module_::import("collections")
                       .attr("namedtuple")("ReadingNote", py::make_tuple("kind", "text"),
                                           py::arg("module") = "zucommon");
    Notes().note.attr("__doc__") =
        "A note an object took while reading itself from a document: kind (NoteKind) and text, "
        "one line naming the class and the member.";
    module.attr("NoteKind") = Notes().kind;
    module.attr("ReadingNote") = Notes().note;
}

}  // namespace zucommon::python
