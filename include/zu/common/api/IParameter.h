#pragma once

#include <cstdint>

#include "zu/common/api/DataType.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameterCollection;
class IVariant;

// A named, typed setting with a default, a current and a committed value.
// Parameters count no references: their owner destroys them.
class IParameter : public DeclareInterface<0x0ae18080, 0x11e1, 0x5ddb, 0x99, 0xca, 0x0f37, 0xbef108a7, IInterface> {
public:
    // Selects one of the three values; passed as a 32-bit code.
    enum ValueKind : std::int32_t {
        CURRENT_VALUE = 0,
        COMMITTED_VALUE = 1,
        DEFAULT_VALUE = 2,
    };

    // The zero-terminated name, owned by the parameter, and its length.
    virtual Status GetName(const char** text, std::uint64_t* length) noexcept = 0;
    // The parameter's type, and TYPE_INTERFACE when it accepts value sources
    // (TYPE_VOID otherwise); either out may be null.
    virtual Status GetDataType(DataType* type, DataType* sourceType) noexcept = 0;
    virtual Status GetSourceType(DataType* sourceType) noexcept = 0;
    // The owning collection, without a reference; may be null.
    virtual Status GetOwner(IParameterCollection** owner) noexcept = 0;
    // Whether the value of the kind holds the parameter's own type.
    virtual Status HasTypedValue(std::int32_t kind, bool* out) noexcept = 0;
    // Whether the value of the kind holds a value source the parameter accepts.
    virtual Status HasValueSource(std::int32_t kind, bool* out) noexcept = 0;
    // Copies the current value into destination.
    virtual Status GetValue(IVariant* destination) noexcept = 0;
    // Makes source the current value and asks the change handler whether to
    // commit it now.
    virtual Status SetValue(IVariant* source) noexcept = 0;
    virtual Status GetCommittedValue(IVariant* destination) noexcept = 0;
    virtual Status GetDefaultValue(IVariant* destination) noexcept = 0;
    virtual Status HasDefaultValue(bool* out) noexcept = 0;
    virtual Status ResetToDefault() noexcept = 0;
    // The opaque value given at creation.
    virtual Status GetUserData(std::uint64_t* out) noexcept = 0;
    // Whether the current value has been set but not committed.
    virtual Status IsModified(bool* out) noexcept = 0;
    // As IsModified, also counting modified parameters inside the current
    // value's value source.
    virtual Status IsModifiedDeep(bool* out) noexcept = 0;
    // Always null and 0: no extra data in this version.
    virtual Status GetExtraData(void** address, std::uint64_t* count) noexcept = 0;
    // Always false in this version.
    virtual Status GetExtraFlag(bool* out) noexcept = 0;
    // STATUS_NOT_IMPLEMENTED; keep their slots for later versions.
    virtual Status ParameterReserved1() noexcept = 0;
    virtual Status ParameterReserved2() noexcept = 0;
    virtual Status ParameterReserved3() noexcept = 0;

protected:
    ~IParameter() = default;
};

/// Whether a 32-bit code names one of a parameter's three values (0, 1 or 2).
constexpr bool IsValueKind(std::int32_t kind) noexcept {
    return kind >= IParameter::CURRENT_VALUE && kind <= IParameter::DEFAULT_VALUE;
}

}  // namespace zu::common::abi
