#pragma once

/// \file
/// IParameterDeclaration: what a parameter's maker declares about it beyond its
/// name, type and default.

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IVariant;

inline namespace ZU_INLINE_NAMESPACE {

class IInputArchive;
class IParameterValueCheck;

/// What a parameter's maker declares about it beyond its name, type and
/// default: a description and a unit for hosts, checked limits (a range,
/// allowed values, a validating hook), and how the parameter reads from
/// documents of earlier versions of its class. Queried from an IParameter
/// that MakeParameter made. Each declaration replaces the earlier one of its
/// kind; a declaration that fails changes nothing. Limits apply to what the
/// parameter takes afterwards: SetValue (and ResetToDefault) refuses a value
/// outside them with STATUS_INVALID_ARGUMENT and reading from an archive with
/// STATUS_ERROR, the parameter left as it was. A parameter without
/// declarations behaves as if none of this existed.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IParameterDeclaration : public DeclareInterface<0x1f200cf9, 0x033c, 0x6115, 0x95, 0xaa,
                                                      0x7333, 0xad28a7b5, IInterface> {
public:
    /// A text for users, in UTF-8 (length bytes at text); length 0 removes
    /// it. Null text with a length, or text that is not UTF-8:
    /// STATUS_INVALID_ARGUMENT.
    virtual Status SetDescription(const char* text, std::uint64_t length) noexcept = 0;
    /// The unit of the value ("EV", "ms"), as SetDescription.
    virtual Status SetUnit(const char* text, std::uint64_t length) noexcept = 0;
    /// The smallest and the largest value taken (inclusive); a null bound
    /// leaves that side open, both null remove the range. For parameters of
    /// a numeric scalar type (TYPE_CHAR to TYPE_BYTE, not TYPE_BOOL; else
    /// STATUS_INVALID_OPERATION); each bound must hold a value of the
    /// parameter's type, minimum not above maximum, and the default must lie
    /// within (else STATUS_INVALID_ARGUMENT). Values held as value sources
    /// are not compared.
    virtual Status SetRange(IVariant* minimum, IVariant* maximum) noexcept = 0;
    /// The step a user interface moves the value by, a value of the
    /// parameter's numeric type above zero; null removes it. A hint for
    /// hosts: values between steps are taken. Errors as SetRange.
    virtual Status SetStep(IVariant* step) noexcept = 0;
    /// The only values taken (strings of a TYPE_STRING parameter, numbers of
    /// a numeric one; else STATUS_INVALID_OPERATION); count 0 removes the
    /// list. A null array with a count, a null element, an element of
    /// another type, or a default that is not listed: STATUS_INVALID_ARGUMENT.
    virtual Status SetAllowedValues(IVariant* const* values, std::uint64_t count) noexcept = 0;
    /// A hook asked about every value before it is taken, after the type,
    /// range and allowed values; kept with a reference; null removes it.
    /// A default that the hook refuses: STATUS_INVALID_ARGUMENT.
    virtual Status SetValueCheck(IParameterValueCheck* check) noexcept = 0;
    /// The version of the owning class that added the parameter (1 for the
    /// first). A document of an earlier version, which lacks the member,
    /// leaves the parameter at its default instead of failing the read.
    /// 0, the start, declares nothing: a missing member fails the read.
    virtual Status SetAddedInVersion(std::uint32_t version) noexcept = 0;
    /// A name under which documents of earlier versions hold the parameter
    /// (it was renamed); read when its own member is missing. An empty name,
    /// one that is not UTF-8 or is the parameter's own: STATUS_INVALID_ARGUMENT.
    virtual Status AddFormerName(const char* name, std::uint64_t length) noexcept = 0;
    /// Reads the current value as ISerializable::Deserialize does, from the
    /// member key of the archive's current object instead of the one of the
    /// parameter's name. Null archive or a missing key: STATUS_INVALID_ARGUMENT.
    virtual Status DeserializeFrom(IInputArchive* archive, const char* key,
                                   std::uint64_t keyLength) noexcept = 0;

protected:
    ~IParameterDeclaration() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
