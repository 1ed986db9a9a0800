#pragma once

// The notes objects take while they read themselves from an input archive
// (IInputArchiveNotes: members defaulted, read under a former name, refused,
// documents too new for their class), as Python has them: a list of
// zucommon.ReadingNote(kind, text), kind a zucommon.NoteKind.

#include <cstdint>
#include <string>

#include "Common.h"
#include "zu/common/api/IInputArchiveNotes.h"

namespace zucommon::python {

// The archive's notes, for a walk that asks for those taken after a point.
// An archive that takes no notes has none.
class NotesOf {
public:
    explicit NotesOf(abi::IInputArchive* archive);

    std::uint64_t Count() const;
    // The notes from index `from` on, in the order taken.
    py::list From(std::uint64_t from) const;
    // The texts of the notes from `from` on that say why an object did not
    // read (all but defaulted and renamed members), joined by "; "; empty
    // when there are none.
    std::string Refusals(std::uint64_t from) const;

private:
    InterfacePtr<abi::IInputArchiveNotes> m_notes;
};

// Why the interface value whose scope the archive is in did not read, when
// its object noted nothing: which class nothing makes, or which class was
// made and did not read itself. Empty when "Data" names no class.
std::string WhyNoObject(abi::IInputArchive* archive);

void DefineReadingNotes(py::module_& module);

}  // namespace zucommon::python
