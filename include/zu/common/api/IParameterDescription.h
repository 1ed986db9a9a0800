#pragma once

/// \file
/// IParameterDescription: what a host reads of a parameter's declarations, to
/// present it to users.

#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IVariant;

inline namespace ZU_INLINE_NAMESPACE {

/// What a host needs to present a parameter to users beyond its name, type
/// and default (IParameter): what its maker declared (IParameterDeclaration).
/// Queried from an IParameter that MakeParameter made. Texts are UTF-8, not
/// zero-terminated, valid while the parameter lives and is not declared
/// anew; values are copied into the caller's containers.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IParameterDescription : public DeclareInterface<0x1f200cf9, 0x0345, 0x63ea, 0x89, 0x6d,
                                                      0x8398, 0xc0f02911, IInterface> {
public:
    /// The description, empty when none was declared. Null out:
    /// STATUS_INVALID_ARGUMENT.
    virtual Status GetDescription(const char** text, std::uint64_t* length) noexcept = 0;
    /// The unit, empty when none was declared. Null out: STATUS_INVALID_ARGUMENT.
    virtual Status GetUnit(const char** text, std::uint64_t* length) noexcept = 0;
    /// The bounds of the range; a side without a bound, or no range, holds
    /// TYPE_VOID. Either container may be null.
    virtual Status GetRange(IVariant* minimum, IVariant* maximum) noexcept = 0;
    /// The step, TYPE_VOID when none was declared. Null: STATUS_INVALID_ARGUMENT.
    virtual Status GetStep(IVariant* step) noexcept = 0;
    /// How many allowed values were declared; 0: any value of the type.
    virtual Status GetAllowedValueCount(std::uint64_t* count) noexcept = 0;
    /// The allowed value at index; an index not below the count: STATUS_NOT_FOUND.
    virtual Status GetAllowedValue(std::uint64_t index, IVariant* value) noexcept = 0;
    /// Whether a validating hook was declared.
    virtual Status HasValueCheck(bool* out) noexcept = 0;
    /// The version of the class that added the parameter, 0 when undeclared.
    virtual Status GetAddedInVersion(std::uint32_t* out) noexcept = 0;
    /// How many former names were declared.
    virtual Status GetFormerNameCount(std::uint64_t* count) noexcept = 0;
    /// The former name at index; an index not below the count: STATUS_NOT_FOUND.
    virtual Status GetFormerName(std::uint64_t index, const char** text,
                                 std::uint64_t* length) noexcept = 0;
    /// The interface id a value source held by the parameter must implement,
    /// and whether the parameter accepts value sources at all (id all zero
    /// when not). Either out may be null.
    virtual Status GetAcceptedInterface(UUID* id, bool* accepts) noexcept = 0;
    /// STATUS_OK when SetValue would take value (its type and every declared
    /// limit), STATUS_INVALID_ARGUMENT when it would refuse it; nothing changes.
    virtual Status CheckValue(IVariant* value) noexcept = 0;

protected:
    ~IParameterDescription() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi
