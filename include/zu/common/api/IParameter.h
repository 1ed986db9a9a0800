#pragma once

/// \file
/// IParameter: a named, typed value with a default, a current and a committed
/// value.

#include <cstdint>

#include "zu/common/api/DataType.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {

class IParameterCollection;
class IVariant;

/// A named, typed setting with a default, a current and a committed value.
/// Parameters count no references: their owner destroys them.
/// Threads: a parameter is used by one thread at a time, together with the collection that holds
/// it; it counts no references.
class IParameter : public DeclareInterface<0x0ae18080, 0x11e1, 0x5ddb, 0x99, 0xca, 0x0f37,
                                           0xbef108a7, IInterface> {
public:
    /// Selects one of the three values; passed as a 32-bit code.
    enum ValueKind : std::int32_t {
        CURRENT_VALUE = 0,    ///< The value callers set.
        COMMITTED_VALUE = 1,  ///< The last current value that was accepted.
        DEFAULT_VALUE = 2,    ///< The value given at creation; never changes.
    };

    /// The zero-terminated name, owned by the parameter, and its length (the
    /// length out may be null). A null text out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetName(const char** text, std::uint64_t* length) noexcept = 0;
    /// The parameter's type, and TYPE_INTERFACE when it accepts value sources
    /// (TYPE_VOID otherwise); either out may be null; always STATUS_OK.
    virtual Status GetDataType(DataType* type, DataType* sourceType) noexcept = 0;
    /// TYPE_INTERFACE when the parameter accepts value sources, else
    /// TYPE_VOID. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetSourceType(DataType* sourceType) noexcept = 0;
    /// The owning collection, without a reference; may be null. A null out
    /// gives STATUS_INVALID_ARGUMENT.
    virtual Status GetOwner(IParameterCollection** owner) noexcept = 0;
    /// Whether the value of the kind holds the parameter's own type (not
    /// TYPE_VOID). A null out or a kind other than 0, 1, 2 gives
    /// STATUS_INVALID_ARGUMENT.
    virtual Status HasTypedValue(std::int32_t kind, bool* out) noexcept = 0;
    /// Whether the value of the kind holds a value source the parameter
    /// accepts (or null); false for any kind without an interface id. A null
    /// out, or a kind other than 0, 1, 2 with an id, gives STATUS_INVALID_ARGUMENT.
    virtual Status HasValueSource(std::int32_t kind, bool* out) noexcept = 0;
    /// Copies the current value into destination (interface objects shared);
    /// a null destination gives STATUS_INVALID_ARGUMENT, a failing copy its status.
    virtual Status GetValue(IVariant* destination) noexcept = 0;
    /// Makes a copy of source the current value and asks the change handler
    /// whether to commit it now (without a handler it is committed). A null or
    /// unacceptable source (another type, an interface value without the
    /// parameter's interface id) gives STATUS_INVALID_ARGUMENT, a value source
    /// connected elsewhere STATUS_INVALID_OPERATION; the parameter is then left
    /// as it was. Otherwise the result of the handler's OnValueCommitted.
    virtual Status SetValue(IVariant* source) noexcept = 0;
    /// As GetValue, from the committed value.
    virtual Status GetCommittedValue(IVariant* destination) noexcept = 0;
    /// As GetValue, from the default value.
    virtual Status GetDefaultValue(IVariant* destination) noexcept = 0;
    /// True: every parameter has a default. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status HasDefaultValue(bool* out) noexcept = 0;
    /// SetValue with the default value, with its result; STATUS_INVALID_ARGUMENT
    /// when the default (never checked at creation) is not of the parameter's type.
    virtual Status ResetToDefault() noexcept = 0;
    /// The opaque value given at creation. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetUserData(std::uint64_t* out) noexcept = 0;
    /// Whether the current value has been set but not committed. A null out
    /// gives STATUS_INVALID_ARGUMENT. Reading from a document does not set it.
    virtual Status IsModified(bool* out) noexcept = 0;
    /// As IsModified, also counting modified parameters inside the current
    /// value's value source. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status IsModifiedDeep(bool* out) noexcept = 0;
    /// Always null and 0: no extra data in this version. A null address out
    /// gives STATUS_INVALID_ARGUMENT; the count out may be null.
    virtual Status GetExtraData(void** address, std::uint64_t* count) noexcept = 0;
    /// Always false in this version. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetExtraFlag(bool* out) noexcept = 0;
    /// Always STATUS_NOT_IMPLEMENTED; keeps its slot for later versions.
    virtual Status ParameterReserved1() noexcept = 0;
    /// Always STATUS_NOT_IMPLEMENTED; keeps its slot for later versions.
    virtual Status ParameterReserved2() noexcept = 0;
    /// Always STATUS_NOT_IMPLEMENTED; keeps its slot for later versions.
    virtual Status ParameterReserved3() noexcept = 0;

protected:
    ~IParameter() = default;
};

/// Whether a 32-bit code names one of a parameter's three values (0, 1 or 2).
constexpr bool IsValueKind(std::int32_t kind) noexcept {
    return kind >= IParameter::CURRENT_VALUE && kind <= IParameter::DEFAULT_VALUE;
}

}  // namespace zu::common::abi
