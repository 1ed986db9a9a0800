#pragma once

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common {

/// What a reading note tells.
enum ReadingNoteKind : std::int32_t {
    NOTE_DEFAULTED = 1,  ///< a member added by a later version is missing; the default stays
    NOTE_RENAMED = 2,    ///< a member was read under a former name
    NOTE_REFUSED = 3,    ///< an object refused a member (missing, mistyped, outside its limits),
                         ///< or an object could not be made (no factory, a failed constructor)
                         ///< or read (not serializable)
    NOTE_TOO_NEW = 4,    ///< the object was written by a later version than its class reads
};

}  // namespace zu::common

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// Remarks that objects make while they read themselves from an input
/// archive (which members kept their defaults, were read under former names
/// or were refused, and why), for hosts that tell their users. Queried from
/// an IInputArchive made by the input archive factory; notes accumulate in
/// the order they are made, for the archive's life.
class IInputArchiveNotes : public DeclareInterface<0x1f200cf9, 0x034c, 0x641d, 0x98, 0x0b, 0xcbe0,
                                                   0x8ab46c41, IInterface> {
public:
    /// Adds a note: one line of UTF-8 text naming the class and the member
    /// ("vendor::GainStage: parameter \"Bias\" is missing from a version 1
    /// document; it keeps its default"). A null text with a length, or a kind
    /// not listed: STATUS_INVALID_ARGUMENT.
    virtual Status AddNote(ReadingNoteKind kind, const char* text,
                           std::uint64_t length) noexcept = 0;
    /// How many notes were made. Null out: STATUS_INVALID_ARGUMENT.
    virtual Status GetNoteCount(std::uint64_t* count) noexcept = 0;
    /// The note at index: its kind and text (not zero-terminated, valid while
    /// the archive lives). Either out null: STATUS_INVALID_ARGUMENT; an index
    /// not below the count: STATUS_NOT_FOUND.
    virtual Status GetNote(std::uint64_t index, ReadingNoteKind* kind, const char** text,
                           std::uint64_t* length) noexcept = 0;

protected:
    ~IInputArchiveNotes() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
