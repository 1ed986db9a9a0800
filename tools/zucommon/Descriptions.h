#pragma once

// What the tool shows beside a document's members: what the parameters of
// the objects it holds declare for hosts (IParameterDescription), and the
// notes the input archive took while the objects read themselves
// (IInputArchiveNotes).

#include <optional>
#include <string>
#include <vector>

#include "Document.h"

namespace zucommon {

// One line of a listing: its depth, label and text.
struct Row {
    int depth = 0;
    std::string label;
    std::string text;
};

// For every interface value of members whose object has parameters: a row
// naming the member and the class, then a row per parameter (its type, value
// and default) followed by a row per declaration ("description", "unit",
// "range", "step", "allowed", "check", "added in", "former names",
// "accepts"). Empty when no object has parameters.
std::vector<Row> ParameterRows(const std::vector<Member>& members);

// For each class the factory lists (IObjectFactoryClasses), in its order: a
// row naming the class, with its id and how many parameters an object of it
// has (or why it cannot be made: the message its constructor raised, when
// the factory keeps it), then the rows of its parameters as
// ParameterRows has them. Nothing when the factory does not list its classes.
std::optional<std::vector<Row>> ClassRows(zu::common::abi::IObjectFactory& factory);

// A note of the input archive: what it tells ("defaulted", "renamed",
// "refused", "too new") and its text, which names the class and the member.
struct Note {
    std::string kind;
    std::string text;
};

// The notes the archive took from index `from` on, in the order taken; none
// for an archive that takes no notes.
std::vector<Note> ReadingNotes(zu::common::abi::IInputArchive& archive, std::uint64_t from = 0);

// How many notes the archive has taken.
std::uint64_t NoteCount(zu::common::abi::IInputArchive& archive);

}  // namespace zucommon
